/*
 * Drives the recipient list, the recipient form and the payer totals window through their real Qt
 * widgets, against payer and recipient files in a temporary directory. The fixture names those
 * files in the globals, adds two payers and records each window opened through the desktop
 * context, so a test can click a button and then pick up the form it opened. Records are also
 * written and read straight through the store, which lets a test compare what is on screen with
 * what is on file. Message boxes are answered by a scripted UI, so an answer has to be queued
 * before the click that needs it.
 */
#include "store/recipient_rules.h"
#include "maintenance/browse_recipients_window.h"
#include "maintenance/payer_totals_window.h"
#include "maintenance/update_recipient_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "platform/ui/scripted_ui.h"
#include "store/file_names.h"
#include "store/file_set.h"
#include "store/tax_year.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QThread>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nr4::maintenance {
namespace {

namespace fs = std::filesystem;
using store::FileId;

// toStdString gives UTF-8, so the accented literals in the tests compare byte for byte with what a
// widget shows.
std::string str(const QString& s) { return s.toStdString(); }

// Holds what the windows need for as long as they live. Members are destroyed in reverse order, so
// ctx goes before the ui, globals and directory it was built from.
class RecipientWindows : public ::testing::Test {
protected:
    testing::TempDir dir;
    shell::Globals globals;
    ui::ScriptedUi ui;
    // A QPointer turns null when its widget is deleted, so a window that deletes itself on closing
    // leaves a null entry here, not a dangling one.
    std::vector<QPointer<QWidget>> documents;
    std::vector<std::string> helpTopics;
    // Takes the shell's place: a window opened through the context is recorded and shown at once,
    // and a help request only leaves its topic in helpTopics.
    shell::DesktopContext ctx{globals,
                              ui,
                              dir.path(),
                              [this](QWidget* w) {
                                  documents.emplace_back(w);
                                  w->show();
                              },
                              [this](const std::string& topic) { helpTopics.push_back(topic); },
                              {},
                              {}};
    shell::WindowRegistry registry;
    std::int64_t payer = 0;
    std::int64_t otherPayer = 0;

    // The order matters: addPayer opens whatever files the globals name, so the paths are set
    // first, and the current payer can be set only once the insert has given it an id.
    void SetUp() override
    {
        nr4::testing::copyLookupFiles(dir.path());
        globals.update([this](shell::GlobalValues& g) {
            g.programDir = dir.path();
            g.dataPath = dir.path().string() + "/";
            g.fileParent = (dir / "NR4P160.TPS").string();
            g.fileChild = (dir / "NR4C160.TPS").string();
        });
        registerRecipientWindows(registry);
        payer = addPayer("Payer One", "02", "00");
        otherPayer = addPayer("Payer Two", "02", "02");
        globals.update([this](shell::GlobalValues& g) { g.currentPayer = payer; });
    }

    // The body runs before the members are destroyed, so the windows go while the context is still
    // there. If a window was recorded twice, the first delete nulls the other entry, and deleting
    // null does nothing.
    ~RecipientWindows() override
    {
        for (auto& d : documents)
            delete d.data();
        // The chosen year is static and outlives the fixture, so a test that called workIn would
        // otherwise leave its year to the next one.
        store::TaxYear::choose(2016);
    }

    // The working year, with its own files in the directory and its own payer.
    void workIn(int year)
    {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(store::TaxYear::choose(year));
        const auto chosen = store::TaxYear::current();
        // The paths change before addPayer runs, so the new payer lands in the chosen year's file.
        // The payer member is then replaced, while otherPayer keeps its id from the earlier file.
        globals.update([&](shell::GlobalValues& g) {
            g.currentTaxYear = chosen;
            g.fileParent = store::payerFilePath(g.dataPath, chosen);
            g.fileChild = store::recipientFilePath(g.dataPath, chosen);
        });
        payer = addPayer("Payer One", "02", "00");
        globals.update([this](shell::GlobalValues& g) { g.currentPayer = payer; });
    }

    // The language and the lookup file change together, so descriptions read from the file match
    // the window's own texts. Call it before opening the window under test.
    void setFrench(bool french)
    {
        globals.update([french](shell::GlobalValues& g) {
            g.language = french ? Language::French : Language::English;
            g.lookupName = french ? "French.TPS" : "English.TPS";
        });
    }

