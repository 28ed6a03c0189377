/*
 * Tests the import that carries last year's payers and recipients into the current year's files.
 * Plain tests cover the rules for dates, the packed options and the captions. The others write
 * last year's files through the fixture, run the import directly, through its session or through
 * the command, and read the new files back. They follow what the year, money and delete options do
 * to each record, and check that a failure or a cancel leaves whole payers only. Last year's files
 * must come out of it unchanged.
 */
#include "transfer/prior_import.h"

#include "store/payer_rules.h"

#include "platform/records/collation.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/scripted_ui.h"
#include "support/as_user.h"
#include "transfer_fixture.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace nr4::transfer {
namespace {

using testing::PayerFiles;
using testing::TransferTest;
namespace fs = std::filesystem;

TEST(PriorImportRules, PeriodEndMovesToTheTargetYearWithTheEndOfFebruary)
{
    // Dates are whole numbers of the form year, month, day: moving 20150630 to 2016 keeps 0630 and
    // gives 20160630.
    struct Case {
        long date;
        int year;
        long expected;
    };
    // The last day of February stays the last day. 20150228 becomes 20160229, as 2016 is a leap
    // year; for 2100 it stays the 28th, since a century is a leap year only when 400 divides it.
    const Case cases[] = {
        {20151231, 2016, 20161231}, {20150630, 2016, 20160630},
        {20150228, 2016, 20160229},  // into a leap year
        {20160229, 2015, 20150228},  // out of one
        {20150228, 2017, 20170228}, {20230228, 2024, 20240229},  // every leap year, not only a few
        {20150228, 2100, 21000228},  // a century that is no leap year
        {20150228, 2000, 20000229},  // one that is
        {20140131, 2015, 20150131}, {0, 2016, 0},  // no period end stays none
    };
    for (const auto& c : cases)
        EXPECT_EQ(movePeriodEnd(c.date, c.year), c.expected) << c.date << " to " << c.year;
}

TEST(PriorImportRules, OptionsTravelPackedInTheRunMode)
{
    // Each option has its own bit: year 1, money 2, delete 4, so all three make 7.
    EXPECT_EQ(packRunMode({true, true, true}), 7);
    EXPECT_EQ(packRunMode({true, false, false}), 1);
    EXPECT_EQ(packRunMode({false, true, false}), 2);
    EXPECT_EQ(packRunMode({false, false, true}), 4);
    // Goes through each of the eight combinations, so that no option is lost or swapped between
    // packing and unpacking.
    for (int mode = 0; mode < 8; ++mode)
        EXPECT_EQ(packRunMode(unpackRunMode(mode)), mode);
}

TEST(PriorImportRules, CaptionsNameBothYearsInEitherLanguage)
{
    // The captions take the current year as argument and work out the year before it; 2016 gives
    // 2015.
    const auto en = priorImportTexts(Language::English, 2016);
    EXPECT_EQ(en.title, "Transfer Prior Year's Data");
    EXPECT_EQ(en.yearOption, "  Set tax year 2015 and prior to 2016?");
    EXPECT_EQ(en.moneyOption, "  Set 2015 and prior financial data to zero?");
    EXPECT_EQ(en.deleteOption, "  Delete recipients with no 2015 financial data?");
    EXPECT_EQ(en.progressTitle, "Processing Records");
    const auto fr = priorImportTexts(Language::French, 2016);
    EXPECT_EQ(fr.title, "Transférer données de l'année précédente");
    EXPECT_EQ(fr.yearOption, "  Régler l'année imposable 2015 et avant à 2016?");
    EXPECT_EQ(fr.moneyOption, "  Régler données financières 2015 et avant à zéro?");
    EXPECT_EQ(fr.deleteOption, "  Supprimer bénéficiaires n'ayant aucune donnée financière 2015?");
    EXPECT_EQ(fr.continueButton, "&Continuer");
    EXPECT_EQ(fr.cancelButton, "Annuler");
    EXPECT_EQ(fr.fromPrompt, "&De");
    EXPECT_EQ(fr.toPrompt, "&À");
    EXPECT_EQ(fr.progressTitle, "Traitement des enregistrements");
    EXPECT_EQ(fr.progressCancel, "Annuler");
    EXPECT_EQ(en.progressCancel, "Cancel");
}

// Runs the import from the prior directory into the data directory's two files, without the
// session. The source and the current year keep the request's defaults; a test for another year
// fills in its own request.
class PriorImport : public TransferTest {
protected:
    TransferOutcome import(PriorImportOptions options, ui::Progress* progress = nullptr)
    {
        PriorImportRequest request;
        request.fromDir = dir("prior");
        request.toParent = store::payerFilePath(dir("data"));
        request.toChild = store::recipientFilePath(dir("data"));
        request.programDir = m_root / "start";
        request.options = options;
        return importPriorYear(request, progress);
    }
};

TEST_F(PriorImport, AllOptionsCarryA2015PayerInto2016WithoutLastYearsAmounts)
{
    std::int64_t oldId = 0;
    {
        auto old = prior();
        old.addPayer("Filler");  // so that ids of the two years differ
        // Becomes payer 2 in last year's file, after the filler, while the import has to give it
        // id 3.
        oldId = old.addPayer("Acme", "2015", 20150228);
        old.addRecipient(oldId, "Paid", 500000);
        // No amounts at all: the delete option is to leave this recipient behind.
        old.addRecipient(oldId, "Unpaid", 0);
        old.addRecipient(oldId, "Also paid", 120000);
    }
    {
        auto now = current();
        // Takes id 1 in the new file, so the imported payers follow as 2 and 3.
        now.addPayer("Already here", "2016", 20161231);
    }
    const auto outcome = import({true, true, true});
    ASSERT_TRUE(outcome.failure.ok()) << outcome.failure.message();
    EXPECT_EQ(outcome.payers, 2);
    EXPECT_EQ(outcome.end, ui::RunEnd::Completed);

    auto now = current();
    const auto payers = now.payers();
    ASSERT_EQ(payers.size(), 3u);
    const auto& acme = payers[2];
    EXPECT_EQ(acme.text(store::pyr("SLIPNAME_01")), "Acme");
    EXPECT_EQ(acme.number(store::pyr("AUTOINC")), 3);
    EXPECT_NE(acme.number(store::pyr("AUTOINC")), oldId);
    EXPECT_EQ(acme.text(store::pyr("YEAR")), "2016");
    // 20150228 moves to the end of February in a leap year.
    EXPECT_EQ(acme.number(store::pyr("PERIODENDDATE")), 20160229);
    // The year option makes the payer a new original return. These three fields held 1, 2 and 2
    // last year, as the test with the option off shows.
    EXPECT_EQ(acme.text(store::pyr("SUMMARYTYPE")), "0");
    EXPECT_EQ(acme.text(store::pyr("DATAORGAMCXL")), "1");
    EXPECT_EQ(acme.text(store::pyr("FILINGMETHOD")), "3");
    for (const char* amount : {"TAXREMITTANCES", "GROSSNR601_602", "TAXNR601_602"})
        EXPECT_EQ(acme.number(amount), 0) << amount;
    EXPECT_EQ(acme.text(store::pyr("MEMO")), "notes of Acme");
    // Recounted from the recipients copied: the one without amounts stayed behind.
    EXPECT_EQ(acme.number(store::pyr("NUMBERONFILE")), 2);
    // Two recipients on file but no slips: this count takes recipients with amounts, and the money
    // option has set theirs to zero.
    EXPECT_EQ(acme.number(store::pyr("NUMBERSLIPSNR")), 0);

    const auto recipients = now.recipientsOf(acme.number(store::pyr("AUTOINC")));
    ASSERT_EQ(recipients.size(), 2u);
    for (const auto& r : recipients) {
        // Whether a recipient is left behind must be decided on last year's amounts. Judged after
        // the zeroing, all three would look unpaid and none would be copied.
        EXPECT_NE(r.text(store::emp("NAME_01")), "Unpaid");
        EXPECT_EQ(r.number(store::emp("PRINT_NR")), 0);
        for (const char* box : {"BOX16_GROSS", "BOX17_WITHHELD", "BOX26_GROSS", "BOX27_WITHHELD"})
            EXPECT_EQ(r.number(box), 0) << box;
        // The recipient's own particulars come along; the amounts and the print mark do not.
        EXPECT_EQ(r.text(store::emp("FOREIGNSIN")), "TIN-" + std::string(r.text(store::emp("NAME_01"))));
    }
    // Nothing of last year changed.
    auto old = prior();
    EXPECT_EQ(old.payers()[1].text("YEAR"), "2015");
    // The recipient left out of the new year is still in last year's file.
    EXPECT_EQ(old.recipients().size(), 3u);
}

// Into a later year's layout, field by field: what last year's records hold
// comes along, what the new year adds starts blank, and the new year's return
// is an original, without the note of last year's amended one.
TEST_F(PriorImport, ALaterYearTakesEveryFieldLastYearHoldsAndStartsItsOwnBlank)
{
    // The chosen tax year is shared by the whole process. The destructor sets it back to 2016 even
    // when an ASSERT leaves the test early, so that the tests after this one find the year they
    // expect.
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    struct Field {
        bool payer;
        records::FieldRef field;
        const char* stored;  // set where last year's layout holds the field
        const char* carried;  // found where the new year's holds it
    };
    // One table serves for writing last year's records and for checking the new ones. Where the
    // two texts differ the import must change the value: a stored DATAORGAMCXL of 2 arrives as 1,
    // and the amendment note arrives blank.
    const Field fields[] = {
        {true, store::pyr("SLIPNAME_01"), "Acme", "Acme"},
        {true, store::pyr("DATAORGAMCXL"), "2", "1"},
        {true, store::pyr("SUMMARYTYPE"), "1", "0"},
        {true, store::pyrLater("AMENDMENTNOTE"), "Box 16 was corrected", ""},
        {false, store::emp("NAME_01"), "Paid", "Paid"},
        {false, store::emp("FOREIGNSIN"), "TIN-7", "TIN-7"},
        {false, store::empLater("SLIPINCCODE01"), "46", "46"},
        {false, store::empLater("SLIPCURRENCY01"), "USD", "USD"},
        {false, store::empLater("SLIPINCCODE02"), "11", "11"},
        {false, store::empLater("SLIPCURRENCY02"), "CAD", "CAD"},
        {false, store::empLater("CINKIND"), nullptr, ""},
        {false, store::empLater("CIN"), nullptr, ""},
    };
    const auto set = [](records::Record& record, bool payer, const Field& f) {
        // A field that the year's layout lacks has a negative index and is skipped, so the same
        // table fits each pair of years.
        if (f.payer == payer && f.stored && record.field(f.field) >= 0) {
            ASSERT_TRUE(record.setText(f.field, f.stored)) << record.def().qualifiedName(record.field(f.field));
        }
    };
    for (const auto& [from, into] : {std::pair{2025, 2026}, std::pair{2024, 2025}}) {
        SCOPED_TRACE(std::to_string(from) + " into " + std::to_string(into));
        // Chosen before the paths and layouts are asked for, because they follow the current year.
        ASSERT_TRUE(store::TaxYear::choose(into));
        const auto source = priorYearFiles(into);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->year, from);
        const auto lastYear = *store::TaxYear::described(from);
        const auto year = store::TaxYear::current();
        {
            // Opened with last year's own description, so that the records are written in the
            // layout the import will meet.
            PayerFiles old(dir("prior") + source->payerFile, dir("prior") + source->recipientFile, true,
                           &lastYear.description());
            // 2025 * 10000 + 1231 gives 20251231, the last day of last year.
            const auto id = old.addPayer("Acme", std::to_string(from), from * 10000 + 1231);
            auto& p = old.payerFile().record();
            for (const auto& f : fields)
                set(p, true, f);
            // Rewrites the payer just added, which is still the current record.
            ASSERT_TRUE(old.payerFile().change());
            for (const char* name : {"Paid", "Also paid", "Unpaid"}) {
                const auto r = old.addRecipient(id, name, std::string(name) == "Unpaid" ? 0 : 1000);
                auto& e = old.recipientFile().record();
                e.clear();
                e.setNumber(store::emp("AUTOINC"), r);
                // Reads the recipient back by its id before the change, so that the fields not in
                // the table keep what the fixture gave them.
                ASSERT_TRUE(old.recipientFile().fetch("KeyAutoInc"));
                // Each keeps its own name.
                for (const auto& f : fields)
                    if (e.field(f.field) != e.field(store::emp("NAME_01")))
                        set(e, false, f);
                ASSERT_TRUE(old.recipientFile().change());
            }
        }
        PriorImportRequest request;
        request.fromDir = dir("prior");
        request.source = *source;
        request.toParent = store::payerFilePath(dir("data"));
        request.toChild = store::recipientFilePath(dir("data"));
        request.programDir = m_root / "start";
        // The amounts stay, so the recount finds two slips, while the recipient without amounts is
        // left behind.
        request.options = {true, false, true};
        request.currentYear = into;
        const auto outcome = importPriorYear(request, nullptr);
        ASSERT_TRUE(outcome.failure.ok()) << outcome.failure.message();
        EXPECT_EQ(outcome.payers, 1);
        EXPECT_EQ(outcome.recipients, 2);

        PayerFiles now(store::payerFilePath(dir("data")), store::recipientFilePath(dir("data")), false,
                       &year.description());
        const auto payers = now.payers();
        ASSERT_EQ(payers.size(), 1u);
        const auto& payer = payers[0];
        EXPECT_EQ(payer.text(store::pyr("YEAR")), std::to_string(into));
        // Recounted from the two recipients with amounts, not last year's 41 and 40.
        EXPECT_EQ(payer.number(store::pyr("NUMBERONFILE")), 2);
        EXPECT_EQ(payer.number(store::pyr("NUMBERSLIPSNR")), 2);
        const auto recipients = now.recipientsOf(payer.number(store::pyr("AUTOINC")));
        ASSERT_EQ(recipients.size(), 2u);
        for (const auto& f : fields) {
            // The first recipient is the one named "Paid", as the table expects; the second is
            // checked by its name alone below.
            const records::Record& record = f.payer ? payer : recipients[0];
            const int field = record.field(f.field);
            if (field < 0)
                continue;  // the Canadian number, which 2025 does not hold
            const auto& lastLayout = f.payer ? store::payerLayout(store::Handle::Previous, lastYear.description())
                                             : store::recipientLayout(store::Handle::Previous, lastYear.description());
            // A field has a value to carry only if last year's layout holds it as well. One that
            // is new in this layout must be blank, even where the table has a text for it.
            const bool held = f.stored && lastLayout.fieldIndex(f.field) >= 0;
            EXPECT_EQ(record.text(field), held ? f.carried : "") << record.def().qualifiedName(field);
        }
        EXPECT_EQ(recipients[1].text(store::emp("NAME_01")), "Also paid");
        // The next pair starts with empty directories, which the count of exactly one payer relies
        // on.
        fs::remove_all(m_root / "prior");
        fs::remove_all(m_root / "data");
        fs::create_directories(m_root / "prior");
        fs::create_directories(m_root / "data");
    }
}

