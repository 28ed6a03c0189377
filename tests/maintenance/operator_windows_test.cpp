/*
 * Drives the operator list and the operator form as live Qt widgets over a users file in a
 * temporary directory. Tests seed rows through the store, set the current operator or the language
 * in the shared globals, then open a window and work it by clicks, key events and child object
 * names. Questions go to a scripted UI, so the answer has to be given before the click that asks.
 * Results are read from the widgets, from the globals and from the file through a separate file
 * set, which shows what was really written.
 */
#include "maintenance/browse_operators_window.h"
#include "maintenance/update_operator_window.h"
#include "platform/ui/scripted_ui.h"
#include "store/file_set.h"
#include "support/temp_dir.h"
#include "store/users_file.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nr4::maintenance {
namespace {

// toStdString yields UTF-8, so accented captions compare directly with the narrow literals in the
// tests.
std::string str(const QString& s) { return s.toStdString(); }

// Member order matters: ctx is built from globals, ui and startup, so it has to stay declared
// after them.
class OperatorWindows : public ::testing::Test {
protected:
    testing::TempDir startup;
    shell::Globals globals;
    ui::ScriptedUi ui;
    // A QPointer turns null when its widget is deleted, so a window that deletes itself on closing
    // is neither deleted twice by the destructor nor found by lastForm.
    std::vector<QPointer<QWidget>> documents;
    std::vector<std::string> helpTopics;
    // The first callback receives the windows that a window under test opens. Keeping them in
    // documents is how lastForm finds the form behind the Insert button.
    shell::DesktopContext ctx{globals,
                              ui,
                              startup.path(),
                              [this](QWidget* w) {
                                  documents.emplace_back(w);
                                  w->show();
                              },
                              [this](const std::string& topic) { helpTopics.push_back(topic); },
                              {},
                              {}};

    OperatorWindows()
    {
        // Done in the constructor, so the file sets that tests and windows later make from these
        // globals already have the temporary directory as program directory.
        globals.update([this](shell::GlobalValues& g) { g.programDir = startup.path(); });
    }

    ~OperatorWindows() override
    {
        // The destructor body runs before the members go, so the windows are deleted while
        // globals, ui and ctx still exist. Deleting a null pointer does nothing, which covers
        // windows already gone.
        for (auto& d : documents)
            delete d.data();
    }

    // Changes the globals alone; the tests call it before they open the window whose texts they
    // check.
    void setFrench(bool french)
    {
        globals.update(
            [french](shell::GlobalValues& g) { g.language = french ? Language::French : Language::English; });
    }

    // Stores one operator and returns its id. The phone is a plain number and needs 64 bits:
    // 6045551212 is beyond the 32-bit range. Zero stands for no phone and is shown as blank.
    std::int64_t add(const char* name, const char* given = "", const char* surname = "", std::int64_t phone = 0,
                     const char* title = "")
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(store::FileId::Users));
        auto& u = files.file(store::FileId::Users);
        // The new record is primed before its fields are filled, and its id is read back from the
        // same record buffer after the insert.
        EXPECT_TRUE(u.prime());
        u.record().setText(store::usr("USERNAME"), name);
        u.record().setText(store::usr("CONTACTGIVENNAME"), given);
        u.record().setText(store::usr("CONTACTSURNAME"), surname);
        u.record().setNumber(store::usr("CONTACTPHONE"), phone);
        u.record().setText(store::usr("CERTIFYTITLE"), title);
        EXPECT_TRUE(u.insert());
        return u.record().number(store::usr("AUTOINC"));
    }

    // Walks the name key, so names come in key order and not in the order added: with Ann and Cy
    // on file, a Bob inserted last comes out between them.
    std::vector<std::string> operatorsOnFile()
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(store::FileId::Users));
        auto& u = files.file(store::FileId::Users);
        std::vector<std::string> names;
        u.set(u.def().keyIndex("KeyUserName"));
        while (u.next())
            names.emplace_back(u.record().text(store::usr("USERNAME")));
        return names;
    }

    // Creates the list through the registry by its window name. The test itself has to put this
    // window in documents and show it, where windows opened from inside the list come through the
    // ctx callback.
    BrowseOperatorsWindow* openList()
    {
        const auto* factory = registry().find("?BROWSEOPERATORS");
        EXPECT_NE(factory, nullptr);
        auto* w = qobject_cast<BrowseOperatorsWindow*>((*factory)(ctx));
        EXPECT_NE(w, nullptr);
        documents.emplace_back(w);
        w->resize(420, 360);
        w->show();
        // Lets the pending show and layout events run, so that tests read a list that has settled.
        QApplication::processEvents();
        return w;
    }

    // Filled once, on the first call, and shared by all tests of the fixture. It can be, because
    // the context goes to the factory when a window is made and not at registration.
    static shell::WindowRegistry& registry()
    {
        static shell::WindowRegistry r = [] {
            shell::WindowRegistry made;
            registerOperatorWindows(made);
            return made;
        }();
        return r;
    }

    // Matches both the class T and the object name. A miss is recorded as a failure naming the
    // child, and null is still returned.
    template <typename T> static T* child(QWidget* w, const char* name)
    {
        auto* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Delivers the key straight to the target, whatever has the focus, and returns once it is
    // handled. Typed characters need the text argument as well as the key code.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &down);
    }

    static std::string highlightedName(BrowseOperatorsWindow* list)
    {
        return list->highlighted() ? std::string(list->highlighted()->text(store::usr("USERNAME")))
                                   : std::string("(none)");
    }

    // Searches from the newest document back, so the form opened last wins. Entries that are null
    // or of another class fail the cast and are skipped.
    UpdateOperatorWindow* lastForm()
    {
        for (auto it = documents.rbegin(); it != documents.rend(); ++it)
            if (auto* f = qobject_cast<UpdateOperatorWindow*>(it->data()))
                return f;
        return nullptr;
    }
};

