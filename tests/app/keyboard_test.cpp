// The desktop by keyboard: where the focus is when a form opens, what Enter
// and Alt+letter do, and OK on a form whose name is blank.
#include "app/desktop_fixture.h"
#include "filing/revcan_options_window.h"
#include "forms/label_windows.h"
#include "forms/printer_copies_window.h"
#include "selection/tag_payers_window.h"
#include "store/users_file.h"

#include <algorithm>
#include <map>
#include <set>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace nr4::testing {
namespace {

std::string str(const QString& s) { return s.toStdString(); }

// The language, and the working year whose windows hold its own fields.
struct KeyboardSetting {
    Language language;
    int year;
};

class Keyboard : public ::testing::TestWithParam<KeyboardSetting> {
protected:
    Keyboard()
        : d(GetParam().language, GetParam().year)
    {
        d.frame->activateWindow();
        QApplication::processEvents();
    }

    static Language language() { return GetParam().language; }

    QWidget* front() const
    {
        // Null when no document is active; callers check the result before they rely on a form
        // being there.
        auto* sub = d.documents()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }

    // The key as the desktop delivers it to the focus: the shortcuts first.
    void type(QWidget* at, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Without an application focus, as when the frame is not active, the key goes to the
        // widget the form itself remembers, and failing that to the form.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : at->focusWidget();
        QTest::keyClick(target ? target : at, key, modifiers);
        QApplication::processEvents();
    }

    std::int64_t operatorsOnFile()
    {
        // Opens the files anew at each call, so the count comes from the stored data and not from
        // what a form holds.
        store::FileSet files(d.globals.fileNamesSource());
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(files.open(store::FileId::Users));
        return files.file(store::FileId::Users).count().value();
    }

    std::string demoOperatorName()
    {
        store::FileSet files(d.globals.fileNamesSource());
        EXPECT_TRUE(files.open(store::FileId::Users));
        auto& u = files.file(store::FileId::Users);
        u.set(u.def().keyIndex("KeyUserName"));
        // The first operator by name, or an empty text when there is none on file.
        return u.next() ? std::string(u.record().text(store::usr("USERNAME"))) : std::string();
    }

