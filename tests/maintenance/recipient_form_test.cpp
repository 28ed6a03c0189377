/*
 * Drives the recipient form through whole editing sessions on real record files in a temporary
 * directory and then checks what reached the disk. A test adds a payer, opens one or more forms on
 * it, types into them or presses OK, and compares the form's record, the scripted messages, the
 * stored recipient and the payer's two counts. The fixture's globals carry the file names,
 * language and preferences, so a test sets these before it opens the form that should see them.
 * Helpers that read results open their own file set, which keeps a form's memory apart from stored
 * data. The last test needs no files and checks the address block and box texts of a record built
 * in memory.
 */
#include "store/lookup_rows.h"
#include "maintenance/recipient_form.h"
#include "maintenance/recipient_list.h"
#include "platform/records/owner.h"
#include "platform/ui/scripted_ui.h"
#include "shell/messages.h"
#include "store/file_names.h"
#include "store/file_set.h"
#include "store/payer_counts.h"
#include "store/payer_file.h"
#include "store/payer_rules.h"
#include "store/recipient_file.h"
#include "store/tax_year.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nr4::maintenance {
namespace {

namespace fs = std::filesystem;
using store::FileId;
using windows::FieldInput;
using windows::FormMode;

// Looks the name up in the 2016 layout. Tests of 2026 use the same indexes on their forms, so the
// fields shared by the years must keep their places.
int field(const char* name) { return store::recipientDef().fieldIndex(name); }
// A field only the later years' recipients hold, at the same index in each.
int laterField(const char* name) { return store::recipientCanadianNumberDef().fieldIndex(name); }

// Resolves names through field(), so it serves the fields of the 2016 layout. Tests that need a
// later field write the list out with laterField() instead.
std::vector<FieldInput> inputs(std::initializer_list<std::pair<const char*, const char*>> values)
{
    std::vector<FieldInput> out;
    for (const auto& [name, text] : values)
        out.push_back({field(name), text});
    return out;
}

// One window's form on its own files, as the recipient list opens it.
struct OpenForm {
    // Must stay declared before the form: members are built in this order, and the form's
    // constructor is handed this file set.
    store::FileSet files;
    RecipientForm form;
    OpenForm(shell::Globals& globals, ui::Ui& ui, FormMode mode, std::int64_t payer)
        : files(globals.fileNamesSource())
        , form(files, mode,
               {ui, globals.get().language,
                [language = globals.get().language](int id, const text::Placeholders& values) {
                    // The language is captured by value when the form is built. A form already
                    // open keeps its message language when a test later calls setFrench().
                    return shell::recordMessage(shell::messageTable(language), id, values);
                }},
               globals.get(), payer)
    {
    }
};

// GoogleTest builds a new fixture for each test, so the directory, globals and recorded messages
// start fresh. The tax year is the exception: it is chosen through a static call and outlives the
// fixture.
class RecipientFormTest : public ::testing::Test {
protected:
    // Declared first, hence destroyed last, after the globals and the scripted UI that are set up
    // around it.
    testing::TempDir dir;
    shell::Globals globals;
    ui::ScriptedUi ui;

    void SetUp() override
    {
        // The lookup rows must be in the directory before a test calls lookupId() or opens a form
        // that shows titles of codes.
        nr4::testing::copyLookupFiles(dir.path());
        globals.update([this](shell::GlobalValues& g) {
            g.programDir = dir.path();
            g.dataPath = dir.path().string() + "/";
            g.fileParent = (dir / "NR4P160.TPS").string();
            g.fileChild = (dir / "NR4C160.TPS").string();
        });
    }

    // Puts the process-wide year back to 2016. Without this, a test that worked in 2026 would
    // leave its year to the next one, which expects the 2016 files and layout.
    void TearDown() override { store::TaxYear::choose(2016); }

    // The working year, with its own files in the directory.
    void workIn(int year)
    {
        // A failed assertion here returns from this helper and not from the test, which would then
        // go on with the old year's file names.
        ASSERT_TRUE(store::TaxYear::choose(year));
        const auto chosen = store::TaxYear::current();
        // The year and both paths change together. A caller adds its payer after this call, since
        // a payer added earlier lies in another year's file.
        globals.update([&](shell::GlobalValues& g) {
            g.currentTaxYear = chosen;
            g.fileParent = store::payerFilePath(g.dataPath, chosen);
            g.fileChild = store::recipientFilePath(g.dataPath, chosen);
        });
    }

    void setFrench(bool french)
    {
        // Language and lookup file switch as a pair, because titles come from the lookup rows and
        // messages from the language. Call it before opening the form that should be French.
        globals.update([french](shell::GlobalValues& g) {
            g.language = french ? Language::French : Language::English;
            g.lookupName = french ? "French.TPS" : "English.TPS";
        });
    }

    std::int64_t addPayer(const char* income1 = "02", const char* income2 = "00", const char* currency2 = "USD")
    {
        store::FileSet files(globals.fileNamesSource());
        // Checks in the helpers that return a value are EXPECT, not ASSERT, because ASSERT returns
        // without a value and compiles only in void functions. A failure is therefore recorded and
        // the helper runs on.
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        EXPECT_TRUE(p.prime());
        p.record().setText(store::pyr("SLIPNAME_01"), "Payer One");
        p.record().setText(store::pyr("INCCODE01"), income1);
        p.record().setText(store::pyr("INCCODE02"), income2);
        p.record().setText(store::pyr("CURRENCYCODE02"), currency2);
        EXPECT_TRUE(p.insert());
        // Read from the record just inserted while the file set is still open. This id links
        // recipients to the payer through their PAYERAUTOINC.
        return p.record().number(store::pyr("AUTOINC"));
    }

    // Each call builds a form with a file set of its own, so two results held at once behave as
    // two windows on the same files. The id matters for Change; an insert leaves it 0.
    std::unique_ptr<OpenForm> form(FormMode mode, std::int64_t payer, std::int64_t id = 0)
    {
        auto f = std::make_unique<OpenForm>(globals, ui, mode, payer);
        EXPECT_TRUE(f->form.open(id));
        return f;
    }

