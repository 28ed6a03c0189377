// A run of one PDF per recipient killed while it writes leaves temporaries;
// the next run into that folder removes them, and nothing else.
#ifndef _WIN32

#include "forms/print_command.h"

#include "platform/qt/pdf_file.h"
#include "platform/files/safe_file.h"
#include "printed_forms_fixture.h"
#include "support/temp_dir.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace nr4::forms {
namespace {

namespace fs = std::filesystem;
using testing::PrintedFormsFixture;

// The real PDF file, and the process killed once its first page is in it.
class KillingSink : public pages::PageSink {
public:
    explicit KillingSink(const fs::path& file)
        : m_inner(file)
    {
    }
    bool accept(pages::Page&& page) override
    {
        // SIGKILL cannot be caught and ends the whole process, worker threads included. No
        // destructor runs, so nothing tidies up the temporary that the inner sink was writing.
        m_inner.accept(std::move(page));
        ::kill(::getpid(), SIGKILL);
        return false;
    }
    bool finish() override { return m_inner.finish(); }
    std::string error() const override { return m_inner.error(); }

private:
    qt::PdfSink m_inner;
};

// The names of the .tmp files directly in the folder, without their path. They are sorted because
// directory_iterator gives no fixed order.
std::vector<std::string> temporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".tmp")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class KilledRecipientPdfs : public PrintedFormsFixture {
protected:
    // Runs the command as a user would, with real PDF files. The killed flag only changes the
    // sink, so both runs take the same path up to the first page.
    int run(const fs::path& out, bool killed)
    {
        std::string error;
        const auto options = parsePrintCommand({"slips", "--payers", "all", "--pdf-dir", out.string()}, error);
        EXPECT_TRUE(options) << error;
        if (!options)
            return 1;
        PrintDevices devices;
        // Called once for each file; killed is captured by value.
        devices.pdf = [killed](const fs::path& file, const std::string& title) -> std::unique_ptr<pages::PageSink> {
            if (killed)
                return std::make_unique<KillingSink>(file);
            return std::make_unique<qt::PdfSink>(file, title);
        };
        std::ostringstream o, e;
        return runPrintCommand(*options, dir.path(), dir.path() / "settings", devices, o, e);
    }
};

TEST_F(KilledRecipientPdfs, TheNextRunRemovesTheTemporariesOfTheKilledOneAndNoOthers)
{
    insert(store::FileId::Users, {{"USERNAME", std::string("ADA")}});
    const auto a = payer({{"SLIPNAME_01", std::string("Alpha")}, {"USER_ID", std::string("ALPHA")}});
    // Several recipients, so that the run still has files to make when the first page kills it.
    for (const char* id : {"R1", "R2", "R3"})
        recipient(a,
                  {{"NAME_01", std::string("Ann")}, {"USER_ID", std::string(id)}, {"BOX16_GROSS", std::int64_t{100}}});
    const fs::path out = dir.path() / "pdfs";
    fs::create_directory(out);

    // The kill needs a process of its own, or it would end the test program. The records are
    // inserted before the fork so that the child finds them on disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips destructors and exit handlers, so a child that was not killed cannot remove the
    // temporary folder its parent still uses. Either exit code then fails the check for SIGKILL
    // below.
    if (child == 0)
        ::_exit(run(out, true) == 0 ? 0 : 3);
    int status = 0;
    // After this the child is gone and its process number belongs to a dead run, which the next
    // run has to recognise.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const auto left = temporaries(out);
    ASSERT_FALSE(left.empty()) << "the kill left the file it was writing";

    // Not ours: another program's temporary of a dead run, and a recipient's
    // file that a live run (this process) is writing.
    const std::string foreign = "notes.txt." + std::to_string(child) + "-0.tmp";
    // The name carries the dead child's number, for instance notes.txt.4242-0.tmp for child 4242.
    // A dead process is therefore not reason enough to remove a file.
    nr4::testing::writeFile(out / foreign, "x");
    // Stays open until the test ends, so its temporary belongs to a living process during the run
    // below.
    files::SafeFile live(out / "ALPHA_R9.pdf");
    ASSERT_TRUE(live.open());

    ASSERT_EQ(run(out, false), 0);
    // In sorted order: the capital A of the live file comes before the small n of the foreign one.
    // The names in left must be gone.
    EXPECT_EQ(temporaries(out), (std::vector<std::string>{live.temporary().filename().string(), foreign}));
    for (const char* name : {"ALPHA_R1.pdf", "ALPHA_R2.pdf", "ALPHA_R3.pdf"})
        EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
}

}  // namespace
}  // namespace nr4::forms

#endif
