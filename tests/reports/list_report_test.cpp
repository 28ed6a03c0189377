/*
 * Runs menu reports on files the tests fill themselves and checks how a run ends: nothing to do,
 * cancelled, failed on an unreadable value, or completed with its copies and closing message. Most
 * tests fill the files with twoPayers, call run with the fixture's shared request, and read the
 * recorded output and the messages shown. sql writes past the record layer to plant a value that
 * cannot be read, so it is called once the rows exist and before run. The cancel test gives each
 * case its own user interface and output.
 */
#include "platform/records/collation.h"
#include "reports_fixture.h"
#include "selection/jobs.h"

#include <sqlite3.h>

namespace nr4::reports {
namespace {

using ui::Button;

class ListReports : public testing::ReportsFixture {
protected:
    // Two tagged payers of the recipient list, three recipients each.
    void twoPayers()
    {
        for (const char* name : {"Alpha", "Beta"}) {
            const auto p = taggedPayer(selection::job::recipientList, name);
            for (const char* r : {"Ann", "Bob", "Carol"})
                recipient(p, {{"NAME_01", std::string(r)}});
        }
    }
    // Runs one statement directly on a data file. A failed ASSERT here leaves this helper but not
    // the calling test, which then runs on with the file unchanged.
    void sql(store::FileId id, const std::string& statement)
    {
        // The inner block closes the file set before SQLite opens the same file; the path is
        // copied out because the set is gone by then.
        std::filesystem::path path;
        {
            store::FileSet set(globals.fileNamesSource());
            ASSERT_TRUE(set.open(id));
            path = set.file(id).displayName();
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // SQLite refuses a statement that needs a collation the connection does not know, and an
        // UPDATE may have to maintain an index that uses one. It has to be registered before the
        // statement runs.
        records::registerKeyCollation(db);
        ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

TEST_F(ListReports, NothingTaggedEndsWithoutOutputOrMessage)
{
    twoPayers();
    for (auto report : {MenuReport::Reconciliation, MenuReport::RecipientList}) {
        // The files do hold tagged payers; with 0 as the second argument the run ends before a
        // progress window is shown.
        EXPECT_EQ(run(report, 0).end, ui::RunEnd::Cancelled);
        EXPECT_TRUE(output.printed.empty());
        EXPECT_TRUE(output.previewed.empty());
        EXPECT_TRUE(ui.shown().empty());
        EXPECT_TRUE(ui.progressTitles().empty());
    }
}

// Cancel is confirmed; once confirmed, the pages made so far may be previewed.
TEST_F(ListReports, CancelAskedAndPagesSoFarOffered)
{
    twoPayers();
    struct Case {
        const char* what;
        bool preview;
        std::vector<Button> answers;
        std::size_t questions;
        std::size_t pagesOut;  // previewed or printed
        ui::RunEnd end;
        const char* ended;  // the message that closes a cancelled run, if any
    };
    // Two payers make two pages. Cancelling at the second payer leaves one finished page, which
    // the preview case gets after two Yes answers, and that run counts as completed. Declining the
    // preview gives no page and a closing message. Answering No to the first question lets both
    // pages through. When printing there is no second question, and the page already made is not
    // sent out.
    const Case cases[] = {
        {"cancel, preview what was made", true, {Button::Yes, Button::Yes}, 2, 1, ui::RunEnd::Completed, nullptr},
        {"cancel, nothing more",
         true,
         {Button::Yes, Button::No},
         2,
         0,
         ui::RunEnd::Cancelled,
         "Cancelled after 2 of 2 records.|Nothing is shown in the preview."},
        {"go on after all", true, {Button::No}, 1, 2, ui::RunEnd::Completed, nullptr},
        {"cancel while printing",
         false,
         {Button::Yes},
         1,
         0,
         ui::RunEnd::Cancelled,
         "Cancelled after 2 of 2 records.|Nothing was printed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ScriptedUi scripted;
        // Cancel is pressed once the second payer is read, before the report ends.
        scripted.cancelProgressAfter(2);
        for (auto a : c.answers)
            scripted.answer(a);
        forms::testing::RecordingOutput out;
        request.preview = c.preview;
        // Called directly because run would use the fixture's interface and output. The 2 agrees
        // with the "of 2" in the closing texts.
        const auto r = runMenuReport(
            MenuReport::RecipientList, request, [] { return 2L; }, globals.fileNamesSource(), scripted, out);
        EXPECT_EQ(r.end, c.end);
        // The closing notice is counted along with the questions: declining the preview shows 2 +
        // 1 = 3 messages, going on after all shows 1 + 0 = 1.
        ASSERT_EQ(scripted.shown().size(), c.questions + (c.ended ? 1 : 0));
        if (c.ended) {
            EXPECT_EQ(scripted.lastMessage().title, "Generating Report");
            EXPECT_EQ(scripted.lastMessage().text, c.ended);
        }
        EXPECT_EQ(scripted.shown()[0].message.text, "Are you sure you want to CANCEL this Report?");
        if (c.questions > 1) {
            EXPECT_EQ(scripted.shown()[1].message.text,
                      "Report Cancellation Requested!||Preview Report generated so far?");
        }
        // Adds up both kinds of output, so a page sent to the wrong one is still counted.
        std::size_t made = 0;
        for (const auto& d : out.previewed)
            made += d.pages.size();
        for (const auto& p : out.printed)
            made += p.pages.size();
        EXPECT_EQ(made, c.pagesOut);
        EXPECT_EQ(scripted.progressTitles(), std::vector<std::string>{"Generating Report"});
    }
}

TEST_F(ListReports, ProgressCountsTheRecordsRead)
{
    twoPayers();
    run(MenuReport::RecipientList);
    const auto& shown = ui.progressTexts();
    // Two is the number of payers; the six recipients below them are not what is counted.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "2  Records Read"), shown.end());
}

// A value another program wrote into the tag file stops the report with the
// record layer's message; nothing goes out.
TEST_F(ListReports, AnUnreadableTagEndsTheReportWithTheFileMessage)
{
    twoPayers();
    // SQLite keeps text that cannot be converted even in a number column, so the statement
    // succeeds and the trouble appears when the report reads the tag.
    sql(store::FileId::TagFile, "UPDATE data SET PAYERAUTOINC = 'abc'");
    EXPECT_EQ(run(MenuReport::RecipientList).end, ui::RunEnd::Failed);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_NE(ui.lastMessage().text.find("TAGFILE_.TPS"), std::string::npos) << ui.lastMessage().text;
    EXPECT_TRUE(pages().empty());
}

TEST_F(ListReports, AnUnreadablePayerEndsThePayerStatusReport)
{
    payer({{"SLIPNAME_01", std::string("Alpha")}});
    sql(store::FileId::Payer, "UPDATE data SET NUMBERONFILE = 'many'");
    EXPECT_EQ(run(MenuReport::PayerStatus, 0).end, ui::RunEnd::Failed);
    ASSERT_EQ(ui.shown().size(), 1u);
    // The message names the column by its caption, Recipients on file, and not by its field name
    // NUMBERONFILE.
    EXPECT_NE(ui.lastMessage().text.find("in Recipients on file a value"), std::string::npos) << ui.lastMessage().text;
    EXPECT_TRUE(pages().empty());
}

// Every copy whole and in order, its pages numbered.
TEST_F(ListReports, CopiesRepeatThePagesInOrder)
{
    twoPayers();
    request.copies = 2;
    run(MenuReport::RecipientList);
    const auto all = pages();
    ASSERT_EQ(all.size(), 4u);
    // Two copies of two one-page payers come out as Alpha, Beta, Alpha, Beta, so even positions
    // are Alpha. Repeating each page in place would give Alpha, Alpha, Beta, Beta. Each page says
    // Page 1 because each payer is numbered from the start.
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(text(all[i], "Subtitle0"), i % 2 == 0 ? "Alpha" : "Beta");
        EXPECT_EQ(text(all[i], "Page"), "Page 1");
    }
}

// A report that printed says so once, in the user's language; a preview left
// without printing says nothing.
TEST_F(ListReports, APrintedReportEndsWithWhatItPrinted)
{
    twoPayers();
    output.noting = true;
    request.printer = "Front";
    request.copies = 2;
    run(MenuReport::RecipientList);
    ASSERT_EQ(ui.shown().size(), 1u);
    const auto& printed = output.printed.back();
    // Four pages are two payers with one page each, times two copies.
    EXPECT_EQ(ui.lastMessage().text,
              "Done.|" + printed.target.documentName + ": 4 pages printed on the printer Front.");

    ui.clear();
    request.language = Language::French;
    request.preview = true;
    run(MenuReport::RecipientList);
    ASSERT_EQ(ui.shown().size(), 1u);
    // rfind with position 0 can match at the very start alone, so this checks that the text begins
    // with the French word.
    EXPECT_EQ(ui.lastMessage().text.rfind("Terminé.|", 0), 0u) << ui.lastMessage().text;
    EXPECT_NE(ui.lastMessage().text.find("imprimée"), std::string::npos) << ui.lastMessage().text;

    ui.clear();
    // Copies, printer and language stay as set above; what differs is that the preview is left
    // without printing, and then no closing message may appear.
    output.previewAnswers = {pages::PreviewEnd::LeftWithoutPrinting};
    run(MenuReport::RecipientList);
    EXPECT_TRUE(ui.shown().empty());
}

}  // namespace
}  // namespace nr4::reports
