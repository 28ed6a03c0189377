/*
 * Tests the form that edits the program's transmitter record, from its rules for defaults up to
 * the whole window. The early tests drive TransmitterForm and transmitterList directly on a
 * FileSet. The later ones open the window through the fixture, set its widgets by object name,
 * call ok() and read the record back through a separate FileSet, so they check what was stored and
 * not what the window holds. Messages are collected in ui, and a save counts as accepted when no
 * new one appears there. Language and preferences have to be set before the window is opened.
 */
#include "maintenance/desktop_fixture.h"
#include "maintenance/transmitter_form.h"
#include "maintenance/update_transmitter_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "store/file_set.h"
#include "store/transmitter_file.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <string>
#include <vector>

namespace nr4::maintenance {
namespace {

// toStdString() gives UTF-8, so accented captions compare equal to the literals below and print
// legibly when a check fails.
std::string str(const QString& s) { return s.toStdString(); }

class Transmitter : public testing::DesktopFixture {
protected:
    // Runs before each test, so a test may delete a lookup file without affecting the next one.
    void SetUp() override { copyLookupFiles(); }

    // A record stored as another program (or an older version) left it.
    std::int64_t insertRecord(const std::function<void(records::Record&)>& set)
    {
        // The set callback runs between prime() and insert(). Fields it leaves alone therefore
        // keep the defaults prime() gave them, and a test can blank a field to get a record the
        // form would not produce.
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(store::FileId::Transmitter));
        auto& t = files.file(store::FileId::Transmitter);
        EXPECT_TRUE(t.prime());
        set(t.record());
        EXPECT_TRUE(t.insert());
        // The number is read after insert(), from the same record buffer, and is the key that
        // stored() takes.
        return t.record().number(store::tra("AUTOINC"));
    }

    // Reads one record by its number. The buffer is cleared first so that only AUTOINC is set when
    // KeyAutoInc is searched, and the record is returned by value because the FileSet ends with
    // this function.
    records::Record stored(std::int64_t id)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(store::FileId::Transmitter));
        auto& t = files.file(store::FileId::Transmitter);
        t.record().clear();
        t.record().setNumber(store::tra("AUTOINC"), id);
        EXPECT_TRUE(t.fetch("KeyAutoInc"));
        return t.record();
    }

    std::int64_t count()
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(store::FileId::Transmitter));
        return files.file(store::FileId::Transmitter).count().value();
    }

    // Opens the window on whatever is stored at this moment. A null from create() is passed on
    // without reaching openDocument(), which is why callers assert the result before using it.
    UpdateTransmitterWindow* open()
    {
        auto* w = UpdateTransmitterWindow::create(ctx);
        if (w)
            ctx.openDocument(w);
        return w;
    }

    // Finds a widget by type and object name. ASSERT macros need a function returning void, so a
    // missing widget is recorded with EXPECT and its name, and the null pointer goes back to the
    // caller.
    template <typename T> T* child(QWidget* w, const char* name)
    {
        auto* c = w->findChild<T*>(name);
        EXPECT_TRUE(c) << name;
        return c;
    }
};