TEST_F(PriorImport, APayerWithMoreRecipientsThanItsCountHoldsIsRefusedWhole)
{
    {
        auto old = prior();
        old.addRecipient(old.addPayer("Small"), "One", 100);
        const auto big = old.addPayer("Big");
        // One transaction for all the inserts, since a commit for each recipient would make the
        // test slow.
        records::Transaction tx(old.recipientFile().owner(), {&old.recipientFile()});
        // The comparison includes the limit, which adds one recipient more than a payer may have.
        for (int i = 0; i <= store::mostRecipientsOfPayer; ++i)
            old.addRecipient(big, "R", 100);
        ASSERT_TRUE(tx.commit());
    }
    const auto outcome = import({false, false, false});
    EXPECT_TRUE(store::tooManyRecipients(outcome.failure)) << outcome.failure.message();
    EXPECT_EQ(outcome.failure.value("Payer"), "Big");
    // The small payer was finished before the big one was refused, and it stays.
    EXPECT_EQ(outcome.payers, 1);

    auto now = current();
    const auto payers = now.payers();
    ASSERT_EQ(payers.size(), 1u);
    EXPECT_EQ(payers[0].text(store::pyr("SLIPNAME_01")), "Small");
    EXPECT_EQ(now.recipients().size(), 1u) << "none of the refused payer's recipients";
}

