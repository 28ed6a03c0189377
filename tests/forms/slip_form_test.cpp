/*
 * Prints NR4 slips from test records and compares the recorded pages, documents and messages with
 * expected values. A test stores a payer and recipients, queues them, then runs either one copy
 * through runSlipReport or the whole driver through printNR4Slips. RecordingOutput keeps what was
 * printed or previewed, while ScriptedUi gives the answers and keeps the messages. SlipFormTest
 * holds the record and page helpers; YearSlipTest adds a switch of the working year and
 * SlipDriverTest adds counted driver steps. Records must be queued before a run, and whatever a
 * test counts must be cleared before the next run.
 */
#include "forms/slip_run.h"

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

class SlipFormTest : public PrintedFormsFixture {
protected:
    // Both members go on recording from run to run within a test. printCopy clears output.printed
    // itself; the driver tests assign a fresh RecordingOutput or call ui.clear() before they count
    // again.
    ui::ScriptedUi ui;
    RecordingOutput output;

    std::int64_t standardPayer(Fields extra = {})
    {
        Fields f{{"SLIPNAME_01", std::string("Maple Trust Co")}, {"SLIPADDR_01", std::string("1 Bay St")},
                 {"SLIPCITY", std::string("Toronto")},           {"SLIPPROV", std::string("ON")},
                 {"SLIPPCODE", std::string("M5J 2T3")},          {"INCCODE01", std::string("02")},
                 {"CURRENCYCODE01", std::string("CAD")},         {"INCCODE02", std::string("61")},
                 {"CURRENCYCODE02", std::string("USD")},         {"NR_ACCTNUMBER", std::string("NRA123456")}};
        for (auto& [k, v] : extra)
            f[k] = v;
        return payer(f);
    }

    // The pages of one copy printed straight to the printer.
    std::vector<Page> printCopy(SlipLayout layout, long queued = 10)
    {
        SlipReportRequest request;
        request.layout = layout;
        request.user = 1;
        request.queued = queued;
        // Without this, back() below could return the pages of an earlier call, as when a test
        // prints both layouts.
        output.printed.clear();
        const auto run = runSlipReport(request, globals.fileNamesSource(), ui, output);
        EXPECT_EQ(run.end, ui::RunEnd::Completed);
        // back() on an empty vector is undefined, so a run that printed nothing gives no pages and
        // the caller's size check fails instead.
        if (output.printed.empty())
            return {};
        return output.printed.back().pages;
    }

    static std::string textOf(const Page& page, const std::string& name, int index = 0)
    {
        const auto all = page.texts(name);
        return static_cast<int>(all.size()) > index ? all[static_cast<std::size_t>(index)]->text
                                                    : std::string("<none>");
    }
};

