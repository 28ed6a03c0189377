/*
 * Shows the built-in help pages in a text browser, with at most one tracked window per language. A
 * page, the index or a search becomes an address with the viewer's own scheme; the browser asks
 * for it through loadResource, and the help set supplies the HTML. Each change of address then
 * comes back as a signal that updates the title and, for a search, the search field. Help sets are
 * read once and kept until the program ends, while the windows are deleted on closing and built
 * again when next asked for.
 */
#include "shell/help_viewer_window.h"

#include "shell/qt_desktop.h"
#include "shell/texts.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace nr4::shell {

namespace {

const Text kWindowTitle{"NR4 Help", "Aide NR4"};
const Text kContents{"&Contents", "&Contenu"};
const Text kIndex{"&Index", "&Index"};
const Text kBack{"&Back", "&Précédent"};
const Text kForward{"&Forward", "&Suivant"};
const Text kSearch{"&Search", "&Rechercher"};
const Text kSearchHint{"Words to find", "Mots à chercher"};

// Places of the viewer are addresses of their own, so that the browser's
// history and relative links work on them as on files.
constexpr const char* kScheme = "nr4help";

// For example, "Operators.htm" with the fragment "select" becomes nr4help:/Operators.htm#select,
// and a search for payer becomes nr4help:/Search?q=payer.
QUrl placeUrl(const std::string& place, const std::string& query, const std::string& fragment)
{
    QUrl url;
    url.setScheme(kScheme);
    // The leading slash makes the path absolute, so a relative link "Payers.htm" on any page
    // resolves to nr4help:/Payers.htm.
    url.setPath("/" + QString::fromStdString(place));
    if (!query.empty()) {
        QUrlQuery q;
        q.addQueryItem("q", QString::fromStdString(query));
        url.setQuery(q);
    }
    if (!fragment.empty())
        url.setFragment(QString::fromStdString(fragment));
    return url;
}

// The reverse of placeUrl: "/Index" loses its slash and gives "Index". Query and fragment are not
// part of the path, so they drop out.
std::string placeOf(const QUrl& url) { return url.path().mid(1).toStdString(); }

QString q(const Text& text, Language language) { return QString::fromStdString(text.in(language)); }

}  // namespace

// Serves the help set's places to the text browser.
class HelpBrowser : public QTextBrowser {
public:
    // The set is held by reference and must outlive the browser; those from builtInHelpSet do, as
    // they are never removed.
    HelpBrowser(const HelpSet& set, QWidget* parent)
        : QTextBrowser(parent)
        , m_set(set)
    {
    }

    QVariant loadResource(int type, const QUrl& name) override
    {
        // Only HTML under the viewer's scheme is answered here; other resource types and schemes
        // keep the browser's normal loading.
        if (name.scheme() == kScheme && type == QTextDocument::HtmlResource) {
            const auto query = QUrlQuery(name).queryItemValue("q", QUrl::FullyDecoded).toStdString();
            return QString::fromStdString(m_set.html(placeOf(name), query));
        }
        return QTextBrowser::loadResource(type, name);
    }

private:
    const HelpSet& m_set;
};

const HelpSet& builtInHelpSet(Language language)
{
    // Each set sits behind its own pointer and no entry is erased, so a returned reference stays
    // valid when the other language is added. The map has no lock.
    static std::map<Language, std::unique_ptr<HelpSet>> sets;
    auto& set = sets[language];
    if (!set) {
        const QString folder = language == Language::French ? ":/help/fr" : ":/help/en";
        std::vector<std::pair<std::string, std::string>> pages;
        QDirIterator it(folder, {"*.htm"}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            // A page that cannot be opened is left out, and the rest of the set still loads.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // The resource folder is cut off: ":/help/en/Operators.htm" is stored as
            // "Operators.htm", the form in which places and links name it.
            pages.emplace_back(QFileInfo(file.fileName()).fileName().toStdString(), file.readAll().toStdString());
        }
        set = std::make_unique<HelpSet>(language, std::move(pages));
    }
    return *set;
}

