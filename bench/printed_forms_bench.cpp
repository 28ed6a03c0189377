// 10,000 NR4 slips three to a page into one PDF, beside a minimal QPainter
// program that draws the same number of pages with only the form image and
// the same number of text items; then the recipient copy of each recipient
// into a PDF file of its own. Prints the times, the ratios and peak memory.
#include "bench_support.h"

#include "demo/demo_data.h"
#include "forms/recipient_pdfs.h"
#include "forms/slip_run.h"
#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"
#include "platform/records/record.h"
#include "selection/jobs.h"
#include "selection/tag_selection.h"
#include "selection/walks.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace nr4;
namespace fs = std::filesystem;

// Counts the pages and text items on their way to the PDF.
class CountingSink : public pages::PageSink {
public:
    // The inner sink is held by reference and must outlive this one. accept() and finish() hand
    // back its answers, so the slip run sees a refusal just as if it wrote to the PDF directly.
    explicit CountingSink(pages::PageSink& inner)
        : m_inner(inner)
    {
    }
    bool accept(pages::Page&& page) override
    {
        ++pages;
        // The items are counted before the page is moved on; after the move they may be gone.
        for (const auto& item : page.items)
            texts += std::holds_alternative<pages::TextItem>(item) ? 1 : 0;
        return m_inner.accept(std::move(page));
    }
    bool finish() override { return m_inner.finish(); }
    long pages = 0;
    long texts = 0;

private:
    pages::PageSink& m_inner;
};

// The pages through Qt's PDF writer, for comparison with the program's own.
class QtPdfSink : public pages::PageSink {
public:
    explicit QtPdfSink(const fs::path& file)
        : m_writer(QString::fromStdString(file.string()))
    {
        // Size, margins and resolution are set before accept() begins the painter, since begin()
        // opens the first page with them. At 1200 units to the inch a Letter page is 10,200 by
        // 13,200 units.
        m_writer.setPageSize(QPageSize(QPageSize::Letter));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        m_writer.setResolution(1200);
    }
    bool accept(pages::Page&& page) override
    {
        // begin() opens page one itself, so newPage() is for the later pages; one more call after
        // begin() would leave a blank page in front.
        if (m_pages++ == 0)
            m_painter.begin(&m_writer);
        else
            m_writer.newPage();
        qt::renderPage(m_painter, page, m_writer.resolution(), qt::FormImages::Raster);
        return true;
    }
    bool finish() override { return m_painter.end(); }

private:
    // The painter is declared after the writer and so is destroyed before it; a QPainter must not
    // outlive the device it paints on.
    QPdfWriter m_writer;
    QPainter m_painter;
    int m_pages = 0;
};

// The baseline: the form drawn once into an image, then per page that image
// and the texts at fixed places.
double baseline(const fs::path& file, long pages, long textsPerPage)
{
    bench::Stopwatch clock;
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1200);
    QSvgRenderer svg(QStringLiteral(":/forms/NR4Slip14.svg"));
    // The form measures 7.91 by 10.49 inches, written here in thousandths. At 300 dots to the inch
    // that makes 2373 by 3147 pixels.
    QImage form(7910 * 300 / 1000, 10490 * 300 / 1000, QImage::Format_Grayscale8);
    // A new QImage has undefined pixels, so the white ground has to be laid before the SVG is
    // drawn over it.
    form.fill(Qt::white);
    {
        QPainter p(&form);
        svg.render(&p, QRectF(0, 0, form.width(), form.height()));
    }
    QPainter painter(&writer);
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPixelSize(167);  // 10 pt at 1200 dpi
    painter.setFont(font);
    for (long p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        // The same 7.91 by 10.49 inches in units of 1/1200 inch: 7910 * 1.2 = 9492 and 10490 * 1.2
        // = 12588, which is four units to an image pixel.
        painter.drawImage(QRectF(360, 312, 9492, 12588), form);
        // Four columns filled row by row: text 5 falls in column 1 of row 1, at x = 2600 and y =
        // 1400.
        for (long t = 0; t < textsPerPage; ++t)
            painter.drawText(QPointF(600 + (t % 4) * 2000, 1000 + (t / 4) * 400), QStringLiteral("1,234,567.89 Name"));
    }
    // Ending the painter completes the PDF, so it comes before the clock is read and counts in the
    // time.
    painter.end();
    return clock.seconds();
}

}  // namespace

