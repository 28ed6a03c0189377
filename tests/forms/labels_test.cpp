/*
 * Checks label printing below the windows: address blocks, line placement, alignment offsets,
 * label counts, the report itself and the driver around it. The store-backed tests write settings
 * to the ini file and payers or queued recipients to the store, run a report, and turn the
 * recorded pages back into sheet positions. SkipQty is the state that links one run to the next: a
 * run starts after that many used labels and stores the new position, so a test with a second run
 * sets it again or counts on it. Lengths on the page are in thousandths of an inch.
 */
#include "forms/alignment.h"
#include "forms/label_printer.h"
#include "forms/printer_choice.h"
#include "forms/labels.h"

#include "platform/ui/scripted_ui.h"
#include "printed_forms_fixture.h"
#include "store/address_block.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <deque>

namespace nr4::forms {
namespace {

using pages::Page;
using pages::TextItem;
using testing::Fields;
using testing::PrintedFormsFixture;
using testing::RecordingOutput;

// Positions on the sheet, counted from 1 across and then down, read back from
// where each label's first text stands.
struct Placed {
    int page = 0;
    int position = 0;
    std::string line1;
};

// Adds a scripted Ui and an output that records pages to the fixture's store and ini file. The
// rows it inserts and the requests it runs both use user 1, and the two have to agree.
class LabelsTest : public PrintedFormsFixture {
protected:
    ui::ScriptedUi ui;
    RecordingOutput output;

    void tag(int job, std::int64_t payerId, const std::string& sumName)
    {
        insert(store::FileId::TagFile,
               {{"USR", std::int64_t{1}},
                {"TBL", std::int64_t{job}},
                {"PTR", payerId},
                {"VAL", std::to_string(payerId)},
                {"PAYERAUTOINC", payerId},
                {"SUMNAME", sumName}});
    }
    void queueLabel(std::int64_t payerId, std::int64_t recipientId, const std::string& name)
    {
        insert(store::FileId::PrintOne,
               {{"USER", std::int64_t{1}},
                {"TAGNUMBER", std::int64_t{selection::job::recipientLabels}},
                {"PAYERAUTOINC", payerId},
                {"NAME", name},
                {"RCPTAUTOINC", recipientId}});
    }
    std::int64_t labelPayer(const std::string& name, std::int64_t slips = 0, std::int64_t onFile = 0)
    {
        const auto id = payer({{"SLIPNAME_01", name},
                               {"SLIPADDR_01", std::string("1 Main St")},
                               {"SLIPCITY", std::string("Ottawa")},
                               {"SLIPPROV", std::string("ON")},
                               {"SLIPPCODE", std::string("K1A 0B1")},
                               {"NUMBERSLIPSNR", slips},
                               {"NUMBERONFILE", onFile}});
        tag(selection::job::payerLabels, id, name);
        return id;
    }

    // Calls the report without the driver, so the offsets come from the argument and no alignment
    // loop runs. Tests with several records pass their number as selected.
    ui::RunEnd run(int job, bool test = false, LabelOffsets offsets = {}, long selected = 1)
    {
        LabelReportRequest request;
        request.job = job;
        request.user = 1;
        request.selected = selected;
        request.offsets = offsets;
        request.test = test;
        request.settingsFile = kestrin();
        return runLabelReport(request, globals.fileNamesSource(), ui, output).end;
    }
    std::string ini(const std::string& key) const { return settings::IniFile(kestrin()).read(labelsSection, key); }

