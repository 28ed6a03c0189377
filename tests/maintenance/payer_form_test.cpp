/*
 * Exercises the rules for payers without any widgets: what the form fills in, checks, saves and
 * deletes, and what the list shows and makes current. A test seeds the files directly, opens a
 * form on a file set of its own, reports lookup choices through provinceChanged and
 * countryChanged, and passes typed text to ok(), whose outcome tells whether the form is done and
 * which field gets the focus. Saved rows are then read back through a fresh file set. Forms share
 * the globals, the scripted UI and the status bar zones, so language and preferences must be set
 * before a form is made.
 */
#include "store/lookup_rows.h"
#include "maintenance/payer_form.h"
#include "maintenance/payer_list.h"
#include "platform/records/owner.h"
#include "platform/ui/scripted_ui.h"
#include "shell/messages.h"
#include "shell/startup.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace nr4::maintenance {
namespace {

namespace fs = std::filesystem;
using store::FileId;
using windows::FieldInput;
using windows::FormMode;

// Typed inputs and the focus of an outcome both identify a field by its index in the payer
// definition, so tests go through this to use names.
int field(const char* name) { return store::payerDef().fieldIndex(name); }

// Builds what the user typed, in the order given. A field left out keeps the value the form's
// record already has.
std::vector<FieldInput> inputs(std::initializer_list<std::pair<const char*, const char*>> values)
{
    std::vector<FieldInput> out;
    for (const auto& [name, text] : values)
        out.push_back({field(name), text});
    return out;
}

// The starting text tells a zone that was not written from one that was written empty, which is
// what a deleted payer leaves in zone 2. The callbacks hold this object's address, so it has to
// outlive the forms using them.
struct Zones {
    std::string zone2 = "(untouched)";
    std::string zone3 = "(untouched)";
    PayerStatusBar bar()
    {
        return {[this](const std::string& s) { zone2 = s; }, [this](const std::string& s) { zone3 = s; }};
    }
};

// One window's form on its own files, as the payer list opens it.
struct OpenForm {
    // Declared before form, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    store::FileSet files;
    PayerForm form;
    // The language is copied out of the globals here, both for the form and for its message
    // lookup. Changing the globals later does not change the messages of a form already open, so
    // setFrench has to come before form().
    OpenForm(shell::Globals& globals, ui::Ui& ui, FormMode mode, PayerStatusBar status)
        : files(globals.fileNamesSource())
        , form(files, mode,
               {ui, globals.get().language,
                [language = globals.get().language](int id, const text::Placeholders& values) {
                    return shell::recordMessage(shell::messageTable(language), id, values);
                }},
               globals, std::move(status))
    {
    }
};

class PayerFormTest : public ::testing::Test {
protected:
    nr4::testing::TempDir dir;
    shell::Globals globals;
    ui::ScriptedUi ui;
    Zones zones;

    // Every test gets a new fixture and so a new directory, with its own copy of the lookup files
    // and data files that no other test has written to. dataPath ends in a slash, unlike
    // programDir.
    void SetUp() override
    {
        nr4::testing::copyLookupFiles(dir.path());
        globals.update([this](shell::GlobalValues& g) {
            g.programDir = dir.path();
            g.dataPath = dir.path().string() + "/";
            g.fileParent = (dir / "NR4P160.TPS").string();
            g.fileChild = (dir / "NR4C160.TPS").string();
        });
    }

    // Language and lookup file change together: the language picks the messages, while the file
    // name picks the rows that codes and descriptions are read from.
    void setFrench(bool french)
    {
        globals.update([french](shell::GlobalValues& g) {
            g.language = french ? Language::French : Language::English;
            g.lookupName = french ? "French.TPS" : "English.TPS";
        });
    }

    // Opens a form for a new payer when id is left at 0, or for the stored payer with that id.
    // Living on the heap, the form and its files stay in place, and a test can hold two forms at
    // once.
    std::unique_ptr<OpenForm> form(FormMode mode, std::int64_t id = 0)
    {
        auto f = std::make_unique<OpenForm>(globals, ui, mode, zones.bar());
        EXPECT_TRUE(f->form.open(id));
        return f;
    }