// An empty opener stands for the system's own; a caller can pass another to receive the outside
// addresses itself.
HelpViewerWindow::HelpViewerWindow(const HelpSet& set, UrlOpener opener, QWidget* parent)
    : QWidget(parent)
    , m_set(set)
    , m_opener(opener ? std::move(opener) : systemUrlOpener())
{
    const auto language = set.language();
    setObjectName("HelpViewer");
    setWindowTitle(q(kWindowTitle, language));

    auto* contents = new QPushButton(q(kContents, language), this);
    contents->setObjectName("Contents");
    auto* index = new QPushButton(q(kIndex, language), this);
    index->setObjectName("Index");
    m_back = new QPushButton(q(kBack, language), this);
    m_back->setObjectName("Back");
    // Both history buttons start disabled, since there is no history yet; the browser's signals
    // connected below switch them from then on.
    m_back->setEnabled(false);
    m_forward = new QPushButton(q(kForward, language), this);
    m_forward->setObjectName("Forward");
    m_forward->setEnabled(false);
    m_query = new QLineEdit(this);
    m_query->setObjectName("Words");
    m_query->setPlaceholderText(q(kSearchHint, language));
    m_query->setClearButtonEnabled(true);
    auto* find = new QPushButton(q(kSearch, language), this);
    find->setObjectName("Search");

    m_browser = new HelpBrowser(set, this);
    m_browser->setObjectName("Page");
    // Clicks are only announced, so that followLink decides where each goes; otherwise the browser
    // would try to load web addresses itself.
    m_browser->setOpenLinks(false);
    // A default style sheet applies to HTML loaded after it is set, so this comes before the first
    // page is shown.
    m_browser->document()->setDefaultStyleSheet(
        QString::fromUtf8(helpStyleSheet().data(), static_cast<int>(helpStyleSheet().size())));

    auto* bar = new QHBoxLayout;
    bar->addWidget(contents);
    bar->addWidget(index);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addSpacing(12);
    bar->addWidget(m_query, 1);
    bar->addWidget(find);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);

    connect(contents, &QPushButton::clicked, this, [this] { showEntry(HelpEntry::Contents); });
    connect(index, &QPushButton::clicked, this, [this] { showEntry(HelpEntry::Index); });
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(find, &QPushButton::clicked, this, &HelpViewerWindow::search);
    connect(m_query, &QLineEdit::returnPressed, this, &HelpViewerWindow::search);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpViewerWindow::followLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpViewerWindow::placeChanged);

    resize(780, 580);
}

QTextBrowser* HelpViewerWindow::browser() const { return m_browser; }

std::string HelpViewerWindow::place() const { return placeOf(m_browser->source()); }

void HelpViewerWindow::showEntry(HelpEntry entry, const std::string& topic)
{
    const auto place = m_set.placeFor(entry, topic);
    // The search page opens with the words still in the field, run again as a query; selecting
    // them lets the user type over them.
    if (entry == HelpEntry::Search) {
        go(place, m_query->text().trimmed().toStdString());
        m_query->setFocus();
        m_query->selectAll();
        return;
    }
    // A topic may name a part of its page: "Operators.htm#select".
    const auto hash = place.find('#');
    // "Operators.htm#select" splits into the page "Operators.htm" and the fragment "select";
    // without a "#" the whole string is the place and the fragment is empty.
    go(place.substr(0, hash), {}, hash == std::string::npos ? std::string() : place.substr(hash + 1));
}

void HelpViewerWindow::go(const std::string& place, const std::string& query, const std::string& fragment)
{
    const QUrl url = placeUrl(place, query, fragment);
    // The place already shown is loaded again. With a fragment the source is set even when the
    // address is the same, so that the page scrolls back to that part. The HTML type is given
    // because "Index" and "Search" have no file extension to tell it from, and loadResource
    // answers only to that type.
    if (url == m_browser->source() && fragment.empty())
        m_browser->reload();
    else
        m_browser->setSource(url, QTextDocument::HtmlResource);
}