    // Every label printed, by the place of its first visible line.
    static std::vector<Placed> placed(const std::vector<Page>& pages, const LabelStock& stock, LabelOffsets off = {})
    {
        std::vector<Placed> out;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            std::map<int, Placed> byPosition;
            for (const auto& item : pages[p].items) {
                const auto* t = std::get_if<TextItem>(&item);
                if (!t)
                    continue;
                // Undoes the layout arithmetic. On the two-column stock, x 4850 gives (4850 - 150
                // - 0 - 500) / 4200 = 1 and y 2700 gives (2700 - 500 - 0) / 1000 = 2, so the
                // position is 2 * 2 + 1 + 1 = 6. The offset passed in must be the one the pages
                // were printed with.
                const int col = (t->x - stock.left - off.x - stock.textX) / (stock.labelWidth + stock.gapWidth);
                // The lowest line starts 800 below the top of its label, short of the 1000 row
                // height, so the six lines of one label fall in the same row.
                const int row = (t->y - stock.top - off.y) / stock.labelHeight;
                // Integer division would hide a text standing a little off its column, so x is
                // worked out again from the column and compared exactly.
                EXPECT_EQ(t->x, stock.left + off.x + col * (stock.labelWidth + stock.gapWidth) + stock.textX);
                auto& label = byPosition[row * stock.perRow + col + 1];
                if (label.line1.empty()) {
                    label = {static_cast<int>(p) + 1, row * stock.perRow + col + 1, t->text};
                }
            }
            for (auto& [pos, label] : byPosition)
                out.push_back(label);
        }
        return out;
    }
    std::vector<Page> lastPages() const
    {
        return output.printed.empty() ? std::vector<Page>{} : output.printed.back().pages;
    }
};

// Builds the expected block from the top down and leaves the rest blank. More than six lines would
// run past the end of the block.
store::AddressBlock block(std::initializer_list<std::string> lines)
{
    store::AddressBlock b;
    std::size_t i = 0;
    for (const auto& l : lines)
        b[i++] = l;
    return b;
}

TEST(LabelAddress, EachRecipeCompactedCutAndTheCountryRule)
{
    // Only row 7 has a country. Its text is padded with spaces, and the expected blocks show that
    // the padding is cut before the line is joined or placed.
    const store::LookupDescription describe
        = [](std::int64_t row) { return row == 7 ? std::string("GERMANY   ") : std::string(); };
    records::Record payer(store::payerDef());
    records::Record rcpt(store::recipientDef());
    // One record is reused for the cases, so it is cleared first and no field from the case before
    // can carry over. Text the record refuses is reported with its field name.
    auto setP = [&](std::initializer_list<std::pair<const char*, const char*>> f, std::int64_t country) {
        payer.clear();
        for (const auto& [k, v] : f)
            EXPECT_TRUE(payer.setText(k, v)) << k;
        payer.setNumber(store::pyr("PDL_SLIPCOUNTRY"), country);
    };
    auto setR = [&](std::initializer_list<std::pair<const char*, const char*>> f, std::int64_t country) {
        rcpt.clear();
        for (const auto& [k, v] : f)
            EXPECT_TRUE(rcpt.setText(k, v)) << k;
        rcpt.setNumber(store::emp("PDL_COUNTRY"), country);
    };

    setP({{"SLIPNAME_01", "Acme"},
          {"SLIPADDR_02", "Box 5"},
          {"SLIPCITY", "Ottawa"},
          {"SLIPPROV", "ON"},
          {"SLIPPCODE", "K1A 0B1"}},
         0);
    EXPECT_EQ(store::payerLabelBlock(payer, describe), block({"Acme", "Box 5", "Ottawa,  ON", "K1A 0B1"}))
        << "blank lines closed up as the address block does";
    // Province ZZ is left off the label. For a payer the postal code then joins the city after
    // three spaces, and the country takes its own line.
    setP({{"SLIPNAME_01", "Acme GmbH"}, {"SLIPCITY", "Berlin"}, {"SLIPPROV", "ZZ"}, {"SLIPPCODE", "10115"}}, 7);
    EXPECT_EQ(store::payerLabelBlock(payer, describe), block({"Acme GmbH", "Berlin   10115", "GERMANY"}));
    setP({{"SLIPNAME_01", "Acme GmbH"}, {"SLIPCITY", "Berlin"}, {"SLIPPROV", "ZZ"}, {"SLIPPCODE", "10115"}}, 99);
    EXPECT_EQ(store::payerLabelBlock(payer, describe), block({"Acme GmbH", "Berlin   10115"}))
        << "no country row: the payer's line 6 is blank";

    // The recipient's recipe differs: the city stands alone and the postal code follows the
    // country on the last line.
    setR({{"NAME_01", "Anna Weber"},
          {"NAME_02", "Jan Weber"},
          {"ADDR_01", "Hauptstr. 1"},
          {"CITY", "Berlin"},
          {"PROV", "ZZ"},
          {"PCODE", "10115"}},
         7);
    EXPECT_EQ(store::recipientLabelBlock(rcpt, describe),
              block({"Anna Weber", "Jan Weber", "Hauptstr. 1", "Berlin", "GERMANY 10115"}));
    setR({{"NAME_01", "Anna Weber"}, {"CITY", "Berlin"}, {"PROV", "ZZ"}, {"PCODE", "10115"}}, 99);
    EXPECT_EQ(store::recipientLabelBlock(rcpt, describe), block({"Anna Weber", "Berlin", "10115"}))
        << "no country row: the postal code alone";
    setR({{"NAME_01", "Zoé Tremblay"},
          {"ADDR_01", "12 rue Saint-Jean"},
          {"CITY", "Québec"},
          {"PROV", "QC"},
          {"PCODE", "G1R 1R2"}},
         0);
    EXPECT_EQ(store::recipientLabelBlock(rcpt, describe),
              block({"Zoé Tremblay", "12 rue Saint-Jean", "Québec,  QC", "G1R 1R2"}));
}

TEST(LabelAddress, LinesPlacedByHowManyAreFilled)
{
    struct Case {
        int filled;
        std::array<int, 6> y;
        std::array<bool, 6> visible;
        bool movedDown;
    };
    const Case cases[] = {
        {6, {50, 200, 350, 500, 650, 800}, {1, 1, 1, 1, 1, 1}, false},
        {5, {125, 275, 425, 575, 725, 800}, {1, 1, 1, 1, 1, 0}, false},
        {4, {50, 200, 350, 500, 650, 800}, {1, 1, 1, 1, 1, 1}, true},
        {3, {275, 425, 575, 500, 650, 800}, {1, 1, 1, 0, 0, 0}, false},
        {2, {50, 200, 350, 500, 650, 800}, {1, 1, 1, 1, 1, 1}, false},
    };
    for (const auto& c : cases) {
        store::AddressBlock b;
        for (int i = 0; i < c.filled; ++i)
            b[static_cast<std::size_t>(i)] = "line " + std::to_string(i + 1);
        const auto lines = placeLabelLines(b);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(lines[i].y, c.y[i]) << c.filled << " lines, line " << i + 1;
            EXPECT_EQ(lines[i].visible, c.visible[i]) << c.filled << " lines, line " << i + 1;
        }
        EXPECT_EQ(lines[0].text, c.movedDown ? "" : "line 1") << c.filled;
        if (c.movedDown) {
            EXPECT_EQ(lines[4].text, "line 4") << "four lines stand on lines 2 to 5";
        }
    }
}

