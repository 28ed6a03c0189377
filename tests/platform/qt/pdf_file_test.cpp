#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"
#include "support/pdf_tools.h"
#include "support/temp_dir.h"
#include "platform/files/safe_file.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nr4::qt {
namespace {

namespace fs = std::filesystem;
using pages::Align;

// What a real PDF tool reads from the file.
std::string run(const std::string& command) { return nr4::testing::commandOutput(command); }
bool havePoppler() { return nr4::testing::havePdfTools(); }

// A slip-like page: the form, texts left, right and centred, one cut at its
// width and one kept whole, set smaller, accents of Windows-1252, a box and a line.
pages::Page page(const std::string& name)
{
    pages::Page p;
    p.items.push_back(pages::ImageItem{"Form", ":/forms/NR4Slip14.svg", 300, 260, 7910, 10490});
    p.items.push_back(pages::BoxItem{4000, 600, 1500, 300, 0xE0E0E0});
    p.items.push_back(pages::TextItem{"Name", name, 500, 2080});
    p.items.push_back(pages::TextItem{"Gross", "1,234.56", 3540, 1273, 1172, Align::Right});
    p.items.push_back(pages::TextItem{"Code", "02", 1400, 1273, 500, Align::Center});
    p.items.push_back(pages::TextItem{"Whole", "-999,999,999.99", 3540, 1523, 1172, Align::Right, {}, true});
    p.items.push_back(pages::TextItem{"Long", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 500, 2400, 1050});
    p.items.push_back(pages::TextItem{"Caption", "MODIFIÉ", 2925, 3080, 1200, Align::Left, {"Arial", 12, true}});
    p.items.push_back(pages::TextItem{"Sans", "Reçu (copie) \\ 50 %", 4800, 3080, 0, Align::Left, {"Arial", 9, false}});
    p.items.push_back(pages::LineItem{500, 4000, 8000, 4000, 20});
    return p;
}

// Both writers take the names in this order, so page 3 of either file is the one with the accented
// capitals.
const std::vector<std::string> names{"Ann Lee", "Béatrice Côté", "ÉLODIE FRANÇOIS-GARÇON"};

// The same pages through Qt's PDF writer, as the reference the direct writer matches.
void writeWithQt(const fs::path& file)
{
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setPageSize(QPageSize(QPageSize::Letter));
    // Without margins the painter's origin is the corner of the paper, from which the items are
    // measured.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1200);
    // Declared after the writer and so destroyed before it, which ends the painting and completes
    // the file by the time this function returns.
    QPainter painter(&writer);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The writer starts with a page open. A new page before the first name would leave a blank
        // one in front and shift the comparison.
        if (i)
            writer.newPage();
        renderPage(painter, page(names[i]), writer.resolution(), FormImages::Raster);
    }
}

// Positions are in points from the top left corner of the page, 72 to the inch.
struct Word {
    double xMin, xMax, yMin;
    std::string text;
};

// Each word with its box, in reading order, as pdftotext finds it.
std::vector<Word> words(const fs::path& file, int pageNumber)
{
    const auto html = run("pdftotext -bbox -f " + std::to_string(pageNumber) + " -l " + std::to_string(pageNumber)
                          + " '" + file.string() + "' -");
    static const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    std::vector<Word> out;
    // The tool gives xMin, yMin, xMax, while Word holds xMin, xMax, yMin; hence groups 1, 3, 2.
    // The iterator refers to the text and the pattern, so both have to be named objects that
    // outlive the loop.
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[3]), std::stod((*it)[2]), (*it)[4]});
    return out;
}

