/*
 * Drives the payer list, the payer form and the totals window through their widgets, then reads
 * the store files back to see what was saved. The fixture points the shared globals at files in
 * the startup directory; the windows and the helpers both find their files through those globals,
 * so a change of working year must come before a window is opened. Windows are created from a
 * context whose callbacks record the two status texts, and the opened windows are kept in a list
 * that later lookups search. Tests seed records first, act on a window second, let the event loop
 * run, and only then compare texts, globals and stored fields.
 */
#include "store/recipient_rules.h"
#include "desktop_fixture.h"

#include "maintenance/browse_payers_window.h"
#include "maintenance/payer_totals_window.h"
#include "maintenance/update_payer_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "platform/qt/qt_ui.h"
#include "store/file_names.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/tax_year.h"
#include "store/recipient_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

#include <string>
#include <thread>
#include <vector>

namespace nr4::maintenance {
namespace {

using store::FileId;

std::string str(const QString& s) { return s.toStdString(); }

class PayerWindows : public testing::DesktopFixture {
protected:
    // Holds the last text a window sent to this status zone. It stays empty until one is sent, and
    // a later text replaces the earlier one.
    std::string zone2;
    std::string zone3;

    PayerWindows()
    {
        copyLookupFiles();
        // The data path is a directory kept as a string with its closing slash, while the parent
        // and child names are complete file paths. workIn later builds the names for another year
        // from this same data path.
        globals.update([this](shell::GlobalValues& g) {
            g.dataPath = startup.path().string() + "/";
            g.fileParent = (startup / "NR4P160.TPS").string();
            g.fileChild = (startup / "NR4C160.TPS").string();
        });
        ctx.setStatusZone2 = [this](const std::string& s) { zone2 = s; };
        ctx.setStatusZone3 = [this](const std::string& s) { zone3 = s; };
    }

    // The tax year is chosen through a static call, so the choice outlives the fixture. A test
    // that moved to 2025 would otherwise leave that year to the next one, which counts on 2016,
    // for example in the period end 20161231.
    ~PayerWindows() override { store::TaxYear::choose(2016); }

    // The working year, with its own files in the directory.
    void workIn(int year)
    {
        // The choice comes first because current() reads it back for the globals. A failed ASSERT
        // leaves only this helper, with the file names still those of the earlier year.
        ASSERT_TRUE(store::TaxYear::choose(year));
        const auto chosen = store::TaxYear::current();
        globals.update([&](shell::GlobalValues& g) {
            g.currentTaxYear = chosen;
            g.fileParent = store::payerFilePath(g.dataPath, chosen);
            g.fileChild = store::recipientFilePath(g.dataPath, chosen);
        });
    }

    // The two counts are stored just as given, with no recipients behind them, so a test can plant
    // counts that disagree with the recipient file and see whether they are replaced. Province and
    // country are not set here, yet the list test expects BC in the address block.
    std::int64_t addPayer(const char* name, const char* identifier = "", const char* memo = "", std::int64_t onFile = 0,
                          std::int64_t slips = 0)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        EXPECT_TRUE(p.prime());
        auto& r = p.record();
        r.setText(store::pyr("SLIPNAME_01"), name);
        r.setText(store::pyr("USER_ID"), identifier);
        r.setText(store::pyr("SLIPADDR_01"), "12 Main St");
        r.setText(store::pyr("SLIPCITY"), "Victoria");
        r.setText(store::pyr("SLIPPCODE"), "V8W 1A1");
        r.setText(store::pyr("MEMO"), memo);
        r.setNumber(store::pyr("NUMBERONFILE"), onFile);
        r.setNumber(store::pyr("NUMBERSLIPSNR"), slips);
        EXPECT_TRUE(p.insert());
        // Read from the same record after the insert. Callers use the number to fetch the payer by
        // KeyAutoInc, to tie recipients to it, and to make it the current payer.
        return r.number(store::pyr("AUTOINC"));
    }