// The shifts are set in hundredths of an inch and written as 3000 plus thousandths. Horizontal 10
// gives 3100 and vertical -5 gives 2950, after a first digit of 0 for a test or 1 for the real
// print. The base of 3000 keeps the numbers positive and four digits long, from 2000 to 4000.
TEST(LabelAlignment, AnswerTextsAndTheClampedCumulativeOffsets)
{
    AlignmentChoice choice(Language::English);
    choice.setHorizontal(10);
    choice.setVertical(-5);
    EXPECT_EQ(choice.answer(AlignmentAction::TestPrint), "031002950");
    EXPECT_EQ(choice.answer(AlignmentAction::PrintData), "131002950");
    EXPECT_EQ(choice.answer(AlignmentAction::Cancel), "Cancel   ");
    // 250 is held to 100, which is 1000 thousandths, so the number becomes 4000 and not 5500. -100
    // sits on the limit and passes as 2000.
    choice.setHorizontal(250);
    choice.setVertical(-100);
    EXPECT_EQ(choice.answer(AlignmentAction::PrintData), "140002000") << "a change stays within one inch";
    EXPECT_FALSE(readAlignmentAnswer("         ")) << "nine spaces answer no button";
    EXPECT_FALSE(readAlignmentAnswer("2abcd3000"));

    // It is the sum that is clamped: 1000 and another 1000 stay at 1000. The lower limits are much
    // closer, -250 across and -198 down, so a full inch back stops there.
    EXPECT_EQ(shiftedOffsets({0, 0}, 1000, 0), (LabelOffsets{1000, 0}));
    EXPECT_EQ(shiftedOffsets({1000, 0}, 1000, 0), (LabelOffsets{1000, 0}));
    EXPECT_EQ(shiftedOffsets({0, 0}, -1000, -1000), (LabelOffsets{-250, -198}));
    EXPECT_EQ(shiftedOffsets({0, 100}, 0, -50), (LabelOffsets{0, 50}));
}