TEST_F(PriorImport, YearOptionOffMovesAnOlderPayerToLastYearOnly)
{
    {
        auto old = prior();
        const auto id = old.addPayer("Old", "2014", 20140228);
        old.addRecipient(id, "Paid", 80000);
    }
    // With all options off the payer is still brought up to last year: 2014 becomes 2015 and
    // 20140228 becomes 20150228.
    ASSERT_TRUE(import({false, false, false}).failure.ok());
    auto now = current();
    const auto payers = now.payers();
    ASSERT_EQ(payers.size(), 1u);
    EXPECT_EQ(payers[0].text("YEAR"), "2015");
    EXPECT_EQ(payers[0].number("PERIODENDDATE"), 20150228);
    // Only the year option marks the payer as a new original return.
    EXPECT_EQ(payers[0].text("SUMMARYTYPE"), "1");
    EXPECT_EQ(payers[0].text("DATAORGAMCXL"), "2");
    EXPECT_EQ(payers[0].text("FILINGMETHOD"), "2");
    // The money option is off, so the summary amount arrives as it was, and so does the
    // recipient's below.
    EXPECT_EQ(payers[0].number("TAXREMITTANCES"), 150000);
    const auto recipients = now.recipientsOf(payers[0].number("AUTOINC"));
    ASSERT_EQ(recipients.size(), 1u);
    EXPECT_EQ(recipients[0].number("BOX16_GROSS"), 80000);
    // The counts are worked out anew even without options: one recipient, who has an amount.
    EXPECT_EQ(payers[0].number("NUMBERONFILE"), 1);
    EXPECT_EQ(payers[0].number("NUMBERSLIPSNR"), 1);
}