    Desktop d;
};

// Where the focus goes: the window's own choice, which the frame passes on when it activates it.
std::string focused(QWidget* form)
{
    // A focus outside the form, in the list behind it for example, does not count; the form is
    // then asked for its own. The result is "(none)" when there is no focus at all, which differs
    // from the empty name of an unnamed widget.
    QWidget* f = QApplication::focusWidget();
    if (!f || !form->isAncestorOf(f))
        f = form->focusWidget();
    return f ? str(f->objectName()) : std::string("(none)");
}

TEST_P(Keyboard, EveryFormOpensWithTheFocusInItsFirstField)
{
    struct Case {
        const char* list;
        const char* button;
        const char* field;
    };
    const Case cases[] = {
        {"?BROWSEOPERATORS", "insertButton", "operatorName"},
        {"?BROWSEOPERATORS", "changeButton", "operatorName"},
        {"?BROWSEPAYERS", "insertButton", "identifier"},
        {"?BROWSEPAYERS", "changeButton", "identifier"},
        {"?BROWSERECIPIENTS", "insertButton", "languageIsFrench"},
        {"?BROWSERECIPIENTS", "changeButton", "languageIsFrench"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.button);
        d.frame->runCommand(c.list);
        // front() is the list here and the form one line later, because the new document becomes
        // the active one.
        d.click(front(), c.button);
        QWidget* form = front();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(focused(form), c.field);
        d.closeAll();
    }
    // This command opens its form directly, without a list and a button before it.
    d.frame->runCommand("?DISKFILETRANSMITTER");
    ASSERT_NE(front(), nullptr);
    EXPECT_EQ(focused(front()), "name1");
}

TEST_P(Keyboard, EnterMovesOnAndABlankOperatorIsRefusedNamingTheField)
{
    const bool french = language() == Language::French;
    const auto before = operatorsOnFile();
    d.frame->runCommand("?BROWSEOPERATORS");
    d.click(front(), "insertButton");
    QPointer<QWidget> form = front();
    ASSERT_FALSE(form.isNull());
    auto* name = form->findChild<QLineEdit*>("operatorName");
    name->setFocus();

    // Enter in a field goes to the next one and saves nothing.
    type(form, Qt::Key_Return);
    EXPECT_EQ(focused(form), "certifyTitle");
    EXPECT_TRUE(d.ui.shown().empty());

    // OK with the name blank: refused, the field named by its caption, the focus back on it.
    form->findChild<QPushButton*>("okButton")->click();
    QApplication::processEvents();
    ASSERT_EQ(d.ui.shown().size(), 1u);
    EXPECT_EQ(d.ui.lastMessage().title, french ? "Valeur obligatoire" : "Value Required");
    EXPECT_EQ(d.ui.lastMessage().text,
              french ? "Le champ Opérateur ne peut rester vide." : "Operator cannot be left blank.");
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(focused(form), "operatorName");
    EXPECT_EQ(operatorsOnFile(), before);

    // A name taken already: the key named as the form names the field.
    name->setText(QString::fromStdString(demoOperatorName()));
    form->findChild<QPushButton*>("okButton")->click();
    QApplication::processEvents();
    ASSERT_EQ(d.ui.shown().size(), 2u);
    EXPECT_EQ(d.ui.lastMessage().text,
              french ? "L'ajout de cet enregistrement crée une entrée en double pour la clé: Opérateur"
                     : "Adding this record creates a duplicate entry for the key: Operator");
    EXPECT_EQ(operatorsOnFile(), before);
}

TEST_P(Keyboard, ABlankNameIsRefusedInEveryFormNamingItsCaption)
{
    const bool french = language() == Language::French;
    struct Case {
        const char* command;
        const char* button;  // none: the command opens the form
        const char* name;
        const char* en;
        const char* fr;
    };
    const Case cases[] = {
        {"?BROWSEPAYERS", "insertButton", "name1", "Payer", "Payeur"},
        {"?BROWSERECIPIENTS", "insertButton", "surname1", "Name", "Nom"},
        {"?DISKFILETRANSMITTER", nullptr, "name1", "Name", "Nom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        d.ui.clear();
        d.frame->runCommand(c.command);
        if (c.button)
            d.click(front(), c.button);
        QPointer<QWidget> form = front();
        ASSERT_FALSE(form.isNull());
        form->findChild<QLineEdit*>(c.name)->clear();
        form->findChild<QPushButton*>("okButton")->click();
        QApplication::processEvents();
        ASSERT_FALSE(form.isNull()) << "saved without a name";
        ASSERT_FALSE(d.ui.shown().empty());
        const std::string caption = french ? c.fr : c.en;
        EXPECT_EQ(d.ui.lastMessage().text,
                  french ? "Le champ " + caption + " ne peut rester vide." : caption + " cannot be left blank.");
        d.ui.answer(ui::Button::Yes);  // the changes are let go
        d.closeAll();
    }
}

// The widgets Tab reaches in a window, from where the focus is on opening, in
// the order Tab reaches them.
std::vector<QWidget*> tabChain(QWidget* form)
{
    // Follows Qt's focus chain, a ring of all widgets of the window, from the starting widget
    // until it comes round again. The ring also holds widgets Tab does not stop at, so those are
    // filtered out on the way.
    std::vector<QWidget*> chain;
    QWidget* first = QApplication::focusWidget() && form->isAncestorOf(QApplication::focusWidget())
        ? QApplication::focusWidget()
        : form->focusWidget();
    // An empty chain tells the caller that the form has nothing in focus.
    if (!first)
        return chain;
    QWidget* w = first;
    do {
        // Tab stops only at a visible, enabled widget that accepts focus by Tab. One with a focus
        // proxy is left out because it hands the focus to another widget.
        if (form->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form) && w->isEnabled()
            && !w->focusProxy())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != first && chain.size() < 500);
    return chain;
}

// Where Tab goes against the reading order: up or back to the left, other than
// on to a column further right or round from the last widget to the first.
std::vector<std::string> outOfReadingOrder(QWidget* form)
{
    std::vector<std::string> faults;
    const auto chain = tabChain(form);
    // Positions are taken relative to the form, so that widgets in different group boxes or pages
    // can be compared.
    auto place = [form](QWidget* w) { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); };
    auto name = [](QWidget* w) {
        return std::string(w->metaObject()->className()) + "#" + str(w->objectName()) + " \""
            + str(w->property("text").toString()) + "\"";
    };
    // The jump back to the top is forgiven once; a second one is judged like any other step.
    bool wrapped = false;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const QRect a = place(chain[i - 1]), b = place(chain[i]);
        // Once round, from the last button back to what lies above the first field (a tab bar).
        const auto aboveFirst
            = [&](QWidget* w) { return place(w).center().y() < place(chain.front()).center().y() + 2; };
        // Taken as the turn only if everything from here to the end lies above the first field.
        // With that field centred at 60, a tab bar at 20 after the last button at 400 passes, as
        // 20 is below the limit of 62.
        if (!wrapped && std::all_of(chain.begin() + static_cast<std::ptrdiff_t>(i), chain.end(), aboveFirst)) {
            wrapped = true;
            continue;
        }
        // Widgets of different height in one row need not have the same centre. With heights of 20
        // and 24 the limit is 20 / 2 + 2 = 12, so centres 11 apart are one row and 12 apart are
        // two.
        const bool sameRow = std::abs(a.center().y() - b.center().y()) < std::min(a.height(), b.height()) / 2 + 2;
        const bool onward = sameRow ? b.left() > a.left() : b.center().y() > a.center().y();
        // A step up is allowed if it leads to a column further right. From a widget spanning 10 to
        // 110, going up to one starting at 200 is fine, while going up to one starting at 10 is
        // reported.
        if (!onward && b.left() < a.right())
            faults.push_back(name(chain[i - 1]) + " -> " + name(chain[i]));
    }
    return faults;
}