    // Saves a new recipient of the payer with these inputs; its id.
    std::int64_t insert(std::int64_t payer, std::vector<FieldInput> values)
    {
        // The form and its files close when this returns, so a test that goes on to read the
        // counts has no window left open from here.
        auto f = form(FormMode::Insert, payer);
        EXPECT_TRUE(f->form.ok(values).done);
        return f->form.savedId();
    }

    // First the recipients on file, then those whose slip flag is set. Fetched by key through a
    // fresh file set, so it shows what a save wrote and not what a form believes.
    std::pair<std::int64_t, std::int64_t> counts(std::int64_t payer)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        p.record().setNumber(store::pyr("AUTOINC"), payer);
        EXPECT_TRUE(p.fetch("KeyAutoInc"));
        return {p.record().number(store::pyr("NUMBERONFILE")), p.record().number(store::pyr("NUMBERSLIPSNR"))};
    }

    // Returns the record by value, so the caller can use it after the file set here has closed.
    records::Record stored(std::int64_t id)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Recipient));
        auto& r = files.file(FileId::Recipient);
        r.record().setNumber(store::emp("AUTOINC"), id);
        EXPECT_TRUE(r.fetch("KeyAutoInc")) << "recipient " << id;
        return r.record();
    }

    std::int64_t lookupId(std::int64_t topicNumber, const char* code)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(FileId::Lookup));
        const auto row = store::findByCode(files.file(FileId::Lookup), topicNumber, code);
        EXPECT_TRUE(row) << code;
        // A missing row has already failed the check above; 0 is returned so that the empty result
        // is not dereferenced.
        return row ? row->id : 0;
    }
};

// Runs the defaults of an insert through three preference pairs, then checks the payer's income
// lines. For NY with CAN as the preferred country the result is USA and the country is locked; for
// ZZ with FRA the preference stays and the user may change it.
TEST_F(RecipientFormTest, ANewRecipientTakesThePreferencesTheImpliedCountryAndThePayersIncomeLines)
{
    const auto payer = addPayer("02", "00", "USD");
    struct Case {
        const char* prov;
        const char* country;
        std::int64_t countryRow;
        const char* expectedCountry;
        bool locked;
    };
    const Case cases[] = {
        {"ON", "CAN", 4, "CAN", true},
        {"NY", "CAN", 4, "USA", true},  // the province decides, not the preference
        {"ZZ", "FRA", 77, "FRA", false},  // outside: the user's country stands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prov);
        // The preference holds a code and the id of its lookup row. The id is looked up rather
        // than written down, so the test follows the lookup file for provinces; the country rows
        // are given as numbers.
        const auto provRow = lookupId(store::topic::provState, c.prov);
        // Set before the form is opened, because the new record is filled from these values then.
        globals.update([&](shell::GlobalValues& g) {
            g.defaultProv = c.prov;
            g.defaultProvPDL = provRow;
            g.defaultCountry = c.country;
            g.defaultCountryPDL = c.countryRow;
        });
        auto f = form(FormMode::Insert, payer);
        const auto& r = f->form.record();
        EXPECT_EQ(r.text(store::emp("PROV")), c.prov);
        EXPECT_EQ(r.number(store::emp("PDL_PROV")), provRow);
        EXPECT_EQ(r.text(store::emp("COUNTRY_CODE")), c.expectedCountry);
        EXPECT_EQ(f->form.countryLocked(), c.locked);
        // USA and row 1 are expected in all three cases, so the tax country does not follow the
        // preferred country or the province.
        EXPECT_EQ(r.text(store::emp("TAXCOUNTRYCODE")), "USA");
        EXPECT_EQ(r.number(store::emp("PDL_TAXCOUNTRY")), 1);
        EXPECT_EQ(r.text(store::emp("RCPTTYPE")), "1");
        EXPECT_EQ(r.number(store::emp("PAYERAUTOINC")), payer);
        EXPECT_EQ(r.number(store::emp("PRINT_NR")), 0);
        // The id is already reserved when the form opens, before anything is saved.
        EXPECT_GT(r.number(store::emp("AUTOINC")), 0);
        // Gives the insert up without the question that cancel() asks, so no scripted answer is
        // needed.
        f->form.abandon();
    }

    auto f = form(FormMode::Insert, payer);
    EXPECT_EQ(f->form.reportCodes(), (std::vector<std::string>{"Original", "Amended"}));
    EXPECT_EQ(f->form.reportCodeIndex(), 0);
    EXPECT_EQ(f->form.incomeLine(1).title, "02 - Other – Periodic payments");
    // addPayer() leaves this currency unset, and the line still shows CAD.
    EXPECT_EQ(f->form.incomeLine(1).currency, "CAD");
    EXPECT_FALSE(f->form.incomeLine(1).locked);
    // No income code on line 2: its three boxes take no entry.
    EXPECT_EQ(f->form.incomeLine(2).title, "00 - No income code");
    EXPECT_EQ(f->form.incomeLine(2).currency, "USD");
    EXPECT_TRUE(f->form.incomeLine(2).locked);
    for (const char* box : {"BOX16_GROSS", "BOX17_WITHHELD", "BOX18_EXEMPTCODE"})
        EXPECT_FALSE(f->form.boxLocked(field(box))) << box;
    for (const char* box : {"BOX26_GROSS", "BOX27_WITHHELD", "BOX28_EXEMPTCODE"})
        EXPECT_TRUE(f->form.boxLocked(field(box))) << box;
    f->form.abandon();

    setFrench(true);
    // A new form is needed to see French, since the earlier one was built with the English
    // settings.
    auto fr = form(FormMode::Insert, payer);
    EXPECT_EQ(fr->form.incomeLine(2).title, "00 - Aucun code de revenu");
    EXPECT_EQ(fr->form.reportCodes(), (std::vector<std::string>{"Original", "Modifié"}));
    fr->form.abandon();
}

