/*
 * Builds the directories, files and records that the transfer tests work on. TransferTest makes a
 * temporary root with four directories and points the program's globals at "data"; its helpers
 * open a PayerFiles pair in "prior", "data" or "other". A PayerFiles holds a payer file and a
 * recipient file on one owner, fills them through their record buffers and reads them back in id
 * order. Tests usually fill a pair inside a block, so that it is closed before the transfer opens
 * the same files, and open a new pair to check the result.
 */
#pragma once

#include "platform/records/collation.h"
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "shell/globals.h"
#include "store/file_names.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nr4::transfer::testing {

namespace fs = std::filesystem;

// Statements run on a file as another program would run them.
inline void execSql(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // SQLite refuses a statement that needs a collation the connection does not know, so it is
    // registered before the SQL runs.
    records::registerKeyCollation(db);
    // A failing statement is reported but does not return, so the connection is still closed
    // below.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << ": " << sql;
    sqlite3_close(db);
}

// A payer file and its recipient file, opened together on one owner.
class PayerFiles {
public:
    // Of the earliest layout, else of year's.
    PayerFiles(const std::string& payerFile, const std::string& recipientFile, bool previousYear = false,
               const store::TaxYearDescription* year = nullptr)
        : m_payers(m_owner, year ? store::payerLayout(handle(previousYear), *year)
                                 : previousYear ? store::payer2015Def() : store::payerDef())
        , m_recipients(m_owner, year ? store::recipientLayout(handle(previousYear), *year)
                                     : previousYear ? store::recipient2015Def() : store::recipientDef())
    {
        m_payers.setPath(payerFile);
        m_recipients.setPath(recipientFile);
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(m_payers.open());
        EXPECT_TRUE(m_recipients.open());
    }

    // When a year is given, that year decides the layout and previousYear picks just the handle.
    // Without a year, previousYear chooses between the 2015 layouts and the default ones.
    static store::Handle handle(bool previousYear) { return previousYear ? store::Handle::Previous : store::Handle::First; }

    // A payer with amounts and counts that a copy must carry or recount.
    std::int64_t addPayer(const std::string& name, const std::string& year = "2015", long periodEnd = 20151231)
    {
        auto& p = m_payers.record();
        // The buffer still holds the record of the previous insert or read, so it is emptied and
        // given its defaults before the fields are set.
        p.clear();
        p.applyDefaults();
        p.setText(store::pyr("SLIPNAME_01"), name);
        // Cut to 8 characters: "Here before" becomes "Here bef".
        p.setText(store::pyr("USER_ID"), name.substr(0, 8));
        p.setText(store::pyr("YEAR"), year);
        p.setNumber(store::pyr("PERIODENDDATE"), periodEnd);
        p.setText(store::pyr("SUMMARYTYPE"), "1");
        p.setText(store::pyr("DATAORGAMCXL"), "2");
        p.setText(store::pyr("FILINGMETHOD"), "2");
        p.setNumber(store::pyr("TAXREMITTANCES"), 150000);
        p.setNumber(store::pyr("GROSSNR601_602"), 250000);
        p.setNumber(store::pyr("TAXNR601_602"), 37500);
        // This count and the next are fixed and do not follow the recipients a test adds, so a
        // carried count can be told from a recounted one.
        p.setNumber(store::pyr("NUMBERONFILE"), 41);
        p.setNumber(store::pyr("NUMBERSLIPSNR"), 40);
        p.setText(store::pyr("MEMO"), "notes of " + name);
        EXPECT_TRUE(m_payers.insert());
        // Read after the insert, when the buffer holds the new record's number. Callers pass it to
        // addRecipient as the link.
        return p.number(store::pyr("AUTOINC"));
    }

