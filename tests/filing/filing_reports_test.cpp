/*
 * Runs printFilingReports on summary files, written by the fixture or by a real filing pass, and
 * checks the printed pages item by item. Each call to print() hands the fixture's request, names
 * and scripted interface to the printing code together with a RecordingOutput, which opens one job
 * per printer() call and keeps the pages its sink accepts. Tests then look up a job by document
 * name and its texts by item name. Jobs and shown messages pile up from run to run, so a test that
 * examines a later run clears the old ones first.
 */
#include "filing/filing_reports.h"
#include "filing_reports_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;
using testing::FilingReportsFixture;
using testing::Summary;
using testing::summaryBytes;

// Output that keeps what each print job received.
class RecordingOutput : public pages::Output {
public:
    // One request for a printer, with the pages accepted for it in the order they came.
    struct Job {
        pages::PrintTarget target;
        std::vector<pages::Page> pages;
    };
    std::vector<Job> jobs;
    // Empty means that pages are accepted. Otherwise every page is refused and this text is handed
    // back as the reason.
    std::string refuseWith;  // a printer that refuses the job, or a PDF file declined

    std::unique_ptr<pages::PageSink> printer(const pages::PrintTarget& target) override
    {
        // The job is entered before a page arrives, so a report that fails or is cancelled after
        // asking for its printer leaves a job without pages. That is why tests check for empty
        // pages and not for missing jobs.
        jobs.push_back({target, {}});
        return std::make_unique<Sink>(*this, jobs.size() - 1);
    }
    pages::PreviewEnd preview(pages::Document&&, const pages::PrintTarget&, const std::string&) override
    {
        // A preview makes the test fail; the value returned below only satisfies the signature.
        ADD_FAILURE() << "the filing reports are never previewed";
        return pages::PreviewEnd::Printed;
    }

private:
    // Writes into a job of the output that made it, so it must not outlive that output, nor be
    // used after the jobs were cleared.
    struct Sink : pages::PageSink {
        Sink(RecordingOutput& owner, std::size_t at)
            : out(owner)
            , index(at)
        {
        }
        bool accept(pages::Page&& page) override
        {
            // Refuses before storing, so a refused page never shows up in the job.
            if (!out.refuseWith.empty())
                return false;
            // The job is reached by its index because a later printer() call may make the vector
            // move its elements, which would leave a pointer or reference dangling.
            out.jobs[index].pages.push_back(std::move(page));
            return true;
        }
        std::string error() const override { return out.refuseWith; }
        RecordingOutput& out;
        std::size_t index;
    };
};

// Items of one name repeat down the page, one for each line that has them, so the result reads as
// a column. A name that is not on the page gives an empty vector.
std::vector<std::string> textsOf(const pages::Page& page, const std::string& name)
{
    std::vector<std::string> out;
    for (const auto* t : page.texts(name))
        out.push_back(t->text);
    return out;
}

// The pointers lead into the page itself and are good only while that page exists.
std::vector<const pages::BoxItem*> boxesOf(const pages::Page& page)
{
    std::vector<const pages::BoxItem*> out;
    for (const auto& item : page.items)
        if (const auto* b = std::get_if<pages::BoxItem>(&item))
            out.push_back(b);
    return out;
}

class FilingReports : public FilingReportsFixture {
protected:
    RecordingOutput output;

    // One call prints both reports, and the outcome holds a separate end for each. The names are
    // passed as a function, so the printing code asks for them itself.
    FilingReportsOutcome print()
    {
        return printFilingReports(
            request, [this] { return names; }, ui, output);
    }

    // Finds the first job of that name. The reference points into output.jobs, so it must be
    // fetched again after the jobs are cleared or another print is made.
    const RecordingOutput::Job& job(const char* name)
    {
        for (const auto& j : output.jobs)
            if (j.target.documentName == name)
                return j;
        ADD_FAILURE() << "no print job " << name;
        // Static, so that the reference returned after a failed search still refers to a living
        // object.
        static const RecordingOutput::Job none;
        return none;
    }
};