// Types 1 and 2 describe persons: one for an individual, two for a joint account. Their name lines
// are locked because they are built from those persons. Types 3 to 5 have no persons, so the name
// lines are typed, and the number is prompted as a business number.
TEST_F(RecipientFormTest, TheLayoutFollowsTheRecipientType)
{
    struct Case {
        const char* type;
        bool first, second, locked;
        const char* en;
        const char* fr;
    };
    const Case cases[] = {
        {"1", true, false, true, "SIN", "NAS"},
        {"2", true, true, true, "SIN", "NAS"},
        {"3", false, false, false, "Business number", "Numéro d'entreprise"},
        {"4", false, false, false, "Business number", "Numéro d'entreprise"},
        {"5", false, false, false, "Business number", "Numéro d'entreprise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto en = recipientLayout(c.type, Language::English);
        EXPECT_EQ(en.firstPerson, c.first);
        EXPECT_EQ(en.secondPerson, c.second);
        EXPECT_EQ(en.nameLinesLocked, c.locked);
        EXPECT_EQ(en.sinPrompt, c.en);
        EXPECT_EQ(recipientLayout(c.type, Language::French).sinPrompt, c.fr);
    }
}

// Each line is surname, comma, given name and initial, rebuilt as the parts are accepted. Missing
// parts leave no stray comma or space: Doe and John without an initial give "Doe, John", and no
// parts at all give an empty line.
TEST_F(RecipientFormTest, NameLinesAreBuiltFromThePersonsOfIndividualsAndJointAccounts)
{
    struct Case {
        const char* type;
        const char* given1;
        const char* initial1;
        const char* surname1;
        const char* given2;
        const char* initial2;
        const char* surname2;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {"1", "Mary", "J", "Smith", "John", "K", "Doe", "Smith, Mary J", ""},
        {"2", "Mary", "J", "Smith", "John", "", "Doe", "Smith, Mary J", "Doe, John"},
        {"1", "", "", "", "", "", "", "", ""},
        {"2", "Mary", "", "Smith", "", "", "", "Smith, Mary", ""},
        // 20 + 2 + 12 + 2 characters: cut to the 30 the name line holds.
        {"1", "Maximiliano", "Q", "Vanderhoffenstein-Ar", "", "", "", "Vanderhoffenstein-Ar, Maximili", ""},
        {"1", "Émile", "É", "Gagnon-Côté", "", "", "", "Gagnon-Côté, Émile É", ""},
    };
    const auto payer = addPayer();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.surname1);
        auto f = form(FormMode::Insert, payer);
        auto& form = f->form;
        // The type comes first because it decides whether the second person gets a name line.
        form.setType(c.type);
        // The first element spells out std::pair so that the list's type can be deduced from it;
        // the others are converted to that type.
        for (const auto& [name, value] : {std::pair{"GIVEN_1", c.given1},
                                          {"INITIAL_1", c.initial1},
                                          {"SURNAME_1", c.surname1},
                                          {"GIVEN_2", c.given2},
                                          {"INITIAL_2", c.initial2},
                                          {"SURNAME_2", c.surname2}})
            ASSERT_TRUE(form.accept(field(name), value));
        // Checked without pressing OK, which shows that accept() has already rebuilt the lines.
        EXPECT_EQ(form.record().text(store::emp("NAME_01")), c.line1);
        EXPECT_EQ(form.record().text(store::emp("NAME_02")), c.line2);
        form.abandon();
    }
}

// Goes from individual to business and back twice to separate three moments. Leaving the
// individual type frees the name line but keeps its text and the persons. Returning overwrites
// whatever was typed in the line. Saving as a business clears the persons for good.
TEST_F(RecipientFormTest, ChangingTheTypeKeepsTheNameLinesUntilTheFormIsSavedAndBackRebuildsThem)
{
    const auto payer = addPayer();
    auto f = form(FormMode::Insert, payer);
    auto& form = f->form;
    // No setType() is needed before this, since a new recipient starts as type 1.
    ASSERT_TRUE(form.accept(field("GIVEN_1"), "Mary"));
    ASSERT_TRUE(form.accept(field("SURNAME_1"), "Smith"));
    form.setType("3");
    EXPECT_FALSE(form.layout().nameLinesLocked);
    EXPECT_EQ(form.record().text(store::emp("NAME_01")), "Smith, Mary");
    EXPECT_EQ(form.record().text(store::emp("GIVEN_1")), "Mary");
    // Possible because type 3 unlocked the line. This text is what the return to type 1 must throw
    // away.
    ASSERT_TRUE(form.accept(field("NAME_01"), "Acme Holdings"));
    // Back to an individual: at once from the persons again.
    form.setType("1");
    EXPECT_EQ(form.record().text(store::emp("NAME_01")), "Smith, Mary");
    form.setType("3");
    ASSERT_TRUE(form.accept(field("NAME_01"), "Acme Holdings"));
    ASSERT_TRUE(form.ok(inputs({{"NAME_01", "Acme Holdings"}})).done);

    const auto saved = stored(form.savedId());
    EXPECT_EQ(saved.text(store::emp("NAME_01")), "Acme Holdings");
    // The persons were still in the form after the change to type 3; the save is what emptied
    // them.
    EXPECT_EQ(saved.text(store::emp("GIVEN_1")), "");
    EXPECT_EQ(saved.text(store::emp("SURNAME_1")), "");
    EXPECT_EQ(saved.text(store::emp("RCPTTYPE")), "3");
}