    // Returns the new payer's id, read back from the record after the insert. The checks are
    // EXPECT because ASSERT can be used only in a function returning void.
    std::int64_t addPayer(const char* name, const char* income1, const char* income2)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        EXPECT_TRUE(p.prime());
        p.record().setText(store::pyr("SLIPNAME_01"), name);
        p.record().setText(store::pyr("INCCODE01"), income1);
        p.record().setText(store::pyr("INCCODE02"), income2);
        EXPECT_TRUE(p.insert());
        return p.record().number(store::pyr("AUTOINC"));
    }

    // Straight into the file, as another station would.
    std::int64_t addRecipient(std::int64_t owner, const char* name, const char* city = "", std::int64_t gross = 0)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Recipient));
        auto& r = files.file(FileId::Recipient);
        EXPECT_TRUE(r.prime());
        // Ties the recipient to its payer; the list shows only the rows that carry its own payer's
        // id.
        r.record().setNumber(store::emp("PAYERAUTOINC"), owner);
        r.record().setText(store::emp("RCPTTYPE"), "3");
        r.record().setText(store::emp("NAME_01"), name);
        r.record().setText(store::emp("CITY"), city);
        // Amounts are kept in cents: 150000 here is shown as 1,500.00.
        r.record().setNumber(store::emp("BOX16_GROSS"), gross);
        // Works from the finished record, so it comes after the fields are set and before the
        // insert that stores the result.
        store::setSlipFlag(r.record());
        EXPECT_TRUE(r.insert());
        return r.record().number(store::emp("AUTOINC"));
    }

    // Gives the payer's number of recipients on file, then its number of slips. Both are read from
    // the file through a fresh FileSet, so they show what was really saved and not what a window
    // holds.
    std::pair<std::int64_t, std::int64_t> counts(std::int64_t id)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        // The key field is filled in first, because fetch looks the record up by the value already
        // in it.
        p.record().setNumber(store::pyr("AUTOINC"), id);
        EXPECT_TRUE(p.fetch("KeyAutoInc"));
        return {p.record().number(store::pyr("NUMBERONFILE")), p.record().number(store::pyr("NUMBERSLIPSNR"))};
    }

    // Opens the list through the registry, by the name it was registered under, and records it so
    // that the destructor deletes it. Events are processed before returning so that the layout is
    // settled when a test measures or reads it.
    BrowseRecipientsWindow* openList()
    {
        const auto* factory = registry.find("?BROWSERECIPIENTS");
        EXPECT_NE(factory, nullptr);
        auto* w = qobject_cast<BrowseRecipientsWindow*>((*factory)(ctx));
        EXPECT_NE(w, nullptr);
        documents.emplace_back(w);
        w->resize(640, 480);
        w->show();
        QApplication::processEvents();
        return w;
    }

    // Searches from the newest window back, so it gives the form opened last. Entries whose widget
    // is gone are null, and qobject_cast passes null through, so they are skipped; with no form
    // left the result is null.
    UpdateRecipientWindow* lastForm()
    {
        for (auto it = documents.rbegin(); it != documents.rend(); ++it)
            if (auto* f = qobject_cast<UpdateRecipientWindow*>(it->data()))
                return f;
        return nullptr;
    }

    // Finds a widget by its object name at any depth. A missing one is a test failure that prints
    // the name, so code checking that a widget is absent calls findChild directly.
    template <typename T> static T* child(QWidget* w, const char* name)
    {
        auto* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Types into a field and leaves it.
    static void type(QWidget* form, const char* name, const char* text)
    {
        // setText does not emit editingFinished, so the signal is sent by hand to run what the
        // form does when a field is left. The focus does not move.
        auto* edit = child<QLineEdit>(form, name);
        edit->setText(QString::fromUtf8(text));
        emit edit->editingFinished();
    }

    // Reads the rows the pager holds in memory, not the file, so a row added behind the list's
    // back is missing until the list reads again.
    static std::vector<std::string> rowNames(BrowseRecipientsWindow* list)
    {
        std::vector<std::string> names;
        for (const auto& r : list->pager().rows())
            names.emplace_back(r.text(store::emp("NAME_01")));
        return names;
    }
};