TEST_F(Transmitter, NewRecordTakesTheDefaultProvinceAndTheCountryItImplies)
{
    // One default province from the preferences, with the country the new record must end up with
    // and whether the user is kept from changing it.
    struct Case {
        const char* province;
        std::int64_t provincePDL;
        std::int64_t country;  // TRA:PDL_COUNTRY
        bool locked;
    };
    // The file's own province is QC, so each row has to replace it. ON (328) gives country 4 and
    // NY (370) gives country 1, both locked; ZZ (389) implies no country and leaves it open.
    const Case cases[] = {
        {"ON", 328, 4, true},
        {"NY", 370, 1, true},
        // The user picks the country: the file's default stays.
        {"ZZ", 389, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.province);
        // A new FileSet for each row keeps the values set for the previous province out of this
        // one's record.
        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(store::FileId::Transmitter));
        ASSERT_TRUE(files.open(store::FileId::Lookup));
        auto& t = files.file(store::FileId::Transmitter);
        ASSERT_TRUE(t.prime());
        auto& rec = t.record();
        // The file's own defaults first.
        EXPECT_EQ(rec.text(store::tra("PROV")), "QC");
        EXPECT_EQ(rec.text(store::tra("TECHSEX")), "M");
        for (const char* f :
             {"FEDDATATYPE", "FEDTRANSMITTERTYPE", "QUEDATATYPE", "QUETRANSMITTERTYPE", "QUERELEVESOURCE"})
            EXPECT_EQ(rec.text(f), "1") << f;
        // The language is kept as text: "0" is English and "1" French, the same codes the Language
        // list carries.
        EXPECT_EQ(rec.text(store::tra("LANGUAGEISFRENCH")), "0");
        for (const char* f :
             {"SERIAL_R1_LASER", "SERIAL_R3_LASER", "SERIAL_R31_LASER", "SERIAL_R1_MFILE", "SERIAL_R3_MFILE",
              "SERIAL_R31_MFILE", "TECHPHONE", "TECHFAX", "FEDMMNUMBER", "QUEIDENTIFIER"})
            EXPECT_EQ(rec.number(f), 0) << f;

        shell::GlobalValues prefs;
        prefs.defaultProv = c.province;
        prefs.defaultProvPDL = c.provincePDL;
        // The preferences' own country is not what a new transmitter gets.
        prefs.defaultCountry = "XXX";
        // 99 is none of the expected countries (4 and 1), so a country copied from the preferences
        // would fail the checks below.
        prefs.defaultCountryPDL = 99;
        TransmitterForm form(t, files.file(store::FileId::Lookup));
        // The result is checked in three places that must agree: the record, the returned state
        // and the form's own countryLocked().
        const auto state = form.setNewRecordDefaults(prefs);
        EXPECT_EQ(rec.text(store::tra("PROV")), c.province);
        EXPECT_EQ(rec.number(store::tra("PDL_PROV")), c.provincePDL);
        EXPECT_EQ(rec.number(store::tra("PDL_COUNTRY")), c.country);
        EXPECT_EQ(state.rowId, c.country);
        EXPECT_EQ(state.locked, c.locked);
        EXPECT_EQ(form.countryLocked(), c.locked);
        // prime() began an insert that this test never completes, so it is given up before the
        // FileSet goes away.
        t.abandonInsert();
    }
}

// The calls build on one another, so their order matters: QC sets country 4, CA moves it to 1, ZZ
// keeps that 1, and only then does the user's own choice of 81 apply.
TEST_F(Transmitter, ProvinceDecidesTheCountryExceptOutside)
{
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(store::FileId::Transmitter));
    ASSERT_TRUE(files.open(store::FileId::Lookup));
    auto& t = files.file(store::FileId::Transmitter);
    ASSERT_TRUE(t.prime());
    TransmitterForm form(t, files.file(store::FileId::Lookup));
    EXPECT_EQ(form.setProvince("QC", 330).rowId, 4);
    EXPECT_EQ(form.setProvince("CA", 338).rowId, 1);
    // "ZZ" unlocks the country and keeps what it was; the user's pick is taken.
    const auto outside = form.setProvince("ZZ", 389);
    EXPECT_FALSE(outside.locked);
    EXPECT_EQ(outside.rowId, 1);
    form.setCountry(81);
    // Choosing a country writes PDL_COUNTRY alone; the province code and its row number stay as
    // setProvince() left them.
    EXPECT_EQ(t.record().number(store::tra("PDL_COUNTRY")), 81);
    EXPECT_EQ(t.record().text(store::tra("PROV")), "ZZ");
    EXPECT_EQ(t.record().number(store::tra("PDL_PROV")), 389);
    t.abandonInsert();
}