// Two payers of 3 and 4 slips through the filing pass itself: a line each,
// their counts added, the withheld cents kept.
TEST_F(FilingReports, TheInternalReportListsEachSummaryAndAddsThemUp)
{
    storeTransmitter();
    const auto first = addPayer({{"SLIPNAME_01", "Alpha Holdings"}, {"USER_ID", "ALPHA"}, {"YEAR", "2016"}});
    const auto second = addPayer({{"SLIPNAME_01", "Beta Trust"}, {"USER_ID", "BETA"}, {"YEAR", "2016"}});
    // Only the first slip of each payer has tax withheld, so the cents must come through
    // unchanged: 10.05 and 20.10 on the lines, 30.15 in the totals. The gross is 3 x 100.00 and 4
    // x 1000.00, together 4,300.00.
    for (int i = 0; i < 3; ++i)
        addRecipient(first, {{"BOX16_GROSS", "100.00"}, {"BOX27_WITHHELD", i == 0 ? "10.05" : "0"}});
    for (int i = 0; i < 4; ++i)
        addRecipient(second, {{"BOX16_GROSS", "1000.00"}, {"BOX27_WITHHELD", i == 0 ? "20.10" : "0"}});
    run.payerIds = {first, second};
    // The filing pass has to complete first, since it leaves the summaries that the reports read.
    ASSERT_TRUE(make().completed()) << shownTexts();
    // Drops the messages of the filing pass, so that the check for no messages below speaks of the
    // reports alone.
    ui.clear();

    const auto outcome = print();
    EXPECT_EQ(outcome.internal.end, ui::RunEnd::Completed);
    EXPECT_EQ(outcome.transmittal.end, ui::RunEnd::Completed);
    EXPECT_TRUE(ui.shown().empty()) << shownTexts();
    ASSERT_EQ(output.jobs.size(), 2u);
    EXPECT_EQ(output.jobs[0].target.documentName, "RevCanRptInternal");
    EXPECT_EQ(output.jobs[1].target.documentName, "RevCanRptTransmittal");
    const auto& pages = job("RevCanRptInternal").pages;
    ASSERT_EQ(pages.size(), 1u);
    const auto& page = pages[0];

    // Two lines and the totals, which share the columns.
    EXPECT_EQ(textsOf(page, "Identifier"), (std::vector<std::string>{"ALPHA", "BETA", "2"}));
    // The totals line uses the same item names as the lines above it, so the last entry of a
    // column is its total: 2 summaries, and 3 + 4 = 7 slips.
    EXPECT_EQ(textsOf(page, "Payer"), (std::vector<std::string>{"Alpha Holdings", "Beta Trust", "Summaries"}));
    EXPECT_EQ(textsOf(page, "Slips"), (std::vector<std::string>{"3", "4", "7"}));
    EXPECT_EQ(textsOf(page, "Box16"), (std::vector<std::string>{"300.00", "4,000.00", "4,300.00"}));
    EXPECT_EQ(textsOf(page, "Box27"), (std::vector<std::string>{"10.05", "20.10", "30.15"}));
    // Zero amounts: blank on the lines, 0.00 in the totals.
    EXPECT_EQ(textsOf(page, "Box17"), (std::vector<std::string>{"0.00"}));
    // Two entries for two payers: the totals line has no income code and no currency.
    EXPECT_EQ(textsOf(page, "Income1"), (std::vector<std::string>{"11", "11"}));
    EXPECT_EQ(textsOf(page, "Money1"), (std::vector<std::string>{"CAD", "CAD"}));

    // text() gives null for a name that is not on the page, so the title is asserted before it is
    // read.
    ASSERT_NE(page.text("Title"), nullptr);
    EXPECT_EQ(page.text("Title")->text, "Internet File Report - NR4");
    EXPECT_EQ(page.text("FileName")->text, "NR4-2016-ORG-001-48213907.xml");
    EXPECT_EQ(page.text("TaxYear")->text, "Tax year - 2016");
    EXPECT_EQ(page.text("DataType")->text, "Data Type - Original");
    EXPECT_EQ(page.text("Date")->text, "21 Dec 2026");
    EXPECT_EQ(page.text("Time")->text, "04:05:06");
    EXPECT_EQ(page.text("Page")->text, "Page 1");
    EXPECT_EQ(page.text("HeadingBox273")->text, "Withheld");
    EXPECT_EQ(page.text("HeadingCodes11")->text, "Codes");
}