// Amounts are stored as whole cents: 123456789 prints as 1,234,567.89 and 5000 as 50.00. With
// province ZZ the postal code goes before the city, giving "69001  Lyon" on one line.
TEST_F(SlipFormTest, FieldsOfTheThreePerPageFaceAtTheirPlacesAndFonts)
{
    const auto p = standardPayer();
    const auto r = recipient(p,
                             {{"NAME_01", std::string("Jean Dupont")},
                              {"NAME_02", std::string("Marie Dupont")},
                              {"RCPTTYPE", std::string("1")},
                              {"ADDR_01", std::string("12 rue Haute")},
                              {"CITY", std::string("Lyon")},
                              {"PROV", std::string("ZZ")},
                              {"PCODE", std::string("69001")},
                              {"COUNTRY_CODE", std::string("FRA")},
                              {"TAXCOUNTRYCODE", std::string("FRA")},
                              {"FOREIGNSIN", std::string("FR-778899")},
                              {"USER_ID", std::string("R1")},
                              {"BOX16_GROSS", std::int64_t{123456789}},
                              {"BOX17_WITHHELD", std::int64_t{30864197}},
                              {"BOX18_EXEMPTCODE", std::string("A")},
                              {"BOX26_GROSS", std::int64_t{5000}}});
    queue(p, r, "Jean Dupont");
    const auto pages = printCopy(SlipLayout::ThreePerPage);
    ASSERT_EQ(pages.size(), 1u);
    const auto& page = pages[0];
    ASSERT_EQ(page.images().size(), 1u);
    EXPECT_EQ(page.images()[0]->resource, ":/forms/NR4Slip14.svg");
    EXPECT_EQ(page.images()[0]->x, 300);
    EXPECT_EQ(page.images()[0]->y, 260);

    struct Expected {
        const char* name;
        const char* text;
        int x;
        int y;
    };
    // The first face starts at the detail area's top, 260.
    const Expected table[] = {
        {"PYR:YEAR", "2016", 750, 843},
        {"EMP:RCPTTYPE", "1", 1720, 843},
        {"EMP:TAXCOUNTRYCODE", "FRA", 2430, 843},
        {"EMP:USER_ID", "R1", 3200, 843},
        {"EMP:FOREIGNSIN", "FR-778899", 5750, 843},
        {"PYR:INCCODE01", "02", 1670, 1273},
        {"PYR:CURRENCYCODE01", "CAD", 2420, 1273},
        {"EMP:BOX16_GROSS", "1,234,567.89", 3540, 1273},
        {"EMP:BOX17_WITHHELD", "308,641.97", 5690, 1273},
        {"EMP:BOX18_EXEMPTCODE", "A", 7620, 1273},
        {"PYR:INCCODE02", "61", 1670, 1523},
        {"EMP:BOX26_GROSS", "50.00", 3540, 1523},
        {"EMP:NAME_01", "Jean Dupont", 500, 2080},
        {"EMP:NAME_02", "Marie Dupont", 500, 2365},
        {"RcptLine1", "12 rue Haute", 500, 2650},
        {"RcptLine2", "69001  Lyon", 500, 2800},
        {"PayerLine2", "Maple Trust Co", 4550, 2210},
        {"PayerLine3", "1 Bay St", 4550, 2360},
        {"PayerLine4", "Toronto,  ON", 4550, 2510},
        {"PayerLine5", "M5J 2T3", 4550, 2660},
        {"EMP:COUNTRY_CODE", "FRA", 3875, 3313},
        {"PYR:NR_ACCTNUMBER", "NRA123456", 5400, 3313},
    };
    for (const auto& e : table) {
        const auto* t = page.text(e.name);
        ASSERT_NE(t, nullptr) << e.name;
        EXPECT_EQ(t->text, e.text) << e.name;
        EXPECT_EQ(t->x, e.x) << e.name;
        EXPECT_EQ(t->y, e.y) << e.name;
        EXPECT_EQ(t->font, (pages::Font{"Courier New", 10, false})) << e.name;
    }
    EXPECT_EQ(page.text("EMP:BOX16_GROSS")->align, pages::Align::Right);
    EXPECT_EQ(page.text("RcptLine3"), nullptr) << "no country row in the lookup: the line stays blank";
    EXPECT_EQ(page.text("EMP:BOX27_WITHHELD"), nullptr) << "zero prints blank";
    EXPECT_EQ(page.text("Caption"), nullptr);
    EXPECT_EQ(page.text("PayerLine1"), nullptr) << "lines 5 and 6 blank: the block moves down a line";
    // Integer division: 37000 / 12 is 3083, and 5 more makes 3088, room for 37 characters at
    // twelve to the inch.
    EXPECT_EQ(page.text("PayerLine2")->width, 37 * 1000 / 12 + 5) << "cut at its picture on paper";
}