    // The gross is in cents: 123456 is shown by the totals window as 1,234.56. The file set is
    // local to the call, so one test can also run this helper on a second thread.
    void addRecipient(std::int64_t payer, std::int64_t gross)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Recipient));
        auto& r = files.file(FileId::Recipient);
        EXPECT_TRUE(r.prime());
        r.record().setNumber(store::emp("PAYERAUTOINC"), payer);
        r.record().setText(store::emp("NAME_01"), "R");
        r.record().setNumber(store::emp("BOX16_GROSS"), gross);
        // Set after the gross is in the record. The totals tests rely on the difference: a
        // recipient with a gross of 0 counts as on file but not as a slip.
        store::setSlipFlag(r.record());
        EXPECT_TRUE(r.insert());
    }

    std::vector<std::string> payersOnFile()
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        std::vector<std::string> names;
        // Setting the key without a position starts before its first entry, so the loop walks the
        // whole file in KeySumName order. A file without payers gives an empty vector.
        p.set(p.def().keyIndex("KeySumName"));
        while (p.next())
            names.emplace_back(p.record().text(store::pyr("SLIPNAME_01")));
        return names;
    }

    // Counts the records of the whole file, whichever payer they belong to, so a result of 0 means
    // that no payer has recipients left.
    std::int64_t recipientsOnFile()
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Recipient));
        return files.file(FileId::Recipient).count().value();
    }

    // Gets the window from the registry by its registered name instead of creating it directly, so
    // the registration is exercised as well. Events are processed before returning, so the caller
    // finds the list shown and filled.
    BrowsePayersWindow* openList()
    {
        shell::WindowRegistry registry;
        registerPayerWindows(registry);
        const auto* factory = registry.find("?BROWSEPAYERS");
        EXPECT_NE(factory, nullptr);
        auto* w = qobject_cast<BrowsePayersWindow*>((*factory)(ctx));
        EXPECT_NE(w, nullptr);
        // The list of documents is what lastForm searches. Its entries turn null when a window is
        // deleted, so an old entry can be left in place.
        documents.emplace_back(w);
        w->resize(640, 480);
        w->show();
        QApplication::processEvents();
        return w;
    }

    // Searches from the newest window to the oldest, so the form opened last wins over an earlier
    // one that has not been deleted yet. A deleted window has left a null pointer, which the cast
    // passes on as null and the loop skips.
    UpdatePayerWindow* lastForm()
    {
        for (auto it = documents.rbegin(); it != documents.rend(); ++it)
            if (auto* f = qobject_cast<UpdatePayerWindow*>(it->data()))
                return f;
        return nullptr;
    }

    // Looks through all descendants, and both the object name and the type must match. A miss is
    // recorded as a failure naming the control, and null is returned.
    template <typename T> static T* child(QWidget* w, const char* name)
    {
        auto* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The prompt whose buddy is the control named so.
    static std::string promptOf(QWidget* w, const char* name)
    {
        // A lookup entry is a composite widget and its prompt is tied to the line edit inside it,
        // so the search has to go by that edit. The label text comes back raw, with its ampersands
        // as written.
        auto* control = w->findChild<QWidget*>(name);
        if (auto* lookup = qobject_cast<qt::LookupEntryWidget*>(control))
            control = lookup->edit();
        for (auto* label : w->findChildren<QLabel*>())
            if (control && label->buddy() == control)
                return str(label->text());
        // Returned as a text and not as a failure, so the caller's comparison fails and its
        // message shows which control has no prompt.
        return "(no prompt for " + std::string(name) + ")";
    }

    // Gives a fixed text when no row is highlighted, so a comparison with a payer name fails
    // readably instead of reading through a null record.
    static std::string highlightedName(BrowsePayersWindow* list)
    {
        return list->highlighted() ? std::string(list->highlighted()->text(store::pyr("SLIPNAME_01")))
                                   : std::string("(none)");
    }
};

