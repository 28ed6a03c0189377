/*
 * Gives tests a directory with data files of their own and helpers to arrange records and read
 * them back. The constructor points the globals at the directory; each file helper then opens its
 * own FileSet on the names the globals hold at that moment, does one job and lets the set go, so
 * none is kept between calls. Helpers that return a value check with EXPECT and carry on after a
 * failure, as a gtest ASSERT can only stand in a void function.
 */
#pragma once

#include "shell/globals.h"
#include "store/file_names.h"
#include "store/file_set.h"
#include "support/temp_dir.h"
#include "store/transmitter_file.h"
#include "store/tag_file_file.h"
#include "store/payer_file.h"
#include "store/print_one_file.h"
#include "store/recipient_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace nr4::selection::testing {

// A start-up directory that is also the data directory, with the globals
// pointing at it and a set of files of the test's own to arrange and inspect.
class SelectionFixture : public ::testing::Test {
protected:
    nr4::testing::TempDir dir;
    shell::Globals globals;

    SelectionFixture()
    {
        globals.update([this](shell::GlobalValues& g) {
            g.programDir = dir.path();
            // Comes before the next two lines, which build the payer and recipient paths from it.
            g.dataPath = store::withTrailingSeparator(dir.path().string());
            g.fileParent = store::payerFilePath(g.dataPath);
            g.fileChild = store::recipientFilePath(g.dataPath);
            g.user = 1;
        });
    }

    void setUser(std::int64_t user)
    {
        globals.update([user](shell::GlobalValues& g) { g.user = user; });
    }
    // The name is the fixed word "current", not the payer's name on file, and the id isn't checked
    // against the payer file.
    void setCurrentPayer(std::int64_t payer)
    {
        globals.update([payer](shell::GlobalValues& g) {
            g.currentPayer = payer;
            g.currentPayerName = "current";
        });
    }
    void setFrench(bool french)
    {
        globals.update(
            [french](shell::GlobalValues& g) { g.language = french ? Language::French : Language::English; });
    }

    // Values go on file as given. slips is just the stored count: addRecipient doesn't raise it,
    // so a test that needs the two to agree sets it by hand.
    struct PayerDeclaration {
        std::string name;
        std::string userId = "";
        std::string dataType = "1";
        std::string year = "2016";
        std::string filingMethod = "3";
        int slips = 0;
    };

    std::int64_t addPayer(const PayerDeclaration& declaration)
    {
        store::FileSet set(globals.fileNamesSource());
        EXPECT_TRUE(set.open(store::FileId::Payer));
        auto& p = set.file(store::FileId::Payer);
        EXPECT_TRUE(p.prime());
        // Refers to the file's own record, the one insert() writes and from which the new id is
        // read at the end.
        auto& r = p.record();
        r.setText(store::pyr("SLIPNAME_01"), declaration.name);
        r.setText(store::pyr("USER_ID"), declaration.userId);
        r.setText(store::pyr("DATAORGAMCXL"), declaration.dataType);
        r.setText(store::pyr("YEAR"), declaration.year);
        r.setText(store::pyr("FILINGMETHOD"), declaration.filingMethod);
        r.setNumber(store::pyr("NUMBERSLIPSNR"), declaration.slips);
        EXPECT_TRUE(p.insert());
        return r.number(store::pyr("AUTOINC"));
    }

    // With slip set the recipient has 10000 in box 16 and 1 in PRINT_NR; without it both are zero.
    // The payer's id goes in unchecked.
    std::int64_t addRecipient(std::int64_t payer, const std::string& name, bool slip)
    {
        store::FileSet set(globals.fileNamesSource());
        EXPECT_TRUE(set.open(store::FileId::Recipient));
        auto& e = set.file(store::FileId::Recipient);
        EXPECT_TRUE(e.prime());
        auto& r = e.record();
        r.setNumber(store::emp("PAYERAUTOINC"), payer);
        r.setText(store::emp("NAME_01"), name);
        r.setNumber(store::emp("BOX16_GROSS"), slip ? 10000 : 0);
        r.setNumber(store::emp("PRINT_NR"), slip ? 1 : 0);
        EXPECT_TRUE(e.insert());
        return r.number(store::emp("AUTOINC"));
    }

