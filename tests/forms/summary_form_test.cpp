/*
 * Prints NR4 summaries for payers put in the fixture's store and compares the recorded pages with
 * expected box texts, positions and form images. A payer is added, given recipients where the test
 * needs them, and tagged; print() then runs the report with a fixed date and hands back the pages
 * of that run, and textOf() reads one named text from a page. The driver test goes through
 * printNR4Summary instead, with the copies to print set in the settings file. The last test
 * changes the tax year for the whole process and puts 2016 back.
 */
#include "forms/summary_form.h"

#include "platform/text/date.h"
#include "platform/ui/scripted_ui.h"
#include "printed_forms_fixture.h"
#include "store/file_names.h"
#include "store/tax_year.h"

namespace nr4::forms {
namespace {

using pages::Page;
using testing::Fields;
using testing::PrintedFormsFixture;
using testing::RecordingOutput;

class SummaryFormTest : public PrintedFormsFixture {
protected:
    ui::ScriptedUi ui;
    RecordingOutput output;

    // Clears the recorded output first, so the pages handed back are this run's and not an earlier
    // one's. The fixed date 20170305 is what ReportDate later shows as 5 Mar 2017.
    std::vector<Page> print(int copies = 1)
    {
        SummaryReportRequest request;
        request.user = 1;
        request.copies = copies;
        request.reportDate = 20170305;
        output.printed.clear();
        EXPECT_EQ(runSummaryReport(request, globals.fileNamesSource(), ui, output).end, ui::RunEnd::Completed);
        return output.printed.empty() ? std::vector<Page>{} : output.printed.back().pages;
    }
    // A text the page does not carry comes back as a marker of its own, which keeps a box left out
    // apart from one printed empty.
    static std::string textOf(const Page& page, const std::string& name)
    {
        const auto* t = page.text(name);
        return t ? t->text : std::string("<none>");
    }
};

TEST_F(SummaryFormTest, BoxesFromTheSlipsAndTheBalanceRuleAtItsEdges)
{
    struct Case {
        std::int64_t remittances;  // slips withhold 100.00 + 20.00, NR601/602 10.00: box 32 is 130.00
        const char* box84;
        const char* box86;
        const char* difference;
    };
    // The difference is box 32 less the remittances. 130.00 - 128.00 = 2.00 is due and goes to box
    // 86; 130.00 - 132.00 = -2.00 is overpaid and goes to box 84 without its sign. One cent nearer
    // to zero, 1.99 or -1.99, leaves both boxes out while the difference still prints, and at
    // exactly zero that is left out too.
    const Case cases[] = {
        {12800, "<none>", "2.00", "2.00"},  {12801, "<none>", "<none>", "1.99"},   {13199, "<none>", "<none>", "-1.99"},
        {13200, "2.00", "<none>", "-2.00"}, {13000, "<none>", "<none>", "<none>"},
    };
    std::vector<std::int64_t> payers;
    int n = 0;
    for (const auto& c : cases) {
        const auto p = payer({{"SLIPNAME_01", "Payer " + std::to_string(++n)},
                              {"NR_ACCTNUMBER", std::string("NRA000123")},
                              {"TAXREMITTANCES", c.remittances},
                              {"GROSSNR601_602", std::int64_t{50000}},
                              {"TAXNR601_602", std::int64_t{1000}}});
        recipient(p,
                  {{"BOX16_GROSS", std::int64_t{100000}},
                   {"BOX17_WITHHELD", std::int64_t{10000}},
                   {"BOX26_GROSS", std::int64_t{20000}},
                   {"BOX27_WITHHELD", std::int64_t{2000}}});
        recipient(p, {{"BOX16_GROSS", std::int64_t{99900}}, {"PRINT_NR", std::int64_t{0}}});  // no slip: not counted
        tagForSummary(p, "Payer " + std::to_string(n));
        payers.push_back(p);
    }
    const auto pages = print();
    ASSERT_EQ(pages.size(), std::size(cases));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& page = pages[i];
        // Box 18 is the slip's 1,000.00 + 200.00 and box 22 its 100.00 + 20.00. The payer's
        // NR601/602 amounts, 500.00 and 10.00, bring boxes 30 and 32 to 1,700.00 and 130.00. Were
        // the recipient without a slip counted, box 88 would be 2 and box 18 2,199.00.
        EXPECT_EQ(textOf(page, "Box88"), "1");
        EXPECT_EQ(textOf(page, "Box18"), "1,200.00");
        EXPECT_EQ(textOf(page, "Box22"), "120.00");
        EXPECT_EQ(textOf(page, "Box26"), "500.00");
        EXPECT_EQ(textOf(page, "Box30"), "1,700.00");
        EXPECT_EQ(textOf(page, "Box32"), "130.00");
        EXPECT_EQ(textOf(page, "Difference"), cases[i].difference);
        EXPECT_EQ(textOf(page, "Box84"), cases[i].box84);
        EXPECT_EQ(textOf(page, "Box86"), cases[i].box86);
    }
    const auto& first = pages[0];
    // Page 0 is the 2.00 due and page 3 the 2.00 overpaid, the only cases whose box 86 or box 84
    // exists to take a position from.
    EXPECT_EQ(first.text("Box86")->x, 6315);
    EXPECT_EQ(first.text("Box86")->y, 6625);
    EXPECT_EQ(first.text("Box86")->align, pages::Align::Right);
    EXPECT_EQ(pages[3].text("Box84")->x, 2915);
    EXPECT_EQ(textOf(first, "PYR:YEAR"), "2 0 1 6");
    EXPECT_EQ(first.text("PYR:YEAR")->font, (pages::Font{"Courier New", 12, true}));
    EXPECT_EQ(textOf(first, "PYR:NR_ACCTNUMBER"), "NRA000123");
    EXPECT_EQ(textOf(first, "PayerLine1"), "Payer 1");
    EXPECT_EQ(first.text("PayerLine1")->y, 2700) << "no downward shift on the summary";
    ASSERT_EQ(first.images().size(), 1u);
    EXPECT_EQ(first.images()[0]->resource, ":/forms/NR4Sum.svg");
    EXPECT_EQ(first.images()[0]->y, 270);
}

TEST_F(SummaryFormTest, EstateYearEndContactCertificationCaptionAndCopiesInARow)
{
    // The estate has both default flags at 1 and takes contact and title from this user record;
    // the other payer has them at 0 and prints its own fields.
    insert(store::FileId::Users,
           {{"CONTACTGIVENNAME", std::string("Ada")},
            {"CONTACTSURNAME", std::string("Byron")},
            {"CONTACTPHONE", std::int64_t{6045551234}},
            {"CERTIFYTITLE", std::string("Controller")}});
    // An estate prints its year end in place of the tax year: 20161031 becomes 2 0 1 6, 1 0 and 3
    // 1. Code 2 in DATAORGAMCXL with the French flag gives the caption MODIFIÉ, code 3 without it
    // CANCELLED.
    const auto estate = payer({{"SLIPNAME_01", std::string("A Estate")},
                               {"ISESTATEORTRUST", std::int64_t{1}},
                               {"PERIODENDDATE", std::int64_t{20161031}},
                               {"CONTACTDEFAULT", std::int64_t{1}},
                               {"CERTIFYDEFAULT", std::int64_t{1}},
                               {"CERTIFYDATE", std::int64_t{1}},
                               {"DATAORGAMCXL", std::string("2")},
                               {"LANGUAGEISFRENCH", std::int64_t{1}}});
    const auto own = payer({{"SLIPNAME_01", std::string("B Co")},
                            {"CONTACTNAME", std::string("Bo Chen")},
                            {"CONTACTPHONE", std::int64_t{4165550000}},
                            {"CERTIFYTITLE", std::string("President")},
                            {"CONTACTDEFAULT", std::int64_t{0}},
                            {"CERTIFYDEFAULT", std::int64_t{0}},
                            {"CERTIFYDATE", std::int64_t{0}},
                            {"DATAORGAMCXL", std::string("3")}});
    // Tagged in reverse, yet A Estate prints first: the pages do not follow the order of tagging.
    tagForSummary(own, "B Co");
    tagForSummary(estate, "A Estate");
    const auto pages = print(2);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(textOf(pages[0], "PayerLine1"), "A Estate");
    EXPECT_EQ(textOf(pages[1], "PayerLine1"), "A Estate") << "the copies of a payer one after the other";
    EXPECT_EQ(textOf(pages[2], "PayerLine1"), "B Co");

    const auto& e = pages[0];
    EXPECT_EQ(textOf(e, "PYR:YEAR"), "<none>");
    EXPECT_EQ(textOf(e, "EstateYear"), "2 0 1 6");
    EXPECT_EQ(textOf(e, "EstateMonth"), "1 0");
    EXPECT_EQ(textOf(e, "EstateDay"), "3 1");
    EXPECT_EQ(e.text("EstateDay")->x, 7650);
    EXPECT_EQ(textOf(e, "ContactName"), "Ada Byron");
    EXPECT_EQ(textOf(e, "ContactPhone"), "604        555-1234");
    EXPECT_EQ(textOf(e, "CertifyTitle"), "Controller");
    EXPECT_EQ(textOf(e, "ReportDate"), "5 Mar 2017");
    EXPECT_EQ(textOf(e, "Caption"), "MODIFIÉ");
    EXPECT_EQ(textOf(e, "Box88"), "<none>");

    const auto& b = pages[2];
    EXPECT_EQ(textOf(b, "PYR:YEAR"), "2 0 1 6");
    EXPECT_EQ(textOf(b, "EstateYear"), "<none>");
    EXPECT_EQ(textOf(b, "ContactName"), "Bo Chen");
    EXPECT_EQ(textOf(b, "ContactPhone"), "416        555-0000");
    EXPECT_EQ(textOf(b, "CertifyTitle"), "President");
    EXPECT_EQ(textOf(b, "ReportDate"), "<none>") << "the date shows only when the payer asks for it";
    EXPECT_EQ(textOf(b, "Caption"), "CANCELLED");
}

TEST_F(SummaryFormTest, DriverCountsTheCopiesAndADeletedPayerIsPassedOver)
{
    const auto a = payer({{"SLIPNAME_01", std::string("A")}});
    const auto gone = payer({{"SLIPNAME_01", std::string("Gone")}});
    tagForSummary(a, "A");
    tagForSummary(gone, "Gone");
    // The tag outlives its payer here, so the driver meets a tag with no record behind it and must
    // go on to the end.
    removeRecord(store::FileId::Payer, gone);
    setIni("Global", "PreviewFormsNR4", "0");
    for (const char* key : {"Govt", "Office", "Rcpt"})
        setIni("NR4 summary", key, "1");
    SummaryDriverOptions options;
    options.user = 1;
    options.settingsFile = kestrin();
    output.noting = true;
    const auto run = printNR4Summary(options, {[] { return 2L; }, [] { return ui::RunEnd::Completed; }},
                                     globals.fileNamesSource(), ui, output);
    EXPECT_EQ(run.end, ui::RunEnd::Completed);
    ASSERT_EQ(output.printed.size(), 1u);
    EXPECT_EQ(output.printed[0].pages.size(), 2u) << "Govt and Office; the recipient copy plays no part";
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().text, "Done.|NR4 Summary: 2 pages printed on the default printer.");

