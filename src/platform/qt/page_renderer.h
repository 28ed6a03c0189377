#pragma once

#include "platform/pages/output.h"
#include "platform/pages/page.h"

#include <QPrinter>
#include <QImage>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>

class QPainter;
class QPaintDevice;
class QPrinter;

// Paints pages of the page model on any device: the preview, a printer, a
// PDF file, a PNG image. One renderer for all, so every output shows the same
// positions.
namespace nr4::qt {

// "Courier New" and "Arial" become Liberation Mono and Liberation Sans when
// the machine lacks them: their metrics are the same, so positions hold.
QString printedFamily(const std::string& family);

// A text item as it is printed: cut at its width (or, kept whole, scaled
// down to it), aligned there, with its baseline; in thousandths of an inch.
// Every output places texts this way.
struct PlacedText {
    QString text;
    double x = 0;
    double baseline = 0;
    double scale = 1;  // of the item's font size
};
PlacedText placeText(const pages::TextItem& item);
// The width of text in the printed font, in thousandths of an inch.
double textAdvance(const pages::Font& font, const QString& text);
// The printed font's size in thousandths of an inch.
double fontPixelSize(const pages::Font& font);

// The form image as the black-and-white 300-dpi picture printers and PDF
// files get; null when the program lacks the resource.
QImage formPicture(const pages::ImageItem& item);

// Form images drawn as vectors (the screen), or from one picture of each
// (PDF and printers: the file or job holds each form once).
enum class FormImages { Vector, Raster };

// Paints the page with (0, 0) at the painter's origin at the device's
// resolution. Thread-safe: form images are read once per thread.
void renderPage(QPainter& painter, const pages::Page& page, double devicePixelsPerInch,
                FormImages images = FormImages::Vector);

// A page as an image at dpi.
bool writePng(const pages::Page& page, const std::filesystem::path& file, int dpi = 100);

using PrinterTarget = pages::PrintTarget;

// Sends pages to a printer as they come.
class PrinterSink : public pages::PageSink {
public:
    explicit PrinterSink(const PrinterTarget& target);
    ~PrinterSink() override;

    bool accept(pages::Page&& page) override;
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
