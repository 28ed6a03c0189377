#include "reports_fixture.h"
#include "selection/jobs.h"
#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nr4::reports {
namespace {

using testing::Fields;

constexpr std::int64_t widest = 99'999'999'999;  // cents: the most an amount field holds

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const auto& w : words)
        out += w + ' ';
    return out;
}

long times(const std::vector<std::string>& words, const std::string& word)
{
    return static_cast<long>(std::count(words.begin(), words.end(), word));
}

class ReportWidths : public testing::ReportsFixture {
protected:
    std::vector<std::string> printedWords(const std::string& name)
    {
        return nr4::testing::pdfWords(pages(), dir.path() / (name + ".pdf"));
    }
};

// The widest amounts of either sign on a line, and totals of 100 lines of the
// widest amount, print whole; the headings of the amounts and of the exemption
// codes stand apart.
TEST_F(ReportWidths, ReconciliationAmountsWholeAndHeadingsApart)
{
    if (!nr4::testing::havePdfTools())
        GTEST_SKIP() << "poppler's PDF tools are not installed";
    const auto p = taggedPayer(selection::job::reconciliation, "Wide Amounts Co");
    recipient(p,
              {{"NAME_01", std::string("Signs")},
               {"BOX16_GROSS", widest},
               {"BOX17_WITHHELD", -widest},
               {"BOX26_GROSS", -widest},
               {"BOX27_WITHHELD", widest}});
    for (int i = 0; i < 100; ++i)
        recipient(p,
                  {{"NAME_01", "R" + std::to_string(100 + i)},
                   {"BOX16_GROSS", widest},
                   {"BOX17_WITHHELD", widest},
                   {"BOX26_GROSS", widest},
                   {"BOX27_WITHHELD", widest}});
    run(MenuReport::Reconciliation);
    ASSERT_FALSE(pages().empty());
    const auto words = printedWords("recon");
    // 101 lines: 100 of the widest amount in every box, one with either sign;
    // totals of 101 widest amounts in boxes 16 and 27, of 99 in 17 and 26.
    EXPECT_EQ(times(words, "999,999,999.99"), 402) << joined(words);
    EXPECT_EQ(times(words, "-999,999,999.99"), 2);
    EXPECT_EQ(times(words, "100,999,999,998.99"), 2) << joined(words);
    EXPECT_EQ(times(words, "98,999,999,999.01"), 2) << joined(words);
    // "Withheld" and "Exemption" were drawn a twenty-fifth of an inch apart.
    EXPECT_GE(nr4::testing::narrowestGapBetween(pages().front(), "Heading"), 80.0);
}

// Counts as wide as their field on every line, and totals past a million;
// identifiers and summary names of the widest letters.
TEST_F(ReportWidths, PayerStatusCountsAndNamesWhole)
{
    if (!nr4::testing::havePdfTools())
        GTEST_SKIP() << "poppler's PDF tools are not installed";
    for (int i = 0; i < 31; ++i)
        payer({{"SLIPNAME_01", "Payer " + std::to_string(i)},
               {"NUMBERONFILE", std::int64_t{32767}},
               {"NUMBERSLIPSNR", std::int64_t{32767}}});
    // Last in name order: the 32nd line, on the bar.
    request.greenBar = true;
    payer({{"USER_ID", std::string(8, 'W')}, {"SLIPNAME_01", std::string(30, 'W')}});
    run(MenuReport::PayerStatus);
    const auto words = printedWords("status");
    EXPECT_EQ(times(words, "32,767"), 62) << joined(words);
    EXPECT_EQ(times(words, "1,015,777"), 2) << joined(words);
    EXPECT_EQ(times(words, std::string(8, 'W')), 1) << joined(words);
    EXPECT_EQ(times(words, std::string(30, 'W')), 1) << joined(words);
}

}  // namespace
}  // namespace nr4::reports