TEST_F(SlipFormTest, AmountLinesNamesAndBlocksForATableOfRecipients)
{
    struct Case {
        const char* title;
        Fields recipient;
        Fields payerExtra;
        std::map<std::string, std::string> expect;  // "<none>" for a field that does not print
        // Only for fields that must print: a name missing from the page fails the ASSERT_NE below
        // and ends the test.
        std::map<std::string, int> expectY;
    };
    // Type 3 moves the second name line into the address: "c/o Legal Dept" becomes RcptLine1 and
    // pushes the street to RcptLine2 and the city to RcptLine3. The caption follows DATAORGAMCXL
    // and the recipient's language: 2 with LANGUAGEISFRENCH set gives MODIFIÉ, 3 without it gives
    // CANCELLED.
    const Case cases[] = {
        {"only line 2",
         {{"BOX26_GROSS", std::int64_t{10000}},
          {"BOX27_WITHHELD", std::int64_t{2500}},
          {"BOX28_EXEMPTCODE", std::string("C")},
          {"RCPTTYPE", std::string("1")}},
         {},
         {{"EMP:BOX16_GROSS", "<none>"},
          {"PYR:INCCODE01", "<none>"},
          {"EMP:BOX26_GROSS", "100.00"},
          {"EMP:BOX27_WITHHELD", "25.00"},
          {"PYR:INCCODE02", "61"},
          {"EMP:BOX28_EXEMPTCODE", "C"}},
         {{"EMP:BOX26_GROSS", 1273}, {"PYR:INCCODE02", 1273}, {"EMP:BOX28_EXEMPTCODE", 1273}}},
        {"both lines zero",
         {{"RCPTTYPE", std::string("1")}},
         {},
         {{"EMP:BOX16_GROSS", "<none>"},
          {"PYR:INCCODE01", "<none>"},
          {"PYR:INCCODE02", "<none>"},
          {"PYR:CURRENCYCODE02", "<none>"}},
         {}},
        {"corporation with a second name line",
         {{"RCPTTYPE", std::string("3")},
          {"NAME_01", std::string("Acme GmbH")},
          {"NAME_02", std::string("c/o Legal Dept")},
          {"ADDR_01", std::string("Hauptstr 1")},
          {"CITY", std::string("Berlin")},
          {"PROV", std::string("ZZ")},
          {"BOX16_GROSS", std::int64_t{100}}},
         {},
         {{"EMP:NAME_02", "<none>"},
          {"RcptLine1", "c/o Legal Dept"},
          {"RcptLine2", "Hauptstr 1"},
          {"RcptLine3", "Berlin"}},
         {{"RcptLine1", 2650}}},
        {"outside Canada and the US without postal code; payer compacted one line lower",
         {{"RCPTTYPE", std::string("1")},
          {"CITY", std::string("Oslo")},
          {"PROV", std::string("ZZ")},
          {"BOX16_GROSS", std::int64_t{100}}},
         {{"SLIPADDR_01", std::string("")},
          {"SLIPCITY", std::string("")},
          {"SLIPPROV", std::string("")},
          {"SLIPPCODE", std::string("")}},
         {{"RcptLine1", "Oslo"}, {"PayerLine1", "<none>"}, {"PayerLine2", "Maple Trust Co"}, {"PayerLine3", ",  "}},
         {{"PayerLine2", 2210}}},
        {"French recipient of an amended return",
         {{"RCPTTYPE", std::string("1")}, {"LANGUAGEISFRENCH", std::int64_t{1}}, {"BOX16_GROSS", std::int64_t{100}}},
         {{"DATAORGAMCXL", std::string("2")}},
         {{"Caption", "MODIFIÉ"}},
         {{"Caption", 360}}},
        {"cancelled, English",
         {{"RCPTTYPE", std::string("2")}, {"BOX16_GROSS", std::int64_t{100}}},
         {{"DATAORGAMCXL", std::string("3")}},
         {{"Caption", "CANCELLED"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto extra = c.payerExtra;
        const auto p = standardPayer(extra);
        const auto r = recipient(p, c.recipient);
        queue(p, r, "q");
        const auto pages = printCopy(SlipLayout::ThreePerPage);
        ASSERT_EQ(pages.size(), 1u);
        for (const auto& [name, text] : c.expect)
            EXPECT_EQ(textOf(pages[0], name), text) << name;
        for (const auto& [name, y] : c.expectY) {
            ASSERT_NE(pages[0].text(name), nullptr) << name;
            EXPECT_EQ(pages[0].text(name)->y, y) << name;
        }
        if (c.expect.count("Caption")) {
            const auto* caption = pages[0].text("Caption");
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->font, (pages::Font{"Arial", 12, true}));
        }
        // Each case must print a single page, so the recipient, the payer and the PrintOne file
        // are removed before the next case queues its own.
        removeRecord(store::FileId::Recipient, r);
        removeRecord(store::FileId::Payer, p);
        std::filesystem::remove(records::pathOnDisk(store::pathOf(store::FileId::PrintOne, globals.get().fileNames())));
    }
}

// Payer A has five recipients and loses A3, so four remain: A1, A2 and A4 fill page one and A5
// stands alone on page two. Payer B's B1 opens page three rather than taking a free face after A5.
TEST_F(SlipFormTest, EachPayerStartsAPageAndDeletedRecipientsArePassedOver)
{
    const auto a = standardPayer({{"SLIPNAME_01", std::string("A Payer")}});
    const auto b = standardPayer({{"SLIPNAME_01", std::string("B Payer")}});
    std::vector<std::int64_t> ids;
    for (int i = 1; i <= 5; ++i) {
        ids.push_back(recipient(a, {{"NAME_01", "A" + std::to_string(i)}, {"BOX16_GROSS", std::int64_t{100}}}));
        queue(a, ids.back(), "A" + std::to_string(i));
    }
    // ids[2] is A3. It was queued before it is removed, so the run meets an entry whose recipient
    // is gone.
    removeRecord(store::FileId::Recipient, ids[2]);  // deleted after the selection: four remain
    queue(b, recipient(b, {{"NAME_01", std::string("B1")}, {"BOX16_GROSS", std::int64_t{100}}}), "B1");

    const auto pages = printCopy(SlipLayout::ThreePerPage);
    ASSERT_EQ(pages.size(), 3u);
    auto names = [](const Page& p) {
        std::vector<std::string> n;
        for (const auto* t : p.texts("EMP:NAME_01"))
            n.push_back(t->text);
        return n;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(pages[0]), (V{"A1", "A2", "A4"}));
    EXPECT_EQ(names(pages[1]), (V{"A5"}));
    EXPECT_EQ(pages[1].texts("PayerLine2").size(), 1u) << "the two filler faces print nothing";
    EXPECT_EQ(pages[1].images().size(), 1u) << "but the form is there";
    EXPECT_EQ(names(pages[2]), (V{"B1"}));
    // A new payer starts on the first face again: 260 is the top of the detail area and 1820 the
    // name's place within the face, 2080 in all.
    EXPECT_EQ(pages[2].text("EMP:NAME_01")->y, 260 + 1820);
}

// Each recipient gets a page with two faces, the second 3740 below the first, so the name stands
// at 2365 and 6105. One image serves both faces and another holds the notes; LANGUAGEISFRENCH
// chooses the notes and the caption's wording.
TEST_F(SlipFormTest, RecipientCopyTwiceAPageWithTheNotesInTheRecipientsLanguage)
{
    const auto p = standardPayer({{"DATAORGAMCXL", std::string("2")}});
    queue(p,
          recipient(
              p, {{"NAME_01", std::string("Ann")}, {"RCPTTYPE", std::string("1")}, {"BOX16_GROSS", std::int64_t{100}}}),
          "Ann");
    queue(p,
          recipient(p,
                    {{"NAME_01", std::string("Béa")},
                     {"NAME_02", std::string("Luc")},
                     {"RCPTTYPE", std::string("1")},
                     {"LANGUAGEISFRENCH", std::int64_t{1}},
                     {"BOX16_GROSS", std::int64_t{100}}}),
          "Bea");
    const auto pages = printCopy(SlipLayout::RecipientCopy);
    ASSERT_EQ(pages.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& page = pages[static_cast<std::size_t>(i)];
        const auto names = page.texts("EMP:NAME_01");
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0]->text, names[1]->text) << "the same recipient twice";
        EXPECT_EQ(names[0]->y, 2365);
        EXPECT_EQ(names[1]->y, 2365 + 3740);
        const auto images = page.images();
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0]->resource, ":/forms/NR4Slip23.svg");
        EXPECT_EQ(images[1]->resource, i == 0 ? ":/forms/NR4SlipEng.svg" : ":/forms/NR4SlipFre.svg");
        EXPECT_EQ(images[1]->x, 300);
        EXPECT_EQ(images[1]->y, 7908);
    }
    EXPECT_EQ(pages[0].text("Caption")->text, "AMENDED");
    EXPECT_EQ(pages[1].text("Caption")->text, "MODIFIÉ");
    // On this layout the second name line prints above the first, 1985 against 2365; on the
    // three-per-page face it prints below.
    EXPECT_EQ(pages[1].text("EMP:NAME_02")->y, 1985);
    EXPECT_EQ(pages[1].text("PYR:YEAR")->y, 843);
}