TEST_P(Keyboard, TabFollowsTheLayoutOfEveryFormAndDialog)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* first = "";
    };
    std::vector<QWidget*> owned;
    auto command = [this](const char* c, const char* button = nullptr) {
        return [this, c, button] {
            d.frame->runCommand(c);
            if (button)
                d.click(front(), button);
        };
    };
    auto dialog = [this, &owned](QWidget* w) {
        owned.push_back(w);
        w->show();
        w->activateWindow();
        QApplication::processEvents();
    };
    const std::filesystem::path ini = d.settings / "Kestrin.ini";
    const Case cases[] = {
        {"operator", command("?BROWSEOPERATORS", "insertButton")},
        {"payer", command("?BROWSEPAYERS", "changeButton")},
        {"recipient", command("?BROWSERECIPIENTS", "changeButton")},
        {"transmitter", command("?DISKFILETRANSMITTER")},
        {"preferences", command("?FILEPREFERENCES")},
        {"import recipients", command("?IMPORTRECIPIENTS"), "file"},
        {"import xml", command("?FILEIMPORTXML"), "file"},
        {"return options", [this] { d.open(filing::RevCanOptionsWindow::create(d.frame->context())); }},
        {"printer and copies",
         [&] {
             dialog(new forms::PrinterCopiesWindow(
                 forms::JobPrinterChoice(settings::IniFile(ini), 601, language(), "Office"), d.ui, [] {}));
         }},
        {"labels",
         [&] {
             dialog(new forms::LabelPrinterWindow(
                 forms::JobPrinterChoice(settings::IniFile(ini), 110, language(), "Office"), d.ui));
         }},
        {"alignment", [&] { dialog(new forms::AlignmentWindow(forms::AlignmentChoice(language()))); }},
    };
    auto check = [](QWidget* form, const std::string& first = {}) {
        ASSERT_NE(form, nullptr);
        const auto chain = tabChain(form);
        ASSERT_GT(chain.size(), 1u);
        if (!first.empty()) {
            EXPECT_EQ(str(chain.front()->objectName()), first) << "the focus on opening";
        }
        const auto faults = outOfReadingOrder(form);
        EXPECT_TRUE(faults.empty()) << [&] {
            std::string all;
            for (const auto& f : faults)
                all += f + "\n";
            return all;
        }();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        QApplication::processEvents();
        check(owned.empty() ? front() : owned.back(), c.first);
        for (auto* w : owned)
            delete w;
        owned.clear();
        d.ui.answer(ui::Button::Yes);
        d.closeAll();
    }
    // The transfers wait for their window in a loop of their own.
    for (const auto& [c, window] :
         {std::pair{"?FILEIMPORTOLDDATA", "GetOldTfrDirs"}, std::pair{"?FILEDATATRANSFER", "GetDataTfrDirs"}}) {
        SCOPED_TRACE(window);
        d.chain(c, command(c), {{window, [&](QWidget* w) {
                                     check(w, "from");
                                     d.click(w, "cancel");
                                 }}});
    }
}

