/*
 * Checks the windows that inform the user, the guides, the internet gateway and the about window
 * with its legal notice, and the links inside them. The fixture holds the globals, a scripted ui
 * and a list of opened addresses, and each window is given a recorder that appends to that list.
 * Two of the windows take their language as an argument, while the about window gets it through
 * the context, so the globals are set before it is built. Child widgets are found by object name,
 * and the last tests cover closing inside an MDI area and creation by command.
 */
#include "shell/info_windows_window.h"

#include "platform/ui/scripted_ui.h"
#include "shell/globals.h"
#include "shell/link_label_widget.h"
#include "shell/qt_desktop.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nr4::shell {
namespace {

std::string str(const QString& s) { return s.toStdString(); }

class InfoWindows : public ::testing::Test {
protected:
    // Members are built in the order declared and destroyed in reverse, so globals and ui stand
    // above ctx, which is made from them.
    Globals globals;
    ui::ScriptedUi ui;
    DesktopContext ctx{globals, ui, {}, {}, {}, {}, {}};
    std::vector<std::string> opened;
    UrlOpener recorder()
    {
        // The lambda holds a pointer to the fixture, so a window that keeps it must not open a
        // link after the test is over.
        return [this](const std::string& url) { opened.push_back(url); };
    }

    void setFrench(bool french, bool brand = false)
    {
        // Both values are written in one update, and brand falls back to false, so a plain
        // setFrench(true) also takes the brand off again.
        globals.update([&](GlobalValues& v) {
            v.language = french ? Language::French : Language::English;
            v.ravikBrand = brand;
        });
    }

