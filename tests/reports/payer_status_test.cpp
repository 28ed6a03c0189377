/*
 * Checks the payer status report, from the functions that turn codes into words up to finished
 * pages with their order, totals, shading, captions and tax years. Tests add payers, adjust the
 * shared request, call run, and read the recorded pages back by field name. A setting in the
 * request stays in force for later runs in the same test, so a test can run the report twice and
 * change one thing between. Payers are not tagged here, because the report lists the whole payer
 * file.
 */
#include "reports/payer_status.h"
#include "reports_fixture.h"
#include "store/file_names.h"
#include "store/tax_year.h"

namespace nr4::reports {
namespace {

class PayerStatus : public testing::ReportsFixture {
protected:
    // Takes the columns the tests vary; the defaults give a payer with zero counts and data type
    // "1", so order and shading tests need to name just the first three.
    std::int64_t statusPayer(const std::string& name, const std::string& userId, const std::string& method,
                             std::int64_t onFile = 0, std::int64_t slips = 0, const std::string& type = "1")
    {
        return payer({{"SLIPNAME_01", name},
                      {"USER_ID", userId},
                      {"FILINGMETHOD", method},
                      {"NUMBERONFILE", onFile},
                      {"NUMBERSLIPSNR", slips},
                      {"DATAORGAMCXL", type}});
    }
};

TEST(PayerStatusValues, FilingMethodAndDataTypeInBothLanguages)
{
    struct Case {
        const char* code;
        const char* method;
        const char* done;
        const char* methodFr;
        const char* doneFr;
    };
    // Codes 1 and 2 are paper, 3 and 4 internet, and the even one of each pair means done. An
    // empty or unknown code is treated like 2: paper and done.
    const Case cases[] = {
        {"1", "Paper", "No", "Papier", "Non"},      {"2", "Paper", "Yes", "Papier", "Oui"},
        {"3", "Internet", "No", "Internet", "Non"}, {"4", "Internet", "Yes", "Internet", "Oui"},
        {"", "Paper", "Yes", "Papier", "Oui"},      {"x", "Paper", "Yes", "Papier", "Oui"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto en = filingState(c.code, Language::English);
        const auto fr = filingState(c.code, Language::French);
        EXPECT_EQ(en.method, c.method);
        EXPECT_EQ(en.done, c.done);
        EXPECT_EQ(fr.method, c.methodFr);
        EXPECT_EQ(fr.done, c.doneFr);
    }
    EXPECT_EQ(reportDataType("1", Language::French), "Original");
    EXPECT_EQ(reportDataType("2", Language::French), "Modifié");
    EXPECT_EQ(reportDataType("3", Language::English), "Cancelled");
    // An unknown data type falls back to Original, the same word as code 1.
    EXPECT_EQ(reportDataType("9", Language::English), "Original");
}

// Every payer, of every operator, without a selection; totals once at the end.
TEST_F(PayerStatus, EveryPayerALineAndTheTotals)
{
    // Added before Alpha but expected after it, which shows the default order goes by name. The
    // counts exceed 999 so that the thousands separator is seen.
    statusPayer("Beta", "B1", "4", 1200, 1100, "2");
    payer({{"SLIPNAME_01", std::string("Alpha")},
           {"USER_ID", std::string("A1")},
           {"FILINGMETHOD", std::string("1")},
           {"NUMBERONFILE", std::int64_t{3}},
           {"NUMBERSLIPSNR", std::int64_t{2}},
           {"CONTACTNAME", std::string("Jeanne Tremblay")},
           {"CONTACTPHONE", std::int64_t{4165551234}}});
    ASSERT_EQ(run(MenuReport::PayerStatus, 0).end, ui::RunEnd::Completed);
    ASSERT_EQ(pages().size(), 1u);
    const auto page = pages()[0];
    EXPECT_EQ(texts(page, "SummaryName"), (std::vector<std::string>{"Alpha", "Beta"}));
    // One entry for two payers: Beta has no telephone number, and a blank leaves no text on the
    // page.
    EXPECT_EQ(texts(page, "Telephone"), std::vector<std::string>{"(416) 555-1234"});
    EXPECT_EQ(texts(page, "Filing"), (std::vector<std::string>{"Paper", "Internet"}));
    EXPECT_EQ(texts(page, "Done"), (std::vector<std::string>{"No", "Yes"}));
    // The total is printed under the same field name as the lines, so it comes last in the list: 3
    // + 1,200 = 1,203, and for the slips 2 + 1,100 = 1,102.
    EXPECT_EQ(texts(page, "OnFile"), (std::vector<std::string>{"3", "1,200", "1,203"}));
    EXPECT_EQ(texts(page, "Slips"), (std::vector<std::string>{"2", "1,100", "1,102"}));
    EXPECT_EQ(texts(page, "DataType"), (std::vector<std::string>{"Original", "Amended"}));
    EXPECT_EQ(text(page, "Payers"), "2");
    EXPECT_EQ(text(page, "PayersWord"), "Payers");
    EXPECT_EQ(text(page, "TotalsWord"), "Totals");
    EXPECT_EQ(text(page, "Title"), "Payer Status Report - NR4");
    EXPECT_EQ(output.printed.back().target.documentName, "RptPayerStatus");
    const auto* onFile = page.text("OnFile");
    EXPECT_EQ(onFile->x, 250 + 6341);
    EXPECT_EQ(onFile->align, pages::Align::Right);
}

// With identifier order payers without one come first, in payer-id order.
TEST_F(PayerStatus, IdentifierOrderPutsBlankIdentifiersFirst)
{
    statusPayer("Zulu", "", "3");
    statusPayer("Kilo", "K9", "3");
    statusPayer("Alpha", "", "3");
    statusPayer("Mike", "A5", "3");
    // Mode 2 orders by identifier. Zulu was added before Alpha and both have none, so Zulu leading
    // shows that the payer id decides between them and not the name; then come A5 and K9. Mode 1
    // goes back to name order.
    request.runMode = 2;
    run(MenuReport::PayerStatus, 0);
    EXPECT_EQ(column("SummaryName"), (std::vector<std::string>{"Zulu", "Alpha", "Mike", "Kilo"}));
    request.runMode = 1;
    run(MenuReport::PayerStatus, 0);
    EXPECT_EQ(column("SummaryName"), (std::vector<std::string>{"Alpha", "Kilo", "Mike", "Zulu"}));
}

// The bar falls on every fourth line of the whole report, across pages; not at all without the preference.
TEST_F(PayerStatus, GreenBarEveryFourthLineAcrossPages)
{
    // The zero in front of single digits keeps name order equal to counting order; without it
    // Payer 10 would sort before Payer 2. Seventy lines are enough to need a second page.
    for (int i = 1; i <= 70; ++i)
        statusPayer((i < 10 ? "Payer 0" : "Payer ") + std::to_string(i), "", "3");
    run(MenuReport::PayerStatus, 0);
    ASSERT_EQ(pages().size(), 2u);
    const auto bars = shading("SummaryName");
    ASSERT_EQ(bars.size(), 70u);
    // i starts at 0, so the bars fall on indexes 3, 7, 11 and so on. The index runs on over the
    // page break, so a count restarted on page two at any line that is not a multiple of four
    // would fail here.
    for (std::size_t i = 0; i < bars.size(); ++i)
        EXPECT_EQ(bars[i], (i + 1) % 4 == 0) << i;
    EXPECT_EQ(text(pages()[1], "Page"), "Page 2");
    EXPECT_EQ(text(pages()[1], "Title"), "Payer Status Report - NR4");

    request.greenBar = false;
    run(MenuReport::PayerStatus, 0);
    const auto none = shading("SummaryName");
    EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
}

TEST_F(PayerStatus, AnEmptyPayerFileStillGivesAPageInFrench)
{
    request.language = Language::French;
    request.preview = true;
    ASSERT_EQ(run(MenuReport::PayerStatus, 0).end, ui::RunEnd::Completed);
    ASSERT_EQ(output.previewed.size(), 1u);
    ASSERT_EQ(pages().size(), 1u);
    const auto page = pages()[0];
    EXPECT_EQ(text(page, "Title"), "Condition des Payeurs - NR4");
    EXPECT_EQ(text(page, "TimeCaption"), "Heure:");
    EXPECT_EQ(texts(page, "Heading"),
              (std::vector<std::string>{"Identité", "Nom sur la sommaire", "Communiquer à", "Téléphone", "Type",
                                        "Fini?", "Bénéf.", "Feuillet", "Data Type"}));
    // With no payers the totals line is still printed, showing 0, and no message tells the user
    // the file is empty.
    EXPECT_EQ(text(page, "Payers"), "0");
    EXPECT_EQ(text(page, "PayersWord"), "Payeurs");
    EXPECT_EQ(text(page, "TotalsWord"), "Totaux");
    EXPECT_TRUE(page.texts("SummaryName").empty());
    EXPECT_TRUE(ui.shown().empty());
}

// The report tells the years whose payers it lists: the working year's files hold its next year's too.
TEST_F(PayerStatus, TheYearsOfTheFilesUnderTheTitle)
{
    // The chosen year is shared by the whole process. The destructor sets 2016 again even when an
    // ASSERT leaves the test early, so later tests do not inherit another year.
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    struct Case {
        int year;
        Language language;
        const char* shown;
    };
    // The 2016 files cover two years, so the caption turns plural and lists both; 2025 and 2026
    // stand alone and use the singular.
    const Case cases[] = {
        {2016, Language::English, "Tax years - 2016, 2017"},
        {2025, Language::English, "Tax year - 2025"},
        {2026, Language::French, "Année d'imposition - 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_TRUE(store::TaxYear::choose(c.year));
        // Has to follow choose: the path functions are given the data folder but not the year, so
        // paths made earlier would still belong to the previous year's files.
        globals.update([](shell::GlobalValues& g) {
            g.fileParent = store::payerFilePath(g.dataPath);
            g.fileChild = store::recipientFilePath(g.dataPath);
        });
        request.language = c.language;
        ASSERT_EQ(run(MenuReport::PayerStatus, 0).end, ui::RunEnd::Completed);
        // No payer was added for any of these years, so the caption is checked on a page without
        // lines.
        ASSERT_EQ(pages().size(), 1u);
        EXPECT_EQ(text(pages()[0], "Subtitle0"), c.shown);
    }
}

}  // namespace
}  // namespace nr4::reports