// The forms of another working year, its files in the fixture's directory.
class YearSlipTest : public SlipFormTest {
protected:
    // The chosen year outlives a test, so it must return to 2016 for those that follow. A
    // destructor does this even when an ASSERT leaves the test early.
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;

    // Call this before storing any record. The year is chosen first and the payer and recipient
    // paths are then built anew from the data path, so later records go to that year's files.
    void workOn(int year)
    {
        ASSERT_TRUE(store::TaxYear::choose(year));
        globals.update([](shell::GlobalValues& g) {
            g.fileParent = store::payerFilePath(g.dataPath);
            g.fileChild = store::recipientFilePath(g.dataPath);
        });
    }
};

TEST_F(YearSlipTest, ASlipOf2026HasTheCanadianNumberInBox13TheForeignInBox30AndTheRecipientsOwnCodes)
{
    workOn(2026);
    const auto p = standardPayer({{"YEAR", std::string("2026")}});
    const auto own = recipient(p,
                               {{"NAME_01", std::string("Ann")},
                                {"FOREIGNSIN", std::string("FR-778899")},
                                {"CINKIND", std::string("sin")},
                                {"CIN", std::string("046454286")},
                                {"SLIPINCCODE01", std::string("11")},
                                {"SLIPCURRENCY01", std::string("EUR")},
                                {"BOX16_GROSS", std::int64_t{100}},
                                {"BOX26_GROSS", std::int64_t{200}}});
    const auto payers = recipient(p, {{"NAME_01", std::string("Bob")}, {"BOX16_GROSS", std::int64_t{100}}});
    queue(p, own, "Ann");
    queue(p, payers, "Bob");

    const auto pages = printCopy(SlipLayout::ThreePerPage);
    ASSERT_EQ(pages.size(), 1u);
    const auto& page = pages[0];
    ASSERT_EQ(page.images().size(), 1u);
    EXPECT_EQ(page.images()[0]->resource, ":/forms/2026/NR4Slip14.svg");
    struct Expected {
        const char* name;
        // Zero for Ann's face, one for Bob's. It is also the index into texts(), which works only
        // where every earlier face prints the same field.
        int face;
        const char* text;
        int x;
        int y;  // on the first face
    };
    const Expected table[] = {
        {"EMP:CIN", 0, "046454286", 5750, 843},
        {"EMP:FOREIGNSIN", 0, "FR-778899", 6550, 3313},
        {"PYR:NR_ACCTNUMBER", 0, "NRA123456", 4600, 3313},
        {"PYR:INCCODE01", 0, "11", 1670, 1273},
        {"PYR:CURRENCYCODE01", 0, "EUR", 2420, 1273},
        // Line 2 has no code of its own: the payer's.
        {"PYR:INCCODE02", 0, "61", 1670, 1523},
        {"PYR:CURRENCYCODE02", 0, "USD", 2420, 1523},
        {"PYR:INCCODE01", 1, "02", 1670, 1273},
        {"PYR:CURRENCYCODE01", 1, "CAD", 2420, 1273},
    };
    for (const auto& e : table) {
        SCOPED_TRACE(std::string(e.name) + " face " + std::to_string(e.face + 1));
        const auto all = page.texts(e.name);
        ASSERT_GT(all.size(), static_cast<std::size_t>(e.face));
        const auto* t = all[static_cast<std::size_t>(e.face)];
        EXPECT_EQ(t->text, e.text);
        EXPECT_EQ(t->x, e.x);
        // Faces on this layout are 3531 apart, so Bob's code, 1273 on a first face, is expected at
        // 4804.
        EXPECT_EQ(t->y, e.y + e.face * 3531);
    }
    EXPECT_EQ(page.texts("EMP:CIN").size(), 1u) << "a recipient without a Canadian number leaves box 13 blank";

    // The recipient copy: the year's faces and notes.
    const auto copy = printCopy(SlipLayout::RecipientCopy);
    // Two recipients need two pages here, where they shared one above.
    ASSERT_EQ(copy.size(), 2u);
    ASSERT_EQ(copy[0].images().size(), 2u);
    EXPECT_EQ(copy[0].images()[0]->resource, ":/forms/2026/NR4Slip23.svg");
    EXPECT_EQ(copy[0].images()[1]->resource, ":/forms/2026/NR4SlipEng.svg");
    EXPECT_EQ(copy[0].text("EMP:CIN")->y, 843);
    EXPECT_EQ(copy[0].text("EMP:FOREIGNSIN")->y, 3313);
}