// PRINT_NR is worked out from the amounts at each save, and the payer's second count is the number
// of recipients that carry it. The counts run (1,1), (2,1), (3,2), then (3,1) when one amount
// becomes zero and (2,0) when the other recipient is removed.
TEST_F(RecipientFormTest, TheSlipFlagAndThePayersCountsFollowInsertChangeAndDelete)
{
    const auto payer = addPayer("02", "11");
    // A second payer without recipients, there to show that the counting is kept apart by payer.
    const auto other = addPayer();
    const auto gross = insert(payer, inputs({{"SURNAME_1", "Adams"}, {"BOX16_GROSS", "1,250.00"}}));
    EXPECT_EQ(stored(gross).number("PRINT_NR"), 1);
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{1}, std::int64_t{1}));

    // An exemption code alone is no NR4 data.
    const auto codeOnly = insert(payer, inputs({{"SURNAME_1", "Brown"}, {"BOX18_EXEMPTCODE", "H"}}));
    EXPECT_EQ(stored(codeOnly).number("PRINT_NR"), 0);
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{2}, std::int64_t{1}));

    // Box 27 alone is.
    const auto withheld = insert(payer, inputs({{"SURNAME_1", "Chan"}, {"BOX27_WITHHELD", "0.01"}}));
    EXPECT_EQ(stored(withheld).number("PRINT_NR"), 1);
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{3}, std::int64_t{2}));

    {
        // The block closes this window and its files before the results are read.
        auto f = form(FormMode::Change, payer, gross);
        // Fields that are not in the input keep their stored values, so this changes the one
        // amount and leaves the surname alone.
        ASSERT_TRUE(f->form.ok(inputs({{"BOX16_GROSS", "0"}})).done);
    }
    EXPECT_EQ(stored(gross).number("PRINT_NR"), 0);
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{3}, std::int64_t{1}));

    {
        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(FileId::Recipient));
        // Removing the recipient and bringing the payer's counts up to date are reported
        // separately, so both results are checked.
        records::Result counted;
        ASSERT_TRUE(removeRecipient(files, stored(withheld), payer, counted));
        EXPECT_TRUE(counted);
    }
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{2}, std::int64_t{0}));
    EXPECT_EQ(counts(other), std::make_pair(std::int64_t{0}, std::int64_t{0}));

    // A cancelled insert changes nothing and gives its id back.
    auto f = form(FormMode::Insert, payer);
    const auto reserved = f->form.record().number(store::emp("AUTOINC"));
    ASSERT_TRUE(f->form.accept(field("BOX16_GROSS"), "5"));
    // The answer has to be queued before cancel(), which asks its question while it runs.
    ui.answer(ui::Button::Yes);
    EXPECT_TRUE(f->form.cancel({}));
    EXPECT_EQ(ui.lastMessage().title, "Changes will be lost!");
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{2}, std::int64_t{0}));
    // Getting the same id again shows that the cancelled insert left no gap in the numbering. This
    // holds as long as no other insert comes in between.
    EXPECT_EQ(insert(payer, inputs({{"SURNAME_1", "Dorr"}})), reserved);
}

// Fills a payer to the limit directly in the recipient file, then checks that the form refuses one
// more and accepts it again after a removal. The limit is on one payer's recipients, and a refusal
// must leave both the file and the counts as they were.
TEST_F(RecipientFormTest, APayerWhoseCountIsFullTakesNoMoreRecipients)
{
    const auto payer = addPayer();
    std::int64_t last = 0;
    {
        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(FileId::Recipient));
        auto& r = files.file(FileId::Recipient);
        // One transaction spans all the inserts; it covers the recipient file, and the payer's
        // counts are brought up to date after the commit.
        records::Transaction tx(files.owner(), {&r});
        for (int i = 0; i < store::mostRecipientsOfPayer; ++i) {
            ASSERT_TRUE(r.prime());
            // The rows need the payer's id to be counted for it. No amount or slip flag is set,
            // which is why the second count is expected to stay 0.
            r.record().setNumber(store::emp("PAYERAUTOINC"), payer);
            r.record().setText(store::emp("SURNAME_1"), "Many");
            ASSERT_TRUE(r.insert());
        }
        // After the loop the record still holds the last row inserted; its id is kept for the
        // removal further down.
        last = r.record().number(store::emp("AUTOINC"));
        ASSERT_TRUE(tx.commit());
        // Works the counts out from the rows written above. The form's limit check depends on the
        // payer being known as full.
        ASSERT_TRUE(store::refreshPayerCounts(files, payer));
    }
    EXPECT_EQ(counts(payer), std::make_pair(store::mostRecipientsOfPayer, std::int64_t{0}));

    {
        auto f = form(FormMode::Insert, payer);
        EXPECT_FALSE(f->form.ok(inputs({{"SURNAME_1", "One more"}, {"BOX16_GROSS", "1.00"}})).done);
        EXPECT_EQ(ui.lastMessage().title, "Too Many Recipients");
        EXPECT_NE(ui.lastMessage().text.find("32,768"), std::string::npos) << ui.lastMessage().text;
    }
    EXPECT_EQ(counts(payer), std::make_pair(store::mostRecipientsOfPayer, std::int64_t{0}));
    {
        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(FileId::Recipient));
        // Counts rows in the file itself, so a leftover from the refused insert would show even if
        // the payer's counts were right. The result is checked before it is dereferenced because
        // counting can fail.
        const auto onFile = files.file(FileId::Recipient).count();
        ASSERT_TRUE(onFile);
        EXPECT_EQ(*onFile, store::mostRecipientsOfPayer);
        // Room again once one has gone.
        records::Result counted;
        ASSERT_TRUE(removeRecipient(files, stored(last), payer, counted));
        EXPECT_TRUE(counted);
    }
    insert(payer, inputs({{"SURNAME_1", "One more"}, {"BOX16_GROSS", "1.00"}}));
    // The total is back at the limit, and the second count is 1 because this recipient is the
    // first with an amount.
    EXPECT_EQ(counts(payer), std::make_pair(store::mostRecipientsOfPayer, std::int64_t{1}));
}

