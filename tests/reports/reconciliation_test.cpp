/*
 * Puts payers, recipients and tags on file, runs the reconciliation report with a scripted Ui into
 * a recording output, and compares the named text items of the recorded pages with the expected
 * ones. A payer enters the report by a tag for the job; its recipients follow by the payer's id.
 * Language, run mode, preview flag and user come from the shared request, so they are set before
 * run(); pages() then gives the pages of the latest run. Amounts go on file as whole cents and are
 * expected on the page in dollars with two decimals.
 */
#include "reports_fixture.h"
#include "selection/jobs.h"
#include "store/file_names.h"
#include "store/tax_year.h"

namespace nr4::reports {
namespace {

using testing::Fields;
constexpr int job = selection::job::reconciliation;

class Reconciliation : public testing::ReportsFixture {
protected:
    // Takes the four amounts in cents by position and gives every recipient the exemption code A.
    // The name hides the base's recipient(payerId, fields), so a test that needs other fields,
    // such as a slip's own codes, has to call PrintedFormsFixture::recipient by its full name.
    std::int64_t recipient(std::int64_t payerId, const std::string& name, const std::string& userId, std::int64_t box16,
                           std::int64_t box17 = 0, std::int64_t box26 = 0, std::int64_t box27 = 0)
    {
        return PrintedFormsFixture::recipient(payerId,
                                              {{"NAME_01", name},
                                               {"USER_ID", userId},
                                               {"BOX16_GROSS", box16},
                                               {"BOX17_WITHHELD", box17},
                                               {"BOX26_GROSS", box26},
                                               {"BOX27_WITHHELD", box27},
                                               {"BOX18_EXEMPTCODE", std::string("A")}});
    }
};

// Zero-amount recipients are left out and do not count for the bar; totals
// are each payer's own; each payer starts a page, the numbers run on.
TEST_F(Reconciliation, LinesTotalsAndPagesOfEachPayer)
{
    // The first currency and income code are on file, the second of each is not, so one run shows
    // both a description and the fallback.
    const auto alpha = taggedPayer(job, "Alpha Holdings",
                                   {{"USER_ID", std::string("AH1")},
                                    {"CURRENCYCODE01", std::string("CAD")},
                                    {"INCCODE01", std::string("02")},
                                    {"CURRENCYCODE02", std::string("XXX")},
                                    {"INCCODE02", std::string("99")}});
    // Alpha's amounts add up in cents: box 16 is 123456789 + 0 + 100 + 0 + 1 = 123456890, printed
    // as 1,234,568.90.
    recipient(alpha, "Able", "", 123456789, 1500);
    recipient(alpha, "Baker", "", 0);  // all four zero
    recipient(alpha, "Charlie", "", 100, 0, 0, 0);
    recipient(alpha, "Dog", "", 0, 0, 250, 25);
    recipient(alpha, "Easy", "", 1);
    const auto beta = taggedPayer(job, "Beta Trust", {{"DATAORGAMCXL", std::string("2")}});
    recipient(beta, "Fox", "", 700, 70);

    ASSERT_EQ(run(MenuReport::Reconciliation).end, ui::RunEnd::Completed);
    const auto all = pages();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(texts(all[0], "Name"), (std::vector<std::string>{"Able", "Charlie", "Dog", "Easy"}));
    // The four lines, then the payer's total.
    EXPECT_EQ(texts(all[0], "Box16"),
              (std::vector<std::string>{"1,234,567.89", "1.00", "0.00", "0.01", "1,234,568.90"}));
    // One entry for each name over both pages. The bar lies on Easy, the fourth printed line; had
    // Baker been counted it would lie on Dog. The last entry is Fox on Beta's page.
    EXPECT_EQ(shading("Name"), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_EQ(text(all[0], "Subtitle0"), "AH1 - Alpha Holdings");
    EXPECT_EQ(text(all[0], "Subtitle1"), "Tax year - 2016");
    EXPECT_EQ(text(all[0], "Subtitle2"), "Data Type - Original");
    // The totals band: Alpha's four sums, its codes with their descriptions, "ERROR" for a code not on file.
    EXPECT_EQ(texts(all[0], "Box17").back(), "15.00");
    EXPECT_EQ(texts(all[0], "Box26").back(), "2.50");
    EXPECT_EQ(text(all[0], "CurrencyCaption"), "Currency - Code & descrption");
    EXPECT_EQ(text(all[0], "CurrencyDesc1"), "Canadian Dollar");
    EXPECT_EQ(text(all[0], "CurrencyDesc2"), "ERROR");
    EXPECT_EQ(text(all[0], "IncomeDesc1"), "Other – Periodic payments");
    EXPECT_EQ(text(all[0], "IncomeDesc2"), "ERROR");

    EXPECT_EQ(texts(all[1], "Name"), std::vector<std::string>{"Fox"});
    EXPECT_EQ(texts(all[1], "Box16"), (std::vector<std::string>{"7.00", "7.00"}));
    // Without a USER_ID the subtitle is the bare name, with no dash before it.
    EXPECT_EQ(text(all[1], "Subtitle0"), "Beta Trust");
    EXPECT_EQ(text(all[1], "Subtitle2"), "Data Type - Amended");
    EXPECT_EQ(text(all[0], "Page"), "Page 1");
    EXPECT_EQ(text(all[1], "Page"), "Page 2");
    EXPECT_EQ(output.printed.back().target.documentName, "RptRecon");
    EXPECT_TRUE(ui.shown().empty());
}

// The page model: amounts right-aligned in their columns, under the headings, above the footer.
// From 2025 a slip line may have its own income code and currency: the payer's
// totals are then also told by the code and currency of each slip line.
TEST_F(Reconciliation, TotalsByTheSlipsOwnCodesWhereAnySlipHasOne)
{
    // The chosen year lives outside the fixture and would stay 2025 for the tests that follow. The
    // destructor puts 2016 back even when a failed ASSERT leaves the test early.
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    ASSERT_TRUE(store::TaxYear::choose(2025));
    // Both paths are worked out again after the year is chosen and before the first payer is
    // written, as the globals hold them as plain values.
    globals.update([](shell::GlobalValues& g) {
        g.fileParent = store::payerFilePath(g.dataPath);
        g.fileChild = store::recipientFilePath(g.dataPath);
    });
    // The first pair of codes goes with boxes 16 and 17, the second with boxes 26 and 27. A slip's
    // own code or currency replaces the payer's one field at a time; what the slip leaves blank
    // comes from here.
    const Fields codes{{"YEAR", std::string("2025")},
                       {"INCCODE01", std::string("02")},
                       {"CURRENCYCODE01", std::string("CAD")},
                       {"INCCODE02", std::string("61")},
                       {"CURRENCYCODE02", std::string("USD")}};
    const auto mixed = taggedPayer(job, "Alpha Holdings", codes);
    PrintedFormsFixture::recipient(mixed,
                                   {{"NAME_01", std::string("Able")},
                                    {"SLIPINCCODE01", std::string("11")},
                                    {"SLIPCURRENCY01", std::string("EUR")},
                                    {"BOX16_GROSS", std::int64_t{10000}},
                                    {"BOX17_WITHHELD", std::int64_t{1500}}});
    // Baker is split over two rows: boxes 16 and 17 take 02 and CAD from the payer, while boxes 26
    // and 27 take 61 from the payer but EUR from the slip.
    PrintedFormsFixture::recipient(mixed,
                                   {{"NAME_01", std::string("Baker")},
                                    {"BOX16_GROSS", std::int64_t{20000}},
                                    {"BOX17_WITHHELD", std::int64_t{3000}},
                                    {"SLIPCURRENCY02", std::string("EUR")},
                                    {"BOX26_GROSS", std::int64_t{5000}},
                                    {"BOX27_WITHHELD", std::int64_t{500}}});
    // Same code and currency as Able, so it adds to that row: 10000 + 1 cents make 100.01.
    PrintedFormsFixture::recipient(mixed,
                                   {{"NAME_01", std::string("Charlie")},
                                    {"SLIPINCCODE01", std::string("11")},
                                    {"SLIPCURRENCY01", std::string("EUR")},
                                    {"BOX16_GROSS", std::int64_t{1}}});
    // The lookup file names 46 "Taxable CPP benefits"; the year, "CPP benefits".
    PrintedFormsFixture::recipient(
        mixed,
        {{"NAME_01", std::string("Easy")}, {"SLIPINCCODE01", std::string("46")}, {"BOX16_GROSS", std::int64_t{300}}});
    Fields plainCodes = codes;
    const auto plain = taggedPayer(job, "Beta Trust", plainCodes);
    PrintedFormsFixture::recipient(plain, {{"NAME_01", std::string("Dog")}, {"BOX16_GROSS", std::int64_t{700}}});

    ASSERT_EQ(run(MenuReport::Reconciliation).end, ui::RunEnd::Completed);
    const auto all = pages();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(text(all[0], "Subtitle1"), "Tax year - 2025");
    EXPECT_EQ(text(all[0], "IncomeCode1"), "02") << "the payer's codes stay in its totals";
    EXPECT_EQ(text(all[0], "SlipCodesCaption"), "Totals by the slips' income code and currency");
    // One row for each pair of code and currency, lowest code first; the gross and withheld lists
    // below follow the same order.
    EXPECT_EQ(texts(all[0], "SlipCode"), (std::vector<std::string>{"02  CAD", "11  EUR", "46  CAD", "61  EUR"}));
    EXPECT_EQ(texts(all[0], "SlipGross"), (std::vector<std::string>{"200.00", "100.01", "3.00", "50.00"}));
    EXPECT_EQ(texts(all[0], "SlipWithheld"), (std::vector<std::string>{"30.00", "15.00", "0.00", "5.00"}));
    const auto descriptions = texts(all[0], "SlipCodeDesc");
    ASSERT_EQ(descriptions.size(), 4u);
    EXPECT_EQ(descriptions[0], text(all[0], "IncomeDesc1"));
    EXPECT_EQ(descriptions[2], "CPP benefits");
    EXPECT_TRUE(texts(all[1], "SlipCode").empty()) << "every slip of the payer's codes: no breakdown";
    // text() answers with this marker when the page has no item of that name: the caption itself
    // must be missing, not just blank.
    EXPECT_EQ(text(all[1], "SlipCodesCaption"), "<none>");

    request.language = Language::French;
    ASSERT_EQ(run(MenuReport::Reconciliation).end, ui::RunEnd::Completed);
    EXPECT_EQ(text(pages().at(0), "SlipCodesCaption"), "Totaux par code de revenu et devise des feuillets");
    EXPECT_EQ(texts(pages().at(0), "SlipCodeDesc").at(2), "Prestations du RPC");
}

TEST_F(Reconciliation, PlacesOfTheHeaderLinesAndFooter)
{
    recipient(taggedPayer(job, "Alpha"), "Able", "", 100);
    run(MenuReport::Reconciliation);
    ASSERT_EQ(pages().size(), 1u);
    // Kept in a variable because pages() returns copies: the item pointers below point into this
    // page and would dangle with a temporary.
    const auto page = pages()[0];
    const auto* date = page.text("Date");
    const auto* box16 = page.text("Box16");
    const auto* footer = page.text("Page");
    ASSERT_TRUE(date && box16 && footer);
    // From the fixture's request: date 20170305, and time 14 * 3600 + 5 * 60 + 9 = 50709 seconds
    // after midnight.
    EXPECT_EQ(date->text, "5 Mar 2017");
    EXPECT_EQ(text(page, "Time"), "14:05:09");
    EXPECT_EQ(text(page, "Title"), "Reconciliation List - NR4");
    EXPECT_EQ(box16->align, pages::Align::Right);
    // The text ends at x + width = 2500 + 1000 = 3500, 100 short of the full column of 1100.
    EXPECT_EQ(box16->x, 250 + 2250);
    EXPECT_EQ(box16->width, 1100 - 100) << "the amounts stop short of the exemption code";
    const auto headings = page.texts("Heading");
    ASSERT_EQ(headings.size(), 13u);
    EXPECT_EQ(headings[0]->text, "Recipient");
    for (const auto* h : headings)
        EXPECT_LT(h->y, box16->y);
    // y grows down the page: headings, line, footer. The footer has to lie below 10000 and still
    // leave 125 units before the sheet ends.
    EXPECT_LT(box16->y, footer->y);
    EXPECT_GT(footer->y, 10000);
    EXPECT_LT(footer->y + 125, pages::letterHeight);
}

// Payers come in payer-name order; recipients by name or by identifier as the menu item set G:RunMode.
TEST_F(Reconciliation, OrderOfPayersAndRecipients)
{
    // Zulu goes on file first, and each payer's recipients in an order that is neither by name nor
    // by identifier, so file order can't pass for a sorted one. The identifiers run against the
    // names: R1 is Oscar, R3 is Kilo.
    const auto zulu = taggedPayer(job, "Zulu");
    const auto alpha = taggedPayer(job, "Alpha");
    for (auto p : {zulu, alpha}) {
        recipient(p, "Mike", "R2", 100);
        recipient(p, "Kilo", "R3", 100);
        recipient(p, "Oscar", "R1", 100);
    }
    struct Case {
        int runMode;
        std::vector<std::string> names;
    };
    for (const auto& c : {Case{1, {"Kilo", "Mike", "Oscar"}}, Case{2, {"Oscar", "Mike", "Kilo"}}}) {
        SCOPED_TRACE(c.runMode);
        request.runMode = c.runMode;
        run(MenuReport::Reconciliation);
        const auto all = pages();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(text(all[0], "Subtitle0"), "Alpha");
        EXPECT_EQ(text(all[1], "Subtitle0"), "Zulu");
        EXPECT_EQ(texts(all[0], "Name"), c.names);
        EXPECT_EQ(texts(all[1], "Name"), c.names);
    }
}

// A payer with nothing to reconcile leaves no page; with none at all the user is told.
TEST_F(Reconciliation, PayersWithoutAmountsLeaveNoPage)
{
    const auto empty = taggedPayer(job, "Alpha");
    recipient(empty, "Zero", "", 0);
    recipient(taggedPayer(job, "Beta"), "Able", "", 100);
    run(MenuReport::Reconciliation);
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_EQ(text(pages()[0], "Subtitle0"), "Beta");

    // Only the empty payer is tagged for user 2, so this request finds no amounts at all; Beta's
    // tag belongs to user 1.
    tag(job, empty, "Alpha", 2);
    request.user = 2;
    request.preview = true;
    run(MenuReport::Reconciliation);
    EXPECT_TRUE(output.previewed.empty());
    // The count covers both runs, so the first, which skipped just one payer, has told the user
    // nothing.
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "NOTE...");
    EXPECT_EQ(ui.lastMessage().text, "Nothing to Preview.");
}

TEST_F(Reconciliation, FrenchCaptions)
{
    recipient(taggedPayer(job, "Alpha", {{"DATAORGAMCXL", std::string("3")}, {"CURRENCYCODE01", std::string("CAD")}}),
              "Able", "", 100);
    // The request and the globals each hold a language, and the globals also name the French
    // lookup file; all three are set before the run.
    request.language = Language::French;
    globals.update([](shell::GlobalValues& g) {
        g.language = Language::French;
        g.lookupName = "French.TPS";
    });
    run(MenuReport::Reconciliation);
    ASSERT_EQ(pages().size(), 1u);
    const auto page = pages()[0];
    EXPECT_EQ(text(page, "Title"), "Liste de Reconciliation - NR4");
    EXPECT_EQ(text(page, "TimeCaption"), "Heure:");
    EXPECT_EQ(text(page, "DateCaption"), "Date:");
    EXPECT_EQ(text(page, "Date"), "5 Mars 2017");
    EXPECT_EQ(texts(page, "Heading")[0], "Bénéficiaire");
    EXPECT_EQ(texts(page, "Heading")[1], "Gross");
    EXPECT_EQ(text(page, "Subtitle1"), "Année d'imposition - 2016");
    EXPECT_EQ(text(page, "Subtitle2"), "Données - Annulé");
    EXPECT_EQ(text(page, "CurrencyDesc1"), "Dollar canadien");
}

}  // namespace
}  // namespace nr4::reports