    // Looks a code up within one topic and returns its row id. A code that is not found is
    // recorded as a failure and gives 0, so the test carries on to its own checks.
    std::int64_t lookupId(std::int64_t topicNumber, const char* code)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Lookup));
        const auto row = store::findByCode(files.file(FileId::Lookup), topicNumber, code);
        EXPECT_TRUE(row) << code;
        return row ? row->id : 0;
    }

    // A payer stored as it is, without the form.
    std::int64_t addPayer(const std::function<void(records::Record&)>& set)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        // Priming comes first, so that set can override what a new record starts with. No form
        // rule runs here, which lets tests store stale codes and ids that name no row.
        EXPECT_TRUE(p.prime());
        set(p.record());
        EXPECT_TRUE(p.insert());
        return p.record().number(store::pyr("AUTOINC"));
    }

    void addRecipient(std::int64_t payer, const char* name)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Recipient));
        auto& r = files.file(FileId::Recipient);
        EXPECT_TRUE(r.prime());
        // This number ties the recipient to its payer; deleting the payer takes the recipients
        // that carry its id.
        r.record().setNumber(store::emp("PAYERAUTOINC"), payer);
        r.record().setText(store::emp("NAME_01"), name);
        EXPECT_TRUE(r.insert());
    }

    // Reads through a new file set, so it shows what is on file and not what a form has in memory.
    // The record is returned by value because the files close on return, and an id without a row
    // gives nullopt.
    std::optional<records::Record> stored(std::int64_t id)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        // fetch looks for the key value held in the record buffer, so the id has to be put there
        // first.
        p.record().setNumber(store::pyr("AUTOINC"), id);
        if (!p.fetch("KeyAutoInc"))
            return std::nullopt;
        return p.record();
    }

    // Lists the recipients of all payers in id order, which lets a test see both what was deleted
    // and what was spared.
    std::vector<std::string> recipientNames()
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Recipient));
        auto& r = files.file(FileId::Recipient);
        std::vector<std::string> names;
        r.set(r.def().keyIndex("KeyAutoInc"));
        while (r.next())
            names.emplace_back(r.record().text(store::emp("NAME_01")));
        return names;
    }
};

TEST_F(PayerFormTest, ANewPayerTakesThePreferencesTheImpliedCountryAndTheTaxYearAndSavesAsItIs)
{
    const auto on = lookupId(store::topic::provState, "ON");
    // The preferences' country is replaced by the one the province implies.
    globals.update([on](shell::GlobalValues& g) {
        g.defaultProv = "ON";
        g.defaultProvPDL = on;
        g.defaultCountry = "USA";
        // A real pair for the United States, so the CAN and row 4 found below must come from the
        // province Ontario and not from a fallback for a bad preference.
        g.defaultCountryPDL = 1;
    });
    auto f = form(FormMode::Insert);
    const auto& r = f->form.record();
    EXPECT_EQ(r.text(store::pyr("SLIPPROV")), "ON");
    EXPECT_EQ(r.number(store::pyr("PDL_SLIPPROV")), on);
    EXPECT_EQ(r.text(store::pyr("SLIPCOUNTRY_CODE")), "CAN");
    EXPECT_EQ(r.number(store::pyr("PDL_SLIPCOUNTRY")), 4);
    EXPECT_TRUE(f->form.countryLocked());
    // Dates are stored as yyyymmdd numbers: the last day of tax year 2016 is 20161231, and YEAR
    // holds its first four digits as text.
    EXPECT_EQ(r.number(store::pyr("PERIODENDDATE")), 20161231);
    EXPECT_EQ(r.text(store::pyr("YEAR")), "2016");
    EXPECT_EQ(r.text(store::pyr("DATAORGAMCXL")), "1");

    // The name is the one thing typed, so all the other values checked below come from opening and
    // saving.
    ASSERT_TRUE(f->form.ok(inputs({{"SLIPNAME_01", "Acme"}})).done);
    EXPECT_TRUE(ui.shown().empty());
    const auto saved = stored(f->form.savedId());
    ASSERT_TRUE(saved);
    // Code and row id are stored side by side and must agree. Left alone, both income codes are
    // saved as 00 with row 429, and both currencies as CAD with row 155.
    for (const char* code : {"INCCODE01", "INCCODE02"})
        EXPECT_EQ(saved->text(code), "00") << code;
    for (const char* id : {"PDL_INCCODE01", "PDL_INCCODE02"})
        EXPECT_EQ(saved->number(id), 429) << id;
    for (const char* code : {"CURRENCYCODE01", "CURRENCYCODE02"})
        EXPECT_EQ(saved->text(code), "CAD") << code;
    for (const char* id : {"PDL_CURRENCY01", "PDL_CURRENCY02"})
        EXPECT_EQ(saved->number(id), 155) << id;
    EXPECT_EQ(saved->text(store::pyr("DATAORGAMCXL")), "1");
    EXPECT_EQ(saved->number(store::pyr("PERIODENDDATE")), 20161231);
    EXPECT_EQ(saved->text(store::pyr("YEAR")), "2016");
    EXPECT_EQ(saved->text(store::pyr("REMITTERTYPE")), "1");
    EXPECT_EQ(saved->text(store::pyr("SLIPCOUNTRY_CODE")), "CAN");
}