TEST_F(PayerWindows, TheListShowsItsTextsInBothLanguagesAndOpensOnTheCurrentPayer)
{
    addPayer("Acme Ltd", "AC", "Call in March", 12, 10);
    const auto best = addPayer("Best Co", "BE");
    // Best Co sorts after Acme Ltd, so finding it highlighted later shows that the list went to
    // the current payer and did not merely stay on its first row.
    globals.update([best](shell::GlobalValues& g) { g.currentPayer = best; });

    struct Case {
        bool french;
        const char* title;
        std::vector<std::string> headings;
        std::vector<std::string> tabs;
        const char* notes;
        std::vector<std::pair<const char*, const char*>> buttons;
    };
    // The headings are compared as whole vectors, so their number counts too: the English list has
    // four columns and the French one two.
    const Case cases[] = {
        {false,
         "Browse the Payers",
         {"Payer name", "Identifier", "Data Type", "Year"},
         {"&Name", "Identifie&r"},
         "Notes to yourself",
         {{"insertButton", "&Insert"},
          {"changeButton", "&Change"},
          {"deleteButton", "&Delete"},
          {"selectButton", "&Select"},
          {"closeButton", "Close"}}},
        {true,
         "Parcourez les Payeurs",
         {"Nom - Sommaire", "Code de tri"},
         {"&Nom", "Code de &tri"},
         "Notes à vous-même",
         {{"insertButton", "&Insérer"},
          {"changeButton", "&Changer"},
          {"deleteButton", "Suppri&mer"},
          {"selectButton", "&Sélectionner"},
          {"closeButton", "&Fermer"}}},
    };
    for (const auto& c : cases) {
        setFrench(c.french);
        auto* list = openList();
        EXPECT_EQ(str(list->windowTitle()), c.title);
        auto* view = child<QTableView>(list, "list");
        std::vector<std::string> headings;
        for (int i = 0; i < view->model()->columnCount(); ++i)
            headings.push_back(str(view->model()->headerData(i, Qt::Horizontal).toString()));
        EXPECT_EQ(headings, c.headings);
        std::vector<std::string> tabs;
        for (auto* bar : list->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                tabs.push_back(str(bar->tabText(i)));
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(str(child<QGroupBox>(list, "notesGroup")->title()), c.notes);
        for (const auto& [name, caption] : c.buttons)
            EXPECT_EQ(str(child<QPushButton>(list, name)->text()), caption) << name;
        EXPECT_EQ(highlightedName(list), "Best Co");
        list->closeWindow();
    }

    // The last case left the language French, so this list is a French one. What is checked below
    // is stored data, with no captions in it.
    auto* list = openList();
    // Up to Acme: its address block, counts and notes.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // sendEvent delivers the key directly and returns when it has been handled, so the new
    // highlight can be checked at once, and the view need not have the focus.
    QApplication::sendEvent(list->view(), &up);
    ASSERT_EQ(highlightedName(list), "Acme Ltd");
    std::vector<std::string> block;
    for (int i = 1; i <= 5; ++i)
        block.push_back(str(child<QLabel>(list, ("address" + std::to_string(i)).c_str())->text()));
    // This payer has no second name or second address line, and neither leaves a gap: the city
    // line moves up to the third label and the blanks gather at the end. Two spaces separate city,
    // province and postal code.
    EXPECT_EQ(block, (std::vector<std::string>{"Acme Ltd", "12 Main St", "Victoria  BC  V8W 1A1", "", ""}));
    EXPECT_EQ(str(child<QLabel>(list, "onFile")->text()), "12");
    EXPECT_EQ(str(child<QLabel>(list, "withData")->text()), "10");
    EXPECT_EQ(str(child<QLabel>(list, "memo")->text()), "Call in March");
}

TEST_F(PayerWindows, SelectMakesTheHighlightedPayerCurrentAndClosesTheList)
{
    addPayer("Acme Ltd");
    addPayer("Best Co");
    // A guarded pointer, because Select closes the window and may delete it. The last check
    // therefore accepts either a null pointer or a hidden window.
    QPointer<BrowsePayersWindow> list = openList();
    // No current payer was set here, so the list stands on the first name in order and one Down
    // reaches Best Co.
    ASSERT_EQ(highlightedName(list), "Acme Ltd");
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list->view(), &down);
    child<QPushButton>(list, "selectButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(globals.get().currentPayerName, "Best Co");
    EXPECT_EQ(zone3, "Payer = Best Co");
    EXPECT_EQ(zone2, "Type = Original");
    EXPECT_TRUE(list.isNull() || !list->isVisible());
}

TEST_F(PayerWindows, APayerAddedFromTheListBecomesCurrentAndADeleteTakesItsRecipientsAndTheCurrentPayer)
{
    const auto acme = addPayer("Acme Ltd");
    // One recipient with an amount and one without, so the delete is seen to take both kinds.
    addRecipient(acme, 100);
    addRecipient(acme, 0);
    auto* list = openList();

    child<QPushButton>(list, "insertButton")->click();
    auto* form = lastForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(str(form->windowTitle()), "Adding a Payer");
    child<QLineEdit>(form, "name1")->setText("Zed Corp");
    child<QPushButton>(form, "okButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(payersOnFile(), (std::vector<std::string>{"Acme Ltd", "Zed Corp"}));
    // Saving the form has to do three things: put the new payer on file, move the list's highlight
    // to it, and make it the current payer in the globals and the status text.
    EXPECT_EQ(highlightedName(list), "Zed Corp");
    EXPECT_EQ(globals.get().currentPayerName, "Zed Corp");
    EXPECT_EQ(zone3, "Payer = Zed Corp");

    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(list->view(), &home);
    // The answer is set before the click because the question is put and answered while click() is
    // still running.
    ui.answer(ui::Button::Yes);
    child<QPushButton>(list, "deleteButton")->click();
    EXPECT_EQ(ui.lastMessage().title, "Confirm Delete");
    // Yes to the question does not delete the payer by itself. It opens the form in Delete mode on
    // the highlighted payer, and the form's OK carries the delete out.
    form = lastForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->form().mode(), windows::FormMode::Delete);
    EXPECT_EQ(str(child<QLineEdit>(form, "name1")->text()), "Acme Ltd");
    child<QPushButton>(form, "okButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(payersOnFile(), (std::vector<std::string>{"Zed Corp"}));
    EXPECT_EQ(recipientsOnFile(), 0);
    // Zed Corp had become current before Acme Ltd was deleted. Afterwards no payer is current: the
    // number is 0 and the status text has an empty name.
    EXPECT_EQ(globals.get().currentPayer, 0);
    EXPECT_EQ(zone3, "Payer = ");
    EXPECT_EQ(highlightedName(list), "Zed Corp");
}

TEST_F(PayerWindows, TabAndOkReadTheTabsGroupByGroup)
{
    child<QPushButton>(openList(), "insertButton")->click();
    QPointer<UpdatePayerWindow> form = lastForm();
    ASSERT_FALSE(form.isNull());
    auto* nameTab = child<QWidget>(form, "nameTab");
    auto* summaryTab = child<QWidget>(form, "summaryTab");
    std::vector<std::string> chain;
    QWidget* first = child<QRadioButton>(form, "dataType1");
    // Follows the focus chain itself instead of sending Tab keys, so the controls of the tab page
    // that is not in front are read as well. The empty check lets the loop pass its start, where c
    // is still the first control.
    for (QWidget* c = first; c && (chain.empty() || c != first); c = c->nextInFocusChain()) {
        const bool onPage = nameTab->isAncestorOf(c) || summaryTab->isAncestorOf(c);
        // The chain links every widget of the window, labels and containers included. Only those
        // on the two pages that take the focus by Tab count, and one that hands its focus to a
        // proxy is dropped because the proxy stands in the chain itself.
        if (!onPage || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy())
            continue;
        // The focus lands on the line edit inside a lookup entry, so the entry's own object name
        // is recorded for it.
        const auto* lookup = qobject_cast<qt::LookupEntryWidget*>(c->parentWidget());
        chain.push_back(lookup ? str(lookup->objectName()) : str(c->objectName()));
        // Ends a walk that keeps adding names without coming back to the first control.
        if (chain.size() > 100)
            break;
    }
    EXPECT_EQ(chain,
              (std::vector<std::string>{
                  "dataType1",     "dataType2",   "dataType3",    "identifier",   "name1",         "name2",
                  "address1",      "address2",    "city",         "province",     "postalCode",    "country",
                  "incomeCode1",   "currency1",   "incomeCode2",  "currency2",    "estateOrTrust", "periodEnd",
                  "accountNumber", "language",    "remitterType", "filingMethod", "summaryType",   "taxRemittances",
                  "grossNR601",    "taxNR601",    "memo",         "printDate",    "defaultTitle",  "certifyTitle",
                  "defaultName",   "contactName", "contactPhone"}));
    // OK reads the fields in the window order; the lookup entries commit into the record themselves.
    std::vector<std::string> fields;
    // The two lists agree in number: of the 33 tab stops, the three data type buttons share one
    // field, which removes 2, and the 6 lookup entries for province, country, income codes and
    // currencies are left out, which gives the 25 fields below.
    for (const auto& input : form->inputs())
        fields.emplace_back(form->session().file().def().field(input.field).name);
    EXPECT_EQ(fields,
              (std::vector<std::string>{"DATAORGAMCXL",    "USER_ID",       "SLIPNAME_01",    "SLIPNAME_02",
                                        "SLIPADDR_01",     "SLIPADDR_02",   "SLIPCITY",       "SLIPPCODE",
                                        "ISESTATEORTRUST", "PERIODENDDATE", "NR_ACCTNUMBER",  "LANGUAGEISFRENCH",
                                        "REMITTERTYPE",    "FILINGMETHOD",  "SUMMARYTYPE",    "TAXREMITTANCES",
                                        "GROSSNR601_602",  "TAXNR601_602",  "MEMO",           "CERTIFYDATE",
                                        "CERTIFYDEFAULT",  "CERTIFYTITLE",  "CONTACTDEFAULT", "CONTACTNAME",
                                        "CONTACTPHONE"}));
    form->close();
}

TEST_F(PayerWindows, TheFormShowsItsCaptionsInBothLanguages)
{
    const auto acme = addPayer("Acme Ltd");
    struct Control {
        const char* name;
        const char* en;
        const char* fr;
    };
    // These are the raw label texts. Qt shows a doubled ampersand as a single one, while a single
    // ampersand marks the shortcut letter, so the box captions have to double theirs.
    const Control prompts[] = {
        {"identifier", "Internal identifier", "Interne"},
        {"name1", "Payer", "Payeur"},
        {"address1", "Address", "Adresse"},
        {"city", "City", "Ville"},
        {"province", "Prov/State", "Prov/État"},
        {"postalCode", "Postal Code", "Code postal"},
        {"country", "Country", "Pays"},
        {"incomeCode1", "Code", "Code"},
        {"incomeDescription1", "Description", "Description"},
        {"currency1", "Currency", "Devise étrangere"},
        {"currency2", "Currency", "Devise étrangere"},
        {"onFile", "Recipients on file", "Bénéficiaires totaux"},
        {"slips", "Number of NR4 slips", "Nombre des feuillets"},
        {"periodEnd", "Period ending  (yyyymmdd)", "Fin de la période  (aaaammjj)"},
        {"accountNumber", "NR account number", "Numéro de compte NR"},
        {"language", "Language", "Langue"},
        {"remitterType", "Remitter type", "Type de remise"},
        {"filingMethod", "Filing method", "Mode de production"},
        {"summaryType", "Summary type", "Type de sommaire"},
        {"taxRemittances", "82 - Tax remittances for year", "82 - Versements d'impôt de l'année"},
        {"grossNR601", "26 - Gross - NR601 && NR602", "26 - Revenu brut - NR601 && NR602"},
        {"taxNR601", "28 - Tax - NR601 &&602", "28 - Impôt - NR601 && NR602"},
        {"memo", "Memo", "Notes"},
        {"certifyTitle", "Title", "Titre"},
        {"contactName", "Name", "Nom"},
        {"contactPhone", "Telephone", "Téléphone"},
    };
    const Control checks[]
        = {{"estateOrTrust", "Is this an estate or trust?", "S'agit-il d'une succession ou d'une fiducie?"},
           {"printDate", "Print date?", "Imprime la date?"},
           {"defaultTitle", "Use default title?", "Utilisez le titre implicite?"},
           {"defaultName", "Use default name?", "Utilisez le nom implicite?"}};
    const Control groups[] = {{"identificationGroup", "&Identification", "&Feuillets"},
                              {"incomeLine1", "Income line 1", "Revenu, ligne 1"},
                              {"generalGroup", "&General", "&Général"},
                              {"financialGroup", "&Financial boxes", "Cases &financières"},
                              {"certificationGroup", "Certification", "Attestation"},
                              {"contactGroup", "Contact", "Personne-ressource"}};
    for (bool french : {false, true}) {
        setFrench(french);
        // Each language gets a form of its own, created after the language is set, on the same
        // stored payer.
        QPointer<UpdatePayerWindow> form = UpdatePayerWindow::create(ctx, windows::FormMode::Change, acme);
        ASSERT_FALSE(form.isNull());
        documents.emplace_back(form.data());
        auto pick = [french](const Control& c) { return std::string(french ? c.fr : c.en); };
        EXPECT_EQ(str(form->windowTitle()), french ? "Modification des données de payeur" : "Changing a Payer");
        auto* tabs = child<QTabWidget>(form, "tabs");
        // The leading spaces belong to the tab text, and their number differs between the
        // languages.
        EXPECT_EQ(str(tabs->tabText(0)), french ? "   &Nom" : "  &Name");
        EXPECT_EQ(str(tabs->tabText(1)), french ? "  &Sommaire" : "  &Summary");
        for (const auto& c : prompts)
            EXPECT_EQ(promptOf(form, c.name), pick(c)) << c.name;
        for (const auto& c : checks)
            EXPECT_EQ(str(child<QCheckBox>(form, c.name)->text()), pick(c)) << c.name;
        for (const auto& c : groups)
            EXPECT_EQ(str(child<QGroupBox>(form, c.name)->title()), pick(c)) << c.name;
        EXPECT_EQ(str(child<QRadioButton>(form, "dataType2")->text()), french ? "Modifié" : "Amended");
        EXPECT_EQ(str(child<QPushButton>(form, "cancelButton")->text()), french ? "Annuler" : "Cancel");
        EXPECT_EQ(str(child<QLineEdit>(form, "accountNumber")->toolTip()),
                  french ? "Format : 3 lettres, 6 chiffres" : "Format: 3 letters, 6 numbers");
        // The lookups show the stored rows in the form's language.
        EXPECT_EQ(str(child<qt::LookupEntryWidget>(form, "country")->edit()->text()), "Canada");
        // The seeded payer was given no income code, and the description shown for that state is
        // itself a text in the form's language.
        EXPECT_EQ(str(child<QLineEdit>(form, "incomeDescription1")->text()),
                  french ? "Aucun code de revenu" : "No income code");
        EXPECT_EQ(str(child<qt::LookupEntryWidget>(form, "currency2")->edit()->text()),
                  french ? "Dollar canadien" : "Canadian Dollar");
        form->closeWindow();
    }
}

TEST_F(PayerWindows, ANegativeSummaryAmountIsRefusedNamingItsBoxAndNothingIsSaved)
{
    const auto acme = addPayer("Acme Ltd");
    struct Case {
        bool french;
        const char* control;
        const char* typed;
        const char* text;
    };
    // Amounts are typed as the form's language writes them, so the French case uses a decimal
    // comma. It is also the smallest negative amount, one cent. The messages name the box by its
    // caption with the doubled ampersand reduced to one.
    const Case cases[] = {
        {false, "taxRemittances", "-5.00",
         "The amount of 82 - Tax remittances for year cannot be negative: the NR4 summary has no sign, and the tax "
         "authority refuses negative amounts."},
        {true, "grossNR601", "-0,01",
         "Le montant de 26 - Revenu brut - NR601 & NR602 ne peut pas être négatif : le sommaire NR4 n'a pas de signe et "
         "l'administration fiscale refuse les montants négatifs."},
        {false, "taxNR601", "-1",
         "The amount of 28 - Tax - NR601 &602 cannot be negative: the NR4 summary has no sign, and the tax "
         "authority refuses negative amounts."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        setFrench(c.french);
        // Forgets the messages of the earlier cases, so the count of one below belongs to this
        // case alone.
        ui.clear();
        QPointer<UpdatePayerWindow> form = UpdatePayerWindow::create(ctx, windows::FormMode::Change, acme);
        ASSERT_FALSE(form.isNull());
        documents.emplace_back(form.data());
        child<QLineEdit>(form, c.control)->setText(c.typed);
        child<QPushButton>(form, "okButton")->click();
        // A refused OK must leave the form open, and the guarded pointer would be null had the
        // form been deleted.
        ASSERT_FALSE(form.isNull()) << "the form closed";
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.lastMessage().text, c.text);
        form->closeWindow();
    }
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(FileId::Payer));
    auto& p = files.file(FileId::Payer);
    // fetch takes the key value from the record, so the payer's number is placed there first.
    p.record().setNumber(store::pyr("AUTOINC"), acme);
    ASSERT_TRUE(p.fetch("KeyAutoInc"));
    // No amounts were set when the payer was seeded, so zero in all three fields means that none
    // of the refused forms wrote its amount.
    for (const char* field : {"TAXREMITTANCES", "GROSSNR601_602", "TAXNR601_602"})
        EXPECT_EQ(p.record().number(field), 0) << field;
}

TEST_F(PayerWindows, TheFormBindsItsControlsAndRefusesZZWithCanadaShowingBothFieldsRed)
{
    auto* list = openList();
    child<QPushButton>(list, "insertButton")->click();
    QPointer<UpdatePayerWindow> form = lastForm();
    ASSERT_FALSE(form.isNull());
    auto* province = child<qt::LookupEntryWidget>(form, "province");
    auto* country = child<qt::LookupEntryWidget>(form, "country");
    // A new payer starts with BC and Canada, and the country is closed to entry while the province
    // is a Canadian one.
    EXPECT_EQ(str(province->edit()->text()), "BC");
    EXPECT_EQ(str(country->edit()->text()), "Canada");
    EXPECT_FALSE(country->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(form, "dataType1")->isChecked());
    // The last day of the working year, which is 2016 unless a test has chosen another.
    EXPECT_EQ(str(child<QLineEdit>(form, "periodEnd")->text()), "20161231");
    EXPECT_EQ(str(child<QComboBox>(form, "summaryType")->currentText()), "Original");
    EXPECT_EQ(str(child<QComboBox>(form, "remitterType")->currentText()), "Payer");
    // The account number takes only its pattern, in capitals.
    auto* account = child<QLineEdit>(form, "accountNumber");
    account->setFocus();
    // The x arrives where the pattern wants a digit and is dropped, while the 2 after it is
    // accepted, so n, r, a, 1, x, 2 leaves NRA12.
    for (const char* typed : {"n", "r", "a", "1", "x", "2"}) {
        // The key code is 0 because the line edit inserts the text that the event carries.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(typed));
        QApplication::sendEvent(account, &key);
    }
    EXPECT_EQ(str(account->text()), "NRA12");

    province->edit()->setText("ZZ");
    // Setting the text does not choose a row; commit does. ZZ opens the country to entry but
    // leaves Canada in it, which is the pair that OK refuses below.
    ASSERT_TRUE(province->commit());
    EXPECT_TRUE(country->isEnabled());
    child<QLineEdit>(form, "name1")->setText("Dupont SA");
    account->setText("NRA123456");
    child<QRadioButton>(form, "dataType2")->setChecked(true);
    child<QComboBox>(form, "filingMethod")->setCurrentIndex(2);
    child<QLineEdit>(form, "contactPhone")->setText("(604) 555-1212");
    child<QLineEdit>(form, "grossNR601")->setText("1234.50");
    child<QPushButton>(form, "okButton")->click();
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.lastMessage().title, "ERROR requiring correction");
    ASSERT_FALSE(form.isNull());
    // The error concerns two fields together, so both are flagged, while the focus goes to the
    // province.
    EXPECT_TRUE(province->edit()->property("flagged").toBool());
    EXPECT_TRUE(country->edit()->property("flagged").toBool());
    // Asks the form for its own focus child, which is known even when the window is not the active
    // one.
    EXPECT_EQ(form->focusWidget(), province->edit());
    EXPECT_EQ(payersOnFile(), std::vector<std::string>{});

    // Changing the country alone settles the conflict. The second OK saves the same form with
    // everything typed before the refusal.
    country->edit()->setText("France");
    ASSERT_TRUE(country->commit());
    child<QPushButton>(form, "okButton")->click();
    QApplication::processEvents();
    ASSERT_EQ(payersOnFile(), std::vector<std::string>{"Dupont SA"});
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(FileId::Payer));
    auto& p = files.file(FileId::Payer);
    p.set(p.def().keyIndex("KeySumName"));
    ASSERT_TRUE(p.next());
    const auto& r = p.record();
    EXPECT_EQ(r.text(store::pyr("SLIPPROV")), "ZZ");
    EXPECT_EQ(r.text(store::pyr("SLIPCOUNTRY_CODE")), "FRA");
    EXPECT_EQ(r.text(store::pyr("NR_ACCTNUMBER")), "NRA123456");
    EXPECT_EQ(r.text(store::pyr("DATAORGAMCXL")), "2");
    // The combo box counts from 0 and the stored codes from 1, so index 2 is stored as 3.
    EXPECT_EQ(r.text(store::pyr("FILINGMETHOD")), "3");
    // The punctuation is stripped and the ten digits are kept as one number. 6045551212 is above
    // 4294967295, the largest unsigned 32-bit value, so the field has to be read as 64 bits.
    EXPECT_EQ(r.number(store::pyr("CONTACTPHONE")), 6045551212);
    // Stored in cents: 1234.50 becomes 123450.
    EXPECT_EQ(r.number(store::pyr("GROSSNR601_602")), 123450);
    EXPECT_EQ(zone2, "Type = AMENDED");
}