// A list pairs items with codes by position: the item at index 1 of the data types, "Amended", is
// stored as the code at index 1, "2". Both vectors must keep the same length and order.
TEST_F(Transmitter, ListsComeFromTheirTopicsOrTheBuiltInItems)
{
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(store::FileId::Lookup));
    auto& lookup = files.file(store::FileId::Lookup);
    const auto languages = transmitterList(TransmitterList::Language, lookup);
    EXPECT_EQ(languages.field.name, "LANGUAGEISFRENCH");
    EXPECT_EQ(languages.items, (std::vector<std::string>{"English", "French"}));
    EXPECT_EQ(languages.codes, (std::vector<std::string>{"0", "1"}));
    const auto dataTypes = transmitterList(TransmitterList::QueDataType, lookup);
    EXPECT_EQ(dataTypes.items, (std::vector<std::string>{"Original", "Amended", "Cancelled"}));
    EXPECT_EQ(dataTypes.codes, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(transmitterList(TransmitterList::QueSlipSource, lookup).codes,
              (std::vector<std::string>{"1", "2", "3", "4"}));

    // The lookup file of this set is never opened, which makes transmitterList fall back on its
    // built-in items. The wording shows which source was used: the topic says "Amended" where the
    // built-in list says "Replacement".
    store::FileSet none(globals.fileNamesSource());
    auto& missing = none.file(store::FileId::Lookup);
    EXPECT_EQ(transmitterList(TransmitterList::QueDataType, missing).items,
              (std::vector<std::string>{"Original", "Replacement", "Test"}));
    EXPECT_EQ(transmitterList(TransmitterList::FedTransmitterType, missing).codes,
              (std::vector<std::string>{"1", "2", "3", "4"}));
}

// Compares two orders that are kept separately: the one in which Tab moves through the controls,
// and the one in which inputs() lists the fields for OK. A control added to the window has to be
// placed in both.
TEST_F(Transmitter, TabAndOkReadTheGroupsInTheirOrder)
{
    auto* w = open();
    ASSERT_TRUE(w);
    std::vector<std::string> chain;
    QWidget* first = child<QLineEdit>(w, "name1");
    // Qt's focus chain is a ring, so the walk ends on coming back to name1. The chain.empty() test
    // lets the first step through, when c still equals first.
    for (QWidget* c = first; c && (chain.empty() || c != first); c = c->nextInFocusChain()) {
        // The ring runs through every widget of the window, so anything outside the two tab pages,
        // such as the OK and Cancel buttons, is passed over.
        const bool onPage = w->tabs()->widget(0)->isAncestorOf(c) || w->tabs()->widget(1)->isAncestorOf(c);
        // Widgets that Tab cannot reach are in the ring too, labels for example. One with a focus
        // proxy hands its focus to another widget and would add a second entry for the same stop.
        // Disabled controls are not filtered out, so the country counts even while it is locked.
        if (!onPage || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy())
            continue;
        // In a lookup entry the focus belongs to a widget inside it, so the name is taken from the
        // enclosing LookupEntryWidget: "province" and "country" instead of the inner editor's
        // name.
        const auto* lookup = qobject_cast<qt::LookupEntryWidget*>(c->parentWidget());
        chain.push_back(lookup ? str(lookup->objectName()) : str(c->objectName()));
        // Ends the walk should the ring not lead back to name1; the expected list is far shorter
        // than 100.
        if (chain.size() > 100)
            break;
    }
    EXPECT_EQ(chain,
              (std::vector<std::string>{"name1",
                                        "name2",
                                        "address1",
                                        "address2",
                                        "city",
                                        "province",
                                        "postalCode",
                                        "country",
                                        "language",
                                        "fax",
                                        "email",
                                        "male",
                                        "female",
                                        "technicalName",
                                        "technicalPhone",
                                        "technicalExtension",
                                        "accountingName",
                                        "accountingPhone",
                                        "accountingExtension",
                                        "federalNumber",
                                        "federalDataType",
                                        "federalTransmitterType",
                                        "loginKind",
                                        "loginAccount",
                                        "repId",
                                        "serialLaser",
                                        "serialDiskFiling",
                                        "quebecNumber",
                                        "enterpriseNumber",
                                        "quebecDataType",
                                        "quebecIdentifier",
                                        "quebecTransmitterType",
                                        "quebecSlipSource"}));

    // OK reads the fields in the same order, the hidden mirrors of the other controls last.
    std::vector<std::string> fields;
    for (const auto& input : w->inputs())
        fields.emplace_back(w->session().file().def().field(input.field).name);
    // Province, country, salutation and the Quebec identifier have no plain input of their own.
    // Their fields come after QUERELEVESOURCE although their controls sit earlier in the tab
    // order: the province is the sixth stop there but PROV is the 29th field here.
    EXPECT_EQ(fields,
              (std::vector<std::string>{"NAME01",
                                        "NAME02",
                                        "ADDR01",
                                        "ADDR02",
                                        "CITY",
                                        "POSTCODE",
                                        "LANGUAGEISFRENCH",
                                        "TECHFAX",
                                        "TECHEMAIL",
                                        "TECHNAME",
                                        "TECHPHONE",
                                        "TECHEXTENSION",
                                        "ACCTGNAME",
                                        "ACCTGPHONE",
                                        "ACCTGEXTENSION",
                                        "FEDMMNUMBER",
                                        "FEDDATATYPE",
                                        "FEDTRANSMITTERTYPE",
                                        "LOGINKIND",
                                        "LOGINACCOUNT",
                                        "REPID",
                                        "SERIAL_R3_LASER",
                                        "SERIAL_R3_MFILE",
                                        "QUENPNUMBER",
                                        "QUEENTERPRISENUM",
                                        "QUEDATATYPE",
                                        "QUETRANSMITTERTYPE",
                                        "QUERELEVESOURCE",
                                        "PROV",
                                        "PDL_PROV",
                                        "PDL_COUNTRY",
                                        "TECHSEX",
                                        "QUEIDENTIFIER"}));
    w->close();
}