TEST_F(FilingReports, TheGreenBarShadesTheFourthAndEighthLinesOnlyAndOnlyWhenOn)
{
    storeTransmitter();
    std::vector<Summary> nine;
    // Nine lines, so that the eighth, the second one shaded, still has a summary line below it to
    // compare with.
    for (int i = 0; i < 9; ++i)
        nine.push_back({"P", "Payer", 1});
    writeSummaries(nine);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        output.jobs.clear();
        request.values.greenBar = on;
        print();
        const auto& page = job("RevCanRptInternal").pages.at(0);
        const auto lines = page.texts("Payer");
        ASSERT_EQ(lines.size(), 10u);  // nine and the totals
        const auto boxes = boxesOf(page);
        if (!on) {
            // No box of any kind may be left, which also shows that the shades are the only boxes
            // this report draws.
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 2u);
        // Each shade lies under its line's text and no other.
        for (std::size_t b = 0; b < 2; ++b) {
            const auto* line = lines[b == 0 ? 3 : 7];
            // Positions grow down the page. The box starts at or above its line's text and ends
            // below the top of it; the next line may start right on the box's lower edge, and the
            // line before must start above the box.
            EXPECT_LE(boxes[b]->y, line->y);
            EXPECT_GT(boxes[b]->y + boxes[b]->height, line->y);
            EXPECT_GT(lines[b == 0 ? 4 : 8]->y, boxes[b]->y + boxes[b]->height - 1);
            EXPECT_LT(lines[b == 0 ? 2 : 6]->y, boxes[b]->y);
        }
    }
}

TEST_F(FilingReports, TheSheetIsInTheTransmittersLanguageWhateverTheInterfaces)
{
    struct Case {
        const char* french;
        Language interface;
        const char* title;
        const char* locationLabel;
        const char* firstInstruction;
    };
    // Each case sets the interface to the opposite of the transmitter's language, so a sheet that
    // followed the interface would fail in both.
    const Case cases[] = {
        {"1", Language::English, "Fichier Internet de données", "Emplacement",
         "Exécuter le choix du menu Internet | Internet Gateway"},
        {"0", Language::French, "Internet Data File", "Location", "Run menu item Internet | Internet Gateways"},
    };
    writeSummaries({{"A", "Alpha", 1}});
    // The transmitter is stored once, in the first case; the second case changes the record
    // already on file.
    bool stored = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        output.jobs.clear();
        transmitter.setText("LANGUAGEISFRENCH", c.french);
        if (!stored) {
            storeTransmitter({{"FEDMMNUMBER", "4321"}});
            stored = true;
        } else {
            ASSERT_TRUE(files->open(store::FileId::Transmitter));
            auto& file = files->file(store::FileId::Transmitter);
            // The record is emptied and given its key alone, then fetched, so that the change
            // below rewrites a full record. Without the fetch the other fields would be lost, and
            // the second case still expects number 4321 and the name.
            file.record().clear();
            file.record().setNumber("AUTOINC", 1);
            ASSERT_TRUE(file.fetch("KeyAutoInc"));
            file.record().setText("LANGUAGEISFRENCH", c.french);
            ASSERT_TRUE(file.change());
            files->close(store::FileId::Transmitter);
        }
        request.language = c.interface;
        print();
        const auto& pages = job("RevCanRptTransmittal").pages;
        ASSERT_EQ(pages.size(), 1u);
        const auto& sheet = pages[0];
        EXPECT_EQ(sheet.text("Title")->text, c.title);
        EXPECT_EQ(sheet.text("LocationLabel")->text, c.locationLabel);
        EXPECT_EQ(sheet.text("Instruction1")->text, c.firstInstruction);
        // Compared as string_view because == on two const char pointers would compare addresses,
        // not text.
        if (std::string_view(c.french) == "1") {
            // As the French menus name the item, without its access letter.
            EXPECT_EQ(sheet.text("Additional2")->text, "Exécuter le choix du menu Aide | Government Guides");
        }
        EXPECT_EQ(sheet.text("FileName")->text, "NR4-2016-ORG-001-48213907.xml");
        EXPECT_EQ(sheet.text("ReturnType")->text, "NR4");
        EXPECT_EQ(sheet.text("TaxYearLabel")->text,
                  std::string_view(c.french) == "1" ? "Année d'imposition" : "Tax year");
        EXPECT_EQ(sheet.text("TaxYear")->text, "2016");
        EXPECT_EQ(sheet.text("TaxYear")->y, sheet.text("ReturnType")->y + 330) << "the year under the return's type";
        EXPECT_EQ(sheet.text("TransmitterAlpha")->text, "MM");
        // The stored number 4321 is filled up with zeros to six digits.
        EXPECT_EQ(sheet.text("TransmitterNumber")->text, "004321");
        EXPECT_EQ(sheet.text("TransmitterName")->text, "North Shore Bookkeeping Inc.");
        // The internal report stays in English.
        EXPECT_EQ(job("RevCanRptInternal").pages.at(0).text("Title")->text, "Internet File Report - NR4");
    }
}