// A test print adds its change to the offsets so far, and a later answer builds on that sum. In
// the second case 100 and another 100 give 200, and the real print, with no change of its own,
// uses and stores 200.
TEST(LabelAlignment, TheLoopAddsChangesAndStoresThemOnlyForTheRealPrint)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::vector<LabelOffsets> prints;  // the last one the real print when stored
        bool stored;
        LabelOffsets final;
    };
    const std::string zero = "1" + std::string("30003000");
    const Case cases[] = {
        {"first use", {zero}, {{0, 0}}, true, {0, 0}},
        {"two tests of 0.10 right", {"031003000", "031003000", zero}, {{100, 0}, {200, 0}, {200, 0}}, true, {200, 0}},
        {"tests then cancel", {"031003000", "Cancel   "}, {{100, 0}}, false, {0, 0}},
        {"closed by Escape", {"031003000", "         "}, {{100, 0}}, false, {0, 0}},
        {"1.00 right three times",
         {"040003000", "040003000", "140003000"},
         {{1000, 0}, {1000, 0}, {1000, 0}},
         true,
         {1000, 0}},
    };
    for (const auto& c : cases) {
        nr4::testing::TempDir dir;
        settings::IniFile ini(dir / "Kestrin.ini");
        std::deque<std::string> answers(c.answers.begin(), c.answers.end());
        std::vector<std::pair<LabelOffsets, bool>> prints;
        // The first step hands out the next answer, the second records what would be printed. The
        // deque must not run dry, because front on an empty one is undefined, so the loop may ask
        // no more often than the case has answers.
        const auto result = runAlignmentLoop(ini,
                                             {[&] {
                                                  auto a = answers.front();
                                                  answers.pop_front();
                                                  return a;
                                              },
                                              [&](LabelOffsets o, bool test) {
                                                  prints.emplace_back(o, test);
                                                  return ui::RunEnd::Completed;
                                              }});
        EXPECT_EQ(result, c.stored ? ui::RunEnd::Completed : ui::RunEnd::Cancelled) << c.name;
        ASSERT_EQ(prints.size(), c.prints.size()) << c.name;
        for (std::size_t i = 0; i < prints.size(); ++i) {
            EXPECT_EQ(prints[i].first, c.prints[i]) << c.name << " print " << i;
            EXPECT_EQ(prints[i].second, !(c.stored && i + 1 == prints.size())) << c.name << " print " << i;
        }
        // A cancelled loop leaves the keys unwritten, so they read back as an empty text and not
        // as 0.
        EXPECT_EQ(ini.read(labelsSection, "LaserXpos"), c.stored ? std::to_string(c.final.x) : "") << c.name;
        EXPECT_EQ(ini.read(labelsSection, "LaserYpos"), c.stored ? std::to_string(c.final.y) : "") << c.name;
    }
    // Offsets another program stored out of range are brought back into it.
    nr4::testing::TempDir dir;
    settings::IniFile ini(dir / "Kestrin.ini");
    ini.write(labelsSection, "LaserXpos", "5000");
    ini.write(labelsSection, "LaserYpos", "-900");
    EXPECT_EQ(readLabelOffsets(ini), (LabelOffsets{1000, -198}));
}

// With both boxes ticked the larger of the two counts is used, not the sum, and the extras are
// added after that: 3 slips and 5 on file with 2 extras give 5 + 2 = 7, and 6 slips and 5 on file
// give 6.
TEST_F(LabelsTest, PayerCountsFromSlipsRecipientsOnFileAndExtras)
{
    struct Case {
        const char* nr4;
        const char* all;
        const char* qty;
        std::int64_t slips, onFile;
        int labels;
    };
    const Case cases[] = {
        {"1", "1", "2", 3, 5, 7}, {"1", "0", "0", 3, 5, 3}, {"0", "1", "0", 3, 5, 5},
        {"1", "1", "0", 6, 5, 6}, {"1", "0", "0", 0, 5, 0}, {"0", "0", "4", 3, 5, 4},
    };
    for (const auto& c : cases) {
        setIni(labelsSection, "PayerNR4", c.nr4);
        setIni(labelsSection, "PayerAll", c.all);
        setIni(labelsSection, "PayerQty", c.qty);
        records::Record p(store::payerDef());
        p.setNumber(store::pyr("NUMBERSLIPSNR"), c.slips);
        p.setNumber(store::pyr("NUMBERONFILE"), c.onFile);
        EXPECT_EQ(payerLabelCount(p, readLabelSettings(settings::IniFile(kestrin()), "")), c.labels)
            << c.nr4 << c.all << c.qty;
    }
}