// For 2025 the foreign number stays at 5750 and 843 and the account number at x 5400, as in the
// 2016 table, though the face image comes from the 2025 folder. The slip's own code still wins: 13
// prints where the payer has 61.
TEST_F(YearSlipTest, A2025SlipKeepsTheTaxNumberInBox13OnItsYearsFaces)
{
    workOn(2025);
    const auto p = standardPayer({{"YEAR", std::string("2025")}});
    queue(p,
          recipient(p,
                    {{"NAME_01", std::string("Ann")},
                     {"FOREIGNSIN", std::string("FR-778899")},
                     {"SLIPINCCODE02", std::string("13")},
                     {"BOX26_GROSS", std::int64_t{200}}}),
          "Ann");
    const auto pages = printCopy(SlipLayout::ThreePerPage);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].images()[0]->resource, ":/forms/2025/NR4Slip14.svg");
    EXPECT_EQ(pages[0].text("EMP:FOREIGNSIN")->x, 5750);
    EXPECT_EQ(pages[0].text("EMP:FOREIGNSIN")->y, 843);
    EXPECT_EQ(pages[0].text("PYR:NR_ACCTNUMBER")->x, 5400);
    EXPECT_TRUE(pages[0].texts("EMP:CIN").empty());
    // Line 2 alone takes line 1's place, with its own code.
    EXPECT_EQ(pages[0].text("PYR:INCCODE02")->text, "13");
}