// The shape of 2025 on names the sender by the account it logs in with; the
// shape of 2016 and 2017 keeps its transmitter number.
TEST_F(FilingReports, TheSheetOfTheLoginShapeNamesTheAccountAndTheRepIdInTheTransmittersLanguage)
{
    // A null label stands for a row that must be absent, so one table covers both shapes of the
    // sheet.
    struct Case {
        Transmittal shape;
        const char* french;
        const char* kind;
        const char* account;
        const char* repId;
        const char* accountLabel;  // nullptr: the transmitter number's row
        const char* accountShown;
        const char* repIdLabel;  // nullptr: no RepID row
    };
    // The second case has an empty RepID and expects no row for it. The last has the same account
    // and RepID as the first but the older shape, which shows that the shape decides and not what
    // is on file.
    const Case cases[] = {
        {Transmittal::LoginAccount, "0", "nr4", "ABC123456", "RP12345", "Filing account", "NR4 account ABC123456",
         "RepID"},
        {Transmittal::LoginAccount, "1", "bn9", "123456789", "", "Le compte de transmission",
         "Numéro d'entreprise (9 chiffres) 123456789", nullptr},
        {Transmittal::LoginAccount, "1", "trust", "T12345678", "RP12345", "Le compte de transmission",
         "Compte de fiducie T12345678", "L'ID de représentant"},
        {Transmittal::Original, "0", "nr4", "ABC123456", "RP12345", nullptr, nullptr, nullptr},
    };
    writeSummaries({{"A", "Alpha", 1}});
    // Stored once for all cases. The number stays on file throughout, so in the login shape it
    // must be left out although it exists.
    storeTransmitter({{"FEDMMNUMBER", "4321"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accountShown ? c.accountShown : "transmitter number");
        ASSERT_TRUE(files->open(store::FileId::Transmitter));
        auto& file = files->file(store::FileId::Transmitter);
        file.record().clear();
        file.record().setNumber(store::tra("AUTOINC"), 1);
        ASSERT_TRUE(file.fetch("KeyAutoInc"));
        file.record().setText(store::tra("LANGUAGEISFRENCH"), c.french);
        // All three login fields are written in every case, so nothing carries over: the empty
        // RepID of the second case replaces the RP12345 of the first.
        file.record().setText(store::tra("LOGINKIND"), c.kind);
        file.record().setText(store::tra("LOGINACCOUNT"), c.account);
        file.record().setText(store::tra("REPID"), c.repId);
        ASSERT_TRUE(file.change());
        files->close(store::FileId::Transmitter);
        // The shape comes with the request, whereas the language and the account come from the
        // transmitter's record.
        request.values.transmittal = c.shape;
        output.jobs.clear();
        print();
        const auto& pages = job("RevCanRptTransmittal").pages;
        ASSERT_EQ(pages.size(), 1u);
        const auto& sheet = pages[0];
        if (!c.accountLabel) {
            // The older shape prints MM and the number, and neither the account nor the RepID.
            EXPECT_EQ(sheet.text("TransmitterAlpha")->text, "MM");
            EXPECT_EQ(sheet.text("TransmitterNumber")->text, "004321");
            EXPECT_EQ(sheet.text("FilingAccount"), nullptr);
            EXPECT_EQ(sheet.text("RepId"), nullptr);
            continue;
        }
        // The two ways to name the sender exclude each other, so the number's items must be gone
        // and not just blank.
        EXPECT_EQ(sheet.text("TransmitterAlpha"), nullptr);
        EXPECT_EQ(sheet.text("TransmitterNumber"), nullptr);
        EXPECT_EQ(sheet.text("FilingAccountLabel")->text, c.accountLabel);
        // The wording for the kind comes before the account: "trust" with T12345678 gives "Compte
        // de fiducie T12345678" in French.
        EXPECT_EQ(sheet.text("FilingAccount")->text, c.accountShown);
        if (c.repIdLabel) {
            EXPECT_EQ(sheet.text("RepIdLabel")->text, c.repIdLabel);
            EXPECT_EQ(sheet.text("RepId")->text, c.repId);
        } else {
            EXPECT_EQ(sheet.text("RepId"), nullptr);
        }
        // The name keeps its place under the sender's rows.
        EXPECT_GT(sheet.text("TransmitterName")->y, sheet.text("FilingAccount")->y);
    }
}

TEST_F(FilingReports, TheLocationIsTheDataDirectoryWithoutItsFinalSeparator)
{
    // One final separator is dropped, of either kind, and a path without one is left as it is. The
    // root "/" is kept, since dropping it would leave nothing to show.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\NR4\\Data\\", "C:\\NR4\\Data"},
        {"/srv/nr4/data/", "/srv/nr4/data"},
        {"/srv/nr4/data", "/srv/nr4/data"},
        {"/", "/"},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(locationText(path), shown) << path;

    // A number of 0 counts as no number, so it is not printed as zeros.
    storeTransmitter({{"FEDMMNUMBER", "0"}});
    writeSummaries({});
    print();
    const auto& sheet = job("RevCanRptTransmittal").pages.at(0);
    EXPECT_EQ(sheet.text("Location")->text, data.path().string());
    // A transmitter without a number shows MM alone.
    EXPECT_EQ(sheet.text("TransmitterNumber"), nullptr);

    // A long location goes on over more lines, cut after a separator, nothing lost.
    const std::string longPath = "/srv/" + std::string(40, 'a') + "/" + std::string(40, 'b') + "/data/";
    output.jobs.clear();
    request.values.dataPath = longPath;
    print();
    const auto& longSheet = job("RevCanRptTransmittal").pages.at(0);
    // Asserted because the lines below read this item; a location that fits on one line has no
    // second one.
    ASSERT_NE(longSheet.text("Location2"), nullptr);
    // The first line takes "/srv/", the forty letters a and the separator after them, 46
    // characters. The forty letters b and "/data" go to the second line whole.
    EXPECT_EQ(longSheet.text("Location")->text, "/srv/" + std::string(40, 'a') + "/");
    // The two lines put together equal the location's text, so the cut neither drops a character
    // nor adds a hyphen or a space.
    EXPECT_EQ(longSheet.text("Location")->text + longSheet.text("Location2")->text, locationText(longPath));
    // The rows that follow move down to make room, so the second line is not printed over.
    EXPECT_GT(longSheet.text("ReturnTypeLabel")->y, longSheet.text("Location2")->y);
}

TEST_F(FilingReports, AnEmptySummaryFileGivesHeadingsZeroTotalsAndStillTheSheet)
{
    writeSummaries({});  // and no transmitter on file: the headings' defaults
    // An empty summary file is not an error: both reports complete and no message is shown.
    const auto outcome = print();
    EXPECT_EQ(outcome.internal.end, ui::RunEnd::Completed);
    EXPECT_EQ(outcome.transmittal.end, ui::RunEnd::Completed);
    EXPECT_TRUE(ui.shown().empty()) << shownTexts();
    const auto& page = job("RevCanRptInternal").pages.at(0);
    EXPECT_EQ(page.text("HeadingIdentifier3")->text, "Identifier");
    EXPECT_EQ(page.text("DataType")->text, "Data Type - Original");
    // With no lines, the one entry in each column belongs to the totals: 0 summaries, 0 slips and
    // amounts of 0.00.
    EXPECT_EQ(textsOf(page, "Identifier"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(textsOf(page, "Payer"), (std::vector<std::string>{"Summaries"}));
    EXPECT_EQ(textsOf(page, "Slips"), (std::vector<std::string>{"0"}));
    for (const char* box : {"Box16", "Box17", "Box26", "Box27"})
        EXPECT_EQ(textsOf(page, box), (std::vector<std::string>{"0.00"})) << box;
    ASSERT_EQ(job("RevCanRptTransmittal").pages.size(), 1u);
    EXPECT_EQ(job("RevCanRptTransmittal").pages[0].text("Title")->text, "Internet Data File");
}

TEST_F(FilingReports, ADamagedOrMissingSummaryFileIsToldWithTheFileAccessMessageAndPrintsNothing)
{
    storeTransmitter();
    std::string lettersInAmount = summaryBytes({"B", "Beta", 2, 500});
    // Three characters replace three, so the record keeps its length and its fields their places;
    // only the letter in the amount is wrong.
    lettersInAmount.replace(summaryLayout().field("BOX16_GROSS").offset(), 3, "12X");
    std::string otherType = summaryBytes({"C", "Gamma", 1});
    // Again the same length, with other characters at the very start, so that the record is no
    // longer taken for a summary.
    otherType.replace(0, 3, "220");
    // The first text of each pair names the case and must also appear in the message shown, so it
    // has to match the reader's wording.
    const std::pair<std::string, std::string> cases[] = {
        {"cut short", summaryBytes({"A", "Alpha", 1}).substr(0, 300)},
        {"other than digits in BOX16_GROSS", lettersInAmount},
        {"not a summary record", otherType},
    };
    for (const auto& [why, tail] : cases) {
        SCOPED_TRACE(why);
        output.jobs.clear();
        ui.clear();
        // A good record comes before the damaged one, which is why the message has to speak of
        // record 2.
        writeSummaries({{"A", "Alpha", 1}}, tail);
        const auto outcome = print();
        EXPECT_EQ(outcome.internal.end, ui::RunEnd::Failed);
        EXPECT_EQ(outcome.transmittal.end, ui::RunEnd::Failed);
        ASSERT_EQ(ui.shown().size(), 2u);  // once for each report
        const auto& m = ui.shown()[0].message;
        EXPECT_EQ(m.title, "File Access Error");
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means that the text begins with these words.
        EXPECT_EQ(m.text.rfind("File (RctSumsNR4) could not be opened.  Error: record 2 of RCSumsNR4 ", 0), 0u)
            << m.text;
        EXPECT_NE(m.text.find(why), std::string::npos) << m.text;
        // The good first record must not be printed either: a damaged file gives no page at all,
        // not a partial report.
        for (const auto& j : output.jobs)
            EXPECT_TRUE(j.pages.empty()) << j.target.documentName;
    }

    output.jobs.clear();
    ui.clear();
    // The file written by the last case is removed, so the same message must now come from a
    // missing file.
    fs::remove(sumsFile());
    print();
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.shown()[0].message.title, "File Access Error");
    EXPECT_NE(ui.shown()[0].message.text.find("(RctSumsNR4)"), std::string::npos);
    for (const auto& j : output.jobs)
        EXPECT_TRUE(j.pages.empty());
}

TEST_F(FilingReports, CancelIsAskedAboutFirstAndNoLetsTheReportGoOn)
{
    storeTransmitter();
    // Slips of 1, 2 and 3, so the completed report must show these three lines and a total of 6.
    writeSummaries({{"A", "Alpha", 1}, {"B", "Beta", 2}, {"C", "Gamma", 3}});
    for (const auto answer : {ui::Button::No, ui::Button::Yes}) {
        SCOPED_TRACE(answer == ui::Button::No ? "No" : "Yes");
        output.jobs.clear();
        ui.clear();
        ui.cancelProgressAfter(1);
        // The answer is lined up before printing, because the question comes up while print() is
        // running.
        ui.answer(answer);
        const auto outcome = print();
        ASSERT_FALSE(ui.shown().empty());
        const auto& asked = ui.shown()[0].message;
        EXPECT_EQ(asked.title, "Question");
        EXPECT_EQ(asked.text, "Are you sure you want to CANCEL this Report?");
        EXPECT_EQ(asked.kind, ui::MessageKind::Question);
        if (answer == ui::Button::No) {
            EXPECT_EQ(outcome.internal.end, ui::RunEnd::Completed);
            // After No the report carries on where it was: each line is there once and the total
            // is right, so the question neither skipped nor repeated a summary.
            EXPECT_EQ(textsOf(job("RevCanRptInternal").pages.at(0), "Slips"),
                      (std::vector<std::string>{"1", "2", "3", "6"}));
        } else {
            EXPECT_EQ(outcome.internal.end, ui::RunEnd::Cancelled);
            // After Yes not even the lines already read are printed.
            EXPECT_TRUE(job("RevCanRptInternal").pages.empty());
        }
    }
    ui.cancelProgressAfter(-1);
}

TEST_F(FilingReports, AReportThatCouldNotPrintIsToldPlainlyInTheUsersLanguage)
{
    storeTransmitter();
    writeSummaries({{"A", "Alpha", 1}});
    // The sink gives this text back as its error, so it must turn up in the message. It is not
    // translated and stands in English within the French sentence as well.
    output.refuseWith = "no PDF file was chosen";
    const std::pair<Language, const char*> cases[] = {
        {Language::English,
         "The report RevCanRptInternal was not printed: no PDF file was chosen.|The XML file of the return was "
         "written all the same."},
        {Language::French,
         "Le rapport RevCanRptInternal n'a pas été imprimé : no PDF file was chosen.|Le fichier XML de la "
         "déclaration a été écrit tout de même."},
    };
    for (const auto& [language, text] : cases) {
        ui.clear();
        request.language = language;
        const auto outcome = print();
        EXPECT_EQ(outcome.internal.end, ui::RunEnd::Failed);
        EXPECT_EQ(outcome.transmittal.end, ui::RunEnd::Failed);
        // One message for each report: a refusal of the first does not keep the second from being
        // tried.
        ASSERT_EQ(ui.shown().size(), 2u);
        EXPECT_EQ(ui.shown()[0].message.text, text);
        EXPECT_NE(ui.shown()[1].message.text.find("RevCanRptTransmittal"), std::string::npos);
    }
}

TEST_F(FilingReports, LongReportsNumberTheirPagesAndEveryCopyPrintsWhole)
{
    storeTransmitter();
    // A hundred summaries of one slip each, so the total of slips is 100 as well.
    writeSummaries(std::vector<Summary>(100, Summary{"P", "Payer", 1}));
    request.copies = 2;
    print();
    const auto& pages = job("RevCanRptInternal").pages;
    // Both copies go into the same job one after the other, so the page count must be even and
    // half of it is one copy.
    ASSERT_EQ(pages.size() % 2, 0u);
    const auto one = pages.size() / 2;
    // With a single page to a copy the numbering would prove nothing.
    ASSERT_GE(one, 2u);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The numbers start again with each copy. With three pages to a copy, for example, indexes
        // 0 to 5 give pages 1, 2, 3, 1, 2, 3.
        EXPECT_EQ(pages[i].text("Page")->text, "Page " + std::to_string(i % one + 1));
        // Every page carries the headings.
        EXPECT_NE(pages[i].text("Title"), nullptr);
        // Counts the first copy only; both copies together would give twice the lines.
        if (i < one)
            lines += pages[i].texts("Payer").size();
    }
    EXPECT_EQ(lines, 101u);  // a hundred summaries and the totals
    // The totals come once, as the last line on the last page of the copy.
    EXPECT_EQ(textsOf(pages[one - 1], "Slips").back(), "100");
    // The transmittal sheet is one page, so two copies make two pages.
    EXPECT_EQ(job("RevCanRptTransmittal").pages.size(), 2u);
}

}  // namespace
}  // namespace nr4::filing