// Each bad value is tried twice: alone through accept(), as when the user leaves a field, and
// among others through ok(). Both give the same message, and neither changes the form's record or
// the file. The message names the field by its caption in the user's language.
TEST_F(RecipientFormTest, WhatDoesNotFitIsRefusedWithAClearMessageAndNothingIsSaved)
{
    struct Case {
        bool french;
        const char* field;
        const char* input;
        const char* title;
        const char* text;
    };
    // The values sit just past a limit where there is one: ten digits where nine fit, three
    // decimals where two fit, 21 letters where 20 fit. The French amount uses a decimal comma, so
    // it is read as a number and refused for its sign, not its format.
    const Case cases[] = {
        {false, "BOX16_GROSS", "-12.50", "Field Value Error",
         "The amount of 16 Gross income cannot be negative: the NR4 slip has no sign, and the tax authority refuses "
         "negative amounts."},
        {true, "BOX17_WITHHELD", "-0,01", "Erreur de valeur de champ",
         "Le montant de 17 Impôt retenu ne peut pas être négatif : le feuillet NR4 n'a pas de signe et l'administration "
         "fiscale refuse les montants négatifs."},
        {false, "BOX16_GROSS", "12.345", "Field Value Error",
         "The value of 16 Gross income can have at most 2 decimals."},
        {false, "BOX16_GROSS", "1234567890", "Field Value Error",
         "The value of 16 Gross income has too many digits: at most 9 before the decimal point and 2 after it."},
        {true, "BOX16_GROSS", "1234567890", "Erreur de valeur de champ",
         "La valeur de 16 Revenu brut a trop de chiffres : au plus 9 avant la virgule et 2 après."},
        {false, "SURNAME_1", "Abcdefghijklmnopqrstu", "Field Value Error",
         "The value of Surname is too long: it can hold at most 20 characters."},
        {true, "CITY", "Łódź", "Erreur de valeur de champ",
         "La valeur de Ville contient le caractère 'Ł', qui ne peut pas être enregistré."},
        {false, "INITIAL_1", "-", "Field Value Error", "Given name & initial: an initial is one letter."},
        {true, "INITIAL_1", "1", "Erreur de valeur de champ", "Prénom & initiale : une initiale est une seule lettre."},
    };
    const auto payer = addPayer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        setFrench(c.french);
        // Empties the recorded messages so that the count of one below belongs to this case alone.
        ui.clear();
        auto f = form(FormMode::Insert, payer);
        const auto id = f->form.record().number(store::emp("AUTOINC"));
        // One field at a time: the field keeps its old value.
        EXPECT_FALSE(f->form.accept(field(c.field), c.input));
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.lastMessage().title, c.title);
        EXPECT_EQ(ui.lastMessage().text, c.text);
        EXPECT_EQ(f->form.record().number(field(c.field)), 0);

        // OK with it among other input: refused, the form stays open on the field.
        const auto outcome
            = f->form.ok({{field("SURNAME_1"), "Kept"}, {field("BOX26_GROSS"), "5"}, {field(c.field), c.input}});
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.focus, field(c.field));
        EXPECT_EQ(ui.lastMessage().text, c.text);
        EXPECT_EQ(f->form.record().text(store::emp("SURNAME_1")), "");  // nothing taken half
        f->form.abandon();
        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(FileId::Recipient));
        // Read through a separate file set after the form was given up: neither the refused save
        // nor the reserved id may leave a recipient behind.
        EXPECT_EQ(files.file(FileId::Recipient).count(), 0) << "recipient " << id;
    }
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{0}, std::int64_t{0}));
}

// An exemption code is made upper case and looked up; an unknown one shows an error text but is
// still accepted and stored. So the error mark is advice to the user and not a condition for
// saving.
TEST_F(RecipientFormTest, ExemptionCodesShowTheirDescriptionAndAnUnknownCodeIsAnErrorThatStillSaves)
{
    const auto payer = addPayer("02", "11");
    auto f = form(FormMode::Insert, payer);
    auto& english = f->form;
    struct Case {
        const char* typed;
        const char* stored;
        const char* description;
        bool error;
    };
    const Case cases[] = {
        {"", "", "", false},
        {"G", "G", "Artistic royalty", false},
        {"r", "R", "Tax treaty - 212(1)(b) ....", false},
        {"U", "U", "Non-resident actor", false},
        {"K", "K", "Error", true},
        {"1", "1", "Error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(english.accept(field("BOX28_EXEMPTCODE"), c.typed));
        EXPECT_EQ(english.record().text(store::emp("BOX28_EXEMPTCODE")), c.stored);
        // Takes a field and describes the code now in that box, while exemptionOf() further down
        // is given the code itself.
        const auto e = english.exemption(field("BOX28_EXEMPTCODE"));
        EXPECT_EQ(e.description, c.description);
        EXPECT_EQ(e.error, c.error);
    }
    // Shown in English in French too.
    setFrench(true);
    auto fr = form(FormMode::Insert, payer);
    EXPECT_EQ(fr->form.exemptionOf("O").description, "R&D cost-sharing");
    EXPECT_EQ(fr->form.exemptionOf("K").description, "Erreur");
    fr->form.abandon();

    // This form was opened before the French one and is still usable. Both lines carry the unknown
    // code, and the save goes through.
    ASSERT_TRUE(english.ok(inputs({{"SURNAME_1", "Kay"}, {"BOX18_EXEMPTCODE", "K"}, {"BOX28_EXEMPTCODE", "K"}})).done);
    EXPECT_EQ(stored(english.savedId()).text("BOX18_EXEMPTCODE"), "K");

    // The table is the program's own: without a readable lookup file the codes are judged alike.
    setFrench(false);
    // Overwrites the lookup file with text that cannot be read as records. The next form must
    // still open.
    testing::writeFile(dir / "English.TPS", "not a record file");
    auto unread = form(FormMode::Insert, payer);
    EXPECT_EQ(unread->form.exemptionOf("K").description, "Error");
    EXPECT_TRUE(unread->form.exemptionOf("K").error);
    EXPECT_EQ(unread->form.exemptionOf("I").description, "USA tax treaty");
    unread->form.abandon();
}

// ZZ stands for a province outside, so together with CAN it contradicts itself and OK is refused.
// Unlike a value that does not fit, this is found after the input was taken, so the form keeps
// what was typed and the user corrects one field.
TEST_F(RecipientFormTest, AMismatchedProvinceAndCountryStopsTheSave)
{
    const auto payer = addPayer();
    auto f = form(FormMode::Insert, payer);
    auto& form = f->form;
    form.setType("3");
    // ZZ must come before the country: it unlocks the country, which ON or NY would fix by
    // themselves.
    form.setProvince(lookupId(store::topic::provState, "ZZ"), "ZZ");
    EXPECT_FALSE(form.countryLocked());
    form.setCountry(4, "CAN");
    ASSERT_TRUE(form.accept(field("GIVEN_1"), "Stays"));
    const auto outcome = form.ok(inputs({{"NAME_01", "Acme"}, {"BOX16_GROSS", "10"}}));
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(form.mismatchRefused());
    EXPECT_TRUE(form.provinceFlagged());
    // The focus goes to the province, the field that is also marked, although it was the country
    // that was changed last.
    EXPECT_EQ(outcome.focus, field("PROV"));
    EXPECT_EQ(ui.lastMessage().title, "ERROR requiring correction");
    EXPECT_EQ(ui.lastMessage().text, "Mismatched province and country");
    // The persons are cleared only by a save; the slip flag is worked out all the same.
    EXPECT_EQ(form.record().text(store::emp("GIVEN_1")), "Stays");
    EXPECT_EQ(form.record().number(store::emp("PRINT_NR")), 1);
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{0}, std::int64_t{0}));

    // A new province clears the mark and implies the country; then it saves.
    form.setProvince(lookupId(store::topic::provState, "ON"), "ON");
    EXPECT_FALSE(form.provinceFlagged());
    EXPECT_TRUE(form.countryLocked());
    EXPECT_EQ(form.record().text(store::emp("COUNTRY_CODE")), "CAN");
    // Only the name is sent this time. The 10 in box 16 is still in the form from the refused
    // attempt, which is why the slip count becomes 1.
    ASSERT_TRUE(form.ok(inputs({{"NAME_01", "Acme"}})).done);
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{1}, std::int64_t{1}));
}

