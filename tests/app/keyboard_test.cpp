// The desktop by keyboard: where the focus is when a form opens, what Enter
// and Alt+letter do, and OK on a form whose name is blank.
#include "app/desktop_fixture.h"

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

class Keyboard : public ::testing::TestWithParam<Language> {
protected:
    Keyboard()
        : d(GetParam())
    {
        d.frame->activateWindow();
        QApplication::processEvents();
    }

    QWidget* front() const
    {
        auto* sub = d.documents()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }

    // The key as the desktop delivers it to the focus: the shortcuts first.
    void type(QWidget* at, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : at->focusWidget();
        QTest::keyClick(target ? target : at, key, modifiers);
        QApplication::processEvents();
    }

    std::int64_t operatorsOnFile()
    {
        store::FileSet files(d.globals.fileNamesSource());
        EXPECT_TRUE(files.open(store::FileId::Users));
        return files.file(store::FileId::Users).count().value();
    }

    std::string demoOperatorName()
    {
        store::FileSet files(d.globals.fileNamesSource());
        EXPECT_TRUE(files.open(store::FileId::Users));
        auto& u = files.file(store::FileId::Users);
        u.set(u.def().keyIndex("KeyUserName"));
        return u.next() ? std::string(u.record().text("USERNAME")) : std::string();
    }

    Desktop d;
};

// Where the focus goes: the window's own choice, which the frame passes on when it activates it.
std::string focused(QWidget* form)
{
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
        {"?BROWSEOPERATORS", "insertButton", "operatorName"}, {"?BROWSEOPERATORS", "changeButton", "operatorName"},
        {"?BROWSEPAYERS", "insertButton", "identifier"},      {"?BROWSEPAYERS", "changeButton", "identifier"},
        {"?BROWSERECIPIENTS", "insertButton", "languageIsFrench"}, {"?BROWSERECIPIENTS", "changeButton", "languageIsFrench"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.button);
        d.frame->runCommand(c.list);
        d.click(front(), c.button);
        QWidget* form = front();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(focused(form), c.field);
        d.closeAll();
    }
    d.frame->runCommand("?DISKFILETRANSMITTER");
    ASSERT_NE(front(), nullptr);
    EXPECT_EQ(focused(front()), "name1");
}

TEST_P(Keyboard, EnterMovesOnAndABlankOperatorIsRefusedNamingTheField)
{
    const bool french = GetParam() == Language::French;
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
    EXPECT_EQ(d.ui.lastMessage().text, french ? "Le champ Opérateur ne peut rester vide." : "Operator cannot be left blank.");
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(focused(form), "operatorName");
    EXPECT_EQ(operatorsOnFile(), before);

    // A name taken already: the key named as the form names the field.
    name->setText(QString::fromStdString(demoOperatorName()));
    form->findChild<QPushButton*>("okButton")->click();
    QApplication::processEvents();
    ASSERT_EQ(d.ui.shown().size(), 2u);
    EXPECT_EQ(d.ui.lastMessage().text, french ? "L'ajout de cet enregistrement crée une entrée en double pour la clé: Opérateur"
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
        EXPECT_EQ(d.ui.lastMessage().text, french ? "Le champ " + caption + " ne peut rester vide." : caption + " cannot be left blank.");
        d.ui.answer(ui::Button::Yes);  // the changes are let go
        d.closeAll();
    }
}

TEST_P(Keyboard, AltAndALetterPressTheButtonOfTheListBeforeTheMenu)
{
    d.frame->runCommand("?BROWSEOPERATORS");
    QWidget* list = front();
    ASSERT_NE(list, nullptr);
    const auto* insert = list->findChild<QPushButton*>("insertButton");
    ASSERT_EQ(QKeySequence::mnemonic(insert->text()), QKeySequence(Qt::ALT | Qt::Key_I));
    // The frame has an "&Internet" menu on the same letter.
    ASSERT_EQ(QKeySequence::mnemonic(d.frame->action("?DISKFILE")->text()), QKeySequence(Qt::ALT | Qt::Key_I));

    type(list, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu opened";
    ASSERT_EQ(d.documents()->subWindowList().size(), 2);
    EXPECT_TRUE(front()->inherits("nr4::maintenance::UpdateOperatorWindow"));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Keyboard, ::testing::Values(Language::English, Language::French),
                         [](const auto& p) { return p.param == Language::French ? "French" : "English"; });

}  // namespace
}  // namespace nr4::testing