TEST(PdfSink, PagesAndWordsWhereQtsWriterPutsThem)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    nr4::testing::TempDir dir;
    const auto ours = dir / "direct.pdf";
    PdfSink sink(ours, "Feuillet NR4 — Côté");
    for (const auto& n : names)
        ASSERT_TRUE(sink.accept(page(n))) << sink.error();
    ASSERT_TRUE(sink.finish()) << sink.error();
    EXPECT_TRUE(files::temporariesOf(dir / "direct.pdf").empty());
    const auto reference = dir / "qt.pdf";
    writeWithQt(reference);

    const auto info = run("pdfinfo '" + ours.string() + "' 2>&1");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Feuillet NR4 — Côté"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;

    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const auto expected = words(reference, p);
        const auto got = words(ours, p);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, expected[i].text);
            // Same metrics: the words start and end where Qt's writer puts them.
            EXPECT_NEAR(got[i].xMin, expected[i].xMin, 0.6) << got[i].text;
            EXPECT_NEAR(got[i].xMax, expected[i].xMax, 0.6) << got[i].text;
            // The tops differ by the fonts' declared ascents (up to 2.3 pt); a line off would be 9 pt or more.
            EXPECT_NEAR(got[i].yMin, expected[i].yMin, 3.0) << got[i].text;
        }
    }
    const auto text = run("pdftotext -f 3 -l 3 '" + ours.string() + "' -");
    EXPECT_NE(text.find("ÉLODIE FRANÇOIS-GARÇON"), std::string::npos) << text;
    EXPECT_NE(text.find("Reçu (copie) \\ 50 %"), std::string::npos) << text;
    EXPECT_NE(text.find("MODIFIÉ"), std::string::npos) << text;
    // Fifteen characters in the width of fourteen: smaller, inside the width.
    EXPECT_NE(text.find("-999,999,999.99"), std::string::npos) << text;
    for (const auto& w : words(ours, 3))
        if (w.text == "-999,999,999.99") {
            EXPECT_GT(w.xMin, 3540 * 0.072);
            EXPECT_NEAR(w.xMax, (3540 + 1172) * 0.072, 1.0);
        }
    // Cut at its width of 1.05 in, in 10-point Courier of 0.0833 in a character: 12 characters.
    EXPECT_NE(text.find("ABCDEFGHIJKL"), std::string::npos);
    EXPECT_EQ(text.find("ABCDEFGHIJKLM"), std::string::npos) << text;
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every object where the cross-reference table says, every stream as long as its dictionary says.
void expectWellFormed(const fs::path& file)
{
    SCOPED_TRACE(file.filename().string());
    const std::string pdf = bytesOf(file);
    const auto startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const auto xref = std::stoul(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(xref, 7, "xref\n0 "), 0);
    std::istringstream table(pdf.substr(xref + 7));
    std::size_t count = 0;
    table >> count;
    std::string offset, generation, kind;
    table >> offset >> generation >> kind;  // the free head
    for (std::size_t object = 1; object < count; ++object) {
        ASSERT_TRUE(table >> offset >> generation >> kind);
        const auto at = std::stoul(offset);
        EXPECT_EQ(pdf.compare(at, std::to_string(object).size() + 7, std::to_string(object) + " 0 obj\n"), 0)
            << "object " << object;
    }
    static const std::regex stream(R"(/Length (\d+) >>\nstream\n)");
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), stream), end; it != end; ++it) {
        const auto data = static_cast<std::size_t>(it->position() + it->length());
        EXPECT_EQ(pdf.compare(data + std::stoul((*it)[1]), 11, "\nendstream\n"), 0) << "stream at " << data;
    }
}

TEST(PdfSink, AFormIsHeldOnceInEachFileAndCharactersBeyondWindows1252PrintAsQuestionMarks)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    nr4::testing::TempDir dir;
    auto p = page("Ωmega Ann");
    for (const auto& file : {dir / "a.pdf", dir / "b.pdf"}) {
        PdfSink sink(file);
        ASSERT_TRUE(sink.accept(pages::Page(p)));
        ASSERT_TRUE(sink.accept(pages::Page(p)));
        ASSERT_TRUE(sink.finish()) << sink.error();
    }
    const std::string pdf = bytesOf(dir / "a.pdf");
    // Both pages draw the one form object, whose captions are the form's paths and texts, not a bitmap.
    static const std::regex drawn(R"( cm /Im(\d+) Do Q)");
    std::vector<std::string> objects;
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), drawn), end; it != end; ++it)
        objects.push_back((*it)[1]);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], objects[1]) << "the second page shows the same form object";
    EXPECT_NE(pdf.find(objects[0] + " 0 obj\n<< /Type /XObject /Subtype /Form /BBox [0 0 7910 10490]"),
              std::string::npos);
    EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
    expectWellFormed(dir / "a.pdf");
    EXPECT_EQ(fs::file_size(dir / "a.pdf"), fs::file_size(dir / "b.pdf"));
    const auto text = run("pdftotext -f 1 -l 1 '" + (dir / "a.pdf").string() + "' -");
    EXPECT_NE(text.find("?mega Ann"), std::string::npos) << text;
    // The form's captions are drawn, not text of the page: a reader takes out only what was printed on it.
    EXPECT_EQ(text.find("Recipient"), std::string::npos) << text;
}

