/*
 * Runs the command-line form of the reports on the test's own files, up to pages handed to a
 * recording PDF device. run() parses the arguments and, if they hold, runs the command with a
 * device that adds an entry to made and returns a Sink writing into it. The payers carry no tags
 * here; a report that needs them gets their ids in the arguments. Exit code 0 means printed and 2
 * nothing to print, while 1 is what run() itself gives for arguments that don't parse.
 */
#include "reports/report_command.h"
#include "reports_fixture.h"

#include <sstream>

namespace nr4::reports {
namespace {

class ReportCommand : public testing::ReportsFixture {
protected:
    struct Made {
        std::filesystem::path file;
        std::string title;
        std::vector<pages::Page> pages;
        bool finished = false;
    };
    std::vector<Made> made;

    class Sink : public pages::PageSink {
    public:
        explicit Sink(Made& m)
            : m_made(m)
        {
        }
        bool accept(pages::Page&& p) override
        {
            m_made.pages.push_back(std::move(p));
            return true;
        }
        bool finish() override { return m_made.finished = true; }

    private:
        Made& m_made;
    };

    // err gets the parser's message when parsing fails, otherwise what the command wrote to its
    // error stream.
    int run(const std::vector<std::string>& args, std::string* err = nullptr)
    {
        std::string error;
        const auto parsed = parseReportCommand(args, error);
        if (!parsed) {
            if (err)
                *err = error;
            return 1;
        }
        ReportDevices devices;
        // Each Sink holds a reference to its entry in made. Room for four entries keeps these
        // references valid while a command opens up to four files; a push_back past that would
        // move the entries under the Sinks.
        made.reserve(4);
        devices.pdf = [this](const std::filesystem::path& file, const std::string& title) {
            made.push_back({file, title, {}, false});
            return std::make_unique<Sink>(made.back());
        };
        std::ostringstream out, errors;
        const int rc = runReportCommand(*parsed, dir.path(), dir.path() / "settings", devices, out, errors);
        if (err)
            *err = errors.str();
        return rc;
    }
};

TEST_F(ReportCommand, ReportsIntoAPdfWithTheOrderAsked)
{
    insert(store::FileId::Users, {{"USERNAME", std::string("ADA")}});
    // Names and identifiers run in opposite orders, for payers and for recipients, so the lists
    // below can only come from the order by identifier.
    const auto a = payer({{"SLIPNAME_01", std::string("Alpha")}, {"USER_ID", std::string("Z9")}});
    const auto b = payer({{"SLIPNAME_01", std::string("Beta")}, {"USER_ID", std::string("A1")}});
    recipient(a, {{"NAME_01", std::string("Ann")}, {"USER_ID", std::string("R2")}, {"BOX16_GROSS", std::int64_t{100}}});
    recipient(a, {{"NAME_01", std::string("Bob")}, {"USER_ID", std::string("R1")}, {"BOX16_GROSS", std::int64_t{100}}});

    ASSERT_EQ(run({"recon", "--payers", std::to_string(a), "--order", "identifier", "--pdf", "r.pdf"}), 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].title, "RptRecon");
    EXPECT_TRUE(made[0].finished);
    ASSERT_EQ(made[0].pages.size(), 1u);
    EXPECT_EQ(texts(made[0].pages[0], "Name"), (std::vector<std::string>{"Bob", "Ann"}));

    made.clear();
    ASSERT_EQ(run({"status", "--order", "identifier", "--pdf", "s.pdf"}), 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(texts(made[0].pages[0], "SummaryName"), (std::vector<std::string>{"Beta", "Alpha"}));

    // A payer without recipients: nothing to print, told, and the status says so.
    made.clear();
    std::string err;
    EXPECT_EQ(run({"recipients", "--payers", std::to_string(b), "--pdf", "l.pdf"}, &err), 2);
    EXPECT_NE(err.find("Nothing to Print."), std::string::npos) << err;
}

TEST_F(ReportCommand, UsageErrors)
{
    // In turn: no payers, payers for a report that takes none, a gap in the id list, an unknown
    // order, no output, and two outputs at once.
    const std::vector<std::vector<std::string>> wrong = {
        {"recon", "--pdf", "x.pdf"},
        {"status", "--payers", "1", "--pdf", "x.pdf"},
        {"recon", "--payers", "1,,2", "--pdf", "x.pdf"},
        {"recon", "--payers", "all", "--order", "size", "--pdf", "x.pdf"},
        {"status"},
        {"status", "--pdf", "x.pdf", "--printer", ""},
    };
    for (const auto& args : wrong) {
        std::string error;
        EXPECT_FALSE(parseReportCommand(args, error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
    // The report's name may come after the options.
    EXPECT_TRUE(isReportCommand({"--order", "name", "status"}));
    EXPECT_FALSE(isReportCommand({"slips", "--payers", "all"}));
}

}  // namespace
}  // namespace nr4::reports
