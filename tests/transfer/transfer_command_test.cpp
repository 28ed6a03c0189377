/*
 * Drives the copy and import-prior commands as a command line would, and checks the exit code, the
 * exact text on both streams and the files left on disk. Each test fills directories through the
 * fixture, passes arguments to run(), and reads the result back. Refusals matter as much as
 * successes here: a command that stops must do so before it has created anything in the target.
 */
#include "transfer/transfer_command.h"

#include "platform/settings/ini_file.h"
#include "transfer_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nr4::transfer {
namespace {

using testing::PayerFiles;
using testing::TransferTest;
namespace fs = std::filesystem;

class TransferCommands : public TransferTest {
protected:
    std::ostringstream out, err;

    // Calls a command in the "start" directory. Both streams are emptied first, so out and err
    // hold the text of the latest call only, and expectations on them must come before the next
    // run().
    int run(const cli::Command& command, std::vector<std::string> args)
    {
        out.str({});
        err.str({});
        cli::Invocation call{std::move(args), m_root / "start", m_root / "start", out, err};
        return command.run(call);
    }
};

TEST_F(TransferCommands, UsageErrorsAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The paths need not exist, because arguments are checked before any directory is looked at.
    // One bad part spoils the whole list, so "3,x" is refused with its valid 3, and 0 is refused
    // as an id.
    const Case copies[] = {
        {{"/a", "/b"}, "--payers is needed"},
        {{"/a", "--payers", "all"}, "the from and the to directory are needed"},
        {{"/a", "/b", "--payers"}, "--payers needs a value"},
        {{"/a", "/b", "--payers", "3,x"}, "--payers takes all or ids such as 3,7: 3,x"},
        {{"/a", "/b", "--payers", "0"}, "--payers takes all or ids such as 3,7: 0"},
        {{"/a", "/b", "--payers", "all", "--force"}, "unknown argument --force"},
    };
    for (const auto& c : copies) {
        EXPECT_EQ(run(copyCommand(), c.args), cli::usageFailure);
        EXPECT_EQ(err.str(), "nr4: copy: " + c.error + " (see nr4 copy --help)\n");
    }
    EXPECT_EQ(run(importPriorCommand(), {}), cli::usageFailure);
    EXPECT_EQ(run(importPriorCommand(), {"/p", "--keep-all"}), cli::usageFailure);
    EXPECT_EQ(err.str(), "nr4: import-prior: unknown argument --keep-all (see nr4 import-prior --help)\n");
}

// The window can ask the user about a doubtful copy, but a command cannot. It stops instead,
// unless --duplicate states the wish in advance.
TEST_F(TransferCommands, CopyRefusesUnknownPayersAndTheSameDirectoryWithoutBeingAsked)
{
    {
        auto here = current();
        here.addRecipient(here.addPayer("A"), "r", 100);
    }
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("data"), "--payers", "1"}), cli::stopped);
    EXPECT_NE(err.str().find("From = To"), std::string::npos);
    // Id 1 exists and 5 does not. All ids are checked before the target is opened, so not even
    // payer 1 is copied and no file appears in "other".
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("other"), "--payers", "1,5"}), cli::stopped);
    EXPECT_EQ(err.str(), "nr4: no payer with id 5 in " + dir("data") + "\n");
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("other"))));
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("other"), "--payers", "1"}), cli::success);
    // The target was empty, so its numbering starts at 1. The new id equals the old one only by
    // coincidence.
    EXPECT_EQ(out.str(), "1 payers and 1 recipients copied into " + dir("other") + " (new ids 1)\n");
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("data"), "--payers", "all", "--duplicate"}), cli::success);
    EXPECT_EQ(current().payers().size(), 2u);
}

TEST_F(TransferCommands, CopyAsksForDuplicateHoweverTheSameDirectoryIsWritten)
{
    {
        auto here = current();
        here.addRecipient(here.addPayer("A"), "r", 100);
    }
    const std::string data = (m_root / "data").string();
    // Three spellings of the same directory: a trailing dot, a detour through "start" and a
    // doubled separator. Comparing the strings as typed would miss them all and duplicate the
    // payers unasked.
    for (const std::string& to : {data + "/.", (m_root / "start" / ".." / "data").string(), data + "//"}) {
        EXPECT_EQ(run(copyCommand(), {dir("data"), to, "--payers", "all"}), cli::stopped) << to;
        EXPECT_NE(err.str().find("From = To"), std::string::npos) << to;
    }
    EXPECT_EQ(current().payers().size(), 1u);
    // Letter case tells directories apart.
    fs::create_directories(m_root / "DATA");
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("DATA"), "--payers", "all"}), cli::success) << err.str();
    // The copy went to "DATA", so "data" still has one payer. Had the names been folded together,
    // the command would have stopped or doubled the payer here.
    EXPECT_EQ(current().payers().size(), 1u);
    EXPECT_EQ(PayerFiles(store::payerFilePath(dir("DATA")), store::recipientFilePath(dir("DATA"))).recipients().size(),
              1u);
}

TEST_F(TransferCommands, CopyNamesTheMissingRecipientFileAndCreatesNothing)
{
    {
        auto here = current();
        here.addPayer("A");
    }
    fs::remove(store::recipientFilePath(dir("data")));
    EXPECT_EQ(run(copyCommand(), {dir("data"), dir("other"), "--payers", "all"}), cli::stopped);
    // The message must contain the path of the recipient file, since the payer file is present and
    // a general "No Data Available" would send the user looking in the wrong place.
    EXPECT_NE(err.str().find(store::recipientFilePath(dir("data"))), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("No Data Available"), std::string::npos) << err.str();
    // The lost file must not come back empty, because the payers would then seem to have no
    // recipients. The target also stays without a payer file.
    EXPECT_FALSE(fs::exists(store::recipientFilePath(dir("data"))));
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("other"))));
}

TEST_F(TransferCommands, ImportPriorCarriesLastYearIntoTheDataDirectoryOfTheSettings)
{
    {
        auto old = prior();
        const auto id = old.addPayer("Acme");
        old.addRecipient(id, "Paid", 100);
        old.addRecipient(id, "Unpaid", 0);
    }
    // The command takes only last year's directory as an argument. Where the data goes is read
    // from this setting.
    settings::IniFile(m_root / "start" / "Kestrin.ini").write("Initialization", "DataPathVANTRO", dir("data"));
    EXPECT_EQ(run(importPriorCommand(), {dir("other")}), cli::stopped);
    EXPECT_NE(err.str().find("No Data Available"), std::string::npos);
    EXPECT_EQ(run(importPriorCommand(), {dir("prior"), "--keep-empty", "--keep-amounts"}), cli::success);
    // "Unpaid" is included because of --keep-empty, which makes two recipients. Without that
    // switch only "Paid" would be copied.
    EXPECT_EQ(out.str(), "1 payers and 2 recipients copied into " + dir("data") + "\n");
    auto now = current();
    ASSERT_EQ(now.payers().size(), 1u);
    // Neither switch touches the year option, so the payer moves to 2016 while --keep-amounts
    // preserves its 150000.
    EXPECT_EQ(now.payers()[0].text("YEAR"), "2016");
    EXPECT_EQ(now.payers()[0].number("TAXREMITTANCES"), 150000);
}

}  // namespace
}  // namespace nr4::transfer