TEST_F(RecipientWindows, TheListShowsTheCurrentPayersRecipientsWithItsTextsInBothLanguages)
{
    // Added in reverse order of name, so the expected Acme, Zed sequence shows that the list sorts
    // and does not just follow the order of entry.
    addRecipient(payer, "Zed Corp", "Lyon", 150000);
    addRecipient(payer, "Acme Ltd", "Boston");
    addRecipient(otherPayer, "Not Mine");
    struct Case {
        bool french;
        const char* title;
        std::vector<const char*> headings;
        std::vector<const char*> tabs;
        std::vector<const char*> buttons;  // insert, change, delete, close
        const char* facts;
        const char* totals;
        // Zed Corp's 150000 cents in the language's own notation. French uses a decimal comma and
        // a no-break space between thousands, so an ordinary space here would not match.
        const char* box16;
    };
    const Case cases[] = {
        {false,
         "Browse the Recipient File",
         {"Name", "Identifier"},
         {"&Name", "Identifie&r"},
         {"&Insert", "&Change", "&Delete", "Close"},
         "The facts",
         "Totals",
         "1,500.00"},
        {true,
         "Parcourez les Bénéficiaires",
         {"Nom", "Code de tri"},
         {"&Nom", "Code de &tri"},
         {"&Insérer", "&Changer", "Suppri&mer", "&Fermer"},
         "Les données",
         "Totaux",
         "1\u00a0500,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Set before the list is opened, so each pass checks a window built in its own language.
        setFrench(c.french);
        auto* list = openList();
        EXPECT_EQ(str(list->windowTitle()), c.title);
        auto* model = child<QTableView>(list, "list")->model();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(str(model->headerData(i, Qt::Horizontal).toString()), c.headings[static_cast<std::size_t>(i)]);
        auto* tabs = child<QTabBar>(list, "sortTabs");
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(str(tabs->tabText(i)), c.tabs[static_cast<std::size_t>(i)]);
        // Same order as the buttons of each case, since the two are matched by index.
        const char* names[] = {"insertButton", "changeButton", "deleteButton", "closeButton"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(str(child<QPushButton>(list, names[i])->text()), c.buttons[static_cast<std::size_t>(i)]);
        // The list opened this way is for browsing, so it must not offer a selection button.
        EXPECT_EQ(list->findChild<QPushButton*>("selectButton"), nullptr);
        EXPECT_EQ(str(child<QGroupBox>(list, "theFacts")->title()), c.facts);
        EXPECT_EQ(str(child<QGroupBox>(list, "totals")->title()), c.totals);
        EXPECT_EQ(str(child<QPushButton>(list, "nr4Button")->text()), "NR4");

        EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Acme Ltd", "Zed Corp"}));
        // The first row is highlighted as soon as the list opens, so the facts already describe
        // Acme Ltd before any key is pressed.
        EXPECT_EQ(str(child<QLabel>(list, "addressLine1")->text()), "Acme Ltd");
        // City and province are parted by two spaces. addRecipient sets no province, so BC does
        // not come from the test's own data.
        EXPECT_EQ(str(child<QLabel>(list, "addressLine2")->text()), "Boston  BC");
        // Typing moves to the first name beginning with the letter.
        QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
        // sendEvent delivers the key at once, so the highlight can be checked without running the
        // event loop.
        QApplication::sendEvent(list->view(), &z);
        EXPECT_EQ(std::string(list->highlighted()->text(store::emp("NAME_01"))), "Zed Corp");
        EXPECT_EQ(str(child<QLabel>(list, "box16")->text()), c.box16);
        list->closeWindow();
    }
}

// A window that sends the user to one recipient opens the list on it, once.
TEST_F(RecipientWindows, TheListOpensOnTheRecipientAskedForThenOnTheFirst)
{
    addRecipient(payer, "Acme Ltd");
    const auto zed = addRecipient(payer, "Zed Corp");
    // Zed Corp sorts last, so the highlight can land on it only because of this request.
    globals.update([zed](shell::GlobalValues& g) { g.recipientToShow = zed; });
    auto* list = openList();
    ASSERT_NE(list->highlighted(), nullptr);
    EXPECT_EQ(std::string(list->highlighted()->text(store::emp("NAME_01"))), "Zed Corp");
    // The request is cleared once used; otherwise the second list would open on Zed Corp as well.
    EXPECT_EQ(globals.get().recipientToShow, 0);
    list->closeWindow();
    EXPECT_EQ(std::string(openList()->highlighted()->text(store::emp("NAME_01"))), "Acme Ltd");
}

TEST_F(RecipientWindows, TheFactsNeverOverlapInASmallWindow)
{
    for (bool french : {false, true}) {
        setFrench(french);
        auto* list = openList();
        // Far smaller than the facts need, so the layout has to keep the labels readable and not
        // squeeze them together.
        list->resize(120, 90);
        QApplication::processEvents();
        std::vector<QRect> places;
        for (auto* label : child<QGroupBox>(list, "theFacts")->findChildren<QLabel*>()) {
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << str(label->text());
            // Places are taken relative to the list window, so that labels with different parents
            // can be compared.
            places.push_back(QRect(label->mapTo(list, QPoint(0, 0)), label->size()));
        }
        // Starting j at i + 1 checks each pair once and never a label against itself.
        for (std::size_t i = 0; i < places.size(); ++i)
            for (std::size_t j = i + 1; j < places.size(); ++j)
                EXPECT_FALSE(places[i].intersects(places[j])) << i << " " << j;
        list->closeWindow();
    }
}

// Types show and hide name fields, so a hidden field has to keep its room or everything below it
// would move.
TEST_F(RecipientWindows, ChangingTheTypeKeepsTheFormsSizeAndEveryPlace)
{
    auto* list = openList();
    child<QPushButton>(list, "insertButton")->click();
    QPointer<UpdateRecipientWindow> form = lastForm();
    ASSERT_FALSE(form.isNull());
    QApplication::processEvents();
    // Captures the form's preferred size and the places of four widgets, measured from the form's
    // corner so that moving the window itself makes no difference.
    auto places = [&] {
        std::vector<QRect> at;
        for (const char* name : {"city", "okButton", "foreignSin", "type5"})
            at.push_back(
                QRect(child<QWidget>(form, name)->mapTo(form, QPoint(0, 0)), child<QWidget>(form, name)->size()));
        return std::make_pair(form->sizeHint(), at);
    };
    // A new form starts as type1, so this is the layout the others are held to. The loop ends on
    // type1 again, which also checks the way back.
    const auto individual = places();
    for (const char* type : {"type3", "type2", "type1"}) {
        SCOPED_TRACE(type);
        child<QRadioButton>(form, type)->click();
        QApplication::processEvents();
        EXPECT_EQ(places(), individual);
    }
}

TEST_F(RecipientWindows, TheFormShowsItsTextsAndSwitchesItsLayoutByType)
{
    struct Case {
        bool french;
        const char* title;
        std::vector<const char*> types;
        // The same prompt changes with the type: this is its text for an individual, and the
        // business text is the one for a corporation.
        const char* sin;
        const char* business;
        // In a Qt label && stands for a plain ampersand, while a single & marks the shortcut key.
        // The message about an overlong value shows it as one &.
        const char* given;
        const char* address;
        const char* cancel;
        const char* recipient;
        const char* taxCountry;
        const char* sinTip;
        const char* typeTip;
        const char* box16;
    };
    const Case cases[] = {
        {false,
         "Adding a Recipient",
         {"Individual", "Joint account", "Corporation", "Trust / other", "Government"},
         "SIN",
         "Business number",
         "Given name && initial",
         "&Name && address",
         "Cancel",
         "&Recipient",
         "Tax country",
         "Box 22 - SIN for individuals, business number for others",
         "Box 23",
         "16 Gross income"},
        {true,
         "Ajouter un bénéficiaire",
         {"Particulier", "Compte en commun", "Société", "Fiducie/autre", "Gouvernement"},
         "NAS",
         "Numéro d'entreprise",
         "Prénom && initiale",
         "&Nom et adresse",
         "&Annuler",
         "&Bénéficiaire",
         "Pays de résidence",
         "Case 22 - NAS des particuliers, numéro d'entreprise des autres",
         "Case 23",
         "16 Revenu brut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        setFrench(c.french);
        auto* list = openList();
        child<QPushButton>(list, "insertButton")->click();
        QPointer<UpdateRecipientWindow> form = lastForm();
        ASSERT_FALSE(form.isNull());
        EXPECT_EQ(str(form->windowTitle()), c.title);
        // The widgets are named type1 to type5 while the expected texts are counted from 0.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(str(child<QRadioButton>(form, QString("type%1").arg(i + 1).toUtf8().constData())->text()),
                      c.types[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(child<QRadioButton>(form, "type1")->isChecked());
        EXPECT_EQ(str(child<QGroupBox>(form, "addressGroup")->title()), c.address);
        EXPECT_EQ(str(child<QGroupBox>(form, "recipientGroup")->title()), c.recipient);
        EXPECT_EQ(str(child<QGroupBox>(form, "taxCountryGroup")->title()), c.taxCountry);
        EXPECT_EQ(str(child<QPushButton>(form, "okButton")->text()), "OK");
        EXPECT_EQ(str(child<QPushButton>(form, "cancelButton")->text()), c.cancel);
        EXPECT_EQ(str(child<QLineEdit>(form, "foreignSin")->toolTip()), c.sinTip);
        EXPECT_EQ(str(child<QGroupBox>(form, "recipientType")->toolTip()), c.typeTip);
        // These prompts are looked for by their text among the form's labels, not by object name.
        std::vector<std::string> prompts;
        for (auto* label : form->findChildren<QLabel*>())
            prompts.push_back(str(label->text()));
        EXPECT_NE(std::find(prompts.begin(), prompts.end(), c.given), prompts.end());
        EXPECT_NE(std::find(prompts.begin(), prompts.end(), c.box16), prompts.end());
        EXPECT_EQ(str(child<QComboBox>(form, "reportCode")->itemText(1)), c.french ? "Modifié" : "Amended");

        // The payer's lines: line 2 has no income code and takes no entry.
        EXPECT_EQ(str(child<QGroupBox>(form, "incomeLine1")->title()),
                  c.french ? "02 - Autres – Paiements périodiques" : "02 - Other – Periodic payments");
        EXPECT_EQ(str(child<QLabel>(form, "currency16")->text()), "CAD");
        EXPECT_FALSE(child<QLineEdit>(form, "gross16")->isReadOnly());
        EXPECT_TRUE(child<QLineEdit>(form, "gross26")->isReadOnly());
        EXPECT_TRUE(child<QLineEdit>(form, "exemptCode26")->isReadOnly());

        auto* name1 = child<QLineEdit>(form, "name1");
        auto* sin = child<QLabel>(form, "sinPrompt");
        EXPECT_EQ(str(sin->text()), c.sin);
        // For an individual the full name is put together from the surname and given name, so it
        // is not typed directly.
        EXPECT_TRUE(name1->isReadOnly());
        EXPECT_FALSE(child<QLineEdit>(form, "surname1")->isHidden());
        EXPECT_TRUE(child<QLineEdit>(form, "surname2")->isHidden());
        // A given name past the field's width stops at it, and the field says how many it holds.
        auto* given = child<QLineEdit>(form, "given1");
        given->setFocus();
        given->clear();
        // Jean-Baptiste has 13 characters and the field holds 12, so the final e is dropped.
        given->insert(QString::fromUtf8("Jean-Baptiste"));
        EXPECT_EQ(str(given->text()), "Jean-Baptist");
        EXPECT_EQ(str(QToolTip::text()),
                  c.french
                      ? "La valeur de Prénom & initiale est trop longue : le champ peut contenir au plus 12 caractères."
                      : "The value of Given name & initial is too long: it can hold at most 12 characters.");
        type(form, "given1", "Mary");
        type(form, "surname1", "Smith");
        EXPECT_EQ(str(name1->text()), "Smith, Mary");

        child<QRadioButton>(form, "type2")->click();
        EXPECT_FALSE(child<QLineEdit>(form, "surname2")->isHidden());
        type(form, "surname2", "Doe");
        // With no given name the comma still follows the surname.
        EXPECT_EQ(str(child<QLineEdit>(form, "name2")->text()), "Doe,");

        child<QRadioButton>(form, "type3")->click();
        EXPECT_EQ(str(sin->text()), c.business);
        EXPECT_TRUE(child<QLineEdit>(form, "surname1")->isHidden());
        EXPECT_TRUE(child<QLineEdit>(form, "surname2")->isHidden());
        EXPECT_FALSE(name1->isReadOnly());
        // Switching to a corporation keeps the name already put together, which can now be edited
        // as a whole.
        EXPECT_EQ(str(name1->text()), "Smith, Mary");

        // The form holds unsaved text, so the edit is given up before the window is closed.
        form->form().abandon();
        form->close();
        list->closeWindow();
        QApplication::processEvents();
    }
}

TEST_F(RecipientWindows, TheFormOfALaterYearTakesTheRecipientsOwnCodesAndCanadianNumber)
{
    // Fields of the later year's form: the same names are checked to be absent in 2016 and present
    // in 2026.
    const char* laterControls[] = {"slipIncomeCode16", "slipCurrency16",     "slipIncomeCode26",
                                   "slipCurrency26",   "canadianNumberKind", "canadianNumber"};
    child<QPushButton>(openList(), "insertButton")->click();
    ASSERT_NE(lastForm(), nullptr);
    for (const char* name : laterControls)
        EXPECT_EQ(lastForm()->findChild<QWidget*>(name), nullptr) << "2016: " << name;
    EXPECT_NE(lastForm()->findChild<QLabel*>("currency16"), nullptr);
    // 2016's tab order, as the window has always had it.
    std::vector<std::string> chain;
    QWidget* first = child<QCheckBox>(lastForm(), "languageIsFrench");
    // The focus chain is a ring, so the walk ends on coming back to the first widget. The
    // chain.empty() test lets the first step through, when w still equals first.
    for (QWidget* w = first; w && (chain.empty() || w != first); w = w->nextInFocusChain()) {
        // The chain also holds widgets that Tab never stops on: those outside the form, those
        // without tab focus and those that hand their focus to another widget.
        if (!lastForm()->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        // In a lookup field the inner edit takes the focus, so the name is taken from the widget
        // around it.
        const auto* lookup = qobject_cast<qt::LookupEntryWidget*>(w->parentWidget());
        chain.push_back(lookup ? str(lookup->objectName()) : str(w->objectName()));
        // Ends the walk even if the ring never led back to the first widget.
        if (chain.size() > 100)
            break;
    }
    // Line 2 has no income code: its boxes take no focus.
    EXPECT_EQ(chain,
              (std::vector<std::string>{
                  "languageIsFrench", "type1",      "type2",        "type3",      "type4",       "type5",
                  "reportCode",       "identifier", "foreignSin",   "given1",     "initial1",    "surname1",
                  "given2",           "initial2",   "surname2",     "name1",      "name2",       "address1",
                  "address2",         "city",       "province",     "postalCode", "country",     "taxCountry",
                  "gross16",          "withheld16", "exemptCode16", "okButton",   "cancelButton"}));
    lastForm()->close();

    // From here the globals name the 2026 files, so the form, the save and the check at the end
    // all use that year.
    workIn(2026);
    child<QPushButton>(openList(), "insertButton")->click();
    QPointer<UpdateRecipientWindow> form = lastForm();
    ASSERT_FALSE(form.isNull());
    for (const char* name : laterControls)
        EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(form->findChild<QLabel*>("currency16"), nullptr);
    EXPECT_EQ(str(child<QLabel>(form, "sinPrompt")->text()), "Foreign tax number");

    // Tab reads each part down: the kind before the number, a line's own codes before its boxes.
    auto follows = [&](const char* before, const char* after) {
        // Gives the widget that really takes the focus: the inner edit of a lookup field, or the
        // widget itself.
        auto edit = [&](const char* name) -> QWidget* {
            auto* w = form->findChild<QWidget*>(name);
            auto* lookup = qobject_cast<qt::LookupEntryWidget*>(w);
            return lookup ? lookup->edit() : w;
        };
        // Steps over widgets that Tab does not stop on, so a label between two fields does not
        // count as the next one.
        QWidget* w = edit(before)->nextInFocusChain();
        while (w && !(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
        return w == edit(after);
    };
    EXPECT_TRUE(follows("foreignSin", "canadianNumberKind"));
    EXPECT_TRUE(follows("canadianNumberKind", "canadianNumber"));
    EXPECT_TRUE(follows("slipIncomeCode16", "slipCurrency16"));
    EXPECT_TRUE(follows("slipCurrency16", "gross16"));
    EXPECT_TRUE(follows("exemptCode16", "slipIncomeCode26"));

    // The payer's code shows as the placeholder; the recipient's own opens line 2, blank closes it again.
    auto* code2 = child<qt::LookupEntryWidget>(form, "slipIncomeCode26");
    auto* gross2 = child<QLineEdit>(form, "gross26");
    EXPECT_EQ(str(code2->edit()->placeholderText()), "00");
    EXPECT_TRUE(gross2->isReadOnly());
    code2->edit()->setText("11");
    // Setting the text alone is not enough: commit() is what makes the form take the code and open
    // the line.
    ASSERT_TRUE(code2->commit());
    EXPECT_FALSE(gross2->isReadOnly());
    EXPECT_EQ(str(child<QGroupBox>(form, "incomeLine2")->title()), "11 - Royalties – Copyright");
    code2->edit()->clear();
    ASSERT_TRUE(code2->commit());
    EXPECT_TRUE(gross2->isReadOnly());
    code2->edit()->setText("11");
    ASSERT_TRUE(code2->commit());

    // A number of the wrong shape for the kind chosen is refused as it is typed.
    auto* kind = child<QComboBox>(form, "canadianNumberKind");
    kind->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so it is
    // sent by hand.
    emit kind->activated(1);
    // Drops earlier messages, so that the count of one below refers to this entry alone.
    ui.clear();
    type(form, "canadianNumber", "12345");
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().text,
              "Canadian identification number: A Canadian number of this kind has the shape 999999999 (9 a digit, A a "
              "letter).");
    type(form, "canadianNumber", "046454286");
    type(form, "surname1", "Dupont");
    // Ten dollars, found on file as 1000 cents.
    type(form, "gross26", "10");
    child<QPushButton>(form, "okButton")->click();
    QApplication::processEvents();
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(FileId::Recipient));
    auto& r = files.file(FileId::Recipient);
    // Starts reading in id order, so the first next() gives the only recipient in the 2026 file.
    // If there is none, the last message shown is printed to explain why the save was refused.
    r.set(r.def().keyIndex("KeyAutoInc"));
    ASSERT_TRUE(r.next()) << (ui.shown().empty() ? "" : ui.lastMessage().text);
    EXPECT_EQ(r.record().text(store::empLater("SLIPINCCODE02")), "11");
    EXPECT_EQ(r.record().text(store::empLater("CINKIND")), "sin");
    EXPECT_EQ(r.record().text(store::empLater("CIN")), "046454286");
    EXPECT_EQ(r.record().number(store::emp("BOX26_GROSS")), 1000);
}

TEST_F(RecipientWindows, WhatIsTypedIsSavedTheListFollowsAndDeleteKeepsTheCountsInStep)
{
    auto* list = openList();
    child<QPushButton>(list, "insertButton")->click();
    QPointer<UpdateRecipientWindow> form = lastForm();
    ASSERT_FALSE(form.isNull());
    // The type is chosen first, because only then is the full name open for typing.
    child<QRadioButton>(form, "type3")->click();
    type(form, "name1", "Acme Ltd");
    type(form, "city", "Seattle");
    type(form, "gross16", "1234.5");
    // Leaving the field rewrites the amount with two decimals.
    EXPECT_EQ(str(child<QLineEdit>(form, "gross16")->text()), "1234.50");
    type(form, "withheld16", "-1");
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Field Value Error");
    EXPECT_EQ(str(child<QLineEdit>(form, "withheld16")->text()), "-1");  // kept to correct
    type(form, "withheld16", "250");
    type(form, "exemptCode16", "k");
    // The code is raised to upper case even though it is unknown; the error shows in the
    // description and the yellow background, not in a message.
    EXPECT_EQ(str(child<QLineEdit>(form, "exemptCode16")->text()), "K");
    EXPECT_EQ(str(child<QLabel>(form, "exemptDescription16")->text()), "Error");
    EXPECT_EQ(child<QLineEdit>(form, "exemptCode16")->palette().color(QPalette::Base), QColor(255, 255, 0));
    type(form, "exemptCode16", "G");
    EXPECT_EQ(str(child<QLabel>(form, "exemptDescription16")->text()), "Artistic royalty");
    auto* province = child<qt::LookupEntryWidget>(form, "province");
    province->edit()->setText("ny");
    ASSERT_TRUE(province->commit());
    // The country follows from the province: ny is taken in lower case, gives United States, and
    // the country is then locked.
    EXPECT_EQ(str(child<qt::LookupEntryWidget>(form, "country")->edit()->text()), "United States");
    EXPECT_TRUE(child<qt::LookupEntryWidget>(form, "country")->edit()->isReadOnly());

    child<QPushButton>(form, "okButton")->click();
    QApplication::processEvents();
    // After OK the form may be deleted already or only hidden; either counts as closed.
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Acme Ltd"}));
    // The form shows the country's name, but the record keeps its code.
    EXPECT_EQ(std::string(list->highlighted()->text(store::emp("COUNTRY_CODE"))), "USA");
    EXPECT_EQ(std::string(list->highlighted()->text(store::emp("BOX18_EXEMPTCODE"))), "G");
    // The list groups the thousands, while the form's own field shows 1234.50.
    EXPECT_EQ(str(child<QLabel>(list, "box16")->text()), "1,234.50");
    EXPECT_EQ(str(child<QLabel>(list, "box17")->text()), "250.00");
    EXPECT_EQ(str(child<QLabel>(list, "addressLine2")->text()), "Seattle  NY");
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{1}, std::int64_t{1}));

    ui.clear();
    // Queued before the click, since the confirmation is asked and answered while the click is
    // being handled.
    ui.answer(ui::Button::Yes);
    child<QPushButton>(list, "deleteButton")->click();
    EXPECT_EQ(ui.lastMessage().title, "Confirm Delete");
    EXPECT_TRUE(rowNames(list).empty());
    // With no row left to highlight, the facts have to be blank and not go on showing the deleted
    // recipient.
    EXPECT_EQ(str(child<QLabel>(list, "addressLine1")->text()), "");
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{0}, std::int64_t{0}));
}

TEST_F(RecipientWindows, TheSecondFormToSaveShowsTheOtherValuesAndRecallsTheUsersOwn)
{
    const auto id = addRecipient(payer, "Acme Ltd", "Boston");
    // Both forms are opened before either saves, so the second still holds Boston as the original
    // when the first writes Paris. They are created directly, not through the context, and so are
    // recorded by hand for deletion.
    QPointer<UpdateRecipientWindow> first = UpdateRecipientWindow::create(ctx, windows::FormMode::Change, id, payer);
    QPointer<UpdateRecipientWindow> second = UpdateRecipientWindow::create(ctx, windows::FormMode::Change, id, payer);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    documents.emplace_back(first.data());
    documents.emplace_back(second.data());
    EXPECT_EQ(str(first->windowTitle()), "Changing a Recipient");
    child<QLineEdit>(first, "city")->setText("Paris");
    child<QPushButton>(first, "okButton")->click();

    second->show();
    // A field takes the keyboard focus only in an active window, and the History action below
    // depends on which field has it.
    second->activateWindow();
    QApplication::processEvents();
    auto* city = child<QLineEdit>(second, "city");
    city->setText("Lyon");
    child<QPushButton>(second, "okButton")->click();
    // The refused save must leave the form open, with the other user's value in the field and the
    // user's own kept for recall.
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(ui.lastMessage().id, 8);
    EXPECT_EQ(str(city->text()), "Paris");
    city->setFocus();
    // Brings back Lyon, the value typed before the save was refused, into the field that has the
    // focus.
    EXPECT_TRUE(second->toolbarAction(windows::ToolbarAction::History));
    EXPECT_EQ(str(city->text()), "Lyon");
    EXPECT_TRUE(second->toolbarAction(windows::ToolbarAction::Help));
    EXPECT_EQ(helpTopics, (std::vector<std::string>{"UpdateRecipient.htm"}));
}

TEST_F(RecipientWindows, TheNr4ButtonTotalsTheListsPayerAndTheListIsReadAgainWhenTheyClose)
{
    addRecipient(payer, "Acme Ltd", "", 1000);
    auto* list = openList();
    // Another payer made current since: the totals are still those of the list's payer.
    globals.update([this](shell::GlobalValues& g) { g.currentPayer = otherPayer; });
    // Written to the file after the list was read, so the list knows only Acme Ltd until it reads
    // again.
    addRecipient(payer, "Baker Inc", "", 2000);
    child<QPushButton>(list, "nr4Button")->click();
    // The button opens the totals through the context, which makes them the last window recorded.
    QPointer<PayerTotalsWindow> totals = qobject_cast<PayerTotalsWindow*>(documents.back().data());
    ASSERT_FALSE(totals.isNull());
    EXPECT_EQ(totals->totals().payerId(), payer);
    EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Acme Ltd"}));
    // The totals read on a timer.
    QElapsedTimer waited;
    waited.start();
    // Timers fire only while events are processed, so the loop keeps pumping them, for five
    // seconds at most. If the totals never finish, the check below fails instead of the test
    // hanging.
    while (totals->totals().state() != PayerTotals::State::Finished && waited.elapsed() < 5000) {
        QThread::msleep(5);
        QApplication::processEvents();
    }
    // Counts Baker Inc too: the totals come from the file and not from the rows in the list.
    EXPECT_EQ(totals->totals().figures().slips, 2);
    totals->close();
    EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Acme Ltd", "Baker Inc"}));
    // The list is read again but the highlight stays on the same recipient.
    EXPECT_EQ(std::string(list->highlighted()->text(store::emp("NAME_01"))), "Acme Ltd");
    // addRecipient opens only the recipient file, so the two counts in the payer's record were
    // brought up to date by the windows.
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{2}, std::int64_t{2}));
}

}  // namespace
}  // namespace nr4::maintenance
