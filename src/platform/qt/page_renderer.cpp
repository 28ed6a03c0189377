/*
 * Paints pages of text, image, box and line items in thousandths of an inch, for a PNG file, a
 * printer or a painter the caller supplies. renderPage sets the scale and handles each item by its
 * type; text goes through placeText, which fits and aligns it with the metrics of a cached font.
 * Fonts, SVG renderers and form pictures are cached per thread, so painting threads do not share
 * them. PrinterSink opens its job at the first page, keeps the first error it meets, and needs
 * finish() to complete the job, because its destructor aborts one still open.
 */
#include "platform/qt/page_renderer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgRenderer>

#include <cmath>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace nr4::qt {
namespace {

namespace fs = std::filesystem;

// The ascent is kept beside the metrics because placeText adds it to an item's top edge to find
// the baseline.
struct FontEntry {
    QFont font;
    QFontMetricsF metrics;
    double ascent;
};

// Fonts in thousandths of an inch: the painter's units while a page is painted.
const FontEntry& fontFor(const pages::Font& f)
{
    // One cache per thread, so no lock is needed. The reference returned stays good for the life
    // of the thread, since entries are not removed.
    thread_local std::unordered_map<std::string, std::unique_ptr<FontEntry>> cache;
    const std::string key = f.family + '/' + std::to_string(f.pointSize) + (f.bold ? "b" : "");
    auto& entry = cache[key];
    if (!entry) {
        QFont font(printedFamily(f.family));
        // Pixel sizes are whole numbers, so the size is rounded: 10 points is 10 * 1000 / 72 =
        // 138.9, set as 139 thousandths of an inch.
        font.setPixelSize(static_cast<int>(std::lround(f.pointSize * 1000.0 / 72.0)));
        font.setBold(f.bold);
        // Without hinting or kerning, a text's width does not depend on the device or on
        // neighbouring letters, so the widths measured here hold at other resolutions too.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        QFontMetricsF metrics(font);
        entry = std::make_unique<FontEntry>(FontEntry{font, metrics, metrics.ascent()});
    }
    return *entry;
}

// Form images drawn once per thread into an image at 300 dpi: a PDF then holds
// each form once however many pages show it, where drawing the SVG on every
// page would repeat all of its paths and texts.
constexpr int rasterDpi = 300;

QSvgRenderer* imageFor(const std::string& resource);

const QImage* rasterFor(const pages::ImageItem& item)
{
    // The size is part of the key because the picture's pixel count follows from it. A picture
    // that could not be made leaves the entry null, and the next call tries again.
    thread_local std::unordered_map<std::string, std::unique_ptr<QImage>> cache;
    const std::string key = item.resource + '/' + std::to_string(item.width) + 'x' + std::to_string(item.height);
    auto& image = cache[key];
    if (!image) {
        auto picture = formPicture(item);
        if (picture.isNull())
            return nullptr;
        image = std::make_unique<QImage>(std::move(picture));
    }
    return image.get();
}

QSvgRenderer* imageFor(const std::string& resource)
{
    // A renderer that failed to load stays in the cache, so a missing resource is read once per
    // thread and gives null from then on.
    thread_local std::unordered_map<std::string, std::unique_ptr<QSvgRenderer>> cache;
    auto& r = cache[resource];
    if (!r)
        r = std::make_unique<QSvgRenderer>(QString::fromStdString(resource));
    return r->isValid() ? r.get() : nullptr;
}

void paintText(QPainter& painter, const pages::TextItem& t)
{
    painter.setFont(fontFor(t.font).font);
    const auto placed = placeText(t);
    if (placed.scale == 1) {
        painter.drawText(QPointF(placed.x, placed.baseline), placed.text);
        return;
    }
    // The origin moves to the start of the baseline before scaling, so the text shrinks about that
    // point and not about the corner of the page.
    painter.save();
    painter.translate(placed.x, placed.baseline);
    painter.scale(placed.scale, placed.scale);
    painter.drawText(QPointF(0, 0), placed.text);
    painter.restore();
}

}  // namespace