// Runs the driver with scripted steps in place of the selection and printer windows. The counters
// total the calls over a whole test, not per drive().
class SlipDriverTest : public SlipFormTest {
protected:
    int selections = 0;
    int printerWindows = 0;

    // selected is the number the selection step reports, 0 for nothing chosen, and printerResult
    // is what the printer window returns. The lambdas capture by reference, so the steps must not
    // outlive this call.
    SlipDriverOutcome drive(long selected = 1, ui::RunEnd printerResult = ui::RunEnd::Completed)
    {
        SlipDriverOptions options;
        options.user = 1;
        options.settingsFile = kestrin();
        options.currentPrinter = "Office Laser";
        SlipDriverSteps steps{[&] {
                                  ++selections;
                                  return selected;
                              },
                              [&] {
                                  ++printerWindows;
                                  return printerResult;
                              }};
        return printNR4Slips(options, steps, globals.fileNamesSource(), ui, output);
    }
    // Four recipients of one payer: two pages at three to a page (3 + 1), four pages as recipient
    // copies. The page counts in the tests below rest on this number.
    void someSlips()
    {
        const auto p = standardPayer();
        for (int i = 0; i < 4; ++i)
            queue(p, recipient(p, {{"NAME_01", "R" + std::to_string(i)}, {"BOX16_GROSS", std::int64_t{100}}}),
                  "R" + std::to_string(i));
    }
};

// The keys are set in a different order from the one the copies follow: recipient, government,
// office, extra. The first copy goes to the preview and the other three straight to the printer,
// which is why output.printed starts with the government copy.
TEST_F(SlipDriverTest, OnlyTheFirstCopyIsPreviewedAndTheCopiesFollowInOrder)
{
    someSlips();
    for (const char* key : {"Extra", "Govt", "Rcpt", "Office"})
        setIni("NR4 slips", key, "1");
    setIni("NR4 slips", "PaperTray", "4");
    const auto run = drive();
    EXPECT_EQ(run.printed, (std::vector<Copy>{Copy::Rcpt, Copy::Govt, Copy::Office, Copy::Extra}));
    ASSERT_EQ(output.previewed.size(), 1u);
    EXPECT_EQ(output.previewed[0].pages.size(), 4u) << "recipient copy: one page per recipient";
    ASSERT_EQ(output.printed.size(), 3u);
    for (const auto& p : output.printed) {
        EXPECT_EQ(p.pages.size(), 2u);
        EXPECT_EQ(p.target.deviceName, "Office Laser");
        EXPECT_EQ(p.target.paperBin, 4);
    }
    // Each copy is its own document, named for the copy (a PDF of it is offered under that name).
    EXPECT_EQ(output.printed[0].target.documentName, "NR4 slips - government");
    EXPECT_EQ(output.printed[1].target.documentName, "NR4 slips - office");
    EXPECT_EQ(output.printed[2].target.documentName, "NR4 slips - extra");
    // Empties the record so that the counts below belong to the French run alone. The ini settings
    // stay, so the same four copies run.
    output = RecordingOutput{};
    SlipDriverOptions french;
    french.user = 1;
    french.language = Language::French;
    french.settingsFile = kestrin();
    french.currentPrinter = "Office Laser";
    printNR4Slips(french, {[] { return 1L; }, [] { return ui::RunEnd::Completed; }}, globals.fileNamesSource(), ui,
                  output);
    ASSERT_EQ(output.printed.size(), 3u);
    EXPECT_EQ(output.printed[0].target.documentName, "Feuillets NR4 - gouvernement");
    EXPECT_EQ(output.printed[2].target.documentName, "Feuillets NR4 - autre");
}