TEST_F(PriorImport, APayerOfTheCurrentYearKeepsItsYearDateAndRecipientAmounts)
{
    {
        auto old = prior();
        // A payer in last year's file that already bears the current year.
        const auto id = old.addPayer("Fresh", "2016", 20160630);
        old.addRecipient(id, "Paid", 70000);
        old.addRecipient(id, "Unpaid", 0);
    }
    ASSERT_TRUE(import({true, true, false}).failure.ok());
    auto now = current();
    const auto p = now.payers().at(0);
    // There is nothing to move: the year and the period end stay, and the summary type is not
    // reset to that of a new return although the year option is on.
    EXPECT_EQ(p.text(store::pyr("YEAR")), "2016");
    EXPECT_EQ(p.number(store::pyr("PERIODENDDATE")), 20160630);
    EXPECT_EQ(p.text(store::pyr("SUMMARYTYPE")), "1");
    // The money option clears the summary amounts of every payer...
    EXPECT_EQ(p.number(store::pyr("TAXREMITTANCES")), 0);
    // ...but the slips only of payers of an earlier year.
    const auto recipients = now.recipientsOf(p.number(store::pyr("AUTOINC")));
    // The delete option is off, so the recipient without amounts comes along.
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0].number("BOX16_GROSS"), 70000);
    EXPECT_EQ(p.number(store::pyr("NUMBERONFILE")), 2);
    // Both recipients are on file, but the slip count takes the one with an amount.
    EXPECT_EQ(p.number(store::pyr("NUMBERSLIPSNR")), 1);
}