// The ink of a page rendered by a PDF reader at 300 dpi against a bitmap at
// the page's top left corner: how many dark pixels of either have none of the
// other's within two pixels.
struct InkMatch {
    long ink = 0;  // of the bitmap
    long rendered = 0;
    long strays = 0;
};

InkMatch compareInk(const fs::path& pdf, const QImage& bitmap, const fs::path& prefix)
{
    run("pdftoppm -r 300 -gray -singlefile '" + pdf.string() + "' '" + prefix.string() + "'");
    const QImage page
        = QImage(QString::fromStdString(prefix.string() + ".pgm")).convertToFormat(QImage::Format_Grayscale8);
    const QImage art = bitmap.convertToFormat(QImage::Format_Grayscale8);
    InkMatch m;
    if (page.isNull() || page.width() < art.width() || page.height() < art.height())
        return m;
    auto dark = [](const QImage& i, int x, int y) {
        return x >= 0 && y >= 0 && x < i.width() && y < i.height() && i.constScanLine(y)[x] < 128;
    };
    auto near = [&](const QImage& i, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (dark(i, x + dx, y + dy))
                    return true;
        return false;
    };
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const bool a = dark(art, x, y), r = dark(page, x, y);
            m.ink += a;
            m.rendered += r;
            m.strays += (a && !near(page, x, y)) || (r && !near(art, x, y));
        }
    return m;
}

const std::vector<pages::ImageItem> forms{
    {"Form", ":/forms/NR4Slip14.svg", 0, 0, 7910, 10490},  {"Form", ":/forms/NR4Slip23.svg", 0, 0, 7910, 7170},
    {"Notes", ":/forms/NR4SlipEng.svg", 0, 0, 7900, 2510}, {"Notes", ":/forms/NR4SlipFre.svg", 0, 0, 7900, 2770},
    {"Form", ":/forms/NR4Sum.svg", 0, 0, 7910, 10460},
};

// Each form drawn by the PDF's operators looks as the bitmap the renderer
// draws of it: the same boxes, rules and captions in the same places.
TEST(PdfSink, FormsDrawnAsPathsAndTextsLookAsTheirBitmaps)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    nr4::testing::TempDir dir;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(forms[i].resource);
        const auto file = dir / ("f" + std::to_string(i) + ".pdf");
        {
            pages::Page p;
            p.items.push_back(forms[i]);
            PdfSink sink(file);
            ASSERT_TRUE(sink.accept(std::move(p)));
            ASSERT_TRUE(sink.finish()) << sink.error();
        }
        EXPECT_EQ(bytesOf(file).find("/Subtype /Image"), std::string::npos);
        const auto m = compareInk(file, formPicture(forms[i]), dir / ("f" + std::to_string(i)));
        ASSERT_GT(m.ink, 10000);
        EXPECT_NEAR(static_cast<double>(m.rendered), static_cast<double>(m.ink), m.ink * 0.03);
        EXPECT_LE(m.strays, m.ink / 1000) << "of " << m.ink << " dark pixels";
    }
}

// A page as the renderer paints it on a printer or in a picture, and as a PDF
// reader shows the file: a form at its place and size; boxes and lines of
// several widths, with the ends the renderer gives them. The texts' places
// are held against Qt's writer above.
TEST(PdfSink, FormsBoxesAndLinesWhereTheRendererPutsThem)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    pages::Page form;
    form.items.push_back(pages::ImageItem{"Form", ":/forms/NR4Slip23.svg", 300, 260, 7910, 7170});
    pages::Page shapes;
    shapes.items.push_back(pages::BoxItem{4000, 600, 1500, 300, 0x404040});
    shapes.items.push_back(pages::BoxItem{600, 1100, 37, 900, 0x000000});
    shapes.items.push_back(pages::LineItem{500, 3400, 8000, 3400, 60});
    shapes.items.push_back(pages::LineItem{6000, 3000, 6000, 5500, 40});
    shapes.items.push_back(pages::LineItem{1000, 4500, 3000, 5300, 60});
    shapes.items.push_back(pages::LineItem{4000, 7000, 4600, 7000, 10});
    nr4::testing::TempDir dir;
    for (const auto& [what, p] : {std::pair{"form", form}, std::pair{"shapes", shapes}}) {
        SCOPED_TRACE(what);
        const auto file = dir / (std::string(what) + ".pdf");
        {
            PdfSink sink(file);
            ASSERT_TRUE(sink.accept(pages::Page(p)));
            ASSERT_TRUE(sink.finish()) << sink.error();
        }
        QImage painted(2550, 3300, QImage::Format_Grayscale8);
        painted.fill(Qt::white);
        {
            QPainter painter(&painted);
            renderPage(painter, p, 300);
        }
        const auto m = compareInk(file, painted, dir / what);
        ASSERT_GT(m.ink, 10000);
        EXPECT_NEAR(static_cast<double>(m.rendered), static_cast<double>(m.ink), m.ink * 0.03);
        EXPECT_LE(m.strays, m.ink / 1000) << "of " << m.ink << " dark pixels";
    }
}