QImage formPicture(const pages::ImageItem& item)
{
    QSvgRenderer svg(QString::fromStdString(item.resource));
    if (!svg.isValid() || item.width <= 0 || item.height <= 0)
        return {};
    // Thousandths of an inch to pixels: an item 8500 wide becomes 8500 * 300 / 1000 = 2550 pixels.
    QImage grey(item.width * rasterDpi / 1000, item.height * rasterDpi / 1000, QImage::Format_Grayscale8);
    grey.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // conversion below reads it.
        QPainter painter(&grey);
        svg.render(&painter, QRectF(0, 0, grey.width(), grey.height()));
    }
    // Black and white: a PDF keeps it as a small bitmap, where grey would become a photograph.
    auto mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    // PDF writers take a bitmap as such only with black first and white second.
    if (mono.color(0) != qRgb(0, 0, 0)) {
        // Pixels and colour table are swapped together, so the picture looks the same while index
        // 0 now stands for black.
        mono.invertPixels();
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    return mono;
}

double textAdvance(const pages::Font& font, const QString& text)
{
    return fontFor(font).metrics.horizontalAdvance(text);
}

double fontPixelSize(const pages::Font& font) { return fontFor(font).font.pixelSize(); }

PlacedText placeText(const pages::TextItem& t)
{
    // A width of 0 means no limit and no alignment. With width 1000 and a text 1250 long, a whole
    // item gets scale 0.8 and fills the width exactly; another item loses characters from its end
    // until it fits.
    const auto& f = fontFor(t.font);
    QString text = QString::fromStdString(t.text);
    double scale = 1;
    double advance = f.metrics.horizontalAdvance(text);
    if (t.width > 0 && advance > t.width) {
        if (t.whole) {
            // Set smaller, so that every character stays.
            scale = t.width / advance;
            advance = t.width;
        } else {
            // Kept inside its width: cut at the last character that fits.
            while (!text.isEmpty() && f.metrics.horizontalAdvance(text) > t.width)
                text.chop(1);
            advance = f.metrics.horizontalAdvance(text);
        }
    }
    double x = t.x;
    // The free space is measured after any cut or scaling. A text 600 long in a width of 1000
    // leaves 400, so it starts 400 further right when right-aligned and 200 further when centred.
    if (t.align != pages::Align::Left && t.width > 0) {
        const double free = t.width - advance;
        x += t.align == pages::Align::Right ? free : free / 2;
    }
    // The ascent is that of the unscaled font, so a text set smaller keeps the baseline of a
    // full-size one at the same height.
    return {text, x, t.y + f.ascent, scale};
}

QPrinter::PaperSource paperSourceForBin(int bin)
{
    switch (bin) {
    case 1: return QPrinter::OnlyOne;
    case 2: return QPrinter::Lower;
    case 3: return QPrinter::Middle;
    case 4: return QPrinter::Manual;
    case 5: return QPrinter::Envelope;
    case 6: return QPrinter::EnvelopeManual;
    case 7: return QPrinter::Auto;
    case 8: return QPrinter::Tractor;
    case 9: return QPrinter::SmallFormat;
    case 10: return QPrinter::LargeFormat;
    case 11: return QPrinter::LargeCapacity;
    case 14: return QPrinter::Cassette;
    case 15: return QPrinter::FormSource;
    default: return QPrinter::Auto;
    }
}

int binForPaperSource(int source)
{
    // The first bin that maps to the source wins. Automatic therefore reads back as 7, although
    // unknown bins also print from it.
    for (int bin : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15})
        if (paperSourceForBin(bin) == source)
            return bin;
    return 265;
}

QString printedFamily(const std::string& family)
{
    static std::once_flag once;
    static bool haveCourier = false;
    static bool haveArial = false;
    // The font list is asked once per process and the answer is shared by all threads; fonts
    // installed later are not noticed.
    std::call_once(once, [] {
        const auto families = QFontDatabase::families();
        haveCourier = families.contains("Courier New", Qt::CaseInsensitive);
        haveArial = families.contains("Arial", Qt::CaseInsensitive);
    });
    if (family == "Courier New" && !haveCourier)
        return QStringLiteral("Liberation Mono");
    if (family == "Arial" && !haveArial)
        return QStringLiteral("Liberation Sans");
    return QString::fromStdString(family);
}