// Under the brand, with no saved province, start-up gives new records Quebec:
// the row it names must be Quebec's in the shipped lookup file.
TEST_F(PayerFormTest, UnderTheBrandANewPayerIsInQuebec)
{
    // The settings have a directory of their own, apart from the program directory with the lookup
    // files, because start-up takes the two separately.
    const nr4::testing::TempDir settings;
    {
        std::ofstream ini(settings / "Kestrin.ini");
        ini << "[Global]\r\nRavik=1\r\n";
    }
    const auto started = shell::startUp({dir.path(), settings.path()});
    ASSERT_TRUE(started.values.ravikBrand);
    // Just the two province defaults are carried over; paths and file names stay those of SetUp,
    // so the form works on this test's files.
    globals.update([&](shell::GlobalValues& g) {
        g.defaultProv = started.values.defaultProv;
        g.defaultProvPDL = started.values.defaultProvPDL;
    });
    auto f = form(FormMode::Insert);
    const auto& r = f->form.record();
    EXPECT_EQ(r.text(store::pyr("SLIPPROV")), "QC");
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(FileId::Lookup));
    // Looks the row up by id and not by code. The text QC could be right while the id pointed at
    // some other row, and the topic and description checks would catch that.
    const auto row = store::findById(files.file(FileId::Lookup), r.number(store::pyr("PDL_SLIPPROV")));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->topic, store::topic::provState);
    EXPECT_EQ(row->description, "Quebec");
    EXPECT_EQ(r.text(store::pyr("SLIPCOUNTRY_CODE")), "CAN");
}

TEST_F(PayerFormTest, TheProvinceDecidesTheCountryExceptOutsideCanadaAndTheUnitedStates)
{
    const auto france = lookupId(store::topic::country, "FRA");
    struct Case {
        const char* province;
        const char* country;
        std::int64_t countryId;
        bool locked;
    };
    // Ontario forces Canada, row 4, and New York the United States, row 1, both locking the
    // country. ZZ forces nothing: France stays and the country remains open to change.
    const Case cases[] = {{"ON", "CAN", 4, true}, {"NY", "USA", 1, true}, {"ZZ", "FRA", france, false}};
    for (const auto& c : cases) {
        auto f = form(FormMode::Insert);
        // The user had picked France; only "ZZ" keeps it.
        f->form.countryChanged("FRA", france);
        // Comes after countryChanged on purpose: the test is about what the province does to a
        // country already chosen.
        f->form.provinceChanged(c.province, lookupId(store::topic::provState, c.province));
        EXPECT_EQ(f->form.record().text(store::pyr("SLIPCOUNTRY_CODE")), c.country) << c.province;
        EXPECT_EQ(f->form.record().number(store::pyr("PDL_SLIPCOUNTRY")), c.countryId) << c.province;
        EXPECT_EQ(f->form.countryLocked(), c.locked) << c.province;
        f->form.abandon();
    }
}

TEST_F(PayerFormTest, AMistypedPostalCodeOrAnIdentifierOfAnotherPayerIsAWarningThatNoKeepsOnTheField)
{
    addPayer([](records::Record& r) {
        r.setText(store::pyr("SLIPNAME_01"), "Best");
        // Stored in capitals while the second case types acme, so the clash is found regardless of
        // case.
        r.setText(store::pyr("USER_ID"), "ACME");
    });
    struct Case {
        bool french;
        std::vector<std::pair<std::string, std::string>> typed;
        const char* focus;
        const char* text;
    };
    // K1A 0B is one character short and draws the warning. K1A0B1 in the second case lacks just
    // the space and draws none: the single message shown there is about the identifier.
    const Case cases[] = {
        {false,
         {{"SLIPPCODE", "K1A 0B"}},
         "SLIPPCODE",
         "A Canadian postal code has the form A9A 9A9 (now \"K1A 0B\").|Save all the same?"},
        {true,
         {{"SLIPPCODE", "K1A0B1"}, {"USER_ID", "acme"}},
         "USER_ID",
         "L'identifiant interne « acme » est déjà utilisé par le payeur Best.|Enregistrer quand même?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        setFrench(c.french);
        // The scripted UI keeps its messages from round to round; without clearing, the count of
        // one below would fail in the second round.
        ui.clear();
        auto f = form(FormMode::Insert);
        // The postal code rule being tested is the Canadian one, so the new payer has to be in
        // Canada for the first case to mean anything.
        ASSERT_EQ(f->form.record().text(store::pyr("SLIPCOUNTRY_CODE")), "CAN");
        std::vector<FieldInput> in{{field("SLIPNAME_01"), "Acme"}};
        for (const auto& [name, value] : c.typed)
            in.push_back({field(name.c_str()), value});
        ui.answer(ui::Button::No);
        // No refuses the save and returns the field in question for the focus. The same inputs go
        // through further down when the answer is Yes.
        const auto refused = f->form.ok(in);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.focus, field(c.focus));
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.lastMessage().title, c.french ? "Vérification avant l'enregistrement" : "Check before saving");
        EXPECT_EQ(ui.lastMessage().text, c.text);
        // Yes saves it as it is; the check before filing still finds it.
        ui.answer(ui::Button::Yes);
        EXPECT_TRUE(f->form.ok(in).done);
    }
}

