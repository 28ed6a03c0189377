/*
 * Runs the demo command in-process against a temporary directory and checks its exit status and
 * both output streams. One test goes through bad arguments first, then a successful run, then a
 * repeat. The order matters: the bad calls must leave no directory, and the repeat is refused
 * because of what the good run wrote.
 */
#include "demo/demo_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nr4::demo {
namespace {

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

// The one directory fills both path fields of the invocation; the streams are copied out once the
// command has returned.
Run run(const std::filesystem::path& dir, std::vector<std::string> args)
{
    std::ostringstream out, err;
    cli::Invocation call{std::move(args), dir, dir, out, err};
    Run r;
    r.status = demoCommand().run(call);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(DemoCommand, WritesTheDataSetAndRefusesBadWordsAndADirectoryInUse)
{
    testing::TempDir dir;
    const auto target = (dir / "run").string();
    const struct {
        std::vector<std::string> args;
        const char* err;
    } usage[] = {
        {{}, "nr4: demo: a directory is needed (see nr4 demo --help)\n"},
        {{target, "--payers", "0"}, "nr4: demo: --payers takes a number above 0 (see nr4 demo --help)\n"},
        {{target, "--recipients", "x"}, "nr4: demo: --recipients takes a number above 0 (see nr4 demo --help)\n"},
        {{target, "--payers"}, "nr4: demo: --payers needs a value (see nr4 demo --help)\n"},
        {{target, "other"}, "nr4: demo: unknown argument other (see nr4 demo --help)\n"},
        {{target, "--account", "bn8"}, "nr4: demo: --account takes nr4, trust, bn15 or bn9 (see nr4 demo --help)\n"},
    };
    for (const auto& u : usage) {
        const auto r = run(dir.path(), u.args);
        EXPECT_EQ(r.status, cli::usageFailure);
        EXPECT_EQ(r.err, u.err);
        EXPECT_EQ(r.out, "");
    }
    // Arguments are judged before anything is created, so six refused calls leave no target.
    EXPECT_FALSE(std::filesystem::exists(target));

    auto r = run(dir.path(), {target, "--payers", "2", "--recipients", "5"});
    EXPECT_EQ(r.status, cli::success) << r.err;
    // rfind from position 0 compares the beginning alone, leaving the text after the bracket open.
    EXPECT_EQ(r.out.rfind("Demonstration data in " + target + ": 2 payers, 5 recipients (", 0), 0u) << r.out;

    r = run(dir.path(), {target});
    EXPECT_EQ(r.status, cli::stopped);
    EXPECT_EQ(r.err, "nr4: the directory already holds Users records\n");
}

}  // namespace
}  // namespace nr4::demo