TEST_F(PriorImport, ImportingTwiceCopiesEveryPayerAgainUnderNewIds)
{
    {
        auto old = prior();
        const auto a = old.addPayer("A");
        old.addRecipient(a, "a1", 100);
        const auto b = old.addPayer("B");  // no recipients at all
        (void)b;
    }
    // The import does not look for payers it copied before: a second run adds both again, as 3 and
    // 4.
    ASSERT_TRUE(import({}).failure.ok());
    ASSERT_TRUE(import({}).failure.ok());
    auto now = current();
    const auto payers = now.payers();
    ASSERT_EQ(payers.size(), 4u);
    std::vector<std::int64_t> ids;
    for (const auto& p : payers)
        ids.push_back(p.number(store::pyr("AUTOINC")));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 4}));
    // Payers 1 and 3 are the two copies of the payer with a recipient, and each has one of its
    // own.
    EXPECT_EQ(now.recipientsOf(1).size(), 1u);
    EXPECT_EQ(now.recipientsOf(3).size(), 1u);
    EXPECT_EQ(now.recipients().size(), 2u);
    // The payer without recipients is recounted to 0. A plain copy of payer data would have kept
    // the old count.
    EXPECT_EQ(payers[1].number("NUMBERONFILE"), 0);
}

TEST_F(PriorImport, CancelBetweenPayersKeepsTheWholePayersCopied)
{
    {
        auto old = prior();
        for (int i = 0; i < 4; ++i) {
            const auto id = old.addPayer("P" + std::to_string(i));
            for (int j = 0; j < 3; ++j)
                old.addRecipient(id, "r" + std::to_string(j), 100 + j);
        }
    }
    ui::ScriptedUi ui;
    ui.cancelProgressAfter(2);
    auto progress = ui.progress("Processing Records");
    const auto outcome = import({}, progress.get());
    EXPECT_EQ(outcome.end, ui::RunEnd::Cancelled);
    EXPECT_EQ(outcome.payers, 2);
    auto now = current();
    ASSERT_EQ(now.payers().size(), 2u);
    // Two payers with three recipients each: the cancel falls between payers, so none is left with
    // part of its recipients.
    EXPECT_EQ(now.recipients().size(), 6u);
}