// Bob, the middle row, is made current, so opening on him can't be confused with opening on the
// first or the last row.
TEST_F(OperatorWindows, TheFrenchListShowsItsTextsOpensOnTheCurrentOperatorAndSelectMakesAnotherCurrent)
{
    add("Ann", "Ann", "Lee", 6045551212, "Director");
    const auto bob = add("Bob", "Robert", "Smith", 0, "Treasurer");
    const auto cy = add("Cy");
    globals.update([bob](shell::GlobalValues& g) { g.user = bob; });
    setFrench(true);

    QPointer<BrowseOperatorsWindow> list = openList();
    EXPECT_EQ(str(list->windowTitle()), "Parcourir les opérateurs");
    auto* view = child<QTableView>(list, "list");
    EXPECT_EQ(str(view->model()->headerData(0, Qt::Horizontal).toString()), "Opérateur");
    EXPECT_EQ(str(child<QGroupBox>(list, "summaryContact")->title()), "Liaison Sommaire");
    const std::pair<const char*, const char*> captions[] = {{"insertButton", "&Insérer"},
                                                            {"changeButton", "&Changer"},
                                                            {"deleteButton", "Suppri&mer"},
                                                            {"selectButton", "&Sélectionner"},
                                                            {"closeButton", "&Fermer"}};
    // text() includes the ampersand that marks the shortcut letter, so these comparisons pin the
    // shortcuts too: M for Suppri&mer.
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(str(child<QPushButton>(list, name)->text()), caption) << name;

    EXPECT_EQ(highlightedName(list), "Bob");
    EXPECT_EQ(str(child<QLabel>(list, "contactName")->text()), "Robert Smith");
    EXPECT_EQ(str(child<QLabel>(list, "contactPhone")->text()), "");
    EXPECT_EQ(str(child<QLabel>(list, "certifyTitle")->text()), "Treasurer");

    // The summary labels follow the highlight from Bob to Ann, and her ten digits are grouped
    // 3-3-4: 6045551212 becomes (604) 555-1212.
    press(view, Qt::Key_Up);
    EXPECT_EQ(str(child<QLabel>(list, "contactName")->text()), "Ann Lee");
    EXPECT_EQ(str(child<QLabel>(list, "contactPhone")->text()), "(604) 555-1212");
    // Typing locates.
    press(view, Qt::Key_C, Qt::NoModifier, "c");
    EXPECT_EQ(highlightedName(list), "Cy");

    child<QPushButton>(list, "selectButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(globals.get().user, cy);
    // Closing may delete the window or just hide it; the QPointer lets either outcome pass.
    EXPECT_TRUE(list.isNull() || !list->isVisible());
}

TEST_F(OperatorWindows, DeleteAsksFirstAndClosingForgetsTheDeletedCurrentOperator)
{
    add("Ann");
    const auto bob = add("Bob");
    add("Cy");
    globals.update([bob](shell::GlobalValues& g) { g.user = bob; });

    auto* list = openList();
    ASSERT_EQ(highlightedName(list), "Bob");

    // The click runs the whole question before it returns, so No must be waiting by then.
    ui.answer(ui::Button::No);
    child<QPushButton>(list, "deleteButton")->click();
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Confirm Delete");
    EXPECT_EQ(ui.lastMessage().text, "Are you sure you want to delete the highlighted record?");
    EXPECT_EQ(operatorsOnFile(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));

    ui.answer(ui::Button::Yes);
    // The Delete key asks the same question as the button; with Yes the row goes and the highlight
    // moves to the next one, Cy.
    press(list->view(), Qt::Key_Delete);
    EXPECT_EQ(operatorsOnFile(), (std::vector<std::string>{"Ann", "Cy"}));
    EXPECT_EQ(highlightedName(list), "Cy");
    // While the list is open the globals still hold the deleted id. It is cleared on closing, as
    // the last check shows.
    EXPECT_EQ(globals.get().user, bob);

    // Moving the highlight and closing changes nothing but the deleted current operator.
    press(list->view(), Qt::Key_Home);
    child<QPushButton>(list, "closeButton")->click();
    QApplication::processEvents();
    // Zero means no current operator. Ann, highlighted at closing, does not take Bob's place.
    EXPECT_EQ(globals.get().user, 0);
}

TEST_F(OperatorWindows, AnOperatorAddedFromTheListIsShownThereButNotMadeCurrent)
{
    const auto ann = add("Ann");
    add("Cy");
    globals.update([ann](shell::GlobalValues& g) { g.user = ann; });
    auto* list = openList();

    // Insert hands the new form to the ctx callback before click() returns, so lastForm can find
    // it at once.
    child<QPushButton>(list, "insertButton")->click();
    auto* form = lastForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(str(form->windowTitle()), "Adding An Operator");
    child<QLineEdit>(form, "operatorName")->setText("Bob");
    child<QLineEdit>(form, "givenName")->setText("Robert");
    child<QLineEdit>(form, "surname")->setText("Smith");
    // Typed with spaces, yet the list shows (250) 555-0000: the form takes the digits and the
    // display groups them.
    child<QLineEdit>(form, "telephone")->setText("250 555 0000");
    child<QPushButton>(form, "okButton")->click();
    QApplication::processEvents();

    EXPECT_EQ(operatorsOnFile(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(highlightedName(list), "Bob");
    EXPECT_EQ(str(child<QLabel>(list, "contactPhone")->text()), "(250) 555-0000");
    EXPECT_EQ(globals.get().user, ann);
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(OperatorWindows, TheFrenchFormKeepsEveryInputWhenTheNameIsTakenAndRecallsTheValueBeforeTheEdit)
{
    add("Ann");
    const auto bob = add("Bob", "Robert", "Smith", 2505550000, "Treasurer");
    setFrench(true);

    // Opens the form by operator id without going through a list, so the test has to keep and show
    // it itself.
    QPointer<UpdateOperatorWindow> form = UpdateOperatorWindow::create(ctx, windows::FormMode::Change, bob);
    ASSERT_FALSE(form.isNull());
    documents.emplace_back(form.data());
    form->show();
    // QApplication::focusWidget() is null unless one of the application's windows is active, and
    // the focus check further down depends on it.
    form->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(str(form->windowTitle()), "Modification des données d'opérateur");
    EXPECT_EQ(str(child<QGroupBox>(form, "contactGroup")->title()), "&Liaison");
    EXPECT_EQ(str(child<QPushButton>(form, "cancelButton")->text()), "&Annuler");
    std::vector<std::string> prompts;
    for (auto* label : form->findChildren<QLabel*>())
        prompts.push_back(str(label->text()));
    // Compares the complete set of labels in child order, so an added, missing or moved prompt
    // fails as well.
    EXPECT_EQ(prompts,
              (std::vector<std::string>{"&Opérateur", "Titre d'attestation", "Prénom", "Nom de famille", "Téléphone"}));

    auto* name = child<QLineEdit>(form, "operatorName");
    auto* title = child<QLineEdit>(form, "certifyTitle");
    auto* phone = child<QLineEdit>(form, "telephone");
    EXPECT_EQ(str(phone->text()), "(250) 555-0000");
    EXPECT_EQ(name->maxLength(), 22);

    // Differs from the stored Ann in case only, and still counts as a duplicate name.
    name->setText("ANN");
    title->setText("Manager");
    phone->setText("");
    child<QPushButton>(form, "okButton")->click();
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Erreur clé en double");
    EXPECT_EQ(ui.lastMessage().text, "L'ajout de cet enregistrement crée une entrée en double pour la clé: Opérateur");
    // After the refusal the form stays open with all three edits, including the emptied phone, and
    // puts the focus on the name that caused it.
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(str(name->text()), "ANN");
    EXPECT_EQ(str(title->text()), "Manager");
    EXPECT_EQ(str(phone->text()), "");
    EXPECT_EQ(QApplication::focusWidget(), name);

    // History gives the value the form opened with.
    title->setFocus();
    // History works on the focused field, so setFocus comes first. It brings back Treasurer, the
    // value loaded at opening, in place of the typed Manager.
    EXPECT_TRUE(form->toolbarAction(windows::ToolbarAction::History));
    EXPECT_EQ(str(title->text()), "Treasurer");

    // Leaving with changes asks in French; No stays.
    ui.answer(ui::Button::No);
    child<QPushButton>(form, "cancelButton")->click();
    EXPECT_EQ(ui.lastMessage().title, "Modifications seront perdues!");
    EXPECT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());

    EXPECT_TRUE(form->toolbarAction(windows::ToolbarAction::Help));
    EXPECT_EQ(helpTopics, (std::vector<std::string>{"Operators.htm"}));
    // Neither the refused save nor the cancelled exit wrote ANN to the file.
    EXPECT_EQ(operatorsOnFile(), (std::vector<std::string>{"Ann", "Bob"}));
}

}  // namespace
}  // namespace nr4::maintenance
