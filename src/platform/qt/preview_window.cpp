/*
 * Shows a document's pages one at a time in a dialog and sends chosen pages to a printer or a PDF
 * file. Toolbar, shortcuts and search end in showPage() or setZoom(), which clamp their value and
 * call render(); that draws the page as a bitmap and brings the page and zoom boxes into line.
 * Page indexes are 0-based inside, but 1-based in the page box, the print dialog and printPages().
 * Both ways of output set m_output and add a delivery only after the whole job has succeeded, so
 * end() and delivered() leave out failed attempts.
 */
#include "platform/qt/preview_window.h"

#include "platform/qt/pdf_file.h"
#include "platform/pages/page_choice.h"
#include "platform/settings/ini_file.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nr4::qt {
namespace {

constexpr const char* section = "Print Preview";
// The choices of the zoom box only. The shortcuts and the kept setting can give others, such as
// 1.25; render() then finds no entry and leaves the box blank.
constexpr double zooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};
constexpr double screenDpi = 96.0;

}  // namespace

// The literals are read as UTF-8, which keeps the French accents. Any language but French gets the
// English text.
QString PreviewWindow::tr2(const char* en, const char* fr) const
{
    return QString::fromUtf8(m_options.language == Language::French ? fr : en);
}

PreviewWindow::PreviewWindow(pages::Document document, PreviewOptions options, QWidget* parent)
    : QDialog(parent)
    , m_document(std::move(document))
    , m_options(std::move(options))
{
    setObjectName("PrintPreview");
    setWindowTitle(QString::fromStdString(m_options.title));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);

    // Adds a toolbar button with an object name by which findChild() can look it up. With this as
    // the context, the connection ends with the window.
    auto action = [&](const char* name, const QString& text, auto slot) {
        auto* a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action("First", QStringLiteral("|<"), [this] { showPage(0); });
    action("Previous", QStringLiteral("<"), [this] { showPage(m_page - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName("Page");
    // An empty document still gets the range 1 to 1, since a maximum of 0 would lie below the
    // minimum.
    m_pageBox->setRange(1, std::max(1, pageCount()));
    bar->addWidget(m_pageBox);
    m_ofPages = new QLabel(this);
    bar->addWidget(m_ofPages);
    // valueChanged also fires when code sets the value, which is why render() blocks the box's
    // signals while it does so.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    action("Next", QStringLiteral(">"), [this] { showPage(m_page + 1); });
    action("Last", QStringLiteral(">|"), [this] { showPage(pageCount() - 1); });
    bar->addSeparator();
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName("Zoom");
    for (double z : zooms)
        m_zoomBox->addItem(QString::number(static_cast<int>(z * 100)) + " %", z);
    bar->addWidget(m_zoomBox);
    // activated comes only from a choice by the user, so render() can set the index without
    // calling setZoom() again.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    bar->addSeparator();
    m_search = new QLineEdit(this);
    m_search->setObjectName("Search");
    m_search->setPlaceholderText(tr2("Find", "Rechercher"));
    m_search->setMaximumWidth(180);
    bar->addWidget(m_search);
    // Shared by the Return key and the button. An empty search box does nothing, so the message
    // appears only after a real search.
    auto findNext = [this] {
        if (!m_search->text().isEmpty() && !find(m_search->text()))
            QMessageBox::information(this, windowTitle(), tr2("The text was not found.", "Le texte est introuvable."));
    };
    connect(m_search, &QLineEdit::returnPressed, this, findNext);
    action("FindNext", tr2("Find &Next", "&Suivant"), findNext);
    bar->addSeparator();
    action("Print", tr2("&Print...", "&Imprimer..."), [this] { choosePrint(); });
    action("SaveAsPdf", tr2("Save as P&DF...", "Enregistrer en P&DF..."), [this] { chooseSaveAs(); });
    action("Exit", tr2("E&xit", "&Quitter"), [this] { reject(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Made without a parent because setWidget() takes it over. The scroll area leaves its widget's
    // size alone by default, so render() sizes the label to the bitmap.
    m_view = new QLabel;
    m_view->setObjectName("PageView");
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);
    new QShortcut(QKeySequence::MoveToNextPage, this, [this] { showPage(m_page + 1); });
    new QShortcut(QKeySequence::MoveToPreviousPage, this, [this] { showPage(m_page - 1); });
    // Steps multiply, so from 1.0 they go to 1.25 and then 1.5625; setZoom() stops them at its
    // limits.
    new QShortcut(QKeySequence::ZoomIn, this, [this] { setZoom(m_zoom * 1.25); });
    new QShortcut(QKeySequence::ZoomOut, this, [this] { setZoom(m_zoom / 1.25); });
    new QShortcut(QKeySequence::Find, this, [this] { m_search->setFocus(); });

    // The order matters: the default size comes first, kept settings replace it, fitScreen()
    // corrects the result, and the first page is drawn last, with the restored zoom.
    resize(900, 1000);
    restoreSettings();
    fitScreen();
    showPage(0);
}

// For example, a free area of 1920 by 1080 at 0,0 less a frame of 8, 32, 8, 8 leaves 1904 by 1040
// at 8,32. A wanted 900 by 1000 at 1500,100 keeps its size and moves to 1012,72. If the frame
// leaves no room at all, the wanted rectangle comes back unchanged.
QRect fittedGeometry(const QRect& wanted, const QRect& available, const QMargins& frame)
{
    const QRect inside = available.marginsRemoved(frame);
    if (inside.isEmpty())
        return wanted;
    // The size is cut before the place is clamped: a rectangle larger than the area would put the
    // upper bound of std::clamp below the lower one, which is undefined.
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(inside.size()));
    // QRect::right() and bottom() are the last pixel inside, one less than left plus width or top
    // plus height, hence the + 1.
    fitted.moveLeft(std::clamp(fitted.left(), inside.left(), inside.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), inside.top(), inside.bottom() - fitted.height() + 1));
    return fitted;
}

// Runs after restoreSettings(), since a kept place or size may not suit the screens of this
// session. The size is always fitted, the position only when one was restored.
void PreviewWindow::fitScreen()
{
    // The screen of the place it was kept at, else the one it opens on.
    const QScreen* on = QGuiApplication::screenAt(geometry().center());
    if (!on)
        on = screen();
    if (!on)
        return;
    // The frame is not known before the window is shown: a title bar's and borders' worth.
    const QMargins frame(8, 32, 8, 8);
    const QRect fitted = fittedGeometry(geometry(), on->availableGeometry(), frame);
    resize(fitted.size());
    // A window never placed is placed by the system, centred over its parent.
    if (testAttribute(Qt::WA_Moved))
        move(fitted.topLeft());
}

PreviewWindow::~PreviewWindow() = default;

// Without a settings file the defaults stand. Each value is checked on its own, so a missing or
// unusable one does not spoil the others.
void PreviewWindow::restoreSettings()
{
    if (m_options.settingsFile.empty())
        return;
    settings::IniFile ini(m_options.settingsFile);
    const long w = ini.readInt(section, "Width", 0);
    const long h = ini.readInt(section, "Height", 0);
    // Width and height count only as a pair of at least 300 each; otherwise the constructor's 900
    // by 1000 stays.
    if (w >= 300 && h >= 300)
        resize(static_cast<int>(w), static_cast<int>(h));
    // A missing or negative coordinate leaves the window unplaced. move() sets Qt::WA_Moved, which
    // fitScreen() tests.
    const long x = ini.readInt(section, "X", -1);
    const long y = ini.readInt(section, "Y", -1);
    if (x >= 0 && y >= 0)
        move(static_cast<int>(x), static_cast<int>(y));
    // Kept as a percentage: 150 gives 1.5, and 1000 is held to 400, thus 4.0. The limits match
    // those of setZoom().
    const long z = ini.readInt(section, "Zoom", 100);
    m_zoom = std::clamp(z, 25L, 400L) / 100.0;
}

// x() and y() include the window frame, as move() expects, while width() and height() leave it
// out, as resize() expects. The zoom is rounded to a whole percentage, so 1.5625 is kept as 156
// and comes back as 1.56.
void PreviewWindow::saveSettings()
{
    if (m_options.settingsFile.empty())
        return;
    settings::IniFile ini(m_options.settingsFile);
    ini.write(section, "X", std::to_string(x()));
    ini.write(section, "Y", std::to_string(y()));
    ini.write(section, "Width", std::to_string(width()));
    ini.write(section, "Height", std::to_string(height()));
    ini.write(section, "Zoom", std::to_string(static_cast<int>(std::lround(m_zoom * 100))));
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    saveSettings();
    QDialog::closeEvent(event);
}

// Any index may be passed: the buttons hand over m_page - 1 or m_page + 1 unchecked, and the clamp
// makes them stay put at either end. With no pages nothing is drawn.
void PreviewWindow::showPage(int index)
{
    if (pageCount() == 0)
        return;
    m_page = std::clamp(index, 0, pageCount() - 1);
    render();
}

void PreviewWindow::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    render();
}

// Redraws the whole page from the model for each change of page, zoom or match; no bitmap is
// reused.
void PreviewWindow::render()
{
    m_pageBox->blockSignals(true);
    m_pageBox->setValue(m_page + 1);
    m_pageBox->blockSignals(false);
    m_ofPages->setText(tr2(" of %1", " de %1").arg(pageCount()));
    // findData() gives -1 for a zoom that is not in the list, and setting index -1 clears the box.
    const int zi = m_zoomBox->findData(m_zoom);
    m_zoomBox->setCurrentIndex(zi);
    if (pageCount() == 0)
        return;
    const auto& page = m_document.pages[static_cast<std::size_t>(m_page)];
    // Page measures are thousandths of an inch: a width of 8500 gives 816 pixels at zoom 1 (96
    // dpi) and 1224 at zoom 1.5 (144 dpi).
    const double dpi = screenDpi * m_zoom;
    QImage image(static_cast<int>(page.width * dpi / 1000), static_cast<int>(page.height * dpi / 1000),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The match is marked before the page is drawn, so its text lies on top of the colour.
    // std::get throws for another kind of item, so m_matchItem must be the index of a text, which
    // is what find() stores.
    if (m_matchPage == m_page && m_matchItem >= 0) {
        const auto& t = std::get<pages::TextItem>(page.items[static_cast<std::size_t>(m_matchItem)]);
        const double s = dpi / 1000;
        // A text without a width is taken as 80 units per byte. The height is the font size in
        // page units with a fifth added: 10 points give about 167 units, or 16 pixels at zoom 1.
        const double w = t.width > 0 ? t.width : 80.0 * static_cast<double>(t.text.size());
        painter.fillRect(QRectF(t.x * s, t.y * s, w * s, t.font.pointSize * 1000.0 / 72 * 1.2 * s),
                         QColor(255, 240, 120));
    }
    renderPage(painter, page, dpi);
    painter.end();
    m_view->setPixmap(QPixmap::fromImage(image));
    m_view->resize(image.size());
}

// Searches the items in page order, each text on its own, so words split over two items are not
// matched as one. A hit becomes the start of the next search and is shown through showPage(),
// which also draws its mark.
bool PreviewWindow::find(const QString& text)
{
    const int pages = pageCount();
    // Goes on from the item after the last match, even when another page is shown by now. Without
    // a match it starts at the top of the current page.
    int startPage = m_matchPage >= 0 ? m_matchPage : m_page;
    int startItem = m_matchPage >= 0 ? m_matchItem + 1 : 0;
    // One round more than there are pages: the last returns to the start page from its first item.
    // With 3 pages and a start on index 1 the order is 1, 2, 0, 1, so a sole match is found again.
    for (int n = 0; n <= pages; ++n) {
        const int p = (startPage + n) % std::max(1, pages);
        const auto& items = m_document.pages[static_cast<std::size_t>(p)].items;
        for (std::size_t i = n == 0 ? static_cast<std::size_t>(startItem) : 0; i < items.size(); ++i)
            if (const auto* t = std::get_if<pages::TextItem>(&items[i]);
                t && QString::fromStdString(t->text).contains(text, Qt::CaseInsensitive)) {
                m_matchPage = p;
                m_matchItem = static_cast<int>(i);
                showPage(p);
                return true;
            }
    }
    // After a failed search the next one starts from the page shown.
    m_matchPage = -1;
    m_matchItem = -1;
    return false;
}

std::optional<std::filesystem::path> PreviewWindow::askPdfFile(const QString& title)
{
    const std::string proposed
        = (m_options.printer.documentName.empty() ? m_options.title : m_options.printer.documentName) + ".pdf";
    // A chooser given in the options replaces the desktop's dialog, and its answer is passed on as
    // it is.
    if (m_options.choosePdfFile)
        return m_options.choosePdfFile(title.toStdString(), proposed);
    const auto name
        = QFileDialog::getSaveFileName(this, title, QString::fromStdString(proposed), QStringLiteral("PDF (*.pdf)"));
    if (name.isEmpty())
        return std::nullopt;
    return std::filesystem::path(name.toStdString());
}

// Page numbers are used as p - 1 without a check, so callers must pass 1 to pageCount(). An empty
// list succeeds without opening a sink or recording a delivery.
bool PreviewWindow::printPages(const std::vector<int>& pages)
{
    if (pages.empty())
        return true;
    std::unique_ptr<pages::PageSink> sink;
    std::filesystem::path file;
    if (m_options.noPrinter) {
        // With no printer the pages chosen go to a PDF file.
        const auto chosen = askPdfFile(tr2("No printer: save as PDF", "Aucune imprimante : enregistrer en PDF"));
        if (!chosen)
            return false;
        file = *chosen;
        sink = std::make_unique<PdfSink>(file, m_options.printer.documentName);
    } else {
        sink = std::make_unique<PrinterSink>(m_options.printer);
    }
    bool ok = true;
    for (int p : pages) {
        // accept() takes the page by rvalue, so it gets a copy; the preview still needs its own to
        // show and to print again.
        pages::Page copy = m_document.pages[static_cast<std::size_t>(p - 1)];
        if (!sink->accept(std::move(copy))) {
            ok = false;
            break;
        }
    }
    // finish() is called only when every page was accepted; after a refusal the sink is dropped
    // unfinished.
    ok = ok && sink->finish();
    if (!ok) {
        if (m_options.noPrinter)
            QMessageBox::warning(
                this, windowTitle(),
                tr2("The file %1 could not be written (%2).", "Le fichier %1 n'a pu être écrit (%2).")
                    .arg(QString::fromStdString(file.string()), QString::fromStdString(sink->error())));
        else
            QMessageBox::warning(this, windowTitle(),
                                 tr2("Nothing was printed: %1.", "Rien n'a été imprimé : %1.")
                                     .arg(QString::fromStdString(sink->error())));
        return false;
    }
    // Reached only after finish() succeeded. A delivery to a printer has an empty file, one to a
    // PDF an empty device name.
    m_output = true;
    m_delivered.push_back({m_options.printer.documentName,
                           m_options.noPrinter ? std::string() : m_options.printer.deviceName, file,
                           static_cast<int>(pages.size())});
    return true;
}

// Writes the whole document, whatever page is shown. The PDF is titled with the preview's title,
// while the delivery carries the document name.
bool PreviewWindow::saveAsPdf(const std::filesystem::path& file)
{
    PdfSink sink(file, m_options.title);
    if (!pages::sendDocument(m_document, sink)) {
        QMessageBox::warning(this, windowTitle(),
                             tr2("The file %1 could not be written (%2).", "Le fichier %1 n'a pu être écrit (%2).")
                                 .arg(QString::fromStdString(file.string()), QString::fromStdString(sink.error())));
        return false;
    }
    m_output = true;
    m_delivered.push_back({m_options.printer.documentName, {}, file, pageCount()});
    return true;
}

void PreviewWindow::choosePrint()
{
    QDialog ask(this);
    ask.setWindowTitle(tr2("Print", "Imprimer"));
    auto* layout = new QVBoxLayout(&ask);
    auto* group = new QButtonGroup(&ask);
    const std::pair<pages::PageChoice, QString> kinds[] = {
        {pages::PageChoice::All, tr2("&All pages", "&Toutes les pages")},
        {pages::PageChoice::Even, tr2("&Even pages", "Pages &paires")},
        {pages::PageChoice::Odd, tr2("&Odd pages", "Pages &impaires")},
        {pages::PageChoice::Ranges, tr2("Pa&ges:", "Pa&ges :")},
        {pages::PageChoice::None, tr2("&None", "&Aucune")},
    };
    for (const auto& [kind, text] : kinds) {
        auto* b = new QRadioButton(text, &ask);
        // The button's id is the enum value, so checkedId() can be cast straight back below.
        group->addButton(b, static_cast<int>(kind));
        layout->addWidget(b);
    }
    group->button(static_cast<int>(pages::PageChoice::All))->setChecked(true);
    auto* ranges = new QLineEdit(QString::number(m_page + 1), &ask);
    ranges->setPlaceholderText(QStringLiteral("1-3, 5"));
    layout->addWidget(ranges);
    // Typing a range selects its radio button. textEdited comes only from the user's typing, so
    // the page number filled in above leaves All selected.
    connect(ranges, &QLineEdit::textEdited, &ask,
            [group] { group->button(static_cast<int>(pages::PageChoice::Ranges))->setChecked(true); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    // Asks again with the input still in place until the pages can be read or the dialog is
    // cancelled. After one attempt to print it returns, whether that worked or not.
    while (ask.exec() == QDialog::Accepted) {
        const auto kind = static_cast<pages::PageChoice>(group->checkedId());
        const auto pages = pages::choosePages(kind, ranges->text().toStdString(), pageCount());
        if (!pages) {
            QMessageBox::information(
                &ask, ask.windowTitle(),
                tr2("Give pages between 1 and %1, such as 1-3, 5.", "Indiquez des pages de 1 à %1, par exemple 1-3, 5.")
                    .arg(pageCount()));
            continue;
        }
        // The preview closes only after something was sent. An empty choice, a failure or a
        // declined PDF file leaves it open.
        if (printPages(*pages) && !pages->empty())
            accept();
        return;
    }
}

void PreviewWindow::chooseSaveAs()
{
    if (const auto file = askPdfFile(tr2("Save as PDF", "Enregistrer en PDF")))
        saveAsPdf(*file);
}

}  // namespace nr4::qt