TEST_F(PriorImport, AFailedInsertTakesBackThatPayerAloneAndIsReported)
{
    {
        auto old = prior();
        for (const char* name : {"First", "Second"}) {
            const auto id = old.addPayer(name);
            old.addRecipient(id, std::string(name) + " one", 100);
            old.addRecipient(id, std::string(name) + " two", 100);
        }
    }
    // The disk fills up as the second payer's second recipient is written.
    {
        // Opening the current files creates them, so that the table is there for the trigger. The
        // block closes them before SQLite opens the file on its own below.
        auto now = current();
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store::recipientFilePath(dir("data")).c_str(), &db), SQLITE_OK);
        // The trigger is stored in the file and so fires on the import's own connection as well.
        // By then the second payer's first recipient has been inserted, which gives the import
        // something to take back.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER full BEFORE INSERT ON data WHEN new.NAME_01 = 'Second two' "
                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const auto outcome = import({});
    EXPECT_FALSE(outcome.failure.ok());
    EXPECT_EQ(outcome.failure.message(), 4);
    EXPECT_EQ(outcome.payers, 1);
    auto now = current();
    const auto payers = now.payers();
    ASSERT_EQ(payers.size(), 1u);
    EXPECT_EQ(payers[0].text("SLIPNAME_01"), "First");
    // Both belong to the first payer; the second payer's recipient that did get in was taken back
    // with its payer.
    EXPECT_EQ(now.recipients().size(), 2u);
}

#ifndef _WIN32
TEST_F(PriorImport, LastYearsFilesInAReadOnlyDirectoryAreReadAndLeftUnwritten)
{
    {
        auto old = prior();
        const auto id = old.addPayer("Acme");
        old.addRecipient(id, "Paid", 100);
        old.addRecipient(id, "Also paid", 100);
    }
    const fs::path from = m_root / "prior";
    const std::string payersBefore = nr4::testing::readFile(from / "NR4P150.TPS");
    for (const char* name : {"NR4P150.TPS", "NR4C150.TPS"})
        fs::permissions(from / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::replace);
    // Without write permission on the directory SQLite cannot put a journal or lock file beside
    // the data, so the import has to manage without one.
    fs::permissions(from,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    // The work may run in a child process as another user, who must be able to write the new files
    // here.
    fs::permissions(m_root / "data", fs::perms::all, fs::perm_options::replace);
    // Permissions do not bind root: the import runs as an ordinary user.
    const auto failed = nr4::testing::runWithPermissionsApplied([&]() -> std::string {
        // The directory can still be written, so the test would prove nothing. The mark is a
        // character that no failure message consists of, and it leads to a skip further down.
        if (access(from.c_str(), W_OK) == 0)
            return "\x01";
        const auto outcome = import({true, true, false});
        if (!outcome.failure.ok()) {
            const auto& values = outcome.failure.failure().values;
            return "the import failed: " + (values.count("ErrorText") ? values.at("ErrorText") : std::string());
        }
        if (outcome.payers != 1 || outcome.recipients != 2)
            return "copied " + std::to_string(outcome.payers) + " payers, " + std::to_string(outcome.recipients)
                + " recipients";
        return "";
    });
    // Given back before the skip and the checks, so that the directory can be removed however the
    // test ends.
    fs::permissions(from, fs::perms::owner_all, fs::perm_options::add);
    if (!failed || *failed == "\x01")
        GTEST_SKIP() << "cannot make last year's directory read-only for this user";
    EXPECT_EQ(*failed, "");
    EXPECT_EQ(nr4::testing::readFile(from / "NR4P150.TPS"), payersBefore);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(from))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Exactly the two files that were there before: no side file of the database was left.
    EXPECT_EQ(left, (std::vector<std::string>{"NR4C150.TPS", "NR4P150.TPS"}));
    // Read from the files, so the result is visible here even when a child process did the import.
    EXPECT_EQ(current().recipients().size(), 2u);
}
#endif