// The lookup row decides the stored code, not the text passed with it. When the row is missing
// from a readable file the result is Canada, row 4, but when the file itself is missing the stored
// codes must stay. Mixing up these two cases would turn foreign recipients into Canadian ones.
TEST_F(RecipientFormTest, CountryCodesComeFromTheirRowsAndAMissingLookupFileReplacesNothing)
{
    const auto payer = addPayer();
    auto f = form(FormMode::Insert, payer);
    f->form.setProvince(lookupId(store::topic::provState, "ZZ"), "ZZ");
    f->form.setCountry(77, "XXX");  // the row decides the code
    f->form.setTaxCountry(999999, "FRA");  // no such row: Canada
    ASSERT_TRUE(f->form.ok(inputs({{"SURNAME_1", "Roux"}})).done);
    auto saved = stored(f->form.savedId());
    EXPECT_EQ(saved.text(store::emp("COUNTRY_CODE")), "FRA");
    EXPECT_EQ(saved.text(store::emp("TAXCOUNTRYCODE")), "CAN");
    EXPECT_EQ(saved.number(store::emp("PDL_TAXCOUNTRY")), 4);

    // Goes before the switch to French, so the form opened next is pointed at a file that is no
    // longer there.
    fs::remove(dir / "French.TPS");
    setFrench(true);
    ui.clear();
    auto g = std::make_unique<OpenForm>(globals, ui, FormMode::Change, payer);
    ASSERT_TRUE(g->form.open(f->form.savedId()));
    ASSERT_FALSE(ui.shown().empty());  // the missing file was reported
    ASSERT_TRUE(g->form.ok(inputs({{"CITY", "Lyon"}})).done);
    saved = stored(f->form.savedId());
    EXPECT_EQ(saved.text(store::emp("CITY")), "Lyon");
    // This is the telling check: FRA and row 77 would have become CAN and row 4 if the missing
    // file were treated like a missing row.
    EXPECT_EQ(saved.text(store::emp("COUNTRY_CODE")), "FRA");
    EXPECT_EQ(saved.number(store::emp("PDL_COUNTRY")), 77);
    EXPECT_EQ(saved.text(store::emp("TAXCOUNTRYCODE")), "CAN");
}

// Both windows read the recipient before either saves. The second save finds the stored record
// changed, writes nothing, loads the other user's values and asks for a reload. The user's own
// entries stay available in before(), so nothing typed is lost.
TEST_F(RecipientFormTest, TheSecondOfTwoWindowsChangingOneRecipientIsRefusedAndShownTheOtherValues)
{
    const auto payer = addPayer();
    const auto id = insert(payer, inputs({{"SURNAME_1", "Adams"}, {"CITY", "Boston"}}));
    auto first = form(FormMode::Change, payer, id);
    auto second = form(FormMode::Change, payer, id);
    ASSERT_TRUE(first->form.ok(inputs({{"CITY", "Paris"}, {"BOX16_GROSS", "100"}})).done);

    ui.clear();
    const auto outcome = second->form.ok(inputs({{"CITY", "Lyon"}}));
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.reload);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().id, 8);
    EXPECT_EQ(second->form.record().text(store::emp("CITY")), "Paris");
    // Amounts are held in hundredths: the 100 typed in the first window is 10000 here.
    EXPECT_EQ(second->form.record().number(store::emp("BOX16_GROSS")), 10000);
    EXPECT_EQ(second->form.before().text(store::emp("CITY")), "Lyon");  // Ctrl+H recalls the user's own
    EXPECT_EQ(stored(id).text("CITY"), "Paris");

    // Saving again now stores the user's choice over the other values.
    ASSERT_TRUE(second->form.ok(inputs({{"CITY", "Lyon"}})).done);
    EXPECT_EQ(stored(id).text("CITY"), "Lyon");
    EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{1}, std::int64_t{1}));
}

// The counts must not depend on what a window saw when it opened. Insert first, they go from (1,1)
// to (2,2) and then (2,1); change first, to (1,0) and then (2,1). A form that wrote back counts
// remembered from opening would lose one of the two steps.
TEST_F(RecipientFormTest, ThePayersCountsAreRightWhicheverOfTwoSavesComesFirst)
{
    for (bool insertFirst : {true, false}) {
        SCOPED_TRACE(insertFirst ? "insert first" : "change first");
        // A new payer for each pass, so the second order starts from zero and not from the first
        // pass's recipients.
        const auto payer = addPayer();
        const auto existing = insert(payer, inputs({{"SURNAME_1", "Adams"}, {"BOX16_GROSS", "10"}}));
        // Both windows open before either saves.
        auto change = form(FormMode::Change, payer, existing);
        auto add = form(FormMode::Insert, payer);
        // The saves are lambdas so that the two orders share one set of steps. A failed ASSERT
        // leaves just the lambda, and the count check still runs.
        auto saveChange = [&] { ASSERT_TRUE(change->form.ok(inputs({{"BOX16_GROSS", "0"}})).done); };
        auto saveInsert = [&] {
            ASSERT_TRUE(add->form.ok(inputs({{"SURNAME_1", "Baker"}, {"BOX17_WITHHELD", "3"}})).done);
        };
        if (insertFirst) {
            saveInsert();
            saveChange();
        } else {
            saveChange();
            saveInsert();
        }
        EXPECT_EQ(counts(payer), std::make_pair(std::int64_t{2}, std::int64_t{1}));
    }
}