TEST_F(PayerFormTest, ZZWithCanadaIsRefusedInTheFormsLanguageAndNothingIsSavedUntilTheProvinceChanges)
{
    const std::pair<bool, std::pair<const char*, const char*>> languages[]
        = {{false, {"ERROR requiring correction", "Mismatched province and country"}},
           {true, {"ERREUR - Correction requise", "La province n'existe pas dans ce pays."}}};
    for (const auto& [french, message] : languages) {
        setFrench(french);
        ui.clear();
        // The save at the end of each round makes its payer current. Resetting to 0 lets the later
        // check prove that the refused save in this round made none current.
        globals.update([](shell::GlobalValues& g) { g.currentPayer = 0; });
        auto f = form(FormMode::Insert);
        // No foreign country was picked first, so ZZ leaves the Canada the form opened with, which
        // is the forbidden pair.
        f->form.provinceChanged("ZZ", lookupId(store::topic::provState, "ZZ"));
        ASSERT_EQ(f->form.record().text(store::pyr("SLIPCOUNTRY_CODE")), "CAN");

        const auto outcome = f->form.ok(inputs({{"SLIPNAME_01", "Acme"}, {"PERIODENDDATE", "20170331"}}));
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.focus, field("SLIPPROV"));
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.lastMessage().title, message.first);
        EXPECT_EQ(ui.lastMessage().text, message.second);
        // With OK as the sole button there is no saving all the same, unlike the warnings for
        // postal codes and identifiers.
        EXPECT_EQ(ui.lastMessage().buttons, std::vector<ui::Button>{ui::Button::Ok});
        EXPECT_TRUE(f->form.mismatchFlagged());
        // The year was still taken from the period end.
        EXPECT_EQ(f->form.record().text(store::pyr("YEAR")), "2017");
        // The new record has its id from the moment the form opened, but no row may exist under it
        // after a refusal.
        EXPECT_FALSE(stored(f->form.record().number(store::pyr("AUTOINC"))));
        EXPECT_EQ(globals.get().currentPayer, 0);

        // A new province clears the mark; the country the user then picks is kept.
        f->form.provinceChanged("ZZ", lookupId(store::topic::provState, "ZZ"));
        // Choosing a province clears the mark even when it is ZZ again; the pair is judged anew at
        // the next ok().
        EXPECT_FALSE(f->form.mismatchFlagged());
        f->form.countryChanged("FRA", lookupId(store::topic::country, "FRA"));
        ASSERT_TRUE(f->form.ok(inputs({{"SLIPNAME_01", "Acme"}})).done);
        EXPECT_EQ(stored(f->form.savedId())->text("SLIPCOUNTRY_CODE"), "FRA");
    }
}

// The year follows the first four digits of the typed date, forwards to 2017 as well as back to
// 2015, although the form opens with 2016.
TEST_F(PayerFormTest, TheYearIsThatOfThePeriodEnd)
{
    const std::pair<const char*, const char*> cases[] = {{"20161231", "2016"},
                                                         {"20170630", "2017"},
                                                         {"20150101", "2015"},
                                                         // Without a period end the year stays the tax year.
                                                         {"", "2016"}};
    for (const auto& [periodEnd, year] : cases) {
        auto f = form(FormMode::Insert);
        ASSERT_TRUE(f->form.ok(inputs({{"SLIPNAME_01", "Acme"}, {"PERIODENDDATE", periodEnd}})).done) << periodEnd;
        EXPECT_EQ(stored(f->form.savedId())->text("YEAR"), year) << periodEnd;
    }
}

TEST_F(PayerFormTest, CodesComeFromTheirRowsAndIdsThatNameNoRowFallBack)
{
    const auto usd = lookupId(store::topic::currency, "USD");
    const auto id = addPayer([usd](records::Record& r) {
        r.setText(store::pyr("SLIPNAME_01"), "Acme");
        // No row has this id, so country code and id are both replaced, by CAN and 4; the stored
        // XYZ is not kept.
        r.setNumber(store::pyr("PDL_SLIPCOUNTRY"), 9999);
        r.setText(store::pyr("SLIPCOUNTRY_CODE"), "XYZ");
        // A good row id with a stale code: the row's code wins.
        r.setNumber(store::pyr("PDL_CURRENCY01"), usd);
        r.setText(store::pyr("CURRENCYCODE01"), "EUR");
        // An id of 0 counts as naming no row. The EUR beside it is not used to find one, and the
        // pair becomes CAD with row 155.
        r.setNumber(store::pyr("PDL_CURRENCY02"), 0);
        r.setText(store::pyr("CURRENCYCODE02"), "EUR");
        r.setNumber(store::pyr("PDL_INCCODE01"), 8888);
        r.setText(store::pyr("INCCODE01"), "99");
        r.setNumber(store::pyr("PDL_INCCODE02"), 7777);
        r.setText(store::pyr("INCCODE02"), "98");
    });
    auto f = form(FormMode::Change, id);
    // Nothing was typed, yet saving still brings every code into line with its row.
    ASSERT_TRUE(f->form.ok({}).done);
    const auto saved = stored(id);
    const std::tuple<const char*, const char*, const char*, std::int64_t> expected[]
        = {{"SLIPCOUNTRY_CODE", "PDL_SLIPCOUNTRY", "CAN", 4},
           {"CURRENCYCODE01", "PDL_CURRENCY01", "USD", usd},
           {"CURRENCYCODE02", "PDL_CURRENCY02", "CAD", 155},
           {"INCCODE01", "PDL_INCCODE01", "00", 429},
           {"INCCODE02", "PDL_INCCODE02", "00", 429}};
    // Checks code and id together, since a fallback that replaced one of them would leave a pair
    // that disagrees.
    for (const auto& [codeField, idField, code, rowId] : expected) {
        EXPECT_EQ(saved->text(codeField), code) << codeField;
        EXPECT_EQ(saved->number(idField), rowId) << idField;
    }
}