TEST_F(PayerWindows, TheAmendmentNoteOfALaterYearIsOpenWhileAmendedIsChosenAndIsSaved)
{
    // 2016's payers hold no note: the form has no such control.
    openList();
    child<QPushButton>(documents.back(), "insertButton")->click();
    ASSERT_NE(lastForm(), nullptr);
    EXPECT_EQ(lastForm()->findChild<QLineEdit*>("amendmentNote"), nullptr);
    // Closed before the year changes, so that the checks that follow concern only the form of the
    // later year.
    lastForm()->close();

    // The year is switched before the list is opened, so list, form and payersOnFile all use
    // 2025's payer file. That file starts without payers, which is why a single name is expected
    // after the save.
    workIn(2025);
    auto* list = openList();
    child<QPushButton>(list, "insertButton")->click();
    QPointer<UpdatePayerWindow> form = lastForm();
    ASSERT_FALSE(form.isNull());
    auto* note = child<QLineEdit>(form, "amendmentNote");
    EXPECT_EQ(promptOf(form, "amendmentNote"), "Amendment note");
    EXPECT_EQ(note->maxLength(), 2000);
    // Original data carries no note.
    EXPECT_TRUE(child<QRadioButton>(form, "dataType1")->isChecked());
    EXPECT_FALSE(note->isEnabled());
    // Goes through all three data types: the note is open for the second only, and choosing the
    // third closes it again. The second is then chosen once more so that the note can be saved.
    child<QRadioButton>(form, "dataType2")->setChecked(true);
    EXPECT_TRUE(note->isEnabled());
    child<QRadioButton>(form, "dataType3")->setChecked(true);
    EXPECT_FALSE(note->isEnabled());
    child<QRadioButton>(form, "dataType2")->setChecked(true);

    child<QLineEdit>(form, "name1")->setText("Dupont SA");
    child<QLineEdit>(form, "accountNumber")->setText("NRA123456");
    note->setText("Box 16 of two slips corrected.");
    child<QPushButton>(form, "okButton")->click();
    QApplication::processEvents();
    // If the save was refused, the form's last message is added to the failure, which tells why
    // the payer is not on file.
    ASSERT_EQ(payersOnFile(), std::vector<std::string>{"Dupont SA"})
        << (ui.shown().empty() ? "" : ui.lastMessage().text);
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(FileId::Payer));
    auto& p = files.file(FileId::Payer);
    p.set(p.def().keyIndex("KeySumName"));
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.record().text(store::pyrLater("AMENDMENTNOTE")), "Box 16 of two slips corrected.");
    EXPECT_EQ(p.record().text(store::pyr("DATAORGAMCXL")), "2");
    // Copied out before the file is closed, since the form opened next finds the payer by this
    // number.
    const auto id = p.record().number(store::pyr("AUTOINC"));
    files.close(FileId::Payer);

    // Opened again, the note shows, open to entry.
    auto* again = UpdatePayerWindow::create(ctx, windows::FormMode::Change, id);
    ASSERT_NE(again, nullptr);
    documents.emplace_back(again);
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(str(child<QLineEdit>(again, "amendmentNote")->text()), "Box 16 of two slips corrected.");
    // The note is open straight away because the stored data type is 2, without a button being
    // clicked in this form.
    EXPECT_TRUE(child<QLineEdit>(again, "amendmentNote")->isEnabled());
}