    // Works for a file with a KeyAutoInc key: the id goes into an emptied record, fetch() finds
    // the full one by it, and remove() takes that one away. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void removeRecord(store::FileId id, std::int64_t autoinc)
    {
        store::FileSet set(globals.fileNamesSource());
        ASSERT_TRUE(set.open(id));
        auto& f = set.file(id);
        f.record().clear();
        f.record().setNumber(f.record().def().rowIdField(), autoinc);
        ASSERT_TRUE(f.fetch("KeyAutoInc"));
        ASSERT_TRUE(f.remove());
    }

    // Adds a record on each call and doesn't change one already there, while transmitterDataType()
    // reads the one with AUTOINC 1; so call it once, on an empty file.
    void setTransmitterDataType(const std::string& type)
    {
        store::FileSet set(globals.fileNamesSource());
        ASSERT_TRUE(set.open(store::FileId::Transmitter));
        auto& t = set.file(store::FileId::Transmitter);
        ASSERT_TRUE(t.prime());
        t.record().setText(store::tra("FEDDATATYPE"), type);
        ASSERT_TRUE(t.insert());
    }

    std::string transmitterDataType()
    {
        store::FileSet set(globals.fileNamesSource());
        EXPECT_TRUE(set.open(store::FileId::Transmitter));
        auto& t = set.file(store::FileId::Transmitter);
        t.record().clear();
        t.record().setNumber(store::tra("AUTOINC"), 1);
        EXPECT_TRUE(t.fetch("KeyAutoInc"));
        return std::string(t.record().text(store::tra("FEDDATATYPE")));
    }

    // Equality over all six fields and PrintTo let a test compare a whole vector of rows and see
    // the values when it fails.
    struct TagRow {
        std::int64_t user;
        int job;
        std::int64_t ptr;
        std::string val;
        std::int64_t payer;
        std::string sumName;
        bool operator==(const TagRow&) const = default;
        friend void PrintTo(const TagRow& t, std::ostream* os)
        {
            *os << "{" << t.user << ", " << t.job << ", " << t.ptr << ", \"" << t.val << "\", " << t.payer << ", \""
                << t.sumName << "\"}";
        }
    };

    // Every tag on file in TF_:PtrKey order.
    std::vector<TagRow> tagsOnFile()
    {
        store::FileSet set(globals.fileNamesSource());
        EXPECT_TRUE(set.open(store::FileId::TagFile));
        auto& t = set.file(store::FileId::TagFile);
        std::vector<TagRow> rows;
        t.set(t.def().keyIndex("PtrKey"));
        while (t.next()) {
            const auto& r = t.record();
            // The text is copied into strings because rows outlives the record and its file set.
            // The cast is needed as braces refuse to narrow a 64-bit number to int.
            rows.push_back({r.number(store::tf("USR")), static_cast<int>(r.number(store::tf("TBL"))),
                            r.number(store::tf("PTR")), std::string(r.text(store::tf("VAL"))),
                            r.number(store::tf("PAYERAUTOINC")), std::string(r.text(store::tf("SUMNAME")))});
        }
        return rows;
    }

    struct QueueRow {
        std::int64_t user;
        int job;
        std::int64_t payer;
        std::string name;
        std::int64_t recipient;
        bool operator==(const QueueRow&) const = default;
        friend void PrintTo(const QueueRow& q, std::ostream* os)
        {
            *os << "{" << q.user << ", " << q.job << ", " << q.payer << ", \"" << q.name << "\", " << q.recipient
                << "}";
        }
    };

    // The print queue in ONE:KeyPrintSeq order.
    std::vector<QueueRow> queueOnFile()
    {
        store::FileSet set(globals.fileNamesSource());
        EXPECT_TRUE(set.open(store::FileId::PrintOne));
        auto& q = set.file(store::FileId::PrintOne);
        std::vector<QueueRow> rows;
        q.set(q.def().keyIndex("KeyPrintSeq"));
        // No filter on user or job: the rows of every user come back, so the expected list has to
        // hold them all.
        while (q.next()) {
            const auto& r = q.record();
            rows.push_back({r.number(store::one("USER")), static_cast<int>(r.number(store::one("TAGNUMBER"))),
                            r.number(store::one("PAYERAUTOINC")), std::string(r.text(store::one("NAME"))),
                            r.number(store::one("RCPTAUTOINC"))});
        }
        return rows;
    }
};

}  // namespace nr4::selection::testing