TEST_P(Keyboard, AltAndALetterPressTheButtonOfTheListBeforeTheMenu)
{
    d.frame->runCommand("?BROWSEOPERATORS");
    QWidget* list = front();
    ASSERT_NE(list, nullptr);
    const auto* insert = list->findChild<QPushButton*>("insertButton");
    // Both captions must really carry Alt+I. If either letter changed, the test would pass without
    // proving which one goes first.
    ASSERT_EQ(QKeySequence::mnemonic(insert->text()), QKeySequence(Qt::ALT | Qt::Key_I));
    // The frame has an "&Internet" menu on the same letter.
    ASSERT_EQ(QKeySequence::mnemonic(d.frame->action("?DISKFILE")->text()), QKeySequence(Qt::ALT | Qt::Key_I));

    type(list, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu opened";
    // The list and the form opened from it: exactly one form came of the key.
    ASSERT_EQ(d.documents()->subWindowList().size(), 2);
    EXPECT_TRUE(front()->inherits("nr4::maintenance::UpdateOperatorWindow"));
}

// The key of a caption's access letter, or 0.
int accessKey(const QString& caption)
{
    const QKeySequence keys = QKeySequence::mnemonic(caption);
    return keys.isEmpty() ? 0 : keys[0].key();
}

// The letters the window's controls own, as the keyboard reaches them.
std::set<int> ownedLetters(QWidget* window)
{
    std::set<int> owned;
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window))
            owned.insert(accessKey(b->text()));
    for (auto* l : window->findChildren<QLabel*>())
        if (l->buddy() && l->isVisibleTo(window))
            owned.insert(accessKey(l->text()));
    for (auto* g : window->findChildren<QGroupBox*>())
        if (g->isVisibleTo(window))
            owned.insert(accessKey(g->title()));
    for (auto* t : window->findChildren<QTabBar*>())
        for (int i = 0; i < t->count(); ++i)
            owned.insert(accessKey(t->tabText(i)));
    owned.erase(0);
    return owned;
}

std::map<int, QAction*> menuLetters(QMainWindow& frame)
{
    std::map<int, QAction*> letters;
    for (auto* a : frame.menuBar()->actions())
        if (const int key = accessKey(a->text()))
            letters[key] = a;
    return letters;
}

// The menu open now, if any.
QAction* openMenu()
{
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return popup ? popup->menuAction() : nullptr;
}

void closeMenus()
{
    while (auto* popup = QApplication::activePopupWidget()) {
        popup->close();
        QApplication::processEvents();
    }
}

// A window of each kind, the focus in a field of it (a list's rows where it has no field).
struct AltCase {
    const char* kind;
    const char* field;  // a QLineEdit, or empty for the list of rows
    // A push button of the window and what pressing it does, seen on the desktop.
    const char* button = nullptr;
    std::function<bool(Desktop&, QWidget* window)> pressed = {};
};