    // The text comes back with its ampersand, the mark of the shortcut key, so the expected
    // captions carry it too. The name must be that of an existing child, because the result is
    // dereferenced at once.
    static std::string caption(QWidget& w, const char* name) { return str(w.findChild<QPushButton*>(name)->text()); }
    static LinkLabel& link(QWidget& w, const char* name) { return *w.findChild<LinkLabel*>(name); }
};

TEST_F(InfoWindows, GovtGuidesLinkToTheGuideAndToInternetFilingInTheirLanguage)
{
    GovtGuidesWindow w(Language::English, recorder());
    EXPECT_EQ(str(w.windowTitle()), "Internet Guides");
    EXPECT_EQ(caption(w, "Close"), "&Close");
    EXPECT_EQ(str(link(w, "Guide").text()), "Non-Resident Withholding Tax Guide");
    EXPECT_EQ(link(w, "Guide").url(),
              "https://www.canada.ca/en/revenue-agency/services/forms-publications/publications/t4061.html");
    EXPECT_EQ(str(link(w, "Filing").text()), "Filing via internet");
    EXPECT_EQ(link(w, "Filing").url(),
              "https://www.canada.ca/en/revenue-agency/services/e-services/"
              "filing-information-returns-electronically-t4-t5-other-types-returns-overview.html");

    // The second window lives beside the first one, so the language has to belong to the window
    // and not to state they share.
    GovtGuidesWindow fr(Language::French, recorder());
    EXPECT_EQ(str(fr.windowTitle()), "Guides sur Internet");
    EXPECT_EQ(caption(fr, "Close"), "&Fermer");
    EXPECT_EQ(str(link(fr, "Filing").text()), "Support Internet - Fédéral");
    EXPECT_EQ(link(fr, "Guide").url(),
              "https://www.canada.ca/fr/agence-revenu/services/formulaires-publications/publications/t4061.html");
}

TEST_F(InfoWindows, InternetGatewaySpeaksAndLinksInItsLanguage)
{
    struct Case {
        Language language;
        std::string title, text, link, close, urlStart;
    };
    // The expected address is only a beginning, since the page name differs between the languages;
    // the loop checks that beginning and the .html ending.
    for (const auto& c : std::vector<Case>{
             {Language::English, "InternetGateway", "To file via the internet, go here", "Canada Revenue Agency",
              "&Close", "https://www.canada.ca/en/revenue-agency/services/e-services/"},
             {Language::French, "Passerelle Internet", "Pour déposer via l'internet, allez ici", "Fédéral", "&Fermer",
              "https://www.canada.ca/fr/agence-revenu/services/services-electroniques/"},
         }) {
        InternetGatewaysWindow w(c.language, recorder());
        EXPECT_EQ(str(w.windowTitle()), c.title);
        EXPECT_EQ(str(w.findChild<QLabel*>("Text")->text()), c.text);
        EXPECT_EQ(str(link(w, "Gateway").text()), c.link);
        EXPECT_EQ(caption(w, "Close"), c.close);
        EXPECT_TRUE(link(w, "Gateway").url().starts_with(c.urlStart)) << link(w, "Gateway").url();
        EXPECT_TRUE(link(w, "Gateway").url().ends_with(".html"));
    }
}

TEST_F(InfoWindows, AboutShowsTheMakerOrTheBrandInBothLanguages)
{
    struct Case {
        bool french, brand;
        std::string title, company, close, legal, telephone, fax, email, web;
    };
    for (const auto& c : std::vector<Case>{
             {false, false, "About Kestrin", "Kestrin Software", "Close", "&Legal", "Telephone", "Fax", "E-mail",
              "Web site"},
             {true, false, "À propos Kestrin", "Kestrin Software", "Annuler", "&Légal", "Téléphone", "Télécopieur",
              "Courriel", "Site Web"},
             {false, true, "About Ravik", "Ravik", "Close", "&Legal", "Telephone", "Fax", "E-mail", "Web site"},
             {true, true, "À propos de Ravik", "Ravik", "Annuler", "&Légal", "Téléphone", "Télécopieur", "Courriel",
              "Site Web"},
         }) {
        // This has to come before the window is built: the constructor gets ctx but no language,
        // and the captions are read right after it.
        setFrench(c.french, c.brand);
        AboutWindow w(ctx, recorder());
        SCOPED_TRACE(c.title);
        EXPECT_EQ(str(w.windowTitle()), c.title);
        EXPECT_EQ(str(w.findChild<QLabel*>("Version")->text()), "NR4  version  2016.00");
        EXPECT_EQ(str(w.findChild<QLabel*>("Company")->text()), c.company);
        EXPECT_EQ(caption(w, "Close"), c.close);
        EXPECT_EQ(caption(w, "Legal"), c.legal);
        EXPECT_EQ(str(w.findChild<QLabel*>("TelephoneLabel")->text()), c.telephone);
        EXPECT_EQ(str(w.findChild<QLabel*>("FaxLabel")->text()), c.fax);
        EXPECT_EQ(str(w.findChild<QLabel*>("EmailLabel")->text()), c.email);
        EXPECT_EQ(str(w.findChild<QLabel*>("WebSiteLabel")->text()), c.web);
        // The addresses are the ones shown, as mail and web links.
        EXPECT_EQ(link(w, "Email").url(), "mailto:" + str(link(w, "Email").text()));
        EXPECT_EQ(link(w, "WebSite").url(), str(link(w, "WebSite").text()));
        EXPECT_TRUE(link(w, "WebSite").url().starts_with("https://"));
        EXPECT_TRUE(str(link(w, "Email").text()).ends_with(".example")) << "no real mailbox gets our users' mail";
    }
}

TEST_F(InfoWindows, LegalShowsTheNoticeInTheWindowsLanguage)
{
    for (bool french : {false, true}) {
        setFrench(french);
        AboutWindow w(ctx, recorder());
        // One ui serves both rounds, so the English notice is dropped first; otherwise the count
        // of 1 below would fail in the French round.
        ui.clear();
        w.findChild<QPushButton*>("Legal")->click();
        ASSERT_EQ(ui.shown().size(), 1u);
        const auto& m = ui.lastMessage();
        EXPECT_EQ(m.title, french ? "Légal" : "Legal Stuff");
        EXPECT_EQ(m.kind, ui::MessageKind::Notice);
        EXPECT_EQ(m.buttons, std::vector<ui::Button>{ui::Button::Ok});
        EXPECT_EQ(m.icon, ui::Icon::Information);
        EXPECT_TRUE(m.text.starts_with("NR4  version  2016.00|"));
        EXPECT_NE(m.text.find(french ? "sans garantie" : "without warranty"), std::string::npos) << m.text;
    }
}

TEST_F(InfoWindows, ALinkShowsTheHandTurnsBlueWhileHoveredAndOpensOnClick)
{
    // The parent is declared first so that the label, a stack object too, is destroyed first and
    // leaves its parent's child list. In the other order the parent would delete an object that is
    // not on the heap.
    QWidget parent;
    LinkLabel label("Fédéral", "https://www.canada.ca/fr.html", recorder(), &parent);
    label.resize(120, 20);
    // The colour is remembered for the check after leaving, and it must not be blue already, or
    // the hover check would prove nothing.
    const QColor normal = label.palette().color(QPalette::WindowText);
    ASSERT_NE(normal, QColor(Qt::blue));
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers the event before it returns, so the palette can be read on the next line
    // without an event loop.
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), normal);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The last button argument is the state after the event: the left button is still down in the
    // press and up again in the release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&label, &press);
    EXPECT_TRUE(opened.empty()) << "a link opens when the button comes up over it";
    QApplication::sendEvent(&label, &release);
    // A press that ends outside the link does not open it.
    QMouseEvent away(QEvent::MouseButtonRelease, QPointF(500, 5), QPointF(500, 5), Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
    // The same press object is sent a second time, now followed by a release at x = 500, far
    // outside the label's width of 120.
    QApplication::sendEvent(&label, &press);
    QApplication::sendEvent(&label, &away);
    // Two presses and two releases leave exactly one address, the one from the release inside the
    // label.
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.canada.ca/fr.html"});
}