// Adds what the totals window needs: a wait for its reading to end, and a look at the two counts
// it stores in the payer record.
class TotalsWindow : public PayerWindows {
protected:
    // Lets the window's timer run until the figures are in (or a while has passed).
    static void runUntilDone(PayerTotalsWindow* w)
    {
        QElapsedTimer clock;
        clock.start();
        // Processing events lets timers and queued signals run, and the short sleep leaves time to
        // other threads. After 5 seconds the wait simply ends, so it is the caller's checks that
        // report a reading that did not finish.
        while (w->totals().state() != PayerTotals::State::Finished && clock.elapsed() < 5000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
    }

    // Returns the recipients on file first and the slips second, read through a file set of its
    // own and not from the window.
    std::pair<std::int64_t, std::int64_t> counts(std::int64_t payer)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        p.record().setNumber(store::pyr("AUTOINC"), payer);
        EXPECT_TRUE(p.fetch("KeyAutoInc"));
        return {p.record().number(store::pyr("NUMBERONFILE")), p.record().number(store::pyr("NUMBERSLIPSNR"))};
    }
};

TEST_F(TotalsWindow, TheFiguresStayShownAndTheCountsAreStoredInBothLanguages)
{
    // The planted 50 and 50 are wrong on purpose. The two recipients added next, one with an
    // amount and one without, make the true counts 2 and 1.
    const auto acme = addPayer("Acme Ltd", "", "", 50, 50);
    addRecipient(acme, 123456);
    addRecipient(acme, 0);
    globals.update([acme](shell::GlobalValues& g) { g.currentPayer = acme; });
    for (bool french : {false, true}) {
        setFrench(french);
        QPointer<PayerTotalsWindow> w = PayerTotalsWindow::create(ctx);
        documents.emplace_back(w.data());
        w->show();
        EXPECT_EQ(str(w->windowTitle()), french ? "Traitement des enregistrements" : "Processing Records");
        // No events have been processed since the window was shown, so it must still stand at 0%.
        EXPECT_EQ(str(child<QLabel>(w, "percent")->text()), french ? "0% terminé" : "0% Completed");
        runUntilDone(w);
        ASSERT_FALSE(w.isNull());
        EXPECT_EQ(str(child<QLabel>(w, "percent")->text()), french ? "Fini" : "100% Complete");
        // Counts are padded on the left to seven characters, hence six spaces before a single
        // digit.
        EXPECT_EQ(str(child<QLabel>(w, "onFile")->text()), "      2");
        EXPECT_EQ(str(child<QLabel>(w, "slips")->text()), "      1");
        // French groups thousands with a no-break space and uses a decimal comma, and the padding
        // is part of the text.
        EXPECT_EQ(str(child<QLabel>(w, "line1Gross")->text()), french ? "         1\u00a0234,56" : "         1,234.56");
        EXPECT_EQ(str(child<QLabel>(w, "totalGross")->text()), french ? "      1\u00a0234,56" : "      1,234.56");
        EXPECT_EQ(str(child<QPushButton>(w, "closeButton")->text()), french ? "&Fermer" : "Close");
        EXPECT_EQ(counts(acme), (std::pair<std::int64_t, std::int64_t>{2, 1}));
        bool closed = false;
        QObject::connect(w.data(), &PayerTotalsWindow::closed, [&closed] { closed = true; });
        child<QPushButton>(w, "closeButton")->click();
        QApplication::processEvents();
        EXPECT_TRUE(closed);
    }
}

