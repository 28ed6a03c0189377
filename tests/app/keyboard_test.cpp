// The desktop by keyboard: where the focus is when a form opens, what Enter
// and Alt+letter do, and OK on a form whose name is blank.
#include "app/desktop_fixture.h"
#include "filing/revcan_options_window.h"
#include "forms/label_windows.h"
#include "forms/printer_copies_window.h"
#include "store/users_file.h"

#include <algorithm>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace nr4::testing {
namespace {

std::string str(const QString& s) { return s.toStdString(); }

// Runs each test on a fresh desktop in the language given as the parameter. Tests reach the form
// under test through front(), which follows the active document window.
class Keyboard : public ::testing::TestWithParam<Language> {
protected:
    Keyboard()
        : d(GetParam())
    {
        // Qt gives the keyboard focus only to a widget in the active window, so the frame is
        // activated before a test looks at the focus.
        d.frame->activateWindow();
        QApplication::processEvents();
    }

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
    const bool french = GetParam() == Language::French;
    // Taken before anything is entered; after each refusal the count must still be the same.
    const auto before = operatorsOnFile();
    d.frame->runCommand("?BROWSEOPERATORS");
    d.click(front(), "insertButton");
    // Becomes null when the form is deleted, so the test can tell a form that was refused and
    // stayed open from one that is gone.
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
    // The number of messages shows that this click raised exactly one; the next refusal must bring
    // it to two.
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
    const bool french = GetParam() == Language::French;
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
        // Forgets the messages of the case before, so that those checked below belong to this one.
        d.ui.clear();
        d.frame->runCommand(c.command);
        if (c.button)
            d.click(front(), c.button);
        QPointer<QWidget> form = front();
        ASSERT_FALSE(form.isNull());
        // Clears the field in case the form opens with a name in it.
        form->findChild<QLineEdit*>(c.name)->clear();
        form->findChild<QPushButton*>("okButton")->click();
        QApplication::processEvents();
        ASSERT_FALSE(form.isNull()) << "saved without a name";
        ASSERT_FALSE(d.ui.shown().empty());
        // A std::string, so that the sentences below can be joined with +. The payer gives "Payer
        // cannot be left blank." and "Le champ Payeur ne peut rester vide."
        const std::string caption = french ? c.fr : c.en;
        EXPECT_EQ(d.ui.lastMessage().text,
                  french ? "Le champ " + caption + " ne peut rester vide." : caption + " cannot be left blank.");
        // Set before closeAll, because the question about the changes comes up when the form
        // closes.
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
    // Dialogs made by the test itself; they do not belong to the frame, so the loop below deletes
    // them.
    std::vector<QWidget*> owned;
    auto command = [this](const char* c, const char* button = nullptr) {
        // The returned function runs later, so the names are captured by value and not by
        // reference to parameters that no longer exist by then.
        return [this, c, button] {
            d.frame->runCommand(c);
            if (button)
                d.click(front(), button);
        };
    };
    auto dialog = [this, &owned](QWidget* w) {
        owned.push_back(w);
        w->show();
        // A dialog outside the frame has to be the active window for its first field to get the
        // focus.
        w->activateWindow();
        QApplication::processEvents();
    };
    // The settings file the desktop was started with, so the print dialogs read from the same
    // place.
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
                 forms::PrinterCopiesChoice(settings::IniFile(ini), 601, GetParam(), "Office"), d.ui, [] {}));
         }},
        {"labels",
         [&] {
             dialog(new forms::LabelPrinterWindow(
                 forms::LabelPrinterChoice(settings::IniFile(ini), 110, GetParam(), "Office"), d.ui));
         }},
        {"alignment", [&] { dialog(new forms::AlignmentWindow(forms::AlignmentChoice(GetParam()))); }},
    };
    auto check = [](QWidget* form, const std::string& first = {}) {
        ASSERT_NE(form, nullptr);
        const auto chain = tabChain(form);
        // With fewer than two stops there is no order to judge, and an empty chain would pass
        // without a fault.
        ASSERT_GT(chain.size(), 1u);
        // Only cases that name a first field check the focus on opening; for the others the order
        // alone counts.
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
        // A dialog made by the case is the newest in owned; otherwise the form is the active
        // document.
        check(owned.empty() ? front() : owned.back(), c.first);
        // Deleted before closeAll, which would otherwise find them among the visible top-level
        // windows and close them.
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
        // The check runs as the step's answer, since the command does not return until its window
        // is left. Pressing cancel afterwards lets it return without a transfer.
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

// Runs every test above once in each language and ends its name in "English" or "French", so a
// failure shows the language it happened in.
INSTANTIATE_TEST_SUITE_P(BothLanguages, Keyboard, ::testing::Values(Language::English, Language::French),
                         [](const auto& p) { return p.param == Language::French ? "French" : "English"; });

}  // namespace
}  // namespace nr4::testing