// Follows one record through both modes: with an empty file the window inserts, and once a record
// exists it opens that one for change.
TEST_F(Transmitter, FormOpensTheFirstRecordOrANewOne)
{
    // The preferences are set before open() because the new record takes its defaults while the
    // window is being set up. Only the province is given: Canada must follow from QC.
    globals.update([](shell::GlobalValues& g) {
        g.defaultProv = "QC";
        g.defaultProvPDL = 330;
    });
    auto* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mode(), windows::FormMode::Insert);
    EXPECT_EQ(str(w->windowTitle()), "Adding the Transmitter");
    EXPECT_EQ(str(w->province()->edit()->text()), "QC");
    EXPECT_EQ(str(w->country()->edit()->text()), "Canada");
    EXPECT_FALSE(w->country()->isEnabled());
    // Comes from the file's default salutation, "M", and not from the preferences.
    EXPECT_TRUE(child<QRadioButton>(w, "male")->isChecked());
    // Nothing typed yet: Cancel asks nothing.
    EXPECT_FALSE(w->session().changed(w->inputs()));

    child<QLineEdit>(w, "name1")->setText("Tremblay & Associés");
    // Index 1 is the second item, so the code saved is "2"; for the language below, whose codes
    // start at "0", index 1 saves "1".
    child<QComboBox>(w, "federalDataType")->setCurrentIndex(1);
    child<QComboBox>(w, "language")->setCurrentIndex(1);
    child<QRadioButton>(w, "female")->setChecked(true);
    auto* identifier = child<QLineEdit>(w, "quebecIdentifier");
    identifier->setText("1234567890RS0001");
    // QLineEdit::setText() does not emit editingFinished, so the signal is sent by hand to make
    // the window rewrite the text in its spaced form.
    emit identifier->editingFinished();
    EXPECT_EQ(str(identifier->text()), "1234567890 RS 0001");
    w->ok();
    ASSERT_TRUE(ui.shown().empty()) << ui.lastMessage().text;
    EXPECT_EQ(count(), 1);
    // The file was empty, so the first record is expected to have the number 1.
    const auto saved = stored(1);
    EXPECT_EQ(saved.text(store::tra("NAME01")), "Tremblay & Associés");
    EXPECT_EQ(saved.text(store::tra("FEDDATATYPE")), "2");
    EXPECT_EQ(saved.text(store::tra("LANGUAGEISFRENCH")), "1");
    EXPECT_EQ(saved.text(store::tra("TECHSEX")), "F");
    // Only the digits are stored: 1234567890 and 0001 join to 12345678900001. The letters RS are
    // put back for display, as the reopened window shows further down.
    EXPECT_EQ(saved.number(store::tra("QUEIDENTIFIER")), 12345678900001);
    EXPECT_EQ(saved.text(store::tra("PROV")), "QC");
    EXPECT_EQ(saved.number(store::tra("PDL_PROV")), 330);
    EXPECT_EQ(saved.number(store::tra("PDL_COUNTRY")), 4);

    // A second record behind it changes nothing: the first is the one edited.
    insertRecord([](records::Record& r) { r.setText(store::tra("NAME01"), "Second"); });
    // This window is built from the stored record, so the checks below prove that each code finds
    // its way back to the right item or button.
    auto* again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->mode(), windows::FormMode::Change);
    EXPECT_EQ(str(again->windowTitle()), "Changing the Transmitter");
    EXPECT_EQ(str(child<QLineEdit>(again, "name1")->text()), "Tremblay & Associés");
    EXPECT_EQ(child<QComboBox>(again, "federalDataType")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(again, "language")->currentIndex(), 1);
    EXPECT_TRUE(child<QRadioButton>(again, "female")->isChecked());
    EXPECT_EQ(str(child<QLineEdit>(again, "quebecIdentifier")->text()), "1234567890 RS 0001");
    // No federal number was entered, and a stored 0 is shown as an empty field, not as "0".
    EXPECT_EQ(str(child<QLineEdit>(again, "federalNumber")->text()), "");

    // A new province moves the country with it, "ZZ" hands it to the user.
    again->province()->edit()->setText("ny");
    // setText() alone changes only the text; commit() looks it up and passes the choice on to the
    // country. Lower case "ny" is accepted.
    ASSERT_TRUE(again->province()->commit());
    EXPECT_EQ(str(again->country()->edit()->text()), "United States");
    EXPECT_FALSE(again->country()->isEnabled());
    again->province()->edit()->setText("zz");
    ASSERT_TRUE(again->province()->commit());
    EXPECT_TRUE(again->country()->isEnabled());
    again->country()->edit()->setText("united kingdom");
    ASSERT_TRUE(again->country()->commit());
    EXPECT_TRUE(again->session().changed(again->inputs()));
    again->ok();
    ASSERT_TRUE(ui.shown().empty()) << ui.lastMessage().text;
    // Still two records: the change was written to the existing record instead of adding another.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(stored(1).text("PROV"), "ZZ");
    EXPECT_EQ(stored(1).number("PDL_PROV"), 389);
    EXPECT_EQ(stored(1).number("PDL_COUNTRY"), 81);
}