TEST_F(PayerFormTest, WithoutTheLookupFileTheCodesStayAsStored)
{
    const auto id = addPayer([](records::Record& r) {
        r.setText(store::pyr("SLIPNAME_01"), "Acme");
        r.setText(store::pyr("SLIPCOUNTRY_CODE"), "USA");
        r.setNumber(store::pyr("PDL_SLIPCOUNTRY"), 1);
        r.setText(store::pyr("CURRENCYCODE01"), "USD");
        // Code and id must both come through unchanged. The usual fallback would turn them into
        // CAD and 155, but with no rows to read, an id that can't be found says nothing about the
        // stored code.
        r.setNumber(store::pyr("PDL_CURRENCY01"), 530);
    });
    // Removed before the form opens, so the form meets the missing file from the start. Storing
    // the payer above needed the payer file alone.
    fs::remove(dir / "English.TPS");
    auto f = form(FormMode::Change, id);
    // The missing file was reported; the form goes on.
    ASSERT_FALSE(ui.shown().empty());
    ASSERT_TRUE(f->form.ok(inputs({{"SLIPCITY", "Boston"}})).done);
    const auto saved = stored(id);
    EXPECT_EQ(saved->text(store::pyr("SLIPCOUNTRY_CODE")), "USA");
    EXPECT_EQ(saved->text(store::pyr("CURRENCYCODE01")), "USD");
    EXPECT_EQ(saved->number(store::pyr("PDL_CURRENCY01")), 530);
    EXPECT_EQ(saved->text(store::pyr("SLIPCITY")), "Boston");
}

// An empty number is complete, since a payer may have none. A beginning is text that can still
// grow into a valid number: ABC12 can, AB1234567 can't because its third character is a digit.
// NRX000000 has the right shape but is not complete, as six zeros name no account. Letters outside
// A to Z, such as É, fail both checks.
TEST(PayerAccountNumber, ThreeUpperCaseLettersThenSixDigits)
{
    const std::tuple<const char*, bool, bool> cases[] = {// number, complete, a beginning of the pattern
                                                         {"ABC123456", true, true},    {"", true, true},
                                                         {"AB", false, true},          {"ABC12", false, true},
                                                         {"abc123456", false, false},  {"AB1234567", false, false},
                                                         {"ABC1234567", false, false}, {"ABCD23456", false, false},
                                                         {"ABC12345X", false, false},  {"ÉBC123456", false, false},
                                                         {"NRX000000", false, true},   {"NRX000001", true, true}};
    for (const auto& [number, complete, beginning] : cases) {
        EXPECT_EQ(accountNumberComplete(number), complete) << number;
        EXPECT_EQ(accountNumberBeginning(number), beginning) << number;
    }
}

TEST_F(PayerFormTest, AnIncompleteAccountNumberKeepsTheFormOpenOnThatField)
{
    auto f = form(FormMode::Insert);
    // Three letters but two digits: a valid beginning, which is enough while typing but not for
    // saving.
    const auto outcome = f->form.ok(inputs({{"SLIPNAME_01", "Acme"}, {"NR_ACCTNUMBER", "NRA12"}}));
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.focus, field("NR_ACCTNUMBER"));
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().text, "Format: 3 letters, 6 numbers");
    // Six zeros name no account.
    const auto zeros = f->form.ok(inputs({{"SLIPNAME_01", "Acme"}, {"NR_ACCTNUMBER", "NRX000000"}}));
    // The all-zero number gets a message of its own instead of the format one, with the focus on
    // the same field. The form can be retried until a number passes.
    EXPECT_FALSE(zeros.done);
    EXPECT_EQ(zeros.focus, field("NR_ACCTNUMBER"));
    EXPECT_EQ(ui.lastMessage().text, "The 6 numbers cannot all be zero: no account has that number.");
    EXPECT_TRUE(f->form.ok(inputs({{"SLIPNAME_01", "Acme"}, {"NR_ACCTNUMBER", "NRA123456"}})).done);
    EXPECT_EQ(stored(f->form.savedId())->text("NR_ACCTNUMBER"), "NRA123456");
}