TEST_F(InfoWindows, CloseClosesTheFramesWindowToo)
{
    QMdiArea documents;
    for (int which = 0; which < 3; ++which) {
        // The casts give the branches of the conditional one common type, as pointers to three
        // different window classes have none by themselves.
        QWidget* w = which == 0 ? static_cast<QWidget*>(new GovtGuidesWindow(Language::English, recorder()))
            : which == 1        ? static_cast<QWidget*>(new InternetGatewaysWindow(Language::French, recorder()))
                                : static_cast<QWidget*>(new AboutWindow(ctx, recorder()));
        // The title is copied now because w belongs to the subwindow and is gone by the time the
        // failure text needs it.
        const std::string title = str(w->windowTitle());
        // QPointer becomes null when its object is destroyed, which is how the last line of the
        // loop tells a deleted frame from a hidden one.
        QPointer<QMdiSubWindow> sub = documents.addSubWindow(w);
        // Without this attribute close() merely hides a widget, and sub would stay set.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        w->findChild<QPushButton*>("Close")->click();
        // Deletion on close is posted as an event, and no event loop runs here to deliver it. The
        // null receiver means the events of every object are sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sub.isNull()) << title;
    }
}

TEST_F(InfoWindows, RegisteredUnderTheirCommands)
{
    WindowRegistry registry;
    registerInfoWindows(registry, recorder());
    // The language is changed after the registration, and the titles are still expected in French,
    // so it has to be read when a factory runs.
    setFrench(true);
    struct Case {
        const char* command;
        std::string title;
    };
    for (const auto& c : std::vector<Case>{{"?HELPGUIDES", "Guides sur Internet"},
                                           {"?INTERNETGATEWAY", "Passerelle Internet"},
                                           {"?HELPABOUT", "À propos Kestrin"}}) {
        const auto* factory = registry.find(c.command);
        // An assertion, not an expectation, because the pointer is dereferenced on the next line.
        ASSERT_NE(factory, nullptr) << c.command;
        // The factory hands back a bare pointer and the window has no parent here, so the
        // unique_ptr deletes it at the end of each round.
        std::unique_ptr<QWidget> w((*factory)(ctx));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(str(w->windowTitle()), c.title);
    }
}

}  // namespace
}  // namespace nr4::shell