// A blank salutation cannot come from a new record, whose default is "M", so it is planted with
// insertRecord(). The window must show it as it is, with neither button checked, and not quietly
// pick one.
TEST_F(Transmitter, TheFileCheckRefusesASalutationOutsideTheList)
{
    const auto id = insertRecord([](records::Record& r) {
        r.setText(store::tra("NAME01"), "Old data");
        r.setText(store::tra("TECHSEX"), "");
    });
    auto* w = open();
    ASSERT_TRUE(w);
    EXPECT_FALSE(child<QRadioButton>(w, "male")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(w, "female")->isChecked());
    child<QLineEdit>(w, "name1")->setText("New name");
    w->ok();
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].message.title, "Value Error");
    EXPECT_EQ(ui.shown()[0].message.text, "The value of Salutation must be in the list : 'Male','Female'.");
    // After a refusal the window stays open with its entries, which lets the test correct the
    // salutation and call ok() on the same window.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(stored(id).text("NAME01"), "Old data");

    child<QRadioButton>(w, "male")->setChecked(true);
    w->ok();
    // The messages were not cleared, so a count still at 1 means the second ok() raised none.
    EXPECT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(stored(id).text("NAME01"), "New name");
    EXPECT_EQ(stored(id).text("TECHSEX"), "M");
}