// An open totals window follows what a job of the program commits to the
// recipient file, without being closed and opened again.
TEST_F(TotalsWindow, ACommitToTheRecipientFileReadsTheFiguresAgain)
{
    const auto acme = addPayer("Acme Ltd", "", "", 0, 0);
    addRecipient(acme, 1000);
    globals.update([acme](shell::GlobalValues& g) { g.currentPayer = acme; });
    QPointer<PayerTotalsWindow> w = PayerTotalsWindow::create(ctx);
    documents.emplace_back(w.data());
    w->show();
    runUntilDone(w);
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(str(child<QLabel>(w, "onFile")->text()), "      1");

    // Committed on another thread, as an import's job does.
    std::thread job([&] {
        addRecipient(acme, 500);
        addRecipient(acme, 0);
    });
    job.join();
    QElapsedTimer clock;
    clock.start();
    // Waits for the label and not for the state: the state is still Finished from the first
    // reading, so runUntilDone would return at once. It is called after this loop to see the new
    // reading through to its end.
    while (str(child<QLabel>(w, "onFile")->text()) != "      3" && clock.elapsed() < 5000) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    runUntilDone(w);
    EXPECT_EQ(str(child<QLabel>(w, "onFile")->text()), "      3");
    // Of the three recipients, with 1000, 500 and 0, two have an amount.
    EXPECT_EQ(str(child<QLabel>(w, "slips")->text()), "      2");
    EXPECT_EQ(str(child<QLabel>(w, "percent")->text()), "100% Complete");
    EXPECT_TRUE(child<QPushButton>(w, "closeButton")->isEnabled());
    EXPECT_EQ(counts(acme), (std::pair<std::int64_t, std::int64_t>{3, 2})) << "the counts stored afresh";
}

