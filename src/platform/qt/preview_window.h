#pragma once

#include "platform/qt/page_renderer.h"
#include "platform/pages/output.h"
#include "platform/pages/page.h"
#include "platform/text/language.h"

#include <QDialog>
#include <QMargins>
#include <QRect>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QComboBox;

namespace nr4::qt {

using pages::PreviewEnd;

struct PreviewOptions {
    std::string title;
    Language language = Language::English;
    PrinterTarget printer;  // where Print sends the pages
    std::filesystem::path settingsFile;  // ".\VANTRO.INI": the window's place, size and zoom
    // No printer installed: Print writes the pages chosen into a PDF file instead.
    bool noPrinter = false;
    // Asks for the PDF file to write, proposing a name; nothing when none is given.
    // Empty: the desktop's file dialog.
    std::function<std::optional<std::filesystem::path>(const std::string& title, const std::string& proposed)>
        choosePdfFile;
};

// The window's place and size kept within the screen's free area: smaller
// where it is wider or higher, moved where it runs past an edge. frame is
// what the title bar and borders add around the window's own area.
QRect fittedGeometry(const QRect& wanted, const QRect& available, const QMargins& frame);

// The pages of a report with zoom, page navigation, text search over the
// texts, printing of all, none, even, odd, single pages or ranges, and Save as PDF.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(pages::Document document, PreviewOptions options, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    PreviewEnd end() const { return m_output ? PreviewEnd::Printed : PreviewEnd::LeftWithoutPrinting; }
    // What Print and Save as PDF sent out whole, in order.
    const std::vector<pages::Delivery>& delivered() const { return m_delivered; }
    int currentPage() const { return m_page; }  // 0-based
    int pageCount() const { return static_cast<int>(m_document.pages.size()); }
    double zoom() const { return m_zoom; }

    void showPage(int index);
    void setZoom(double zoom);
    // Finds text (any case) from the page after the last match on; false when no page holds it.
    bool find(const QString& text);
    // Prints the pages (1-based) to the preview's printer; false with a message shown when it failed.
    bool printPages(const std::vector<int>& pages);
    bool saveAsPdf(const std::filesystem::path& file);
    // The file a PDF of these pages is written to, asked for under the document's name.
    std::optional<std::filesystem::path> askPdfFile(const QString& title);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void render();
    void choosePrint();
    void chooseSaveAs();
    void restoreSettings();
    void fitScreen();
    void saveSettings();
    QString tr2(const char* en, const char* fr) const;

    pages::Document m_document;
    PreviewOptions m_options;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_output = false;
    std::vector<pages::Delivery> m_delivered;
    int m_matchPage = -1;
    int m_matchItem = -1;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_ofPages = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLineEdit* m_search = nullptr;
};

}  // namespace nr4::qt