// Each kind of filing account takes its own shape of number; the window
// shows the shape and the file's check refuses another, naming the field.
TEST_F(Transmitter, TheFilingAccountTakesTheShapeOfItsKindAndTheRepIdSevenCharacters)
{
    const auto id = insertRecord([](records::Record& r) { r.setText(store::tra("NAME01"), "Acme"); });
    // One attempt at saving. Rows run in order against the same record, so a refused row is
    // checked against the account of the last accepted one.
    struct Case {
        int kind;  // item of the list: 1 NR4 account ... 4 nine-digit business number
        const char* account;
        const char* repId;
        // Only the beginning of the expected message, since the full text goes on to explain the
        // letters of the shape.
        const char* refusal;  // nullptr: saved
    };
    // The refusals cover wrong length and wrong kind of character. "123456789RC001" is one
    // character short, while "1234567890C0001" has the right 15 but a digit where the first letter
    // belongs. An empty RepID is accepted; "AB-2C34" has seven characters but the hyphen is
    // neither letter nor digit. The last row gives an account without a kind.
    const Case cases[] = {
        {1, "ABC123456", "", nullptr},
        {1, "AB1234567", "", "The value of Account number must have the form AAA999999"},
        {1, "ABC12345", "", "The value of Account number must have the form AAA999999"},
        {2, "T12345678", "", nullptr},
        {2, "123456789", "", "The value of Account number must have the form A99999999"},
        {3, "123456789RC0001", "", nullptr},
        {3, "123456789RC001", "", "The value of Account number must have the form 999999999AA9999"},
        {3, "1234567890C0001", "", "The value of Account number must have the form 999999999AA9999"},
        {4, "123456789", "", nullptr},
        {4, "12345678A", "", "The value of Account number must have the form 999999999"},
        {4, "123456789", "AB12C34", nullptr},
        {4, "123456789", "AB12C3", "The value of RepID must have the form XXXXXXX"},
        {4, "123456789", "AB-2C34", "The value of RepID must have the form XXXXXXX"},
        {0, "123456789", "", "Account kind cannot be left blank."},
    };
    auto* w = open();
    ASSERT_TRUE(w);
    auto* kind = child<QComboBox>(w, "loginKind");
    // Four kinds and the blank item at index 0, so the index of an item equals its kind in the
    // table above.
    ASSERT_EQ(kind->count(), 5);
    EXPECT_EQ(str(kind->itemText(3)), "Business number (15 characters)");
    std::string saved = "";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.repId);
        // Clears the previous row's message, so that the count below belongs to this row alone.
        ui.clear();
        kind->setCurrentIndex(c.kind);
        child<QLineEdit>(w, "loginAccount")->setText(c.account);
        child<QLineEdit>(w, "repId")->setText(c.repId);
        w->ok();
        if (!c.refusal) {
            ASSERT_TRUE(ui.shown().empty()) << ui.lastMessage().text;
            EXPECT_EQ(stored(id).text(store::tra("LOGINACCOUNT")), c.account);
            EXPECT_EQ(stored(id).text(store::tra("REPID")), c.repId);
            saved = c.account;
            // After a save the test continues in a newly opened window, so both w and kind must be
            // fetched again. The kind it shows was read from the record. A refused row leaves w
            // open, and the next row overwrites its fields.
            w = open();
            ASSERT_TRUE(w);
            kind = child<QComboBox>(w, "loginKind");
            EXPECT_EQ(kind->currentIndex(), c.kind);
            continue;
        }
        ASSERT_EQ(ui.shown().size(), 1u);
        // rfind() with position 0 can match only at the start, so this tests that the message
        // begins with the expected text.
        EXPECT_EQ(ui.shown()[0].message.text.rfind(c.refusal, 0), 0u) << ui.shown()[0].message.text;
        // Row two, for instance, is refused with AB1234567 and the file must still hold ABC123456
        // from row one.
        EXPECT_EQ(stored(id).text(store::tra("LOGINACCOUNT")), saved) << "nothing stored";
    }
    // The last row left kind 0 selected in this window, which has stayed open because that row was
    // refused.
    EXPECT_EQ(str(child<QLabel>(w, "loginPattern")->text()), "") << "no kind, no shape";
    kind->setCurrentIndex(4);
    EXPECT_EQ(str(child<QLabel>(w, "loginPattern")->text()), "999999999: 9 digits");

    // The language is switched before the next window opens, so that its captions and messages are
    // in French.
    setFrench(true);
    ui.clear();
    auto* french = open();
    ASSERT_TRUE(french);
    child<QComboBox>(french, "loginKind")->setCurrentIndex(2);
    EXPECT_EQ(str(child<QLabel>(french, "loginPattern")->text()), "A99999999: 1 lettre, 8 chiffres");
    // Nine characters as required, but the second is a letter where A99999999 wants a digit.
    child<QLineEdit>(french, "loginAccount")->setText("TT2345678");
    french->ok();
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].message.text,
              "La valeur de Numéro de compte doit avoir la forme A99999999 (A une lettre, 9 un chiffre, X "
              "l'un ou l'autre).");
}