TEST_F(PayerFormTest, SavingMakesThePayerCurrentAndShowsItsTypeInTheStatusBar)
{
    struct Case {
        bool french;
        const char* type;
        const char* zone2;
        const char* zone3;
    };
    // Zone 2 is chosen by the stored type code and zone 3 carries the name. In French the label
    // Payer becomes Payeur, while type 1 reads Original in both languages.
    const Case cases[]
        = {{false, "1", "Type = Original", "Payer = Acme"},  {false, "2", "Type = AMENDED", "Payer = Acme"},
           {false, "3", "Type = CANCELLED", "Payer = Acme"}, {true, "1", "Type = Original", "Payeur = Acme"},
           {true, "2", "Type = MODIFIÉ", "Payeur = Acme"},   {true, "3", "Type = ANNULÉ", "Payeur = Acme"}};
    for (const auto& c : cases) {
        setFrench(c.french);
        auto f = form(FormMode::Insert);
        ASSERT_TRUE(f->form.ok(inputs({{"SLIPNAME_01", "Acme"}, {"DATAORGAMCXL", c.type}})).done);
        // Each round saves another payer named Acme, so the id is what proves that the newest one
        // became current.
        EXPECT_EQ(globals.get().currentPayer, f->form.savedId());
        EXPECT_EQ(globals.get().currentPayerName, "Acme");
        EXPECT_EQ(zones.zone2, c.zone2) << c.type;
        EXPECT_EQ(zones.zone3, c.zone3) << c.type;
    }
}

TEST_F(PayerFormTest, TheListsRulesForTheCurrentPayerOnceAFormCloses)
{
    const auto acme = addPayer([](records::Record& r) {
        r.setText(store::pyr("SLIPNAME_01"), "Acme");
        r.setText(store::pyr("DATAORGAMCXL"), "2");
    });
    const auto best = addPayer([](records::Record& r) { r.setText(store::pyr("SLIPNAME_01"), "Best"); });
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(FileId::Payer));
    auto& payers = files.file(FileId::Payer);
    // Returns copies of the current id and name, so each check sees the globals as they are after
    // the call just made.
    auto current = [this] { return std::pair{globals.get().currentPayer, globals.get().currentPayerName}; };

    // The bool tells whether the form was saved. A cancelled insert leaves the current payer as it
    // was, here none; the same call with true makes Best current.
    payerFormClosed(globals, payers, PayerListAction::Insert, false, best, Language::English, zones.bar());
    EXPECT_EQ(current(), (std::pair<std::int64_t, std::string>{0, ""}));
    payerFormClosed(globals, payers, PayerListAction::Insert, true, best, Language::English, zones.bar());
    EXPECT_EQ(current(), (std::pair<std::int64_t, std::string>{best, "Best"}));
    // A change, saved or not, makes the payer shown current.
    payerFormClosed(globals, payers, PayerListAction::Change, false, acme, Language::English, zones.bar());
    EXPECT_EQ(current(), (std::pair<std::int64_t, std::string>{acme, "Acme"}));
    // The type shown comes from the stored payer, whose code is 2, even though the change form was
    // left without saving.
    EXPECT_EQ(zones.zone2, "Type = AMENDED");
    // A delete that was not carried out leaves Acme current.
    payerFormClosed(globals, payers, PayerListAction::Delete, false, best, Language::English, zones.bar());
    EXPECT_EQ(current(), (std::pair<std::int64_t, std::string>{acme, "Acme"}));
    // A delete, of whichever payer, leaves none.
    payerFormClosed(globals, payers, PayerListAction::Delete, true, best, Language::French, zones.bar());
    EXPECT_EQ(current(), (std::pair<std::int64_t, std::string>{0, ""}));
    // With no current payer the label stays with an empty name after it, while the type zone is
    // emptied altogether.
    EXPECT_EQ(zones.zone3, "Payeur = ");
    EXPECT_EQ(zones.zone2, "");
}

TEST_F(PayerFormTest, DeletingAPayerDeletesItsRecipientsOnly)
{
    const auto acme = addPayer([](records::Record& r) { r.setText(store::pyr("SLIPNAME_01"), "Acme"); });
    const auto best = addPayer([](records::Record& r) { r.setText(store::pyr("SLIPNAME_01"), "Best"); });
    for (const char* name : {"A1", "A2", "A3"})
        addRecipient(acme, name);
    // The control: a recipient of another payer, which has to survive.
    addRecipient(best, "B1");

    auto f = form(FormMode::Delete, acme);
    // In delete mode ok() carries out the deletion, of the recipients as well as the payer, and
    // the form shows no message of its own about it.
    ASSERT_TRUE(f->form.ok({}).done);
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_FALSE(stored(acme));
    EXPECT_TRUE(stored(best));
    EXPECT_EQ(recipientNames(), std::vector<std::string>{"B1"});
}

