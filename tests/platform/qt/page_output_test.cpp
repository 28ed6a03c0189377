/*
 * Feeds small hand-made pages to the PDF sink, the PNG writer and the preview window, then reads
 * back what reached the disk. A sink takes pages one at a time through accept, and the file
 * appears under its own name after a successful finish. The preview takes a whole document; saving
 * or printing from it changes end() and the delivered list, and its zoom passes to a later window
 * through a shared INI file. Checks that need poppler are skipped where it is not installed.
 */
#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"
#include "platform/qt/preview_window.h"
#include "platform/pages/report_writer.h"
#include "support/pdf_tools.h"
#include "support/temp_dir.h"
#include "platform/files/safe_file.h"

#include <QFontInfo>
#include <QImage>

#include <QScreen>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace nr4::qt {
namespace {

namespace fs = std::filesystem;

// What a real PDF tool reads from the file.
std::string run(const std::string& command) { return nr4::testing::commandOutput(command); }
bool havePoppler() { return nr4::testing::havePdfTools(); }

// Positions and sizes are thousandths of an inch on letter paper, 8500 by 11000. The form runs
// from x 300 to 8210, and the right-aligned amount ends at 3540 + 1172 = 4712, or 4.712 inches.
pages::Page slipLikePage(const std::string& name)
{
    pages::Page p;
    p.items.push_back(pages::ImageItem{"Form", ":/forms/NR4Slip14.svg", 300, 260, 7910, 10490});
    p.items.push_back(pages::TextItem{"Name", name, 500, 2080});
    p.items.push_back(pages::TextItem{"Gross", "1,234.56", 3540, 1273, 1172, pages::Align::Right});
    p.items.push_back(pages::TextItem{"Caption", "MODIFIÉ", 2925, 3080, 1200, pages::Align::Left, {"Arial", 12, true}});
    return p;
}

TEST(PdfSink, WritesEveryPageWithItsTextsAsAPdfToolReadsThem)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    nr4::testing::TempDir dir;
    const auto file = dir / "slips.pdf";
    PdfSink sink(file, "NR4 slips");
    for (const char* n : {"Ann Lee", "Béatrice Côté", "Carl Sun"})
        ASSERT_TRUE(sink.accept(slipLikePage(n)));
    ASSERT_TRUE(sink.finish()) << sink.error();
    EXPECT_TRUE(files::temporariesOf(dir / "slips.pdf").empty());
    const auto info = run("pdfinfo '" + file.string() + "'");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    // 8.5 by 11 inches at 72 points to the inch gives 612 by 792.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << "letter paper: " << info;
    // Reading page 2 alone lets the search for Ann Lee below prove that page 1's text did not run
    // over into it.
    const auto page2 = run("pdftotext -f 2 -l 2 -layout '" + file.string() + "' -");
    EXPECT_NE(page2.find("Béatrice Côté"), std::string::npos) << page2;
    EXPECT_NE(page2.find("1,234.56"), std::string::npos);
    EXPECT_NE(page2.find("MODIFIÉ"), std::string::npos);
    EXPECT_EQ(page2.find("Ann Lee"), std::string::npos);
}