// Seven extras after five used positions fill 6 to 12, and the stored skip moves from 5 to 5 + 7 =
// 12.
TEST_F(LabelsTest, FourInchStockSkipsUsedPositionsAndAdvancesTheSheetPosition)
{
    setIni(labelsSection, "PayerQty", "7");
    setIni(labelsSection, "SkipQty", "5");
    labelPayer("Acme");
    ASSERT_EQ(run(selection::job::payerLabels), ui::RunEnd::Completed);
    const auto stock = labelStock(1);
    const auto labels = placed(lastPages(), stock);
    ASSERT_EQ(labels.size(), 7u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].page, 1);
        EXPECT_EQ(labels[i].position, static_cast<int>(i) + 6) << "positions 1 to 5 stay empty";
        EXPECT_EQ(labels[i].line1, "Acme");
    }
    EXPECT_EQ(ini("SkipQty"), "12");
    // Position 6: right column of the third row; four lines start one line down; Arial 10 pt, 3000 wide.
    const auto pages = lastPages();
    EXPECT_EQ(pages[0].text("LabelLine1"), nullptr);
    const auto* first = pages[0].text("LabelLine2");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "Acme");
    EXPECT_EQ(first->x, 150 + 4200 + 500);
    EXPECT_EQ(first->y, 500 + 2000 + 200);
    EXPECT_EQ(first->width, 3000);
    EXPECT_EQ(first->font.family, "Arial");
    EXPECT_EQ(first->font.pointSize, 10);
}

// This sheet holds 30 labels, three across. From skip 28 the four labels take 29 and 30 and then 1
// and 2 of a second page, and the stored skip becomes 28 + 4 - 30 = 2.
TEST_F(LabelsTest, NarrowStockWrapsOntoTheNextSheetAndShiftedPositions)
{
    setIni(labelsSection, "FormType", "2");
    setIni(labelsSection, "PayerQty", "4");
    setIni(labelsSection, "SkipQty", "28");
    labelPayer("Acme");
    const LabelOffsets shift{200, -198};
    ASSERT_EQ(run(selection::job::payerLabels, false, shift), ui::RunEnd::Completed);
    const auto stock = labelStock(2);
    const auto labels = placed(lastPages(), stock, shift);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].page, 1);
    EXPECT_EQ(labels[0].position, 29);
    EXPECT_EQ(labels[1].position, 30);
    EXPECT_EQ(labels[2].page, 2);
    EXPECT_EQ(labels[2].position, 1);
    EXPECT_EQ(labels[3].position, 2);
    EXPECT_EQ(ini("SkipQty"), "2");
    const auto pages = lastPages();
    const auto* t = pages.at(1).texts("LabelLine2").at(1);
    EXPECT_EQ(t->x, 200 + 200 + 2750 + 160) << "second column, moved 0.2 inch right";
    EXPECT_EQ(t->y, 500 - 198 + 200) << "first row, moved up to the limit";
    EXPECT_EQ(t->font.pointSize, 9);
    EXPECT_EQ(t->width, 2300);
}

// The payers are stored out of order, and Mid has no slips. Alpha's two labels come first and Zeta
// follows at 3, so the position moves with labels printed and not with payers read.
TEST_F(LabelsTest, PayersInSlipNameOrderAndOneWithoutSlipsLeavesNoGap)
{
    setIni(labelsSection, "PayerNR4", "1");
    labelPayer("Zeta", 1);
    labelPayer("Alpha", 2);
    labelPayer("Mid", 0);
    ASSERT_EQ(run(selection::job::payerLabels, false, {}, 3), ui::RunEnd::Completed);
    const auto labels = placed(lastPages(), labelStock(1));
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].line1, "Alpha");
    EXPECT_EQ(labels[1].line1, "Alpha");
    EXPECT_EQ(labels[2].line1, "Zeta");
    EXPECT_EQ(labels[2].position, 3) << "the payer without slips takes no position";
    EXPECT_EQ(ini("SkipQty"), "3");
}

// A test prints as many labels as one row holds, three here, whatever the payer's own count of 5.
// They start after the used positions, at 5, 6 and 7, so they may run over the end of a row. The
// skip goes from 4 to 7.
TEST_F(LabelsTest, TestPrintFillsOneRowWithXsForTheFirstRecordOnly)
{
    setIni(labelsSection, "FormType", "2");
    setIni(labelsSection, "PayerNR4", "1");
    setIni(labelsSection, "SkipQty", "4");
    labelPayer("Alpha", 5);
    labelPayer("Beta", 5);
    ASSERT_EQ(run(selection::job::payerLabels, true, {100, 0}, 2), ui::RunEnd::Completed);
    const auto labels = placed(lastPages(), labelStock(2), {100, 0});
    ASSERT_EQ(labels.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(labels[i].position, static_cast<int>(i) + 5);
        EXPECT_EQ(labels[i].line1, std::string(50, 'X'));
    }
    EXPECT_EQ(lastPages()[0].texts("LabelLine6").size(), 3u) << "all six lines shown";
    EXPECT_EQ(ini("SkipQty"), "7") << "a test advances the position by one row";
}