TEST_F(PayerFormTest, TheSecondOfTwoFormsChangingOnePayerIsRefusedAndShownTheOtherValues)
{
    const auto id = addPayer([](records::Record& r) {
        r.setText(store::pyr("SLIPNAME_01"), "Acme");
        r.setText(store::pyr("SLIPCITY"), "Victoria");
    });
    // Both forms read the payer before either one saves, so the second still holds the old values
    // when the first has written Acme Ltd.
    auto first = form(FormMode::Change, id);
    auto second = form(FormMode::Change, id);
    ASSERT_TRUE(first->form.ok(inputs({{"SLIPNAME_01", "Acme Ltd"}, {"SLIPCITY", "Victoria"}})).done);

    const auto outcome = second->form.ok(inputs({{"SLIPNAME_01", "Acme Inc"}, {"SLIPCITY", "Nanaimo"}}));
    EXPECT_FALSE(outcome.done);
    // Tells the caller to redraw its fields, because the form's record now holds the other values
    // in place of the typed ones.
    EXPECT_TRUE(outcome.reload);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().id, 8);
    EXPECT_EQ(ui.lastMessage().title, "Record Was Not Updated");
    EXPECT_EQ(second->form.record().text(store::pyr("SLIPNAME_01")), "Acme Ltd");
    // What the user typed is not lost: before() now holds Acme Inc and Nanaimo, while record()
    // holds what is on file.
    EXPECT_EQ(second->form.before().text(store::pyr("SLIPNAME_01")), "Acme Inc");
    EXPECT_EQ(second->form.before().text(store::pyr("SLIPCITY")), "Nanaimo");
    EXPECT_EQ(stored(id)->text("SLIPNAME_01"), "Acme Ltd");
    // Saving again, now over the other values, goes through.
    ASSERT_TRUE(second->form.ok(inputs({{"SLIPNAME_01", "Acme Inc"}})).done);
    EXPECT_EQ(stored(id)->text("SLIPNAME_01"), "Acme Inc");
    EXPECT_EQ(stored(id)->text("SLIPCITY"), "Victoria");
}

TEST_F(PayerFormTest, CancelAsksOnlyWhenSomethingChangedAndGivesTheReservedIdBack)
{
    auto f = form(FormMode::Insert);
    // An insert form takes its id on opening, long before anything is saved.
    const auto reserved = f->form.record().number(store::pyr("AUTOINC"));
    // The defaults filled in at opening do not count as a change, so an untouched new payer can be
    // left without a question.
    EXPECT_FALSE(f->form.changed({}));
    // A lookup choice alone is a change too.
    f->form.provinceChanged("NY", lookupId(store::topic::provState, "NY"));
    EXPECT_TRUE(f->form.changed({}));
    ui.answer(ui::Button::No);
    // False means the form stays open, after the user answered No to losing the changes.
    EXPECT_FALSE(f->form.cancel({}));
    EXPECT_EQ(ui.lastMessage().title, "Changes will be lost!");
    ui.answer(ui::Button::Yes);
    EXPECT_TRUE(f->form.cancel({}));
    // The next payer gets the id back.
    auto g = form(FormMode::Insert);
    // The first form object still exists at this point, so it was cancel() that released the id
    // and not the form's destruction.
    EXPECT_EQ(g->form.record().number(store::pyr("AUTOINC")), reserved);
}