TEST(PdfSink, AFileThatCannotBeWrittenSaysWhyAndLeavesNothingBehind)
{
    nr4::testing::TempDir dir;
    {
        PdfSink sink(dir / "missing" / "slips.pdf");
        EXPECT_FALSE(sink.accept(slipLikePage("x")));
        EXPECT_FALSE(sink.finish());
        EXPECT_FALSE(sink.error().empty());
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // Root ignores permission bits, so the locked directory would accept the file and these
    // expectations would fail.
    if (geteuid() != 0) {
        const auto locked = dir / "locked";
        fs::create_directory(locked);
        chmod(locked.c_str(), 0500);
        PdfSink sink(locked / "slips.pdf");
        EXPECT_FALSE(sink.accept(slipLikePage("x")));
        EXPECT_FALSE(sink.finish());
        chmod(locked.c_str(), 0700);
        // The sink is still alive here, so the empty directory owes nothing to its destructor.
        EXPECT_TRUE(fs::is_empty(locked));
    }
    {
        // A sink dropped before it finished leaves no file under either name.
        auto sink = std::make_unique<PdfSink>(dir / "half.pdf");
        ASSERT_TRUE(sink->accept(slipLikePage("x")));
        // The accepted page gives the sink something to discard; destroying it without finish must
        // then remove any temporary file too.
        sink.reset();
        EXPECT_FALSE(fs::exists(dir / "half.pdf"));
        EXPECT_TRUE(files::temporariesOf(dir / "half.pdf").empty());
    }
    PdfSink none(dir / "none.pdf");
    EXPECT_FALSE(none.finish()) << "a document without a page is not written";
    EXPECT_FALSE(fs::exists(dir / "none.pdf"));
}

TEST(PageRenderer, PrintedFontsAndTheFormImageOnAPng)
{
    // printedFamily may answer with a Liberation family, which has the same character widths as
    // the one asked for, so texts keep their places.
    const auto mono = printedFamily("Courier New");
    const auto sans = printedFamily("Arial");
    EXPECT_TRUE(mono == "Courier New" || mono == "Liberation Mono") << mono.toStdString();
    EXPECT_TRUE(sans == "Arial" || sans == "Liberation Sans") << sans.toStdString();
    QFont f(mono);
    // QFontInfo describes the font actually matched, not the name requested, so a silent fallback
    // to a proportional font shows up here.
    EXPECT_TRUE(QFontInfo(f).fixedPitch()) << "the slips' pictures count on a monospaced font";

    nr4::testing::TempDir dir;
    const auto png = dir / "page.png";
    ASSERT_TRUE(writePng(slipLikePage("Ann Lee"), png, 50));
    QImage image(QString::fromStdString(png.string()));
    // At 50 dots per inch, 8.5 inches make 425 pixels and 11 inches make 550.
    ASSERT_EQ(image.width(), 425);
    ASSERT_EQ(image.height(), 550);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    // The threshold is under one percent of the 233,750 pixels.
    EXPECT_GT(dark, 2000) << "the form image is drawn, not a blank page";
}

// The texts count from 1 but the window's page index counts from 0, so "Needle", on page 3, is
// found at index 2.
pages::Document numberedPages(int n)
{
    pages::Document d;
    for (int i = 1; i <= n; ++i) {
        pages::Page p;
        p.items.push_back(pages::TextItem{"T", "page " + std::to_string(i) + (i == 3 ? " Needle" : ""), 500, 500});
        d.pages.push_back(p);
    }
    return d;
}

TEST(PreviewWindow, OpensWithinTheScreenItOpensOn)
{
    const QMargins frame(8, 32, 8, 8);
    struct Case {
        QRect wanted, available, fitted;
    };
    // The fitted rectangle excludes the frame, whose margins must also stay on the screen. The
    // first height is 900 - 32 - 8 = 860, the second x is 1280 - 8 - 900 = 372, and the third x is
    // 1920 + 8 = 1928.
    const Case cases[] = {
        {{0, 0, 900, 1000}, {0, 0, 1600, 900}, {8, 32, 900, 860}},  // too high: shorter, under the title bar
        {{600, 100, 900, 700}, {0, 0, 1280, 1024}, {372, 100, 900, 700}},  // past the right edge: moved in
        {{100, 100, 900, 700}, {1920, 0, 1920, 1080}, {1928, 100, 900, 700}},  // kept on another screen
        {{200, 150, 600, 400}, {0, 0, 1280, 1024}, {200, 150, 600, 400}},  // already inside: as it was
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittedGeometry(c.wanted, c.available, frame), c.fitted) << c.wanted.x() << "," << c.wanted.y();

    nr4::testing::TempDir dir;
    PreviewWindow w(numberedPages(1), {"NR4 Slips", Language::English, {}, dir / "VANTRO.INI"});
    ASSERT_NE(w.screen(), nullptr);
    EXPECT_LE(w.height(), w.screen()->availableGeometry().height());
    EXPECT_LE(w.width(), w.screen()->availableGeometry().width());
}

TEST(PreviewWindow, NavigationZoomSearchAndItsSettingsInTheStartUpDirectory)
{
    nr4::testing::TempDir dir;
    const auto ini = dir / "VANTRO.INI";
    {
        PreviewWindow w(numberedPages(5), {"NR4 Slips", Language::French, {}, ini});
        EXPECT_EQ(w.pageCount(), 5);
        // A page number out of range is brought to the nearest end: 9 becomes 4, the last index of
        // five pages, and -1 becomes 0.
        w.showPage(9);
        EXPECT_EQ(w.currentPage(), 4);
        w.showPage(-1);
        EXPECT_EQ(w.currentPage(), 0);
        // The search ignores case, since the page says "Needle".
        EXPECT_TRUE(w.find("needle"));
        EXPECT_EQ(w.currentPage(), 2);
        // Every page contains "page", so the result shows where the search resumes: after index 2,
        // not from the start.
        EXPECT_TRUE(w.find("page"));
        EXPECT_EQ(w.currentPage(), 3) << "the next match after the last";
        EXPECT_FALSE(w.find("absent"));
        w.setZoom(1.5);
        EXPECT_EQ(w.end(), PreviewEnd::LeftWithoutPrinting);
        EXPECT_TRUE(w.saveAsPdf(dir / "saved.pdf"));
        EXPECT_TRUE(fs::exists(dir / "saved.pdf"));
        // Saving to a PDF counts as printing for the caller.
        EXPECT_EQ(w.end(), PreviewEnd::Printed);
        w.close();
    }
    ASSERT_TRUE(fs::exists(ini));
    pages::Document slip;
    slip.pages.push_back(slipLikePage("Béatrice Côté"));
    PreviewWindow again(std::move(slip), {"Feuillets NR4", Language::French, {}, ini});
    // The zoom comes from the INI file, as this window was never given one and differs from the
    // first in title and document.
    EXPECT_DOUBLE_EQ(again.zoom(), 1.5);
    // NR4_WINDOW_PICTURES names a folder to save a picture of the window in, for looking at.
    if (const char* pictures = std::getenv("NR4_WINDOW_PICTURES")) {
        again.setZoom(0.75);
        again.show();
        again.grab().save(QString::fromUtf8(pictures) + "/preview_fr.png");
    }
}

TEST(PreviewWindow, WithNoPrinterPrintWritesThePagesChosenToAPdfFileNamedForTheDocument)
{
    nr4::testing::TempDir dir;
    PreviewOptions options{"NR4 Slips", Language::English, {}, dir / "VANTRO.INI"};
    options.printer.documentName = "NR4 slips - government";
    options.noPrinter = true;
    std::vector<std::string> proposed;
    std::optional<fs::path> answer;
    // The callback holds references, so changing answer later alters its reply even inside the
    // window's options. Both variables are declared before the window and so outlive it.
    options.choosePdfFile = [&](const std::string&, const std::string& name) {
        proposed.push_back(name);
        return answer;
    };
    PreviewWindow w(numberedPages(3), options);
    // No file given: nothing written, and the preview still counts as left without printing.
    EXPECT_FALSE(w.printPages({1, 3}));
    EXPECT_EQ(w.end(), PreviewEnd::LeftWithoutPrinting);
    answer = dir / "govt.pdf";
    EXPECT_TRUE(w.printPages({1, 3}));
    // The callback is asked on each print, the declined one included, and the proposed name is
    // documentName with ".pdf" added.
    EXPECT_EQ(proposed, (std::vector<std::string>{"NR4 slips - government.pdf", "NR4 slips - government.pdf"}));
    EXPECT_TRUE(fs::exists(dir / "govt.pdf"));
    EXPECT_EQ(w.end(), PreviewEnd::Printed);
    // What went out, for the message that ends the run: the two pages chosen, then the whole document.
    EXPECT_TRUE(w.saveAsPdf(dir / "all.pdf"));
    // The declined print leaves no entry. The size is asserted because the lines below index into
    // the list.
    ASSERT_EQ(w.delivered().size(), 2u);
    EXPECT_EQ(w.delivered()[0].document, "NR4 slips - government");
    EXPECT_EQ(w.delivered()[0].file, dir / "govt.pdf");
    EXPECT_EQ(w.delivered()[0].pages, 2);
    EXPECT_EQ(w.delivered()[1].file, dir / "all.pdf");
    EXPECT_EQ(w.delivered()[1].pages, 3);
    if (nr4::testing::havePdfTools()) {
        const auto text = nr4::testing::commandOutput("pdftotext '" + (dir / "govt.pdf").string() + "' -");
        EXPECT_NE(text.find("page 1"), std::string::npos) << text;
        EXPECT_NE(text.find("page 3"), std::string::npos) << text;
        EXPECT_EQ(text.find("page 2"), std::string::npos) << "only the pages chosen";
    }
    w.close();
}

}  // namespace
}  // namespace nr4::qt

namespace nr4::qt {
namespace {

TEST(PaperBins, WindowsNumbersToQtSourcesAndBack)
{
    // These bins survive the round trip. Bin 265 does not: it becomes Auto, and Auto goes back to
    // 7.
    for (int bin : {1, 2, 3, 4, 7, 8, 11, 14, 15})
        EXPECT_EQ(binForPaperSource(paperSourceForBin(bin)), bin) << bin;
    EXPECT_EQ(paperSourceForBin(4), QPrinter::Manual);
    EXPECT_EQ(paperSourceForBin(265), QPrinter::Auto);
    EXPECT_EQ(binForPaperSource(QPrinter::Auto), 7);
    EXPECT_EQ(binForPaperSource(QPrinter::CustomSource), 265);
}

}  // namespace
}  // namespace nr4::qt