// A record is stored first so that both windows open in change mode and carry that mode's title.
TEST_F(Transmitter, CaptionsInBothLanguages)
{
    insertRecord([](records::Record& r) { r.setText(store::tra("NAME01"), "Acme"); });
    // The texts one language must show. They are compared unprocessed, so the leading spaces and
    // the "&" that marks a shortcut key are part of the expected value.
    struct Expected {
        bool french;
        const char* caption;
        std::vector<std::string> tabs;
        std::vector<std::string> groups;
        std::vector<std::string> prompts;
        const char* cancel;
        const char* firstLanguage;
    };
    // Repeated prompts such as "Telephone" and "Extn" are intended, once for each contact. The
    // order is the one in which the labels were added to their groups, so a label created
    // elsewhere in its group fails the test even with its text unchanged.
    const Expected cases[] = {
        {false,
         "Changing the Transmitter",
         {"  &General", "   &Filing data"},
         {"Organization", "Contacts", "Salutation", "Federal", "Filing account", "RL3 serial numbers", "Quebec"},
         {"Name",
          "Address",
          "City",
          "Province",
          "Postal Code",
          "Country",
          "Language",
          "Fax",
          "E-Mail",
          "Technical",
          "Telephone",
          "Extn",
          "Accounting",
          "Telephone",
          "Extn",
          "Number",
          "MM",
          "Data type",
          "Transmitter type",
          "",  // the shape of the account's kind: none chosen
          "Account kind",
          "Account number",
          "RepID",
          "Laser",
          "Disk filing",
          "Number",
          "NP",
          "Enterprise number",
          "Data type",
          "Identifier",
          "Transmitter type",
          "Relevé source"},
         "Cancel",
         "English"},
        {true,
         "Modification - données de transmetteur",
         {"  &Général", "   &Données de remise"},
         {"Société", "Liaisons", "Civilité", "Fédéral", "Compte de transmission", "Numéro de Série RL3", "Québec"},
         {"Nom",
          "Adresse",
          "Ville",
          "Province",
          "Code postal",
          "Pays",
          "Langues",
          "Télécopieur",
          "Courriel",
          "Technique",
          "Téléphone",
          "Poste",
          "Comptabilité",
          "Téléphone",
          "Poste",
          "Numéro",
          "MM",
          "Type de données",
          "Transmetteur",
          "",
          "Genre de compte",
          "Numéro de compte",
          "ID de représentant",
          "Laser",
          "Disquette",
          "Numéro",
          "NP",
          "Numéro d'entreprise du Québec",
          "Type de données",
          "Numéro d'identification",
          "Transmetteur",
          "Provenance du relevé"},
         "&Annuler",
         "Anglais"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        setFrench(c.french);
        auto* w = open();
        ASSERT_TRUE(w);
        EXPECT_EQ(str(w->windowTitle()), c.caption);
        std::vector<std::string> tabs;
        for (int i = 0; i < w->tabs()->count(); ++i)
            tabs.push_back(str(w->tabs()->tabText(i)));
        EXPECT_EQ(tabs, c.tabs);
        // In window order: page by page, group by group.
        std::vector<std::string> groups, prompts;
        for (int i = 0; i < w->tabs()->count(); ++i) {
            // Group boxes are found at any depth but labels only as direct children, so a prompt
            // is listed once, under its own group, even where one group lies inside another.
            for (auto* g : w->tabs()->widget(i)->findChildren<QGroupBox*>()) {
                groups.push_back(str(g->title()));
                for (auto* label : g->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                    prompts.push_back(str(label->text()));
            }
        }
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(str(child<QRadioButton>(w, "male")->text()), c.french ? "Homme" : "Male");
        EXPECT_EQ(str(child<QRadioButton>(w, "female")->text()), c.french ? "Femme" : "Female");
        EXPECT_EQ(str(child<QPushButton>(w, "okButton")->text()), "OK");
        EXPECT_EQ(str(child<QPushButton>(w, "cancelButton")->text()), c.cancel);
        EXPECT_EQ(str(child<QComboBox>(w, "language")->itemText(0)), c.firstLanguage);
        w->toolbarAction(windows::ToolbarAction::Help);
        // Nothing was edited, so cancelling asks no question; the empty message list after the
        // loop confirms it for both languages.
        w->cancel();
    }
    // One entry for each window: the help topic is the same in both languages.
    EXPECT_EQ(helpTopics, (std::vector<std::string>{"Transmitter.htm", "Transmitter.htm"}));
    EXPECT_TRUE(ui.shown().empty());
}

// Without the lookup file the window must still open, show the default province and save. The loss
// is told once, as a notice, although several lists depend on that file.
TEST_F(Transmitter, MissingLookupFileIsReportedAndTheFormStillSaves)
{
    setFrench(true);
    // The fixture has already copied the file, so it is removed here, before open() looks for it.
    std::filesystem::remove(startup / "French.TPS");
    globals.update([](shell::GlobalValues& g) {
        g.defaultProv = "ON";
        g.defaultProvPDL = 328;
        // The file's own default country is 1, so the 4 found in the saved record cannot simply be
        // that default left in place.
        g.defaultCountryPDL = 4;
    });
    auto* w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].message.kind, ui::MessageKind::Notice);
    EXPECT_NE(ui.shown()[0].message.text.find("French.TPS"), std::string::npos);
    EXPECT_EQ(str(w->province()->edit()->text()), "ON");
    // The built-in items stand in for the topics.
    EXPECT_EQ(str(child<QComboBox>(w, "quebecDataType")->itemText(1)), "Replacement");
    child<QLineEdit>(w, "name1")->setText("Sans lookup");
    w->ok();
    // Still the one notice from opening: saving added no message.
    EXPECT_EQ(ui.shown().size(), 1u);
    const auto saved = stored(1);
    EXPECT_EQ(saved.text(store::tra("PROV")), "ON");
    EXPECT_EQ(saved.number(store::tra("PDL_PROV")), 328);
    EXPECT_EQ(saved.number(store::tra("PDL_COUNTRY")), 4);
}

}  // namespace
}  // namespace nr4::maintenance