// Art beyond what the writer draws itself is a bitmap in the fax coding that
// a PDF reader's decoder reads back pixel for pixel.
TEST(PdfSink, OtherArtIsABitmapThatDecodesExactly)
{
    if (!havePoppler())
        GTEST_SKIP() << "pdfimages (poppler-utils) is not installed";
    nr4::testing::TempDir dir;
    std::vector<pages::ImageItem> others;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // The form with an element of another kind, a style attribute, or a
        // caption beyond Windows-1252.
        QFile in(QString::fromStdString(forms[i].resource));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray svg = in.readAll();
        if (i % 3 == 0)
            svg.replace("</svg>", "<circle cx=\"10\" cy=\"10\" r=\"0\"/>\n</svg>");
        else if (i % 3 == 1)
            svg.replace("<rect ", "<rect style=\"opacity:1\" ");
        else
            svg.replace("</svg>",
                        "<text x=\"100\" y=\"100\" font-family=\"Arial\" font-size=\"50\">\xCE\xA9</text>\n</svg>");
        const auto path = dir / ("art" + std::to_string(i) + ".svg");
        std::ofstream(path, std::ios::binary) << svg.toStdString();
        auto item = forms[i];
        item.resource = path.string();
        item.x = 300;
        item.y = 260;
        others.push_back(item);
    }
    // A narrow strip: rows of one colour, runs at both edges.
    others.push_back(others.front());
    others.back().width = 400;
    for (std::size_t i = 0; i < others.size(); ++i) {
        SCOPED_TRACE(others[i].resource);
        const auto file = dir / ("f" + std::to_string(i) + ".pdf");
        {
            pages::Page p;
            p.items.push_back(others[i]);
            PdfSink sink(file);
            ASSERT_TRUE(sink.accept(std::move(p)));
            ASSERT_TRUE(sink.finish()) << sink.error();
        }
        expectWellFormed(file);
        const auto prefix = dir / ("f" + std::to_string(i));
        run("pdfimages '" + file.string() + "' '" + prefix.string() + "'");
        QImage decoded(QString::fromStdString(prefix.string() + "-000.pbm"));
        ASSERT_FALSE(decoded.isNull());
        const QImage expected = formPicture(others[i]);
        ASSERT_EQ(decoded.size(), expected.size());
        const QImage a = decoded.convertToFormat(QImage::Format_Grayscale8);
        const QImage b = expected.convertToFormat(QImage::Format_Grayscale8);
        long differ = 0;
        for (int y = 0; y < a.height(); ++y)
            differ += std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width())) != 0;
        EXPECT_EQ(differ, 0) << "rows that differ";
        // Smaller than the same bits through Flate.
        if (i < forms.size()) {
            const QByteArray bits(reinterpret_cast<const char*>(expected.constBits()), expected.sizeInBytes());
            EXPECT_LT(fs::file_size(file), static_cast<std::uintmax_t>(qCompress(bits, 9).size()) * 9 / 10);
        }
    }
}