// Alt and a letter with the focus in the case's field: a letter no control owns
// types nothing and does nothing; a letter of the main menu that the window
// leaves free opens that menu; Alt alone then a letter opens its menu even
// where the window owns the letter; the letter of a control presses it.
void altChordsIn(Desktop& d, QWidget* window, const AltCase& c)
{
    ASSERT_NE(window, nullptr);
    QWidget* field = *c.field ? static_cast<QWidget*>(window->findChild<QLineEdit*>(c.field))
                              : static_cast<QWidget*>(window->findChild<QAbstractItemView*>());
    ASSERT_NE(field, nullptr) << c.field;
    field->setFocus();
    QApplication::processEvents();
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (edit)
        edit->setText("Lyo");
    auto unchanged = [&] {
        ASSERT_TRUE(window->isVisible()) << "the window went away";
        if (edit) {
            EXPECT_EQ(str(edit->text()), "Lyo") << "the chord was typed";
        }
    };
    auto alt = [&](int key) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), Qt::AltModifier);
        QApplication::processEvents();
    };
    const auto owned = ownedLetters(window);
    const auto menus = menuLetters(*d.frame);

    const auto docs = d.documents()->subWindowList().size();
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) {
        if (owned.count(key) || menus.count(key))
            continue;
        SCOPED_TRACE("free letter " + std::string(1, static_cast<char>(key)));
        alt(key);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        unchanged();
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(d.documents()->subWindowList().size(), docs) << "a window opened";
    }
    // Alt and a menu letter the window leaves free: that menu.
    const auto free = std::find_if(menus.begin(), menus.end(), [&](const auto& m) { return !owned.count(m.first); });
    ASSERT_NE(free, menus.end());
    alt(free->first);
    EXPECT_EQ(openMenu(), free->second);
    closeMenus();
    unchanged();
    // Alt alone, then a menu letter, the window's own if it has one: that menu.
    const auto taken = std::find_if(menus.begin(), menus.end(), [&](const auto& m) { return owned.count(m.first); });
    const auto& [key, menu] = taken != menus.end() ? *taken : *menus.begin();
    field->setFocus();
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::NoModifier);
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    QApplication::processEvents();
    EXPECT_EQ(openMenu(), menu) << "after Alt alone, " << char(key);
    closeMenus();
    unchanged();

    // A control's letter: the case's button, else a prompt, a box or a tab.
    if (owned.empty())
        return;  // no caption of the window has one in this language
    field->setFocus();
    QApplication::processEvents();
    if (c.button) {
        auto* button = window->findChild<QAbstractButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        if (const int letter = accessKey(button->text())) {
            QPointer<QWidget> w = window;
            alt(letter);
            EXPECT_TRUE(c.pressed(d, w)) << str(button->text()) << " not pressed";
            if (edit && !w.isNull()) {
                EXPECT_EQ(str(edit->text()), "Lyo");
            }
            return;
        }
    }
    for (auto* label : window->findChildren<QLabel*>())
        if (label->buddy() && label->buddy() != field && label->isVisibleTo(window) && accessKey(label->text())) {
            alt(accessKey(label->text()));
            EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << str(label->text());
            unchanged();
            return;
        }
    for (auto* box : window->findChildren<QAbstractButton*>())
        if ((qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box)) && !box->isChecked() && box->isEnabled()
            && box->isVisibleTo(window) && accessKey(box->text())) {
            alt(accessKey(box->text()));
            EXPECT_TRUE(box->isChecked()) << str(box->text());
            unchanged();
            return;
        }
    for (auto* tabs : window->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (i != tabs->currentIndex() && accessKey(tabs->tabText(i))) {
                alt(accessKey(tabs->tabText(i)));
                EXPECT_EQ(tabs->currentIndex(), i) << str(tabs->tabText(i));
                unchanged();
                return;
            }
    for (auto* group : window->findChildren<QGroupBox*>())
        if (group->isVisibleTo(window) && !group->isAncestorOf(field) && accessKey(group->title())) {
            alt(accessKey(group->title()));
            EXPECT_TRUE(group->isAncestorOf(QApplication::focusWidget())) << str(group->title());
            unchanged();
            return;
        }
    ADD_FAILURE() << c.kind << ": no control's letter was tried";
}

