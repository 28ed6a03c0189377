/*
 * Copies records from a file with the 2015 recipient layout into one with the current layout, and
 * checks which are taken, what they contain and how they are counted. The source's record buffer
 * selects the range: copyPayer puts the payer number there before calling appendCopies. The target
 * gives each copy a new id, and rows() reads the result back in id order.
 */
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nr4::store {
namespace {

using records::RecordFile;

// Member order matters: the files are destroyed before the owner they refer to, and the directory
// goes last.
class AppendCopies : public ::testing::Test {
protected:
    nr4::testing::TempDir dir;
    records::Owner owner;
    RecordFile from{owner, recipient2015Def()};
    RecordFile to{owner, recipientDef()};

    AppendCopies()
    {
        from.setPath(dir / "FROM");
        to.setPath(dir / "TO");
        EXPECT_TRUE(from.open());
        EXPECT_TRUE(to.open());
    }

    // Leaves AUTOINC cleared, so insert assigns the id. PRINT_NR becomes 1 for a positive gross
    // amount and 0 otherwise, which gives the tests a field to filter and count by.
    void add(RecordFile& file, std::int64_t payer, const std::string& name, std::int64_t gross)
    {
        auto& r = file.record();
        r.clear();
        r.setNumber(store::emp("PAYERAUTOINC"), payer);
        r.setText(store::emp("NAME_01"), name);
        r.setNumber(store::emp("BOX16_GROSS"), gross);
        r.setNumber(store::emp("PRINT_NR"), gross > 0 ? 1 : 0);
        ASSERT_TRUE(file.insert());
    }

    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        auto r = to.set(to.def().keyIndex("KeyAutoInc"));
        // Stops at the first next() that fails, whether at the end or on an error, so a read error
        // would show up as missing rows.
        while (r && (r = to.next()))
            out.push_back(std::to_string(to.record().number(store::emp("AUTOINC"))) + " "
                          + std::to_string(to.record().number(store::emp("PAYERAUTOINC"))) + " "
                          + std::string(to.record().text(store::emp("NAME_01"))) + " "
                          + std::to_string(to.record().number(store::emp("BOX16_GROSS"))));
        to.pause();
        return out;
    }

    RecordFile::Copied copyPayer(std::int64_t payer, const RecordFile::CopyWith& with)
    {
        // Clears what an earlier insert or copy left behind. The 1 passed below limits the range
        // to the first field of KeyPayer, the payer number.
        from.record().clear();
        from.record().setNumber(store::emp("PAYERAUTOINC"), payer);
        RecordFile::Copied copied;
        EXPECT_TRUE(to.appendCopies(from, from.def().keyIndex("KeyPayer"), 1, with, copied));
        return copied;
    }

    int field(const char* name) const { return recipientDef().fieldIndex(name); }
};

TEST_F(AppendCopies, CopiesOneRangeInKeyOrderUnderNewIdsWithTheNumbersGiven)
{
    add(to, 1, "already here", 5);
    add(from, 7, "b", 200);
    add(from, 8, "other payer", 300);
    add(from, 7, "a", 0);
    add(from, 7, "c", 100);

    // The -1 means no field decides what is left out. The last argument names the field to count:
    // b and c have PRINT_NR 1 and a has 0, so three are copied and two are non-zero.
    auto copied = copyPayer(7, {{{field("PAYERAUTOINC"), 42}}, -1, field("PRINT_NR")});
    EXPECT_EQ(copied.records, 3);
    EXPECT_EQ(copied.nonZero, 2);
    EXPECT_EQ(rows(), (std::vector<std::string>{"1 1 already here 5", "2 42 b 200", "3 42 a 0", "4 42 c 100"}));

    // Left out where a field is 0, and amounts set in every copy.
    copied = copyPayer(7,
                       {{{field("PAYERAUTOINC"), 43}, {field("BOX16_GROSS"), 0}, {field("PRINT_NR"), 0}},
                        field("PRINT_NR"),
                        field("PRINT_NR")});
    // Record a is left out because its PRINT_NR is 0 in the source, although the copies of b and c
    // are given 0 as well. The filter thus looks at the source value, while the non-zero count
    // looks at the value written. The copies get ids 5 and 6.
    EXPECT_EQ(copied.records, 2);
    EXPECT_EQ(copied.nonZero, 0);
    EXPECT_EQ(rows().back(), "6 43 c 0");
    // A payer without records is a successful copy of nothing, not a failure.
    EXPECT_EQ(copyPayer(99, {}).records, 0);
}

TEST_F(AppendCopies, RefusesRecordsOfAnotherLayoutAndValuesOutOfRange)
{
    RecordFile payers(owner, payerDef());
    payers.setPath(dir / "PAYERS");
    ASSERT_TRUE(payers.open());
    RecordFile::Copied copied;
    // The payer file is open and empty, so the refusal rests on its layout and not on a missing
    // file or a record met on the way.
    EXPECT_FALSE(to.appendCopies(payers, payers.def().keyIndex("KeyAutoInc"), 0, {}, copied));
    from.record().clear();
    // Nothing was added to the source, so no record matches; 300 is refused for PRINT_NR before
    // there is anything to copy.
    EXPECT_EQ(to.appendCopies(from, from.def().keyIndex("KeyPayer"), 1, {{{field("PRINT_NR"), 300}}, -1, -1}, copied)
                  .status(),
              records::Status::Invalid);
}

}  // namespace
}  // namespace nr4::store