// A recipient's own file: the two faces and the notes of the recipient copy
// with its texts, on one page, in a few kilobytes.
TEST(PdfSink, AOnePageRecipientCopyIsSmallAndWellFormed)
{
    nr4::testing::TempDir dir;
    pages::Page p;
    p.items.push_back(pages::ImageItem{"Form", ":/forms/NR4Slip23.svg", 300, 260, 7910, 7170});
    p.items.push_back(pages::ImageItem{"Notes", ":/forms/NR4SlipEng.svg", 300, 7908, 7900, 2510});
    for (int face = 0; face < 2; ++face)
        for (int line = 0; line < 20; ++line)
            p.items.push_back(
                pages::TextItem{"Field", "Recipient " + std::to_string(line), 500, 1000 + face * 3740 + line * 120});
    const auto file = dir / "P00001_R00001.pdf";
    PdfSink sink(file, "NR4 slip");
    ASSERT_TRUE(sink.accept(std::move(p)));
    ASSERT_TRUE(sink.finish()) << sink.error();
    EXPECT_LE(fs::file_size(file), 20u * 1024);
    expectWellFormed(file);
    if (havePoppler()) {
        const auto info = run("pdfinfo '" + file.string() + "' 2>&1");
        EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    }
    // A stricter reader, where one is installed.
    if (!run("command -v qpdf").empty()) {
        const auto check = run("qpdf --check '" + file.string() + "' 2>&1");
        EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    }
}

TEST(PdfSink, AFileThatCannotBeWrittenSaysWhyAndLeavesNothingBehind)
{
    nr4::testing::TempDir dir;
    {
        PdfSink sink(dir / "missing" / "slips.pdf");
        EXPECT_FALSE(sink.accept(page("x")));
        EXPECT_FALSE(sink.finish());
        EXPECT_NE(sink.error().find("No such file"), std::string::npos) << sink.error();
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    if (geteuid() != 0) {
        const auto locked = dir / "locked";
        fs::create_directory(locked);
        chmod(locked.c_str(), 0500);
        PdfSink sink(locked / "slips.pdf");
        EXPECT_FALSE(sink.accept(page("x")));
        EXPECT_FALSE(sink.finish());
        EXPECT_NE(sink.error().find("ermission"), std::string::npos) << sink.error();
        chmod(locked.c_str(), 0700);
        EXPECT_TRUE(fs::is_empty(locked));
    }
    {
        auto sink = std::make_unique<PdfSink>(dir / "half.pdf");
        ASSERT_TRUE(sink->accept(page("x")));
        sink.reset();
        EXPECT_FALSE(fs::exists(dir / "half.pdf"));
        EXPECT_TRUE(files::temporariesOf(dir / "half.pdf").empty());
    }
    {
        PdfSink sink(dir / "missing-image.pdf");
        pages::Page p;
        p.items.push_back(pages::ImageItem{"Form", ":/forms/NoSuchForm.svg", 0, 0, 1000, 1000});
        EXPECT_FALSE(sink.accept(std::move(p)));
        EXPECT_FALSE(sink.finish());
        EXPECT_NE(sink.error().find("NoSuchForm"), std::string::npos) << sink.error();
        EXPECT_FALSE(fs::exists(dir / "missing-image.pdf"));
        EXPECT_TRUE(files::temporariesOf(dir / "missing-image.pdf").empty());
    }
    PdfSink none(dir / "none.pdf");
    EXPECT_FALSE(none.finish());
    EXPECT_FALSE(fs::exists(dir / "none.pdf"));
}

// A disk that fills while the file is written: a child limited to a few
// kilobytes per file writes a document of many pages.
TEST(PdfSink, AFullDiskFailsTheFileWithTheSystemsReasonAndLeavesNoPartialFile)
{
    nr4::testing::TempDir dir;
    {
        // Fonts, widths and the form image made before the child starts.
        PdfSink warm(dir / "warm.pdf");
        ASSERT_TRUE(warm.accept(page("x")));
        ASSERT_TRUE(warm.finish());
    }
    const auto file = dir / "full.pdf";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipeEnds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        PdfSink sink(file);
        bool ok = true;
        for (int i = 0; i < 400 && ok; ++i)
            ok = sink.accept(page("Recipient " + std::to_string(i)));
        ok = sink.finish() && ok;
        const std::string reason = ok ? std::string("written") : sink.error();
        [[maybe_unused]] auto n = write(pipeEnds[1], reason.data(), reason.size());
        _exit(ok ? 1 : 0);
    }
    close(pipeEnds[1]);
    std::string reason;
    char buffer[256];
    while (true) {
        const auto n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        reason.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the file was reported written: " << reason;
    EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(files::temporariesOf(dir / "full.pdf").empty());
}

}  // namespace
}  // namespace nr4::qt