// Bert's PRINT_NR of 0 keeps him off the labels while RcptNR4 is the only choice. He takes no
// position, so Cleo follows Anna at 2.
TEST_F(LabelsTest, RecipientLabelsForSlipsOnlyAreCountedByTheProgressAll)
{
    setIni(labelsSection, "RcptNR4", "1");
    const auto p = labelPayer("Acme");
    const auto a = recipient(p,
                             {{"NAME_01", std::string("Anna")},
                              {"CITY", std::string("Paris")},
                              {"PROV", std::string("ZZ")},
                              {"PCODE", std::string("75001")}});
    const auto b = recipient(p, {{"NAME_01", std::string("Bert")}, {"PRINT_NR", std::int64_t{0}}});
    const auto c = recipient(p, {{"NAME_01", std::string("Cleo")}});
    queueLabel(p, a, "Anna");
    queueLabel(p, b, "Bert");
    queueLabel(p, c, "Cleo");
    ASSERT_EQ(run(selection::job::recipientLabels, false, {}, 3), ui::RunEnd::Completed);
    const auto labels = placed(lastPages(), labelStock(1));
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].line1, "Anna");
    EXPECT_EQ(labels[1].line1, "Cleo");
    EXPECT_EQ(labels[1].position, 2);
    ASSERT_FALSE(ui.progressTexts().empty());
    // Three records were announced and two printed. Counting labels instead of records would leave
    // the bar short of 100%.
    EXPECT_EQ(ui.progressTexts().back().substr(0, 4), "100%") << "Bert counted by the progress bar";

    setIni(labelsSection, "RcptAll", "1");
    setIni(labelsSection, "SkipQty", "0");
    ASSERT_EQ(run(selection::job::recipientLabels, false, {}, 3), ui::RunEnd::Completed);
    EXPECT_EQ(placed(lastPages(), labelStock(1)).size(), 3u);
}

// Four payers with three labels each would make 12. The cancelled run must still print the labels
// it has counted, so the stored skip is the old 1 plus the labels found on the paper. How many
// that is stays open between the two bounds.
TEST_F(LabelsTest, CancelPrintsWhatThePositionCountsAndARefusingPrinterKeepsIt)
{
    setIni(labelsSection, "PayerQty", "3");
    setIni(labelsSection, "SkipQty", "1");
    for (const char* name : {"A", "B", "C", "D"})
        labelPayer(name);
    ui.cancelProgressAfter(2);
    EXPECT_EQ(run(selection::job::payerLabels, false, {}, 4), ui::RunEnd::Cancelled);
    const auto labels = placed(lastPages(), labelStock(1));
    const auto stored = std::stoi(ini("SkipQty"));
    EXPECT_GT(labels.size(), 0u);
    EXPECT_LT(labels.size(), 12u);
    EXPECT_EQ(stored, 1 + static_cast<int>(labels.size())) << "the labels counted are on the paper";

    ui.clear();
    ui.cancelProgressAfter(-1);
    output.refuseWith = "out of paper";
    EXPECT_EQ(run(selection::job::payerLabels, false, {}, 4), ui::RunEnd::Failed);
    EXPECT_EQ(ini("SkipQty"), std::to_string(stored)) << "nothing came out: the sheet is where it was";
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_NE(ui.lastMessage().text.find("out of paper"), std::string::npos);
}