TEST_F(PayerFormTest, TheDropDownsComeFromTheirTopicsAndMapPositionsToStoredCodes)
{
    auto f = form(FormMode::Insert);
    // Items and codes run in parallel: position 2 is Amended and is stored as 2. Position and code
    // are not the same thing, though: filing methods start at code 1, so their position 0 stands
    // for 1.
    EXPECT_EQ(f->form.summaryTypes().items, (std::vector<std::string>{"Original", "Additional", "Amended"}));
    EXPECT_EQ(f->form.summaryTypes().codes, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(f->form.filingMethods().codes, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(f->form.filingMethods().items.front(), "Paper - not done");
    EXPECT_EQ(f->form.languages().items, (std::vector<std::string>{"English", "French"}));
    EXPECT_EQ(f->form.languages().codes, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(f->form.remitterTypes().codes, (std::vector<std::string>{"1", "2"}));
    // The new payer's remitter type is 1, which indexOf turns back into position 0, the one to
    // show as selected.
    EXPECT_EQ(f->form.remitterTypes().indexOf(f->form.record().text(store::pyr("REMITTERTYPE"))), 0);
    ASSERT_TRUE(f->form
                    .ok(inputs({{"SLIPNAME_01", "Acme"},
                                {"SUMMARYTYPE", "2"},
                                {"FILINGMETHOD", "3"},
                                {"LANGUAGEISFRENCH", "1"},
                                {"REMITTERTYPE", "2"}}))
                    .done);
    const auto saved = stored(f->form.savedId());
    EXPECT_EQ(saved->text(store::pyr("SUMMARYTYPE")), "2");
    EXPECT_EQ(saved->text(store::pyr("FILINGMETHOD")), "3");
    // Typed as the text 1 like the others, but the field is a number.
    EXPECT_EQ(saved->number(store::pyr("LANGUAGEISFRENCH")), 1);
    EXPECT_EQ(saved->text(store::pyr("REMITTERTYPE")), "2");
}

TEST(PayerList, TheAddressBlockClosesUpBlankLinesAndNamesTheCountryOutsideCanadaAndTheUnitedStates)
{
    nr4::testing::TempDir dir;
    nr4::testing::copyLookupFiles(dir.path(), false);
    records::Owner owner;
    // Opened by path without a file set, because the address block needs just the lookup rows. The
    // owner is passed to the file and so comes before it.
    records::RecordFile lookup(owner, store::lookupDef());
    lookup.setPath(dir / "English.TPS");
    ASSERT_TRUE(lookup.open(records::OpenMode::MustExist));

    struct Case {
        std::vector<std::pair<const char*, const char*>> texts;
        std::int64_t country;
        std::array<std::string, 5> block;
    };
    // The block has five lines, with blanks at the end and none between. City, province and postal
    // code are joined by two spaces, and ZZ is not printed. The country is named for row 77,
    // France, but not for Canada's row 4. In the last case the city line comes to 24 + 2 + 2 + 2 +
    // 7 = 37 characters, so the cut at 35 drops the final A1 of the postal code.
    const Case cases[] = {
        {{{"SLIPNAME_01", "Acme Ltd"},
          {"SLIPADDR_01", "12 Main St"},
          {"SLIPCITY", "Victoria"},
          {"SLIPPROV", "BC"},
          {"SLIPPCODE", "V8W 1A1"}},
         4,
         {"Acme Ltd", "12 Main St", "Victoria  BC  V8W 1A1", "", ""}},
        {{{"SLIPNAME_01", "Dupont SA"},
          {"SLIPNAME_02", "Attn Paie"},
          {"SLIPADDR_01", "3 rue Sud"},
          {"SLIPCITY", "Lyon"},
          {"SLIPPROV", "ZZ"}},
         77,
         {"Dupont SA", "Attn Paie", "3 rue Sud", "Lyon", "France"}},
        // Every line taken: the country goes at the end of the city's line.
        {{{"SLIPNAME_01", "N1"},
          {"SLIPNAME_02", "N2"},
          {"SLIPADDR_01", "A1"},
          {"SLIPADDR_02", "A2"},
          {"SLIPCITY", "Lyon"},
          {"SLIPPROV", "ZZ"}},
         77,
         {"N1", "N2", "A1", "A2", "Lyon  France"}},
        // No city outside Canada: no blank line before the country.
        {{{"SLIPNAME_01", "N1"}, {"SLIPPROV", "ZZ"}}, 77, {"N1", "France", "", "", ""}},
        // A long city line is cut at 35 characters.
        {{{"SLIPNAME_01", "N1"},
          {"SLIPCITY", "Saint-Jean-sur-Richelieu"},
          {"SLIPPROV", "QC"},
          {"SLIPPCODE", "J3B 1A1"}},
         4,
         {"N1", "Saint-Jean-sur-Richelieu  QC  J3B 1", "", "", ""}},
    };
    for (const auto& c : cases) {
        // A new record for each case, so fields the case does not list are blank and not left from
        // the one before.
        records::Record payer(store::payerDef());
        for (const auto& [name, value] : c.texts)
            payer.setText(name, value);
        payer.setNumber(store::pyr("PDL_SLIPCOUNTRY"), c.country);
        EXPECT_EQ(payerAddressBlock(payer, lookup), c.block) << c.texts.front().second;
    }
}

TEST(PayerList, ColumnsAndDataTypesInBothLanguages)
{
    records::Record payer(store::payerDef());
    payer.setText(store::pyr("SLIPNAME_01"), "Acme");
    payer.setText(store::pyr("USER_ID"), "AC01");
    payer.setText(store::pyr("DATAORGAMCXL"), "3");
    payer.setText(store::pyr("YEAR"), "2016");
    // Flattening each column into a tuple lets one comparison cover heading, width, centring and
    // text, and fail too when a column is added, missing or out of order.
    std::vector<std::tuple<std::string, int, bool, std::string>> english, french;
    for (const auto& c : payerColumns(Language::English))
        english.emplace_back(c.heading, c.widthDialogUnits, c.centred, c.text(payer));
    // Text is worked out per column from the same payer. The French list has two columns, without
    // the data type and the year that the English one shows.
    for (const auto& c : payerColumns(Language::French))
        french.emplace_back(c.heading, c.widthDialogUnits, c.centred, c.text(payer));
    using Row = std::tuple<std::string, int, bool, std::string>;
    EXPECT_EQ(english,
              (std::vector<Row>{{"Payer name", 154, false, "Acme"},
                                {"Identifier", 40, false, "AC01"},
                                {"Data Type", 40, false, "Cancelled"},
                                {"Year", 32, true, "2016"}}));
    EXPECT_EQ(french, (std::vector<Row>{{"Nom - Sommaire", 144, false, "Acme"}, {"Code de tri", 36, false, "AC01"}}));
    const std::tuple<const char*, const char*, const char*> types[]
        = {{"1", "Original", "Original"}, {"2", "Amended", "Modifié"}, {"3", "Cancelled", "Annulé"}, {"", "", ""}};
    // A payer without a type code gets empty text in both languages, not a default type.
    for (const auto& [code, en, fr] : types) {
        EXPECT_EQ(dataTypeText(Language::English, code), en);
        EXPECT_EQ(dataTypeText(Language::French, code), fr);
    }
}

}  // namespace
}  // namespace nr4::maintenance