// What the form offers follows the layout of the working year: own slip codes in 2025 and 2026,
// the Canadian number in 2026, and nothing of either in 2016. The prompt for the foreign number
// changes with the year too.
TEST_F(RecipientFormTest, EachYearsFormHoldsTheFieldsOfItsRecipientsAnd2016NoneOfTheLaterOnes)
{
    struct Case {
        int year;
        bool slipCodes, canadianNumber;
        const char* sinPrompt;
    };
    const Case cases[] = {
        {2016, false, false, "SIN"},
        {2025, true, false, "SIN"},
        {2026, true, true, "Foreign tax number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        // Before the payer is added, so that payer and recipient both lie in the files of this
        // year.
        workIn(c.year);
        const auto payer = addPayer("02", "00", "USD");
        auto f = form(FormMode::Insert, payer);
        EXPECT_EQ(f->form.slipCodes(), c.slipCodes);
        EXPECT_EQ(f->form.canadianNumber(), c.canadianNumber);
        EXPECT_EQ(f->form.layout().sinPrompt, c.sinPrompt);
        if (c.year == 2016) {
            // The layout of 2016 itself, and no own code to take: line 2 stays the payer's, locked.
            EXPECT_EQ(&f->form.record().def(), &store::recipientDef());
            const records::Record before = f->form.record();
            // In 2016 these setters must do nothing, as there are no fields to hold the values.
            // Comparing against a copy taken before shows that no other field was touched either.
            f->form.setSlipIncomeCode(2, "11");
            f->form.setCanadianNumberKind(1);
            EXPECT_TRUE(f->form.record().sameValues(before));
            EXPECT_TRUE(f->form.incomeLine(2).locked);
        }
        f->form.abandon();
    }
}

TEST_F(RecipientFormTest, TheRecipientsOwnCodesAndCanadianNumberAreSavedAndReadBack)
{
    workIn(2026);
    const auto payer = addPayer("02", "00", "USD");
    auto f = form(FormMode::Insert, payer);
    // Blank is the payer's: line 2 has no income code and takes no amounts.
    EXPECT_EQ(f->form.incomeLine(2).payerCode, "00");
    EXPECT_EQ(f->form.incomeLine(2).payerCurrency, "USD");
    EXPECT_TRUE(f->form.boxLocked(field("BOX26_GROSS")));
    f->form.setSlipIncomeCode(2, "11");
    f->form.setSlipCurrency(2, "CAD");
    f->form.setSlipCurrency(1, "USD");
    EXPECT_FALSE(f->form.boxLocked(field("BOX26_GROSS")));
    EXPECT_EQ(f->form.incomeLine(2).title, "11 - Royalties – Copyright");
    EXPECT_EQ(f->form.incomeLine(2).currency, "CAD");
    EXPECT_EQ(f->form.incomeLine(1).currency, "USD");
    // The payer's own currency stays visible beside the override, so the user can see what blank
    // would give.
    EXPECT_EQ(f->form.incomeLine(1).payerCurrency, "CAD");
    EXPECT_EQ(f->form.canadianNumberKinds(),
              (std::vector<std::string>{"None", "SIN, ITN or TTN", "Business number", "Trust number"}));
    // An index into the list above: 2 is the business number, stored as "bn" rather than as its
    // position or its translated caption.
    f->form.setCanadianNumberKind(2);
    ASSERT_TRUE(
        f->form.ok({{field("SURNAME_1"), "Kept"}, {laterField("CIN"), "123456789rc0001"}, {field("BOX26_GROSS"), "5"}})
            .done)
        << ui.lastMessage().text;
    const auto id = f->form.savedId();
    auto saved = stored(id);
    // Stays blank although the line shows code 02. Storing the payer's code here would tie the
    // recipient to it after the payer's line changed.
    EXPECT_EQ(saved.text(store::empLater("SLIPINCCODE01")), "");
    EXPECT_EQ(saved.text(store::empLater("SLIPINCCODE02")), "11");
    EXPECT_EQ(saved.text(store::empLater("SLIPCURRENCY01")), "USD");
    EXPECT_EQ(saved.text(store::empLater("SLIPCURRENCY02")), "CAD");
    EXPECT_EQ(saved.text(store::empLater("CINKIND")), "bn");
    // Typed as rc and stored as RC: letters of the number are made upper case.
    EXPECT_EQ(saved.text(store::empLater("CIN")), "123456789RC0001");

    // Opened again: the lines and the kind as saved; a code made blank is the payer's again.
    auto g = form(FormMode::Change, payer, id);
    EXPECT_EQ(g->form.incomeLine(2).title, "11 - Royalties – Copyright");
    EXPECT_EQ(g->form.canadianNumberKindIndex(g->form.record()), 2);
    g->form.setSlipIncomeCode(2, "");
    EXPECT_TRUE(g->form.incomeLine(2).locked);
    EXPECT_EQ(g->form.incomeLine(2).title, "00 - No income code");
    ASSERT_TRUE(g->form.ok({}).done) << ui.lastMessage().text;
    EXPECT_EQ(stored(id).text(store::empLater("SLIPINCCODE02")), "");
}

// A number is checked against the shape of its kind as it is typed, but whether number and kind
// are both given is checked at OK, since the user fills one before the other. Each refusal puts
// the focus on the field to correct, which is the kind when the number came without one.
TEST_F(RecipientFormTest, ACanadianNumberOfTheWrongShapeIsRefusedNamingTheFieldAndNothingIsSaved)
{
    workIn(2026);
    const auto payer = addPayer();
    struct Case {
        bool french;
        int kind;  // the list's item
        const char* number;
        const char* refusedField;
        const char* text;
    };
    // The first three miss their shape narrowly: eight digits for nine, three digits after the
    // letters for four, and a digit where the trust number begins with a letter.
    const Case cases[] = {
        {false, 1, "12345678", "CIN",
         "Canadian identification number: A Canadian number of this kind has the shape 999999999 (9 a digit, A a "
         "letter)."},
        {true, 2, "123456789RC001", "CIN",
         "Numéro d'identification canadien : Un numéro canadien de ce genre a la forme 999999999AA9999 (9 un chiffre, "
         "A une lettre)."},
        {false, 3, "123456789", "CIN",
         "Canadian identification number: A Canadian number of this kind has the shape A99999999 (9 a digit, A a "
         "letter)."},
        // Told at OK: the two go together.
        {false, 0, "046454286", "CINKIND", "Kind of Canadian number: A Canadian number is given without its kind."},
        {false, 1, "", "CIN",
         "Canadian identification number: The kind of Canadian number is given without the number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        setFrench(c.french);
        ui.clear();
        auto f = form(FormMode::Insert, payer);
        // Before the number, because the shape to check against comes from the kind chosen at that
        // moment.
        f->form.setCanadianNumberKind(c.kind);
        // True for the cases that fail on shape: the refused field is the number and the number is
        // not empty. The other two pass accept() and fail in ok().
        const bool shape = std::string(c.refusedField) == "CIN" && *c.number;
        // As it is typed: refused, and the field keeps its old value.
        EXPECT_EQ(f->form.accept(laterField("CIN"), c.number), !shape);
        if (shape) {
            ASSERT_EQ(ui.shown().size(), 1u);
            EXPECT_EQ(ui.lastMessage().title, c.french ? "Erreur de valeur de champ" : "Field Value Error");
            EXPECT_EQ(ui.lastMessage().text, c.text);
            EXPECT_EQ(f->form.record().text(store::empLater("CIN")), "");
        }
        const auto outcome = f->form.ok({{field("SURNAME_1"), "Kept"}, {laterField("CIN"), c.number}});
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.focus, laterField(c.refusedField));
        EXPECT_EQ(ui.lastMessage().text, c.text);
        f->form.abandon();
        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(FileId::Recipient));
        EXPECT_EQ(files.file(FileId::Recipient).count(), 0);
    }
    // The right shape goes through.
    setFrench(false);
    auto f = form(FormMode::Insert, payer);
    f->form.setCanadianNumberKind(3);
    EXPECT_TRUE(f->form.accept(laterField("CIN"), "t12345678"));
    // The number is not sent again; it stays in the form from accept() and is saved with its
    // letter in upper case.
    EXPECT_TRUE(f->form.ok({{field("SURNAME_1"), "Kept"}}).done) << ui.lastMessage().text;
    EXPECT_EQ(stored(f->form.savedId()).text(store::empLater("CIN")), "T12345678");
}