// Unusable settings count as 0: -3 extras add nothing and the skip abc skips nothing, so the one
// slip gives one label at position 1.
TEST_F(LabelsTest, StoredValuesOutOfRangeAndNoLabelAtAll)
{
    setIni(labelsSection, "PayerQty", "-3");
    setIni(labelsSection, "SkipQty", "abc");
    setIni(labelsSection, "PayerNR4", "1");
    labelPayer("Acme", 1);
    ASSERT_EQ(run(selection::job::payerLabels), ui::RunEnd::Completed);
    auto labels = placed(lastPages(), labelStock(1));
    ASSERT_EQ(labels.size(), 1u) << "a negative extra count is none";
    EXPECT_EQ(labels[0].position, 1);

    // Whole sheets are taken off the skip: 45 less 40 leaves 5, and the label lands on position 6
    // of page one.
    setIni(labelsSection, "SkipQty", "45");
    ASSERT_EQ(run(selection::job::payerLabels), ui::RunEnd::Completed);
    labels = placed(lastPages(), labelStock(1));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].page, 1) << "a skip of more than a sheet wastes no page";
    EXPECT_EQ(labels[0].position, 6);

    // The payer has 0 recipients on file, so PayerAll gives no label. The user gets one message,
    // and the stored position stays at 3.
    setIni(labelsSection, "PayerNR4", "0");
    setIni(labelsSection, "PayerAll", "1");
    setIni(labelsSection, "SkipQty", "3");
    const auto before = output.printed.size();
    ui.clear();
    ASSERT_EQ(run(selection::job::payerLabels), ui::RunEnd::Completed);
    EXPECT_TRUE(output.printed.size() == before || lastPages().empty()) << "no label: no page of empty labels";
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ini("SkipQty"), "3");
}

// The settings are written when continue is accepted, and a refused continue leaves the file as it
// was. The payer choice is built after the recipient one has saved, and so reads the skip of 12
// from the same file.
TEST(LabelPrinter, WindowLogicOfEachJobInBothLanguages)
{
    for (auto language : {Language::English, Language::French}) {
        const bool fr = language == Language::French;
        nr4::testing::TempDir dir;
        settings::IniFile ini(dir / "Kestrin.ini");
        ini.write(labelsSection, "PaperTray", "4");
        ini.write(labelsSection, "PayerQty", "3");
        ini.write(labelsSection, "FormType", "2");
        JobPrinterChoice recipients(ini, selection::job::recipientLabels, language, "Office");
        EXPECT_EQ(recipients.title(), fr ? "Étiquettes d'Adresse - Bénéficiaire" : "Mailing Labels - Recipient");
        EXPECT_EQ(recipients.extras(), 0);
        EXPECT_FALSE(recipients.extrasEnabled());
        recipients.setExtras(5);
        EXPECT_EQ(recipients.extras(), 0) << "the recipient job has no extras";
        EXPECT_EQ(recipients.formType(), 2);
        EXPECT_EQ(recipients.paperTray(), 265) << "the first refresh resets the tray";
        EXPECT_EQ(recipients.trayText(), fr ? "Choix automatique" : "Auto select");
        EXPECT_EQ(recipients.paperDescription(), fr ? "Étiquettes d'adresse" : "Labels");
        EXPECT_EQ(recipients.printer(), "Office");
        // An empty result means the window may close, a filled one is the message to show. Here no
        // kind of label has been ticked.
        const auto message = recipients.continueChoice();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->title, fr ? "Renseignements requis manquants" : "Required Information Missing");
        EXPECT_EQ(ini.read(labelsSection, "RcptAll"), "") << "nothing written while the window stays";

        recipients.printerChosen(ui::PrinterChoice{"Labels Printer", 15});
        EXPECT_EQ(recipients.trayText(), fr ? "Choix automatique" : "Auto select");
        recipients.setNr4Slips(true);
        recipients.setSkip(12);
        // Takes the stored number of the form type, not a list index: 1 is the first stock, while
        // formTypes counts from 0 and has the second at 1.
        recipients.selectFormType(1);
        EXPECT_EQ(recipients.paperTray(), 265) << "another stock resets the tray";
        EXPECT_FALSE(recipients.continueChoice());
        EXPECT_EQ(recipients.result(), ui::RunEnd::Completed);
        EXPECT_EQ(ini.read(labelsSection, "RcptNR4"), "1");
        EXPECT_EQ(ini.read(labelsSection, "RcptAll"), "0");
        EXPECT_EQ(ini.read(labelsSection, "SkipQty"), "12");
        EXPECT_EQ(ini.read(labelsSection, "FormType"), "1");
        EXPECT_EQ(ini.read(labelsSection, "Printer"), "Labels Printer");
        EXPECT_EQ(ini.read(labelsSection, "PayerQty"), "3") << "the payer's extras are the payer job's";

        JobPrinterChoice payers(ini, selection::job::payerLabels, language, "Office");
        EXPECT_EQ(payers.title(), fr ? "Étiquettes d'Adresse - Payeur" : "Mailing Labels - Payer");
        EXPECT_EQ(payers.extras(), 3);
        EXPECT_EQ(payers.skip(), 12) << "the position is shared by both jobs";
        EXPECT_EQ(payers.formTypes().at(1), "Avery 05260 - 2 5/8\" x 1\"");
        EXPECT_FALSE(payers.continueChoice()) << "extras alone are a kind of label";
        const auto c = labelPrinterCaptions(language);
        EXPECT_EQ(c.onFile, fr ? "Tous?" : "On file");
        EXPECT_EQ(c.skip, fr ? "Sauter" : "Skip");
        const auto a = alignmentCaptions(language);
        EXPECT_EQ(a.title, fr ? "Alignement - Modification en pouces" : "Alignment - Change in Inches");
        // A single & marks the key to press and a double one shows as a plain &, so the button
        // reads Print Xs & 9s.
        EXPECT_EQ(a.testPrint, fr ? "Imprimer des &X et des 9" : "Print &Xs && 9s");
    }
}