TEST_F(PriorImport, ADirectoryWithoutLastYearsFileIsRefusedAndGetsNone)
{
    ui::ScriptedUi ui;
    // The session takes its from directory from this setting, and proposes it although it holds no
    // data.
    settings::IniFile(m_root / "start" / "Kestrin.ini").write("Initialization", "DataPathQuorel", dir("prior"));
    PriorImportSession session(m_globals, ui, settingsDir());
    EXPECT_EQ(session.fromDir(), dir("prior"));
    EXPECT_EQ(session.toDir(), dir("data"));
    EXPECT_FALSE(session.continueStep());
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "No Data Available");
    EXPECT_EQ(ui.lastMessage().icon, ui::Icon::Information);
    EXPECT_EQ(ui.lastMessage().text, "The from directory selected by you|contains no data available for transfer.");
    // Looking for last year's payers must not create their file.
    EXPECT_FALSE(fs::exists(m_root / "prior" / "NR4P150.TPS"));
    // An empty file is no data either.
    nr4::testing::writeFile(m_root / "prior" / "NR4P150.TPS", "");
    EXPECT_FALSE(session.continueStep());
    // The import refuses the empty file by itself too, without a session checking first.
    EXPECT_EQ(importPriorYear({dir("prior"),
                               store::payerFilePath(dir("data")),
                               store::recipientFilePath(dir("data")),
                               m_root / "start",
                               {},
                               2016},
                              nullptr)
                  .failure.status(),
              records::Status::FileMissing);
    EXPECT_EQ(fs::file_size(m_root / "prior" / "NR4P150.TPS"), 0u);
}

TEST_F(PriorImport, LastYearsFilesThatAreNotOursAreReportedAndLeftAsTheyWere)
{
    // Each case prepares the prior directory in its own way and names the status the import has to
    // report.
    struct Case {
        const char* what;
        std::function<void()> make;
        records::Status status;
    };
    const Case cases[] = {
        {"not a record file",
         [&] { nr4::testing::writeFile(m_root / "prior" / "NR4P150.TPS", std::string(4096, 'x')); },
         records::Status::NotADatabase},
        {"recipients where payers belong",
         [&] {
             // Writes a proper recipient file and renames it to the payer file's name: a database
             // that opens, but with the wrong layout for payers.
             PayerFiles wrong(dir("prior") + "unused.TPS", dir("prior") + "NR4C150.TPS", true);
             wrong.addRecipient(1, "r", 100);
             fs::rename(m_root / "prior" / "NR4C150.TPS", m_root / "prior" / "NR4P150.TPS");
         },
         records::Status::LayoutMismatch},
        {"payers without their recipient file",
         [&] {
             {
                 auto old = prior();
                 old.addPayer("Alone");
             }
             fs::remove(m_root / "prior" / "NR4C150.TPS");
         },
         records::Status::FileMissing},
        {"payers with an empty recipient file",
         [&] {
             {
                 auto old = prior();
                 old.addRecipient(old.addPayer("Alone"), "lost", 100);
             }
             // Emptied after the inner block has closed it. A file of zero bytes would open as a
             // new database, so it has to be told apart from a payer without recipients.
             nr4::testing::writeFile(m_root / "prior" / "NR4C150.TPS", "");
         },
         records::Status::FileMissing},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty directory, so no file of the case before can stand in for
        // a missing one.
        fs::remove_all(m_root / "prior");
        fs::create_directories(m_root / "prior");
        c.make();
        const std::string before = nr4::testing::readFile(m_root / "prior" / "NR4P150.TPS");
        const fs::path recipientFile = m_root / "prior" / "NR4C150.TPS";
        // True in the last case only; in the other three the recipient file was not made, was
        // renamed or was removed.
        const bool hadRecipientFile = fs::exists(recipientFile);
        const std::string recipientsBefore = hadRecipientFile ? nr4::testing::readFile(recipientFile) : "";
        const auto outcome = import({});
        EXPECT_EQ(outcome.failure.status(), c.status) << c.what;
        EXPECT_NE(outcome.failure.message(), 0) << c.what;
        EXPECT_EQ(outcome.payers, 0) << c.what;
        EXPECT_EQ(nr4::testing::readFile(m_root / "prior" / "NR4P150.TPS"), before) << c.what;
        // Last year's files are never created or written.
        EXPECT_EQ(fs::exists(recipientFile), hadRecipientFile) << c.what;
        if (hadRecipientFile) {
            EXPECT_EQ(nr4::testing::readFile(recipientFile), recipientsBefore) << c.what;
        }
    }
    // After all four refusals the current year's file holds no payer.
    EXPECT_TRUE(current().payers().empty());
}

