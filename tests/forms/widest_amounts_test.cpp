#include "forms/printed_forms_fixture.h"
#include "forms/slip_run.h"
#include "forms/summary_form.h"
#include "platform/ui/scripted_ui.h"
#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nr4::forms {
namespace {

using testing::Fields;
using testing::PrintedFormsFixture;

constexpr std::int64_t widest = 99'999'999'999;  // cents: the most an amount field holds

bool hasWord(const std::vector<std::string>& words, const std::string& word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const auto& w : words)
        out += w + ' ';
    return out;
}

// The widest value of every amount box prints whole in the PDF: the slips'
// amounts (of either sign) and the summary's totals, which outgrow the fields
// they are made of.
class WidestAmounts : public PrintedFormsFixture {
protected:
    ui::ScriptedUi ui;
    testing::RecordingOutput output;

    std::vector<std::string> printedWords(const std::string& name)
    {
        EXPECT_FALSE(output.printed.empty());
        if (output.printed.empty())
            return {};
        return nr4::testing::pdfWords(output.printed.back().pages, dir.path() / (name + ".pdf"));
    }
};

TEST_F(WidestAmounts, EveryBoxOfTheSlipsAndTheSummaryPrintsWhole)
{
    if (!nr4::testing::havePdfTools())
        GTEST_SKIP() << "poppler's PDF tools are not installed";
    const auto p = payer({{"SLIPNAME_01", std::string("Wide Amounts Co")},
                          {"INCCODE01", std::string("02")},
                          {"INCCODE02", std::string("61")},
                          {"GROSSNR601_602", widest},
                          {"TAXNR601_602", widest},
                          {"TAXREMITTANCES", widest}});
    queue(p,
          recipient(p,
                    {{"NAME_01", std::string("R00")},
                     {"BOX16_GROSS", widest},
                     {"BOX17_WITHHELD", widest},
                     {"BOX26_GROSS", -widest},
                     {"BOX27_WITHHELD", -widest}}),
          "R00");
    for (SlipLayout layout : {SlipLayout::ThreePerPage, SlipLayout::RecipientCopy}) {
        SlipReportRequest request;
        request.layout = layout;
        request.user = 1;
        request.queued = 1;
        ASSERT_EQ(runSlipReport(request, globals.fileNamesSource(), ui, output).end, ui::RunEnd::Completed);
        const auto words = printedWords("slips");
        for (const char* shown : {"999,999,999.99", "-999,999,999.99"})
            EXPECT_TRUE(hasWord(words, shown)) << shown << " in " << joined(words);
    }

    // Fifty-one more recipients with every box full take the slips' totals
    // past the eleven digits of the summary's boxes.
    for (int i = 1; i <= 51; ++i)
        recipient(p,
                  {{"NAME_01", "R" + std::to_string(i + 10)},
                   {"BOX16_GROSS", widest},
                   {"BOX17_WITHHELD", widest},
                   {"BOX26_GROSS", widest},
                   {"BOX27_WITHHELD", widest}});
    // Remittances and nothing withheld: an overpayment as wide as its field.
    const auto refund = payer({{"SLIPNAME_01", std::string("Refund Co")}, {"TAXREMITTANCES", widest}});
    tagForSummary(p, "Wide Amounts Co");
    tagForSummary(refund, "Refund Co");
    SummaryReportRequest request;
    request.user = 1;
    request.reportDate = 20170305;
    ASSERT_EQ(runSummaryReport(request, globals.fileNamesSource(), ui, output).end, ui::RunEnd::Completed);
    const auto words = printedWords("summary");
    // Boxes 18 and 22, the difference and the balance due; boxes 30 and 32;
    // boxes 26, 28 and 82; the refund's remittances, difference and overpayment.
    const std::pair<const char*, long> shown[]
        = {{"101,999,999,998.98", 4}, {"102,999,999,998.97", 2}, {"999,999,999.99", 5}, {"-999,999,999.99", 1}};
    for (const auto& [amount, times] : shown)
        EXPECT_EQ(std::count(words.begin(), words.end(), amount), times) << amount << " in " << joined(words);
}

}  // namespace
}  // namespace nr4::forms