// Builds the record directly in memory, so neither the fixture nor the year's files are involved.
// The block has five lines, and empty ones close up: without a second name or address line the
// city moves up to the third, and the blanks fall to the end.
TEST(RecipientList, TheFactsShowTheAddressBlockAndTheBoxesInTheUsersLanguage)
{
    records::Record r(store::recipientDef());
    r.setText(store::emp("NAME_01"), "Smith, Mary J");
    r.setText(store::emp("ADDR_01"), "12 Long Road");
    r.setText(store::emp("CITY"), "Springfield-on-the-River");
    r.setText(store::emp("PROV"), "NY");
    r.setText(store::emp("PCODE"), "12345-6789");
    // Hundredths again: 123456789 is shown as 1,234,567.89, and the 5 below as 0.05 with its
    // leading zeros.
    r.setNumber(store::emp("BOX16_GROSS"), 123456789);
    r.setNumber(store::emp("BOX17_WITHHELD"), 5);
    r.setText(store::emp("BOX18_EXEMPTCODE"), "G");
    const auto en = recipientFacts(&r, Language::English);
    EXPECT_EQ(en.address,
              (AddressBlock{"Smith, Mary J", "12 Long Road", "Springfield-on-the-River  NY  12345", "", ""}));
    EXPECT_EQ(en.boxes, (std::array<std::string, 6>{"1,234,567.89", "0.05", "G", "0.00", "0.00", ""}));
    const auto fr = recipientFacts(&r, Language::French);
    // French groups the digits with no-break spaces, written as escapes because they look like
    // ordinary ones.
    EXPECT_EQ(fr.boxes[0], "1\u00a0234\u00a0567,89");

    // Outside Canada and the United States: no province and no country line.
    r.setText(store::emp("NAME_02"), "Smith, John");
    r.setText(store::emp("ADDR_02"), "Flat 3");
    r.setText(store::emp("CITY"), "Paris");
    r.setText(store::emp("PROV"), "ZZ");
    r.setText(store::emp("PCODE"), "75001");
    // With both names and both address lines filled, the city takes the fifth and last line. ZZ
    // and the postal code are left out.
    EXPECT_EQ(recipientAddressBlock(r),
              (AddressBlock{"Smith, Mary J", "Smith, John", "12 Long Road", "Flat 3", "Paris"}));
    // No city: the province line stands alone.
    r.setText(store::emp("CITY"), "");
    r.setText(store::emp("PROV"), "BC");
    EXPECT_EQ(recipientAddressBlock(r)[4], "  BC  75001");

    // A null record is allowed and gives blank facts, so a caller without a selected recipient
    // needs no case of its own.
    const auto empty = recipientFacts(nullptr, Language::English);
    EXPECT_EQ(empty.address, AddressBlock{});
    // Captions are in the same order as the boxes: index 2 is box 18, where the facts above hold
    // the G.
    EXPECT_EQ(factCaptions(Language::French)[2], "18 Code d'exemption");
}

}  // namespace
}  // namespace nr4::maintenance