    output = RecordingOutput{};
    EXPECT_EQ(printNR4Summary(options, {[] { return 2L; }, [] { return ui::RunEnd::Cancelled; }},
                              globals.fileNamesSource(), ui, output)
                  .end,
              ui::RunEnd::Cancelled);
    EXPECT_TRUE(output.printed.empty());
}

// Dates are yyyymmdd numbers, so 20160815 is 15 Août 2016; 0 stands for no date and gives an empty
// text.
TEST(TodayInWords, BothLanguages)
{
    EXPECT_EQ(text::dateInWords(20160305, Language::English), "5 Mar 2016");
    EXPECT_EQ(text::dateInWords(20160305, Language::French), "5 Mars 2016");
    EXPECT_EQ(text::dateInWords(20161231, Language::French), "31 Déc 2016");
    EXPECT_EQ(text::dateInWords(20160815, Language::French), "15 Août 2016");
    EXPECT_EQ(text::dateInWords(20160215, Language::French), "15 Fév 2016");
    EXPECT_EQ(text::dateInWords(20160615, Language::English), "15 Jun 2016");
    EXPECT_EQ(text::dateInWords(0, Language::English), "");
    EXPECT_TRUE(text::isValidDate(text::today()));
}

// Each working year's summary is drawn on its year's form; 2016's on that of the 2015 revision.
TEST_F(SummaryFormTest, TheSummaryOfEachYearOnItsYearsForm)
{
    // A destructor also runs when an ASSERT leaves the test early; without it, the tests that
    // follow would work in a later year.
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    const std::pair<int, const char*> cases[]
        = {{2016, ":/forms/NR4Sum.svg"}, {2025, ":/forms/2025/NR4Sum.svg"}, {2026, ":/forms/2026/NR4Sum.svg"}};
    for (const auto& [year, resource] : cases) {
        SCOPED_TRACE(year);
        // The year is chosen before the two paths are worked out, since they are asked for with
        // the data path alone and have to be those of the new year.
        ASSERT_TRUE(store::TaxYear::choose(year));
        globals.update([](shell::GlobalValues& g) {
            g.fileParent = store::payerFilePath(g.dataPath);
            g.fileChild = store::recipientFilePath(g.dataPath);
        });
        // The first payer of each year's files: the tag (in the shared tag file) names it in every year.
        const auto p = payer({{"SLIPNAME_01", std::string("Payer")}, {"YEAR", std::to_string(year)}});
        // The tag is written once, in 2016, and finds the payer by its number, so the new payer
        // must be 1 in each year's files.
        ASSERT_EQ(p, 1);
        if (year == 2016)
            tagForSummary(p, "Payer");
        const auto pages = print();
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].images().size(), 1u);
        EXPECT_EQ(pages[0].images()[0]->resource, resource);
    }
}

}  // namespace
}  // namespace nr4::forms
