/*
 * Prints the filing reports through the Qt desktop into real PDF files and reads their text back
 * with poppler's command-line tools. Each test stores its records through the fixture, builds a
 * QtUi and an output that writes into the fixture's data directory, and passes both to
 * printFilingReports. How the run ended is checked first, then the words found in the PDFs. The
 * records must be written before printing starts, and the text checks are skipped where the tools
 * are missing.
 */
#include "filing_reports_fixture.h"
#include "platform/qt/pdf_file.h"
#include "platform/qt/qt_ui.h"
#include "support/pdf_tools.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;

// The reports' printer: a PDF file of a directory named after the print job.
class PdfFolderOutput : public pages::Output {
public:
    explicit PdfFolderOutput(fs::path directory)
        : m_directory(std::move(directory))
    {
    }
    std::unique_ptr<pages::PageSink> printer(const pages::PrintTarget& target) override
    {
        // The document name becomes the file name, so two jobs with the same name would aim at the
        // same path. The tests find their PDFs by these names.
        return std::make_unique<qt::PdfSink>(m_directory / (target.documentName + ".pdf"), target.documentName);
    }
    pages::PreviewEnd preview(pages::Document&&, const pages::PrintTarget&, const std::string&) override
    {
        // ADD_FAILURE marks the test as failed but lets it run on, so the caller still needs a
        // value to continue with.
        ADD_FAILURE() << "the filing reports are never previewed";
        return pages::PreviewEnd::Printed;
    }

private:
    fs::path m_directory;
};

class FilingReportsOnTheDesktop : public testing::FilingReportsFixture { };

// As the desktop runs them: each report read on a worker thread, its pages
// written while the main window's events go on.
TEST_F(FilingReportsOnTheDesktop, BothReportsArePrintedFromTheirJobsWithTheirTexts)
{
    storeTransmitter();  // marked French
    // The amounts are in cents. The listing must total them: 30000 + 400000 prints as 4,300.00 and
    // 1005 + 2010 as 30.15, two of the strings looked for below.
    writeSummaries({{"ALPHA", "Alpha Holdings", 3, 30000, 1005}, {"BETA", "Beta Trust", 4, 400000, 2010}});
    qt::QtUi desktop;
    PdfFolderOutput output(data.path());
    const auto outcome = printFilingReports(
        request, [this] { return names; }, desktop, output);
    EXPECT_EQ(outcome.internal.end, ui::RunEnd::Completed);
    EXPECT_EQ(outcome.transmittal.end, ui::RunEnd::Completed);
    const auto internal = data.path() / "RevCanRptInternal.pdf";
    const auto sheet = data.path() / "RevCanRptTransmittal.pdf";
    ASSERT_TRUE(fs::exists(internal));
    ASSERT_TRUE(fs::exists(sheet));
    // The outcomes and both files are checked before this point, so a machine without the tools
    // still tests the printing itself.
    if (!nr4::testing::havePdfTools())
        GTEST_SKIP() << "poppler's PDF tools are not installed";
    const auto listed = nr4::testing::commandOutput("pdftotext -layout '" + internal.string() + "' -");
    for (const char* shown :
         {"Internet File Report - NR4", "Alpha Holdings", "Beta Trust", "Summaries", "30.15", "4,300.00", "Page 1"})
        EXPECT_NE(listed.find(shown), std::string::npos) << shown << "\n" << listed;
    const auto instructions = nr4::testing::commandOutput("pdftotext '" + sheet.string() + "' -");
    for (const char* shown : {"Fichier Internet de données", "Emplacement", "Cliquer sur Support Internet - Fédéral"})
        EXPECT_NE(instructions.find(shown), std::string::npos) << shown << "\n" << instructions;
    const auto info = nr4::testing::commandOutput("pdfinfo '" + sheet.string() + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+1\\n"))) << info;
}

// The widest value of every field of the summary records prints whole in the
// PDF, on the lines and in the totals: 13-digit amounts, 7-digit slip counts,
// 30-character payer names and 8-character identifiers.
TEST_F(FilingReportsOnTheDesktop, TheWidestValueOfEveryColumnPrintsWhole)
{
    if (!nr4::testing::havePdfTools())
        GTEST_SKIP() << "poppler's PDF tools are not installed";
    storeTransmitter();
    constexpr std::int64_t widest = 9'999'999'999'999;  // cents: 13 digits
    const char* wideName = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    // The third record leaves out its last two amounts, so two of the four amount totals come to
    // exactly twice the widest value.
    writeSummaries({{"WWWWWWWW", "INTERNATIONAL HOLDINGS LIMITED", 9'999'999, widest, widest, widest, widest},
                    {"MMMMMMMM", wideName, 9'999'999, widest, widest, widest, widest},
                    {"A1", "Small Co", 1, 124'522'436'65, 1}});
    qt::QtUi desktop;
    PdfFolderOutput output(data.path());
    EXPECT_EQ(printFilingReports(
                  request, [this] { return names; }, desktop, output)
                  .internal.end,
              ui::RunEnd::Completed);
    std::istringstream text(
        nr4::testing::commandOutput("pdftotext '" + (data.path() / "RevCanRptInternal.pdf").string() + "' -"));
    // Joining the words with single spaces, and one at either end, removes line breaks and lets a
    // value be searched for with a space on both sides. So 9,999,999 is not counted inside
    // 19,999,999, nor WWWWWWWW inside the long name.
    std::string words = " ";
    for (std::string word; text >> word;)
        words += word + ' ';
    // Two wide records with four amounts each show 99,999,999,999.99 eight times. The slips total
    // 2 x 9,999,999 + 1 = 19,999,999. The first amount totals 199,999,999,999.98 + 124,522,436.65
    // = 200,124,522,436.63, and the second gains a single cent.
    const std::pair<const char*, long> shown[] = {{"WWWWWWWW", 1},
                                                  {"MMMMMMMM", 1},
                                                  {"INTERNATIONAL HOLDINGS LIMITED", 1},
                                                  {wideName, 1},
                                                  {"9,999,999", 2},
                                                  {"99,999,999,999.99", 8},
                                                  {"124,522,436.65", 1},
                                                  // The totals: three summaries, their slips and amounts.
                                                  {"3 Summaries", 1},
                                                  {"19,999,999", 1},
                                                  {"200,124,522,436.63", 1},
                                                  {"199,999,999,999.99", 1},
                                                  {"199,999,999,999.98", 2}};
    for (const auto& [value, times] : shown) {
        long found = 0;
        const std::string word = std::string(" ") + value + ' ';
        // The next search starts one character on, not after the whole match: equal neighbours
        // share the space between them, and skipping past it would miss the second.
        for (auto at = words.find(word); at != std::string::npos; at = words.find(word, at + 1))
            ++found;
        EXPECT_EQ(found, times) << value << " in" << words;
    }
}

}  // namespace
}  // namespace nr4::filing