// The steps take the place of the dialogs. The first alignment answer prints a test moved 100
// down, and the second prints the labels with no further change, so both prints carry the same
// offset and 100 is what gets stored.
TEST_F(LabelsTest, DriverTestPrintsThenTheRealPrintAndOneRunAtATime)
{
    setIni(labelsSection, "PayerQty", "1");
    labelPayer("Acme");
    output.noting = true;
    std::deque<std::string> answers{"030003100", "130003000"};
    // Starts as Completed, so the check for Failed also fails if the nested run never takes place.
    auto nested = ui::RunEnd::Completed;
    LabelDriverSteps steps;
    steps.select = [&]() -> long {
        // A second label run while this one is open is refused.
        nested = printMailingLabels(
            {selection::job::recipientLabels, 1, Language::French, kestrin(), "Office"},
            {[] { return 1L; }, [] { return ui::RunEnd::Completed; }, [] { return std::string("Cancel"); }},
            globals.fileNamesSource(), ui, output);
        return 1;
    };
    steps.selectPrinter = [] { return ui::RunEnd::Completed; };
    steps.align = [&] {
        auto a = answers.front();
        answers.pop_front();
        return a;
    };
    const LabelDriverOptions options{selection::job::payerLabels, 1, Language::English, kestrin(), "Office"};
    EXPECT_EQ(printMailingLabels(options, steps, globals.fileNamesSource(), ui, output), ui::RunEnd::Completed);
    EXPECT_EQ(nested, ui::RunEnd::Failed);
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.shown().front().message.title, "Étiquettes d'adresse");
    // The test row and the labels, on one printer: the run's one end.
    EXPECT_EQ(ui.lastMessage().text, "Done.|Mailing Labels: 2 pages printed on the printer Office.");
    ASSERT_EQ(output.printed.size(), 2u) << "one test print, then the labels";
    EXPECT_EQ(output.printed[1].target.deviceName, "Office");
    EXPECT_EQ(output.printed[1].target.paperBin, 265);
    const auto test = placed(output.printed[0].pages, labelStock(1), {0, 100});
    ASSERT_EQ(test.size(), 2u);
    EXPECT_EQ(test[0].line1, std::string(50, 'X'));
    const auto real = placed(output.printed[1].pages, labelStock(1), {0, 100});
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(real[0].position, 3) << "after the test row";
    EXPECT_EQ(real[0].line1, "Acme");
    EXPECT_EQ(ini("LaserYpos"), "100");
    EXPECT_EQ(ini("SkipQty"), "3");

    // Cancelled in the label window: nothing prints.
    output.printed.clear();
    // The selection step is replaced because the first one would start a nested run again. Both
    // answers are used up by now, so the alignment step must not be reached once the printer
    // window is cancelled.
    steps.select = [] { return 1L; };
    steps.selectPrinter = [] { return ui::RunEnd::Cancelled; };
    EXPECT_EQ(printMailingLabels(options, steps, globals.fileNamesSource(), ui, output), ui::RunEnd::Cancelled);
    EXPECT_TRUE(output.printed.empty());
    EXPECT_EQ(labelSelection(selection::job::recipientLabels, 1), LabelSelection::Recipients);
    EXPECT_EQ(labelSelection(selection::job::recipientLabels, 2), LabelSelection::Payers);
    EXPECT_EQ(labelSelection(selection::job::recipientLabels, 0), LabelSelection::None);
}

}  // namespace
}  // namespace nr4::forms