// Seven runs over the same queue. run.printed lists a copy once it is begun, so the recipient copy
// is in it even when its preview was left or the run was cancelled; output.printed and
// output.previewed show what reached the printer or the preview.
TEST_F(SlipDriverTest, AbandonedPreviewCancelNoSelectionAndPreviewOffStopOrSkipCopies)
{
    someSlips();
    setIni("NR4 slips", "Rcpt", "1");
    setIni("NR4 slips", "Govt", "1");
    output.previewAnswers = {pages::PreviewEnd::LeftWithoutPrinting};
    // No answer is scripted, so the question takes its default, No, and the government copy is
    // dropped.
    auto run = drive();
    EXPECT_TRUE(run.abandoned);
    EXPECT_EQ(run.printed, (std::vector<Copy>{Copy::Rcpt}));
    EXPECT_TRUE(output.printed.empty()) << "no government copy after the preview was left";
    // Not without a question naming the copies left; No (the default) stops.
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.lastMessage().title, "Copies Not Printed");
    EXPECT_EQ(ui.lastMessage().text,
              "The preview was left without printing. Still to print: government.|Print them now?");
    EXPECT_EQ(ui.lastMessage().defaultButton, ui::Button::No);

    // Yes prints the copies left.
    output = RecordingOutput{};
    // The fresh RecordingOutput has lost the scripted preview answer, so it is set again.
    output.previewAnswers = {pages::PreviewEnd::LeftWithoutPrinting};
    ui.clear();
    ui.answer(ui::Button::Yes);
    run = drive();
    EXPECT_FALSE(run.abandoned);
    EXPECT_EQ(run.printed, (std::vector<Copy>{Copy::Rcpt, Copy::Govt}));
    ASSERT_EQ(output.printed.size(), 1u);
    EXPECT_EQ(output.printed[0].target.documentName, "NR4 slips - government");

    // A second run starts afresh: nothing of the first run's flag remains.
    output = RecordingOutput{};
    run = drive();
    EXPECT_FALSE(run.abandoned);
    EXPECT_EQ(run.printed.size(), 2u);

    output = RecordingOutput{};
    setIni("Global", "PreviewFormsNR4", "0");
    ui.cancelProgressAfter(1);
    run = drive();
    EXPECT_EQ(run.end, ui::RunEnd::Cancelled);
    EXPECT_EQ(run.printed, (std::vector<Copy>{Copy::Rcpt})) << "cancel stops the remaining copies";
    EXPECT_TRUE(output.previewed.empty());

    // Cancelled while the preview's pages are made: no preview, no further copy.
    output = RecordingOutput{};
    setIni("Global", "PreviewFormsNR4", "1");
    ui.cancelProgressAfter(2);
    run = drive();
    EXPECT_EQ(run.end, ui::RunEnd::Cancelled);
    EXPECT_EQ(run.printed, (std::vector<Copy>{Copy::Rcpt}));
    EXPECT_TRUE(output.previewed.empty());
    EXPECT_TRUE(output.printed.empty());
    ui.cancelProgressAfter(-1);

    output = RecordingOutput{};
    EXPECT_TRUE(drive(0).printed.empty());
    EXPECT_TRUE(drive(1, ui::RunEnd::Cancelled).printed.empty());
    // The first five runs opened it once each, drive(0) did not, and the run whose printer window
    // was cancelled adds the sixth.
    EXPECT_EQ(printerWindows, 6) << "no printer window without a selection";
}