TEST_F(PriorImport, TheWindowRemembersTheDirectoryAndPacksTheOptions)
{
    m_globals.update([](shell::GlobalValues& v) { v.language = Language::French; });
    {
        auto old = prior();
        old.addRecipient(old.addPayer("Acme"), "r", 100);
    }
    ui::ScriptedUi ui;
    PriorImportSession session(m_globals, ui, settingsDir());
    // Without a remembered directory the data directory is proposed.
    EXPECT_EQ(session.fromDir(), dir("data"));
    EXPECT_EQ(session.texts().title, "Transférer données de l'année précédente");
    ui.chooseFolderNext(m_root / "prior");
    session.select();
    EXPECT_EQ(session.fromDir(), dir("prior"));
    // Selecting a folder must leave the working directory alone.
    EXPECT_EQ(fs::current_path(), m_root / "start");
    // Year and delete stay on, so the run mode becomes 1 + 4 = 5.
    session.options().money = false;
    // Going on is what saves the choice: the directory goes to the shared values and the settings
    // file, the options to the run mode.
    EXPECT_TRUE(session.continueStep());
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(m_globals.get().priorDataPath, dir("prior"));
    EXPECT_EQ(m_globals.get().runMode, 5);
    EXPECT_EQ(settings::IniFile(m_root / "start" / "Kestrin.ini").read("Initialization", "DataPathQuorel"),
              dir("prior"));
    // A second session reads the directory from the settings and proposes it in place of the data
    // directory.
    PriorImportSession again(m_globals, ui, settingsDir());
    EXPECT_EQ(again.fromDir(), dir("prior"));
}

TEST_F(PriorImport, TheCommandRunsTheImportAndLeavesTheCurrentPayerAlone)
{
    {
        auto old = prior();
        old.addRecipient(old.addPayer("Acme"), "r", 100);
    }
    settings::IniFile(m_root / "start" / "Kestrin.ini").write("Initialization", "DataPathQuorel", dir("prior"));
    ui::ScriptedUi ui;
    const auto before = m_globals.get();
    int windows = 0;
    // The lambda plays the window. It returns whether to go on, here what the session's own check
    // says.
    transferOldWinData(m_globals, ui, settingsDir(), [&](PriorImportSession& s) {
        ++windows;
        return s.continueStep();
    });
    EXPECT_EQ(windows, 1);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().text, "Done.|Imported: 1 payer and 1 recipient.");
    const auto after = m_globals.get();
    // The import adds payers to the current files, but the user's payer and file names must stay
    // as they were.
    EXPECT_EQ(after.currentPayer, before.currentPayer);
    EXPECT_EQ(after.fileParent, before.fileParent);
    EXPECT_EQ(after.runMode, 1);
    auto now = current();
    EXPECT_EQ(now.payers().size(), 1u);

    // Cancel in the window copies nothing.
    transferOldWinData(m_globals, ui, settingsDir(), [](PriorImportSession&) { return false; });
    // Still one payer: had the cancelled command run the import, there would be two.
    EXPECT_EQ(current().payers().size(), 1u);
}

}  // namespace
}  // namespace nr4::transfer
