#pragma once

#include "platform/report/output.h"
#include "platform/report/page.h"

#include <QPrinter>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>

class QPainter;
class QPaintDevice;
class QPrinter;
class QFile;
class QPdfWriter;

// Paints pages of the page model on any device: the preview, a printer, a
// PDF file, a PNG image. One renderer for all, so every output shows the same
// positions.
namespace nr4::qt {

// "Courier New" and "Arial" become Liberation Mono and Liberation Sans when
// the machine lacks them: their metrics are the same, so positions hold.
QString printedFamily(const std::string& family);

// Form images drawn as vectors (the screen), or from one picture of each
// (PDF and printers: the file or job holds each form once).
enum class FormImages { Vector, Raster };

// Paints the page with (0, 0) at the painter's origin at the device's
// resolution. Thread-safe: form images are read once per thread.
void renderPage(QPainter& painter, const report::Page& page, double devicePixelsPerInch, FormImages images = FormImages::Vector);

// A page as an image at dpi.
bool writePng(const report::Page& page, const std::filesystem::path& file, int dpi = 100);

// Writes pages into one PDF file. The file is written under a temporary name
// beside it and takes its name only when complete; a failure leaves nothing
// under the final name.
class PdfSink : public report::PageSink {
public:
    PdfSink(std::filesystem::path file, std::string title = {});
    ~PdfSink() override;

    bool accept(report::Page&& page) override;
    bool finish() override;
    // The system's reason, e.g. "No such file or directory"; empty when all went well.
    std::string error() const override { return m_error; }
    const std::filesystem::path& file() const { return m_file; }
    int pages() const { return m_pages; }

private:
    bool start();
    void discard();

    std::filesystem::path m_file;
    std::filesystem::path m_temp;
    std::string m_title;
    std::unique_ptr<QFile> m_out;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    std::string m_error;
    int m_pages = 0;
    bool m_done = false;
};

using PrinterTarget = report::PrintTarget;

// Sends pages to a printer as they come.
class PrinterSink : public report::PageSink {
public:
    explicit PrinterSink(const PrinterTarget& target);
    ~PrinterSink() override;

    bool accept(report::Page&& page) override;
    bool finish() override;
    std::string error() const override { return m_error; }

private:
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    std::string m_error;
    bool m_started = false;
};

// Windows paper-bin numbers, as the printer settings keep them, and Qt's
// paper sources. A bin Qt has no source for prints from the automatic one;
// a source of no bin reads as 265, automatic selection.
QPrinter::PaperSource paperSourceForBin(int bin);
int binForPaperSource(int source);

// The names of the installed printers and the default one (empty when none).
std::vector<std::string> installedPrinters();
std::string defaultPrinter();

}  // namespace nr4::qt