int main(int argc, char** argv)
{
    // QGuiApplication chooses its platform plugin while it is constructed, so the variable has to
    // be set before that. A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const int recipients = argc > 1 ? std::atoi(argv[1]) : 10000;
    const fs::path dir = fs::temp_directory_path() / ("nr4_printed_forms_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "pdfs");
    const auto data = demo::writeDemoData(dir, 50, recipients);
    if (!data.ok) {
        std::cerr << data.error << "\n";
        return 2;
    }
    shell::Globals globals;
    globals.update([&](shell::GlobalValues& g) {
        g.programDir = dir;
        g.dataPath = store::withTrailingSeparator(dir.string());
        g.fileParent = store::payerFilePath(g.dataPath);
        g.fileChild = store::recipientFilePath(g.dataPath);
        g.user = 1;
    });
    long queued = 0;
    {
        // The scope ends the selection before memory is read and printing is timed. Tagging and
        // confirm() fill the print queue that walkPrintQueue reads below, and the count confirm()
        // returns is passed on to those walks.
        selection::TagSelection s(globals, {selection::SelectionKind::Payers, selection::job::slips, false},
                                  Language::English, {});
        if (!s.open())
            return 2;
        s.start();
        s.tagAll(s.nameKey(), nullptr);
        queued = s.confirm().count;
    }
    std::cout << "slips queued: " << queued << "\n";
    const long kbBefore = bench::currentResidentKb();

    // The slips three to a page into one PDF through the program's writer and through Qt's.
    long pages = 0;
    long texts = 0;
    // Prints the whole queue into the given sink. The walk hands two records at a time to
    // slips.add(), which lays them out, and the pages go through the counting sink to the PDF. The
    // file argument must name the sink's own file: it serves the report of name and size, not the
    // writing.
    auto slipsPdf = [&](pages::PageSink& pdf, const fs::path& file) -> double {
        bench::Stopwatch clock;
        store::FileSet files(globals.fileNamesSource());
        CountingSink counted(pdf);
        forms::SlipPages slips(counted, forms::SlipLayout::ThreePerPage);
        store::LookupDescriptions lookup(files);
        const auto describe = lookup.function();
        selection::walkPrintQueue(
            files, 1, selection::job::slips, nullptr, queued,
            [&](const records::Record& e, const records::Record& p) { return slips.add(e, p, describe); });
        // finish() has to come before the counts and the file size are taken: a last page with
        // fewer than three slips may still be waiting, and the PDF is not complete until then.
        if (!slips.finish()) {
            std::cerr << "PDF failed: " << pdf.error() << "\n";
            std::exit(2);
        }
        // Each run overwrites both counts, so the baseline below is sized by the run through the
        // direct writer, which comes last.
        pages = counted.pages;
        texts = counted.texts;
        std::cout << file.filename().string() << ": " << pages << " pages, " << texts << " text items, "
                  << clock.seconds() << " s, " << fs::file_size(file) / 1024 << " KiB\n";
        return clock.seconds();
    };
    double qtPath = 0;
    {
        QtPdfSink pdf(dir / "slips-qt.pdf");
        qtPath = slipsPdf(pdf, dir / "slips-qt.pdf");
    }
    double ours = 0;
    {
        qt::PdfSink pdf(dir / "slips.pdf");
        ours = slipsPdf(pdf, dir / "slips.pdf");
    }
    // Read before the baseline and the per-recipient files, so neither can raise the figure. Both
    // slip runs and the making of the demo data lie before this point.
    const long peakKb = bench::peakResidentKb();

    // The division rounds down: 100 texts on 3 pages give the baseline 33 to a page. With no pages
    // the count is 0 instead of a division by zero.
    const double base = baseline(dir / "baseline.pdf", pages, pages ? texts / pages : 0);

    bench::Stopwatch perRecipientClock;
    forms::RecipientPdfOutcome written;
    {
        store::FileSet files(globals.fileNamesSource());
        written = forms::writeRecipientPdfs(
            {1, dir / "pdfs", queued, Language::English}, files,
            [](const fs::path& file, const std::string& title) { return std::make_unique<qt::PdfSink>(file, title); },
            nullptr);
    }
    const double perRecipient = perRecipientClock.seconds();

    std::cout << "baseline (form image and as many texts): " << base << " s\n";
    std::cout << bench::ratioLine("slips PDF (Qt's writer) / baseline", qtPath, base, 1.5) << "\n";
    std::cout << bench::ratioLine("slips PDF (direct writer) / baseline", ours, base, 1.5) << "\n";
    std::cout << "peak resident memory: " << peakKb / 1024 << " MiB (" << kbBefore / 1024
              << " MiB before printing; goal under 150 MiB)\n";
    std::cout << "PDF for each recipient: " << written.written.size() << " files, " << perRecipient << " s\n";
    std::cout << bench::ratioLine("per-recipient PDFs / slips PDF (direct writer)", perRecipient, ours, 2.0) << "\n";
    std::cout << bench::ratioLine("per-recipient PDFs / slips PDF (Qt's writer)", perRecipient, qtPath, 2.0) << "\n";

    // The same recipient copies into one PDF and into a file each, alternated,
    // with the size of a one-page file.
    auto copiesPdf = [&] {
        bench::Stopwatch clock;
        store::FileSet files(globals.fileNamesSource());
        qt::PdfSink pdf(dir / "copies.pdf");
        forms::SlipPages slips(pdf, forms::SlipLayout::RecipientCopy);
        store::LookupDescriptions lookup(files);
        const auto describe = lookup.function();
        selection::walkPrintQueue(
            files, 1, selection::job::slips, nullptr, queued,
            [&](const records::Record& e, const records::Record& p) { return slips.add(e, p, describe); });
        if (!slips.finish())
            std::exit(2);
        return clock.seconds();
    };
    auto eachPdf = [&](unsigned threads) {
        // Clearing the folder comes before the clock starts and is not timed. The files of the
        // latest call stay behind, and the size figures at the end are taken from them.
        fs::remove_all(dir / "each");
        fs::create_directories(dir / "each");
        bench::Stopwatch clock;
        store::FileSet files(globals.fileNamesSource());
        const auto out = forms::writeRecipientPdfs(
            {1, dir / "each", queued, Language::English, threads}, files,
            [](const fs::path& file, const std::string& title) { return std::make_unique<qt::PdfSink>(file, title); },
            nullptr);
        if (out.failure)
            std::exit(2);
        return clock.seconds();
    };
    // As the program writes them (a few files at once), then one at a time.
    auto pairs = [&](unsigned threads) {
        std::vector<double> ratios;
        for (int pair = 0; pair < 5; ++pair) {
            const bool eachFirst = pair % 2 == 1;
            const double first = eachFirst ? eachPdf(threads) : copiesPdf();
            const double second = eachFirst ? copiesPdf() : eachPdf(threads);
            // The quotient is separate files over one PDF in both orders. If the files take 3 s
            // and the single PDF 2 s, pair 0 computes second / first and pair 1 first / second,
            // and both give 1.5.
            ratios.push_back(eachFirst ? first / second : second / first);
        }
        // After sorting, front() is the minimum and element 2 the median of the five pairs;
        // another number of pairs would need another index in the output below.
        std::sort(ratios.begin(), ratios.end());
        return ratios;
    };
    const auto oneAtATime = pairs(1);
    // A default request supplies the thread count, the same one that the first writeRecipientPdfs
    // call used by leaving the field out.
    const auto ratios = pairs(forms::RecipientPdfRequest{}.threads);
    std::uintmax_t bytes = 0;
    long onePage = 0;
    for (const auto& entry : fs::directory_iterator(dir / "each")) {
        bytes += fs::file_size(entry.path());
        ++onePage;
    }
    std::cout << "recipient copies: one PDF " << fs::file_size(dir / "copies.pdf") / 1024 << " KiB, " << onePage
              << " one-page files averaging " << (onePage ? bytes / onePage : 0) / 1024.0 << " KiB (goal at most 20)\n";
    std::cout << "per-recipient PDFs / one PDF of the same copies, 5 pairs alternated: min " << ratios.front()
              << ", median " << ratios[2] << " (goal at most 1.5): " << (ratios[2] <= 1.5 ? "met" : "NOT MET") << "\n";
    std::cout << "  the same with one file written at a time: min " << oneAtATime.front() << ", median "
              << oneAtATime[2] << "\n";
    // NR4_BENCH_KEEP=1 keeps the files, to look at both writers' pages.
    if (std::getenv("NR4_BENCH_KEEP"))
        std::cout << "files kept in " << dir.string() << "\n";
    else
        fs::remove_all(dir);
    // A missed goal is just printed; the exit status turns to 2 when the first per-recipient run
    // reported a failure.
    return written.failure ? 2 : 0;
}