void HelpViewerWindow::search() { go(std::string(searchPlace), m_query->text().trimmed().toStdString()); }

void HelpViewerWindow::followLink(const QUrl& url)
{
    // The browser resolves a relative link against the page shown before announcing the click, so
    // links between help pages arrive here with the scheme. Addresses passed in directly, without
    // it, are sorted below.
    if (url.scheme() == kScheme) {
        m_browser->setSource(url, QTextDocument::HtmlResource);
        return;
    }
    const auto link = classifyHelpLink(url.toString().toStdString());
    switch (link.kind) {
    case HelpLink::Kind::External: m_opener(url.toString().toStdString()); break;
    case HelpLink::Kind::Page: go(link.page, {}, link.fragment); break;
    case HelpLink::Kind::Anchor:
        // A bare "#select" is completed with the current page: on nr4help:/Operators.htm it
        // becomes nr4help:/Operators.htm#select.
        m_browser->setSource(m_browser->source().resolved(url), QTextDocument::HtmlResource);
        break;
    case HelpLink::Kind::Other: break;  // addresses outside the help set and the web are not followed
    }
}

void HelpViewerWindow::placeChanged(const QUrl& url)
{
    // The browser tells of the new address before source() returns it.
    const auto place = placeOf(url);
    setWindowTitle(q(kWindowTitle, m_set.language()) + " - " + QString::fromStdString(m_set.titleOf(place)));
    // Going back to an earlier search puts its words back in the field. Other places leave the
    // field as it is, and setting the text does not start a search.
    if (place == searchPlace)
        m_query->setText(QUrlQuery(url).queryItemValue("q", QUrl::FullyDecoded));
}

namespace {

// A QPointer turns null when its window is deleted, so a viewer the user has closed counts as
// absent without any bookkeeping here.
std::map<Language, QPointer<HelpViewerWindow>>& viewers()
{
    static std::map<Language, QPointer<HelpViewerWindow>> open;
    return open;
}

}  // namespace

HelpViewerWindow* openHelp(DesktopContext& ctx, const std::string& helpFile, HelpEntry entry, const std::string& topic)
{
    const auto language = helpFileLanguage(helpFile).value_or(ctx.globals.get().language);
    // A reference into the map, so that the window created below is remembered for the next call.
    auto& viewer = viewers()[language];
    if (!viewer) {
        viewer = new HelpViewerWindow(builtInHelpSet(language));
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        // The help alone does not keep the program running once the frame is closed.
        viewer->setAttribute(Qt::WA_QuitOnClose, false);
        // A static, so the connection is made once, with the first viewer. It deletes the windows
        // while the application object still exists; the map's own destruction would drop only the
        // pointers.
        static const bool releasedAtExit
            = QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { closeHelpWindows(); })
            != QMetaObject::Connection();
        (void)releasedAtExit;
    }
    // The page is loaded before the window is shown, so a new viewer does not appear empty.
    viewer->showEntry(entry, topic);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

void openHelpCommand(DesktopContext& ctx, const std::string& helpFile, CommandKind kind, const std::string& topic)
{
    openHelp(ctx, helpFile, helpEntryFor(kind), topic);
}

void showHelpTopic(DesktopContext& ctx, const std::string& topic)
{
    openHelp(ctx, ctx.globals.get().helpFile, HelpEntry::Topic, topic);
}

void closeHelpWindows()
{
    // Deleting a null pointer does nothing, so viewers already closed need no test. With the map
    // cleared afterwards, a second call, such as the one at exit after the frame's own, finds
    // nothing to do.
    for (auto& [language, viewer] : viewers())
        delete viewer.data();
    viewers().clear();
}

}  // namespace nr4::shell
