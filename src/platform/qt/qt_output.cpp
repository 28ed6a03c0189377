/*
 * Sends reports to a printer, or to a PDF file the user names when no printer is installed, and
 * runs the preview window. The installed printers are looked up on each call, so a change between
 * two reports counts. Sinks that write are wrapped with a delivery record and a callback to
 * noteDelivery(), while the preview collects its own records, which are passed on once it has
 * closed.
 */
#include "platform/qt/qt_output.h"

#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"
#include "platform/qt/preview_window.h"

#include <QFileDialog>

namespace nr4::qt {
namespace {

// A sink that refuses every page, for an output the user declined.
class RefusingSink : public pages::PageSink {
public:
    explicit RefusingSink(std::string why)
        : m_why(std::move(why))
    {
    }
    bool accept(pages::Page&&) override { return false; }
    std::string error() const override { return m_why; }

private:
    std::string m_why;
};

}  // namespace

QtOutput::QtOutput(Language language, std::filesystem::path settingsFile, std::function<QWidget*()> parent)
    : m_language(language)
    , m_settingsFile(std::move(settingsFile))
    , m_parent(std::move(parent))
{
}

std::unique_ptr<pages::PageSink> QtOutput::printer(const pages::PrintTarget& target)
{
    // The callback holds this, so the QtOutput must outlive the sinks that carry it.
    const auto note = [this](pages::Delivery delivery) { noteDelivery(std::move(delivery)); };
    if (!installedPrinters().empty())
        return std::make_unique<pages::NotingSink>(std::make_unique<PrinterSink>(target),
                                                   pages::Delivery{target.documentName, target.deviceName, {}, 0},
                                                   note);
    const bool fr = m_language == Language::French;
    const auto file = QFileDialog::getSaveFileName(
        m_parent ? m_parent() : nullptr,
        fr ? QStringLiteral("Aucune imprimante : enregistrer en PDF") : QStringLiteral("No printer: save as PDF"),
        QString::fromStdString(target.documentName) + ".pdf", QStringLiteral("PDF (*.pdf)"));
    // A cancelled dialog still gives a sink, not null: the caller's first accept() fails and
    // error() holds the reason.
    if (file.isEmpty())
        return std::make_unique<RefusingSink>(fr ? "aucun fichier PDF n'a été choisi" : "no PDF file was chosen");
    const std::filesystem::path path(file.toStdString());
    return std::make_unique<pages::NotingSink>(std::make_unique<PdfSink>(path, target.documentName),
                                               pages::Delivery{target.documentName, {}, path, 0}, note);
}

pages::PreviewEnd QtOutput::preview(pages::Document&& document, const pages::PrintTarget& target,
                                    const std::string& title)
{
    // Filled by position, so the order must follow the fields of PreviewOptions.
    PreviewOptions options{title, m_language, target, m_settingsFile};
    options.noPrinter = installedPrinters().empty();
    PreviewWindow window(std::move(document), std::move(options), m_parent ? m_parent() : nullptr);
    window.exec();
    // exec() returns when the window closes; its deliveries and end are read before it goes out of
    // scope.
    for (const auto& delivery : window.delivered())
        noteDelivery(delivery);
    return window.end();
}

}  // namespace nr4::qt