void renderPage(QPainter& painter, const pages::Page& page, double devicePixelsPerInch, FormImages images)
{
    painter.save();
    // At 300 dots per inch the scale is 0.3, so 1000 units, one inch, cover 300 dots.
    const double s = devicePixelsPerInch / 1000.0;
    painter.scale(s, s);
    painter.setPen(Qt::black);
    for (const auto& item : page.items) {
        if (const auto* t = std::get_if<pages::TextItem>(&item)) {
            paintText(painter, *t);
        } else if (const auto* i = std::get_if<pages::ImageItem>(&item)) {
            const QRectF at(i->x, i->y, i->width, i->height);
            const QImage* raster = images == FormImages::Raster ? rasterFor(*i) : nullptr;
            // The raster comes first when asked for, then the vector drawing, then the box with
            // the resource's name. A raster that cannot be made thus still falls through to the
            // other two.
            if (raster) {
                painter.save();
                // Asks Qt's PDF output to keep the bitmap's exact pixels instead of compressing it
                // as a photograph.
                painter.setRenderHint(QPainter::LosslessImageRendering);
                painter.drawImage(at, *raster);
                painter.restore();
            } else if (auto* svg = imageFor(i->resource)) {
                svg->render(&painter, at);
            } else {
                // A form image the program lacks shows as such, never as a blank.
                painter.drawRect(at);
                painter.drawText(at, Qt::AlignCenter, QString::fromStdString(i->resource));
            }
        } else if (const auto* b = std::get_if<pages::BoxItem>(&item)) {
            painter.fillRect(QRectF(b->x, b->y, b->width, b->height), QColor::fromRgb(b->rgb));
        } else if (const auto* l = std::get_if<pages::LineItem>(&item)) {
            // The pen is restored afterwards, so that later texts and frames keep the plain black
            // one set above.
            painter.save();
            painter.setPen(QPen(Qt::black, l->thickness));
            painter.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
            painter.restore();
        }
    }
    painter.restore();
}

bool writePng(const pages::Page& page, const fs::path& file, int dpi)
{
    QImage image(page.width * dpi / 1000, page.height * dpi / 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Image files record dots per metre: 100 dpi is 100 / 0.0254, stored as 3937.
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        renderPage(painter, page, dpi);
    }
    return image.save(QString::fromStdString(file.string()), "PNG");
}

PrinterSink::PrinterSink(const PrinterTarget& target)
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // With no name given, the printer Qt chose when the object was made is kept. A failure here
    // only sets the error; accept() and finish() then return false.
    if (!target.deviceName.empty())
        m_printer->setPrinterName(QString::fromStdString(target.deviceName));
    if (!m_printer->isValid() || m_printer->printerName().isEmpty()) {
        m_error = target.deviceName.empty() ? std::string("no printer is installed")
                                            : "the printer \"" + target.deviceName + "\" is not installed";
        return;
    }
    m_printer->setPageSize(QPageSize(QPageSize::Letter));
    // Puts the origin at the corner of the paper instead of the printable area, where page
    // coordinates start.
    m_printer->setFullPage(true);
    m_printer->setPaperSource(paperSourceForBin(target.paperBin));
    m_printer->setDocName(QString::fromStdString(target.documentName));
}

PrinterSink::~PrinterSink()
{
    // A painter still active means finish() did not run or did not succeed. Aborting before ending
    // it keeps a partial job from being completed as a normal one.
    if (m_painter && m_painter->isActive()) {
        m_printer->abort();
        m_painter->end();
    }
}

bool PrinterSink::accept(pages::Page&& page)
{
    if (!m_error.empty())
        return false;
    // Beginning the painter opens the job on its first page, so newPage() is called only from the
    // second page on.
    if (!m_started) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_printer.get())) {
            m_error = "the printer \"" + m_printer->printerName().toStdString() + "\" refused the job";
            return false;
        }
        m_started = true;
    } else if (!m_printer->newPage()) {
        m_error = "the printer \"" + m_printer->printerName().toStdString() + "\" refused the job";
        return false;
    }
    renderPage(*m_painter, page, m_printer->resolution(), FormImages::Raster);
    return true;
}

bool PrinterSink::finish()
{
    if (!m_error.empty())
        return false;
    // Ending the painter closes the job, and the printer can still refuse at that point. With no
    // page accepted there is no painter, and the result is success without a job.
    if (m_painter && m_painter->isActive() && !m_painter->end()) {
        m_error = "the printer \"" + m_printer->printerName().toStdString() + "\" refused the job";
        return false;
    }
    return true;
}

std::vector<std::string> installedPrinters()
{
    std::vector<std::string> names;
    for (const auto& n : QPrinterInfo::availablePrinterNames())
        names.push_back(n.toStdString());
    return names;
}

std::string defaultPrinter() { return QPrinterInfo::defaultPrinterName().toStdString(); }

}  // namespace nr4::qt