// A run that printed ends with one message saying what went where; a preview
// left without printing, or a cancelled run, says nothing more than before.
TEST_F(SlipDriverTest, ARunThatPrintedSaysWhatItPrintedOnce)
{
    someSlips();
    setIni("NR4 slips", "Rcpt", "1");
    setIni("NR4 slips", "Govt", "1");
    output.noting = true;
    drive();
    // One message covers the whole run, though two copies were made. Four recipients make four
    // recipient-copy pages but only two government pages, 3 + 1.
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "NR4 Slips");
    EXPECT_EQ(ui.lastMessage().text,
              "Done.|NR4 slips - recipient: 4 pages printed on the printer Office Laser.|"
              "NR4 slips - government: 2 pages printed on the printer Office Laser.");

    // Left without printing, and the copies left dropped: only the question.
    ui.clear();
    output.previewAnswers = {pages::PreviewEnd::LeftWithoutPrinting};
    drive();
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Copies Not Printed");

    // Cancelled: only how far it came.
    ui.clear();
    setIni("Global", "PreviewFormsNR4", "0");
    ui.cancelProgressAfter(2);
    EXPECT_EQ(drive().end, ui::RunEnd::Cancelled);
    ui.cancelProgressAfter(-1);
    ASSERT_EQ(ui.shown().size(), 1u);
    // rfind from position 0 matches only at the start, so this checks that the text begins with
    // "Cancelled".
    EXPECT_EQ(ui.lastMessage().text.rfind("Cancelled", 0), 0u) << ui.lastMessage().text;
}

TEST_F(SlipDriverTest, TheProgressAndEmptyReportTextsComeFromWinIniWhenItSetsThem)
{
    setIni("NR4 slips", "Govt", "1");
    setIni("Global", "PreviewFormsNR4", "0");
    {
        settings::IniFile win(dir.path() / "WIN.INI");
        win.write("DISPLAY STRINGS 2.0", "ProgWinTitlePrnt", "Impression en cours");
        win.write("DISPLAY STRINGS 2.0", "ProgWinPctText", "% fait");
        win.write("DISPLAY STRINGS 2.0", "NothingToPrntText", "Rien à imprimer.");
    }
    // Every queued recipient deleted since: nothing to print.
    queue(standardPayer(), 999999, "gone");
    // No recipient was stored under the id 999999, so the run finds an entry but nothing to print.
    drive();
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.lastMessage().text, "Rien à imprimer.");
    EXPECT_EQ(ui.lastMessage().title, "NOTE...") << "a key WIN.INI lacks keeps its default";

    someSlips();
    ui.clear();
    // The number selected is the whole for the percentage: one slip of four is 25%, all four are
    // 100%. The figure is joined directly to the WIN.INI text, so "% fait" gives "25% fait".
    drive(4);
    ASSERT_FALSE(ui.progressTitles().empty());
    EXPECT_EQ(ui.progressTitles().back(), "Impression en cours");
    EXPECT_EQ(ui.progressTexts().back(), "100% fait");
    EXPECT_NE(std::find(ui.progressTexts().begin(), ui.progressTexts().end(), "25% fait"), ui.progressTexts().end());
}

// A refusal ends the run as Failed and the copies after it are not tried: run.printed holds Govt,
// which was begun and refused, but not Payer. The reason in refuseWith carries through to the
// message text, where the printer's name is looked for.
TEST_F(SlipDriverTest, APrinterThatRefusesStopsTheRunWithAMessageNamingIt)
{
    someSlips();
    setIni("Global", "PreviewFormsNR4", "0");
    setIni("NR4 slips", "Govt", "1");
    setIni("NR4 slips", "Payer", "1");
    setIni("NR4 slips", "Printer", "Front Desk");
    output.refuseWith = "the printer \"Front Desk\" refused the job";
    const auto run = drive();
    EXPECT_EQ(run.end, ui::RunEnd::Failed);
    EXPECT_EQ(run.printed, (std::vector<Copy>{Copy::Govt}));
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.lastMessage().title, "Printing Stopped");
    EXPECT_NE(ui.lastMessage().text.find("Front Desk"), std::string::npos);
}

}  // namespace
}  // namespace nr4::forms