    // gross 0: a recipient without financial data.
    std::int64_t addRecipient(std::int64_t payer, const std::string& name, std::int64_t gross)
    {
        auto& r = m_recipients.record();
        r.clear();
        r.applyDefaults();
        r.setNumber(store::emp("PAYERAUTOINC"), payer);
        r.setText(store::emp("NAME_01"), name);
        r.setText(store::emp("FOREIGNSIN"), "TIN-" + name);
        r.setNumber(store::emp("BOX16_GROSS"), gross);
        // Integer division: a gross of 100 gives 25 withheld here, then 50 and 12 below.
        r.setNumber(store::emp("BOX17_WITHHELD"), gross / 4);
        r.setNumber(store::emp("BOX26_GROSS"), gross / 2);
        r.setNumber(store::emp("BOX27_WITHHELD"), gross / 8);
        // With gross 0 the exempt code is "G" and PRINT_NR is 0; with a positive gross the code is
        // empty and PRINT_NR is 1.
        r.setText(store::emp("BOX18_EXEMPTCODE"), gross ? "" : "G");
        r.setNumber(store::emp("PRINT_NR"), gross > 0 ? 1 : 0);
        EXPECT_TRUE(m_recipients.insert());
        return r.number(store::emp("AUTOINC"));
    }

    // Every payer in id order.
    std::vector<records::Record> payers() { return all(m_payers, "KeyAutoInc"); }
    std::vector<records::Record> recipients() { return all(m_recipients, "KeyAutoInc"); }
    // Reads the whole recipient file on each call and filters by the link, so the result stays in
    // id order and is empty for a payer without recipients.
    std::vector<records::Record> recipientsOf(std::int64_t payer)
    {
        std::vector<records::Record> out;
        for (auto& r : recipients())
            if (r.number(store::emp("PAYERAUTOINC")) == payer)
                out.push_back(r);
        return out;
    }

    records::RecordFile& payerFile() { return m_payers; }
    records::RecordFile& recipientFile() { return m_recipients; }

private:
    static std::vector<records::Record> all(records::RecordFile& file, const char* key)
    {
        std::vector<records::Record> out;
        auto r = file.set(file.def().keyIndex(key));
        // An empty file ends the loop at the first next(). Each record is copied out, because the
        // following next() reuses the buffer.
        while (r && (r = file.next()))
            out.push_back(file.record());
        file.pause();
        return out;
    }

    // Declared before the two files, which are constructed with it and must be destroyed before
    // it.
    records::Owner m_owner;
    records::RecordFile m_payers;
    records::RecordFile m_recipients;
};

// A start-up directory, a current data directory, last year's directory and
// another data directory, with the globals of a started program.
class TransferTest : public ::testing::Test {
protected:
    TransferTest()
    {
        for (const auto* d : {"start", "data", "prior", "other"})
            fs::create_directories(m_root / d);
        // The copied codes are held against the lists of the start-up directory.
        nr4::testing::copyLookupFiles(m_root / "start");
        m_globals.update([&](shell::GlobalValues& v) {
            // The file paths below are derived from dataPath, so it is set before them.
            v.programDir = m_root / "start";
            v.dataPath = dir("data");
            v.fileParent = store::payerFilePath(v.dataPath);
            v.fileChild = store::recipientFilePath(v.dataPath);
            v.user = 1;
            v.currentPayer = 7;
            v.currentPayerName = "Current";
        });
    }

    // The separator at the end matters: prior() appends bare file names to this string.
    std::string dir(const std::string& name) const { return store::withTrailingSeparator((m_root / name).string()); }
    std::string settingsDir() const { return (m_root / "start").string(); }

    // Last year's files are named outright and opened with the 2015 layouts; current() and other()
    // take their names from the store and use the default layouts.
    PayerFiles prior() { return PayerFiles(dir("prior") + "NR4P150.TPS", dir("prior") + "NR4C150.TPS", true); }
    PayerFiles current()
    {
        return PayerFiles(store::payerFilePath(dir("data")), store::recipientFilePath(dir("data")));
    }
    PayerFiles other()
    {
        return PayerFiles(store::payerFilePath(dir("other")), store::recipientFilePath(dir("other")));
    }

    nr4::testing::TempDir m_root;
    shell::Globals m_globals;
};

}  // namespace nr4::transfer::testing