TEST_P(Keyboard, AnAltChordIsNeverTypedAndReachesTheWindowThenTheMenu)
{
    auto& ctx = d.frame->context();
    auto closed = [](Desktop&, QWidget* w) { return QPointer<QWidget>(w).isNull() || !w->isVisible(); };
    auto formOpened = [](Desktop& dd, QWidget*) {
        return dd.documents()->subWindowList().size() == 2
            && dd.documents()->activeSubWindow()->widget()->inherits("nr4::maintenance::UpdatePayerWindow");
    };
    auto showsTagged = [this](Desktop&, QWidget* w) {
        auto* b = w->findChild<QAbstractButton*>("showTaggedButton");
        return b && str(b->text()) == (language() == Language::French ? "&Montrer Tous" : "Sho&w All");
    };
    const std::pair<AltCase, std::function<void()>> cases[] = {
        {{"form", "city", "cancelButton", closed},
         [&] {
             d.frame->runCommand("?BROWSERECIPIENTS");
             d.click(front(), "changeButton");
         }},
        {{"list", "", "insertButton", formOpened}, [&] { d.frame->runCommand("?BROWSEPAYERS"); }},
        {{"selection", "", "showTaggedButton", showsTagged},
         [&] { d.open(selection::TagPayersWindow::create(ctx, 107, false)); }},
        {{"import", "file"}, [&] { d.frame->runCommand("?IMPORTRECIPIENTS"); }},
        {{"return options", "randomNumber", "cancelButton", closed},
         [&] { d.open(filing::RevCanOptionsWindow::create(ctx)); }},
    };
    for (const auto& [c, open] : cases) {
        SCOPED_TRACE(c.kind);
        open();
        QApplication::processEvents();
        altChordsIn(d, front(), c);
        d.closeAll();
    }
    // The tabs of a form take their letters from the menu too: the transmitter's.
    {
        d.frame->runCommand("?DISKFILETRANSMITTER");
        QWidget* form = front();
        ASSERT_NE(form, nullptr);
        auto* tabs = form->findChild<QTabBar*>();
        auto* name = form->findChild<QLineEdit*>("name1");
        ASSERT_TRUE(tabs && name);
        const QString typed = name->text();
        int reached = 0;
        for (int i = tabs->count() - 1; i >= 0; --i) {
            SCOPED_TRACE(str(tabs->tabText(i)));
            if (i == tabs->currentIndex() || !accessKey(tabs->tabText(i)))
                continue;
            type(form, static_cast<Qt::Key>(accessKey(tabs->tabText(i))), Qt::AltModifier);
            EXPECT_EQ(tabs->currentIndex(), i);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
            ++reached;
        }
        EXPECT_GT(reached, 0);
        EXPECT_EQ(name->text(), typed);
        d.ui.answer(ui::Button::Yes);
        d.closeAll();
    }
    // The transfers wait for their window in a loop of their own.
    for (const auto& [command, window] :
         {std::pair{"?FILEDATATRANSFER", "GetDataTfrDirs"}, std::pair{"?FILEIMPORTOLDDATA", "GetOldTfrDirs"}}) {
        SCOPED_TRACE(window);
        d.chain(command, [&] { d.frame->runCommand(command); }, {{window, [&](QWidget* w) {
                                                                      altChordsIn(d, w, {"transfer", "from"});
                                                                      if (w->isVisible())
                                                                          d.click(w, "cancel");
                                                                  }}});
    }
}

std::string settingName(const ::testing::TestParamInfo<KeyboardSetting>& p)
{
    return p.param.language == Language::French ? "French" : "English";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Keyboard,
                         ::testing::Values(KeyboardSetting{Language::English, 2016},
                                           KeyboardSetting{Language::French, 2016}),
                         settingName);
// A year whose payers and recipients hold fields of their own, on the same windows.
INSTANTIATE_TEST_SUITE_P(Year2026, Keyboard,
                         ::testing::Values(KeyboardSetting{Language::English, 2026},
                                           KeyboardSetting{Language::French, 2026}),
                         settingName);

}  // namespace
}  // namespace nr4::testing