TEST_F(TotalsWindow, TheReadingRunsOnAWorkerThreadUnderTheDesktopsUi)
{
    const auto acme = addPayer("Acme Ltd", "", "", 0, 0);
    // Every third recipient, from i = 0 to i = 27, has a gross of 0. That makes 10 without an
    // amount and leaves 20 slips among the 30.
    for (int i = 0; i < 30; ++i)
        addRecipient(acme, i % 3 == 0 ? 0 : 1000);
    globals.update([acme](shell::GlobalValues& g) { g.currentPayer = acme; });
    qt::QtUi desktop;
    // This context uses the Qt user interface in place of the fixture's scripted one. Its callback
    // for opening a window does nothing, so the test adds the window to the documents itself.
    shell::DesktopContext onDesktop{globals, desktop, settings.path(), [](QWidget*) {}};
    QPointer<PayerTotalsWindow> w = PayerTotalsWindow::create(onDesktop);
    documents.emplace_back(w.data());
    w->show();
    runUntilDone(w);
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(str(child<QLabel>(w, "percent")->text()), "100% Complete");
    EXPECT_EQ(str(child<QLabel>(w, "onFile")->text()), "     30");
    EXPECT_EQ(str(child<QLabel>(w, "slips")->text()), "     20");
    EXPECT_EQ(counts(acme), (std::pair<std::int64_t, std::int64_t>{30, 20}));
    EXPECT_TRUE(child<QPushButton>(w, "closeButton")->isEnabled());
}

TEST_F(TotalsWindow, CancelClosesTheWindowAndLeavesTheCounts)
{
    // The planted 50 and 40 differ from the 1 and 1 that a finished reading would store, so
    // finding them unchanged shows that nothing was written.
    const auto acme = addPayer("Acme Ltd", "", "", 50, 40);
    addRecipient(acme, 100);
    globals.update([acme](shell::GlobalValues& g) { g.currentPayer = acme; });
    QPointer<PayerTotalsWindow> w = PayerTotalsWindow::create(ctx);
    documents.emplace_back(w.data());
    w->show();
    EXPECT_EQ(str(child<QPushButton>(w, "cancelButton")->text()), "Cancel");
    // Clicked before any events are processed, so the cancel comes ahead of the first step of the
    // reading.
    child<QPushButton>(w, "cancelButton")->click();
    QApplication::processEvents();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    EXPECT_EQ(counts(acme), (std::pair<std::int64_t, std::int64_t>{50, 40}));
}

}  // namespace
}  // namespace nr4::maintenance
