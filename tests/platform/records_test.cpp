/*
 * Checks a layer that keeps typed records in SQLite files, from declarations and field values
 * through keys, reading, numbering, relations, transactions and locks. A declaration gives a
 * layout, an owner holds the connection, and file handles opened on that owner each carry one
 * record buffer that the tests fill, store and read back. Operations answer with a result whose
 * status, message number and named values are compared, while faulty declarations throw. A second,
 * plain SQLite connection to the same file plays another program: it damages files, holds locks or
 * looks at what was stored. Handles need a path before they open, and a position on a key before
 * they read forward or backward.
 */
#include "platform/records/collation.h"
#include "platform/records/file_def.h"
#include "platform/records/owner.h"
#include "platform/records/record.h"
#include "platform/records/file_changes.h"
#include "platform/records/record_file.h"
#include "support/as_user.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace nr4::records {
namespace {

namespace fs = std::filesystem;
using nr4::testing::TempDir;
using namespace std::chrono_literals;

// ------------------------------------------------------------------ layouts

constexpr FieldDef payerFields[] = {
    longField("ID"),     textField("NAME", 20), textField("CITY", 15), decimalField("BALANCE", 9, 2),
    dateField("OPENED"), shortField("VISITS"),  byteField("RANK"),
};

// PAYER holds the ID of the parent record and is the field that the relation tests link on. NAME
// sits at index 2 here and at index 1 in the payer layout, a difference the field reference test
// depends on.
constexpr FieldDef recipientFields[] = {
    longField("ID"),   longField("PAYER"), textField("NAME", 20), decimalField("AMOUNT", 11, 2),
    dateField("BORN"), shortField("SEQ"),  byteField("KIND"),
};

// Built on the first call and kept until the program ends. Relations store the address of this
// definition and records are constructed from it, so a definition with a shorter life would leave
// them pointing at nothing.
const FileDef& payerDef()
{
    // A default names a field and gives a text or, in third place, a number: prime puts Ottawa in
    // CITY and 3 in RANK. KeyId is unique, primary and numbering, KeyName is unique, and KeyCity
    // admits duplicates, so the three keys cover the cases that the tests tell apart.
    static const FileDef def(FileDeclaration{
        .label = "Payer",
        .prefix = "PYR",
        .fields = payerFields,
        .groups = {{"Figures", "BALANCE", "RANK"}},
        .keys = {{"KeyId", {"ID"}, true, true, true}, {"KeyName", {"NAME"}, true}, {"KeyCity", {"CITY"}, false}},
        .recordSize = 64,
        .defaults = {{"CITY", "Ottawa"}, {"RANK", {}, 3}},
        .checks = {},
    });
    return def;
}

const FileDef& recipientDef()
{
    // KeyPayerName ends in ID, which makes it unique even when one payer has two recipients whose
    // names tie. Its leading components also let a range be fixed on PAYER alone, or on PAYER and
    // NAME together.
    static const FileDef def(FileDeclaration{
        .label = "Recipient",
        .prefix = "RCP",
        .fields = recipientFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true},
                 {"KeyPayerName", {"PAYER", "NAME", "ID"}, true, false, false, "Recipient of a payer"},
                 {"KeyName", {"NAME"}, false}},
        .recordSize = 60,
        .defaults = {},
        .checks = {},
    });
    return def;
}

// Describes one payer having many recipients: the payer's ID is matched with PAYER in the
// recipient, and the children are reached through KeyPayerName, whose first component is that
// field. The two actions say what happens to the children when the parent is removed or its link
// value changes; leaving out the second means a change does nothing to them.
RelationDef payerRecipients(RelationAction onDelete, RelationAction onUpdate = RelationAction::None)
{
    RelationDef r;
    r.one = &payerDef();
    r.many = &recipientDef();
    r.manyKey = "KeyPayerName";
    r.links = {{"ID", "PAYER"}};
    r.onDelete = onDelete;
    r.onUpdate = onUpdate;
    return r;
}

// A short wait for locks keeps the tests that expect a refusal quick. The lock test measures that
// at least 150 ms went by, so lowering this value below that would break it.
const OwnerOptions fast{200ms};

// ------------------------------------------------------------------ helpers

std::string describe(const Result& r)
{
    // Puts the status, the message number and each named value of the failure on one line, for use
    // as the text behind a failed expectation.
    std::ostringstream s;
    s << "status " << static_cast<int>(r.status()) << " message " << r.message();
    for (const auto& [k, v] : r.failure().values)
        s << " " << k << "=" << v;
    return s.str();
}

// A connection that knows nothing of the layer: another program, or the
// machine next door, opening the same file.
class Plain {
public:
    // The collation has to be registered because the text keys are indexes ordered by it. Without
    // it SQLite could not maintain those indexes, and statements of this connection that write to
    // the table would fail. The two second wait lets it outlast a short lock held by an owner
    // under test.
    explicit Plain(const fs::path& path)
    {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        registerKeyCollation(m_db);
        sqlite3_busy_timeout(m_db, 2000);
    }
    ~Plain() { sqlite3_close_v2(m_db); }
    Plain(const Plain&) = delete;
    Plain& operator=(const Plain&) = delete;

    // Runs several statements separated by semicolons and stops at the first that fails, giving
    // its SQLite code. Rows are discarded, so a SELECT passed here serves for the lock it takes
    // and not for its answer.
    int exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }
    std::string error() const { return sqlite3_errmsg(m_db); }
    // Every row, columns joined by '|'.
    std::vector<std::string> rows(const std::string& sql)
    {
        // A statement that cannot be prepared gives a single entry starting with "error: ", so a
        // comparison with the expected rows fails and shows the reason. A NULL column and an empty
        // text both come out as nothing between the bars; a test that must tell them apart has to
        // ask SQL for typeof.
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            out.push_back("error: " + error());
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = sqlite3_column_text(st, i);
                row += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }
    // Gives the first row of the answer. An answer with no rows and a first row that is empty text
    // look the same to the caller.
    std::string value(const std::string& sql)
    {
        auto r = rows(sql);
        return r.empty() ? std::string() : r.front();
    }

private:
    sqlite3* m_db = nullptr;
};

// Takes the whole path of a new record: prime reserves an id and fills in defaults, the fields are
// set, and insert stores them. EXPECT is used because GoogleTest's ASSERT macros need a function
// that returns void. The buffer still holds the new payer afterwards, and some tests go straight
// on to change it.
std::int64_t addPayer(RecordFile& f, std::string_view name, std::string_view city = "Ottawa")
{
    EXPECT_TRUE(f.prime());
    EXPECT_TRUE(f.record().setText("NAME", name));
    EXPECT_TRUE(f.record().setText("CITY", city));
    const Result r = f.insert();
    EXPECT_TRUE(r) << name << ": " << describe(r);
    return f.record().number("ID");
}

// Does the same for a recipient, linking it by the payer's id. The id is not checked against a
// payer file, so tests use numbers such as 9 that belong to no payer.
std::int64_t addRecipient(RecordFile& f, std::int64_t payer, std::string_view name)
{
    EXPECT_TRUE(f.prime());
    EXPECT_TRUE(f.record().setNumber("PAYER", payer));
    EXPECT_TRUE(f.record().setText("NAME", name));
    const Result r = f.insert();
    EXPECT_TRUE(r) << name << ": " << describe(r);
    return f.record().number("ID");
}

// Reads from the current position to the end of the range; one entry per record.
std::vector<std::string> readNames(RecordFile& f, bool forward = true)
{
    // The caller must have set a position first. EndOfFile is the expected way out; any other
    // failure is recorded against the test and also ends the loop, so a broken read cannot run
    // forever.
    std::vector<std::string> names;
    for (;;) {
        const Result r = forward ? f.next() : f.previous();
        if (!r) {
            EXPECT_EQ(r.status(), Status::EndOfFile) << describe(r);
            break;
        }
        names.emplace_back(f.record().text("NAME"));
    }
    return names;
}

std::vector<std::string> names(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// Gives each test its own directory, so files from one test cannot be found by the next. The paths
// have no extension: opening PAYER makes PAYER.TPS, and it is that second name a plain connection
// or a file system check has to use.
class Records : public ::testing::Test {
protected:
    fs::path payerPath() const { return m_dir / "PAYER"; }
    fs::path recipientPath() const { return m_dir / "RECIP"; }
    TempDir m_dir;
};

// ------------------------------------------------------------------ declarations

TEST(FileDefinition, ResolvesFieldsKeysAndGroups)
{
    // Field names resolve without regard to case and with or without the prefix of their own
    // layout, while another layout's prefix gives -1. KeyPayerName lists PAYER, NAME, ID, hence
    // the components 1, 2, 0. The group runs from BALANCE to RANK, which are fields 3 to 6, both
    // ends included.
    const FileDef& def = payerDef();
    EXPECT_EQ(def.fieldCount(), 7);
    EXPECT_EQ(def.fieldIndex("NAME"), 1);
    EXPECT_EQ(def.fieldIndex("pyr:name"), 1);
    EXPECT_EQ(def.fieldIndex("RCP:NAME"), -1);
    EXPECT_EQ(def.fieldIndex("NOPE"), -1);
    EXPECT_EQ(def.qualifiedName(3), "PYR:BALANCE");
    EXPECT_EQ(def.keyIndex("keyname"), 1);
    EXPECT_EQ(def.key(1).description, "PYR:KeyName");
    EXPECT_EQ(recipientDef().key(1).description, "Recipient of a payer");
    EXPECT_EQ(recipientDef().key(1).components, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(def.autoNumberKey(), 0);
    EXPECT_EQ(def.rowIdField(), 0);
    ASSERT_EQ(def.groupIndex("FIGURES"), 0);
    EXPECT_EQ(def.groups()[0].first, 3);
    EXPECT_EQ(def.groups()[0].last, 6);
    EXPECT_NE(def.layoutSignature(), recipientDef().layoutSignature());
}

// A field named by its layout's reference: its index at once on that layout,
// found by name on another that shares the name, refused where none has it.
TEST(FileDefinition, FieldReferencesResolveOnTheirLayoutAndByNameElsewhere)
{
    // The references are constant expressions, so the static_asserts settle index 2 for CITY and 1
    // for NAME while compiling. On the recipient layout index 1 would be PAYER; resolving NAME to
    // 2 there shows that the name decides once the layout differs. CITY has no namesake there:
    // fieldIndex answers -1, and requiredFieldIndex and the record accessors throw.
    constexpr records::FieldRef city = records::fieldOf(payerFields, "CITY");
    constexpr records::FieldRef name = records::fieldOf(payerFields, "NAME");
    static_assert(city.index == 2 && name.index == 1 && !city.empty());
    static_assert(records::FieldRef{}.empty());
    EXPECT_EQ(payerDef().requiredFieldIndex(city), 2);
    EXPECT_EQ(recipientDef().requiredFieldIndex(name), 2) << "by name on the other layout";
    EXPECT_EQ(recipientDef().fieldIndex(city), -1);
    EXPECT_THROW((void)recipientDef().requiredFieldIndex(city), std::logic_error);

    Record payer(payerDef());
    Record recipient(recipientDef());
    ASSERT_TRUE(payer.setText(name, "Acme"));
    ASSERT_TRUE(recipient.setText(name, "Doe"));
    EXPECT_EQ(payer.text(name), "Acme");
    EXPECT_EQ(recipient.text(records::fieldOf(recipientFields, "NAME")), "Doe");
    EXPECT_THROW((void)recipient.text(city), std::logic_error);
}

TEST(FileDefinition, RefusesFaultyDeclarations)
{
    // The first list repeats a name in another case, and since names are matched without regard to
    // case that counts as a duplicate. The second list is sound, so each later refusal comes from
    // the key or the group passed with it.
    constexpr FieldDef fields[] = {longField("ID"), textField("NAME", 10), textField("name", 5)};
    constexpr FieldDef good[] = {longField("ID"), textField("NAME", 10), longField("OTHER")};
    // Each call constructs a definition, and the checking happens in that construction, so the
    // exception comes out of the call itself. The remaining parts of the declaration are left
    // empty to keep them out of the result.
    auto declare
        = [](std::span<const FieldDef> f, std::vector<KeyDeclaration> keys, std::vector<GroupDef> groups = {}) {
              return FileDef(FileDeclaration{.label = "T",
                                             .prefix = "T",
                                             .fields = f,
                                             .groups = std::move(groups),
                                             .keys = std::move(keys),
                                             .recordSize = 0,
                                             .defaults = {},
                                             .checks = {}});
          };
    EXPECT_THROW(declare(fields, {}), std::logic_error);  // a name twice
    EXPECT_THROW(declare(good, {{"K", {"MISSING"}, true}}), std::logic_error);  // unknown field
    EXPECT_THROW(declare(good, {{"K", {"NAME"}, true, true, true}}), std::logic_error);  // numbering a text
    EXPECT_THROW(declare(good, {{"K", {"ID", "OTHER"}, true, true, true}}), std::logic_error);
    EXPECT_THROW(declare(good, {}, {{"G", "OTHER", "ID"}}), std::logic_error);  // group backwards
    EXPECT_THROW(declare(good, {{"P", {"OTHER"}, false, true}}), std::logic_error);  // primary with duplicates
    // Numbering is done by the storage's row id; a duplicate key cannot carry it,
    // nor can a second whole-number primary key besides it.
    EXPECT_THROW(declare(good, {{"K", {"ID"}, false, false, true}}), std::logic_error);
    EXPECT_THROW(declare(good, {{"P", {"OTHER"}, true, true}, {"K", {"ID"}, true, false, true}}), std::logic_error);
    // A numbered key that is not declared primary is still the row id.
    const FileDef numbered = declare(good, {{"K", {"ID"}, true, false, true}});
    EXPECT_EQ(numbered.rowIdField(), 0);
}

// The relation is tried with an unknown parent field's counterpart, then with no links at all, and
// last across two owners. An empty link list is refused only while an action is set, since a
// cascade without links has nothing to narrow the children by. Handles of different owners cannot
// be related, because one handle's removal has to act on the other within the same owner.
TEST_F(Records, RelateRefusesFaultyRelations)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    RecordFile recipients(owner, recipientDef());
    RelationDef bad = payerRecipients(RelationAction::Cascade);
    bad.links = {{"ID", "NOPE"}};
    EXPECT_THROW(payers.relate(recipients, bad), std::logic_error);
    bad.links.clear();
    EXPECT_THROW(payers.relate(recipients, bad), std::logic_error);  // would reach every recipient
    bad.onDelete = RelationAction::None;
    EXPECT_NO_THROW(payers.relate(recipients, bad));  // declared, acts on nothing
    Owner other(fast);
    RecordFile elsewhere(other, recipientDef());
    const RelationDef good = payerRecipients(RelationAction::Cascade);
    EXPECT_THROW(payers.relate(elsewhere, good), std::logic_error);
}

// ------------------------------------------------------------------ field values

TEST(FieldValues, RefusesWhatCannotBeStoredAndKeepsTheField)
{
    // One attempt to store a bad value: the setter to use, the text or number to hand it, and the
    // message expected. The text member is read for Text and Input, the number member for Number.
    struct Case {
        const char* field;
        enum { Text, Number, Input } how;
        std::string text;
        std::int64_t number;
        int message;
    };
    // Decimals are held as whole numbers of their last place, so 1000000000 in BALANCE means
    // 10000000.00, ten digits where nine fit; the typed 12345678.00 comes to ten digits in the
    // same way. A typed number too long for 64 bits gives 18, as any value out of range does, and
    // not 103, which is for input that is no number. Day 30 of February and month 13 give 106
    // whether set as a number or typed.
    const Case cases[] = {
        {"NAME", Case::Text, std::string(21, 'x'), 0, 101},
        {"NAME", Case::Text, std::string(20, 'x') + "\u00e9", 0, 101},
        {"NAME", Case::Text, "Omega \u03a9", 0, 102},
        {"NAME", Case::Text, "bad \xff utf8", 0, 102},
        {"VISITS", Case::Number, "", 40000, 18},
        {"VISITS", Case::Number, "", -32769, 18},
        {"RANK", Case::Number, "", 256, 18},
        {"RANK", Case::Number, "", -1, 18},
        {"ID", Case::Number, "", std::int64_t{1} << 31, 18},
        {"BALANCE", Case::Number, "", 1000000000, 105},  // ten digits in decimal(9,2)
        {"BALANCE", Case::Number, "", -1000000000, 105},
        {"OPENED", Case::Number, "", 20160230, 106},
        {"OPENED", Case::Number, "", 20161301, 106},
        {"BALANCE", Case::Input, "12.345", 0, 104},
        {"BALANCE", Case::Input, "12345678.00", 0, 105},
        {"BALANCE", Case::Input, "twelve", 0, 103},
        {"VISITS", Case::Input, "4x", 0, 103},
        {"VISITS", Case::Input, "99999999999999999999", 0, 18},
        {"OPENED", Case::Input, "2016-02-30", 0, 106},
    };
    for (const auto& c : cases) {
        // A new record per case starts from a known good value: "kept" for a text, 20160229 for a
        // date and 7 for the other numbers. The last check looks for that value again, which
        // proves that a refused setter leaves the field as it was and does not clear or cut it.
        Record rec(payerDef());
        const int f = rec.field(c.field);
        const bool isText = payerDef().field(f).type == FieldType::Text;
        ASSERT_TRUE(isText ? rec.setText(f, "kept")
                           : rec.setNumber(f, payerDef().field(f).type == FieldType::Date ? 20160229 : 7));
        Result r;
        switch (c.how) {
        case Case::Text: r = rec.setText(f, c.text); break;
        case Case::Number: r = rec.setNumber(f, c.number); break;
        case Case::Input: r = rec.setFromInput(f, c.text); break;
        }
        const std::string label
            = std::string(c.field) + " <- " + (c.how == Case::Number ? std::to_string(c.number) : c.text);
        EXPECT_EQ(r.status(), Status::Invalid) << label;
        EXPECT_EQ(r.message(), c.message) << label;
        EXPECT_EQ(r.value("Field"), "PYR:" + std::string(c.field)) << label;
        if (isText)
            EXPECT_EQ(rec.text(f), "kept") << label;
        else
            EXPECT_EQ(rec.number(f), payerDef().field(f).type == FieldType::Date ? 20160229 : 7) << label;
    }
}

TEST_F(Records, StoresEveryTypeAtItsLimits)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    ASSERT_TRUE(payers.open());
    struct Values {
        std::string name;
        std::string city;
        std::int64_t balance, opened, visits, rank;
    };
    // Twenty characters, but forty bytes in UTF-8. Reading them back whole shows that the field
    // length of 20 counts characters and not bytes.
    const std::string twentyAccents = [] {
        std::string s;
        for (int i = 0; i < 20; ++i)
            s += "\u00e9";
        return s;
    }();
    // The rows sit on the bounds of their types: nine digits of either sign for the decimal,
    // -32768 and 32767 for the short, 0 and 255 for the byte. A date of 0 is accepted as a blank
    // date, although it names no day.
    const Values rows[] = {
        {twentyAccents, "\u0152uvre \u20ac", 999999999, 20160229, 32767, 255},
        {"low", "", -999999999, 18010101, -32768, 0},
        {"none", "Z", 0, 0, 0, 1},
    };
    std::vector<std::int64_t> ids;
    for (const auto& v : rows) {
        ASSERT_TRUE(payers.prime());
        Record& rec = payers.record();
        // For the first row this hands over 23 characters to a field of 20 and is still accepted,
        // because the trailing blanks are dropped before the length matters. The later comparison
        // is with the name without them.
        ASSERT_TRUE(rec.setText("NAME", v.name + "   "));  // trailing blanks are padding
        ASSERT_TRUE(rec.setText("CITY", v.city));
        ASSERT_TRUE(rec.setNumber("BALANCE", v.balance));
        ASSERT_TRUE(rec.setNumber("OPENED", v.opened));
        ASSERT_TRUE(rec.setNumber("VISITS", v.visits));
        ASSERT_TRUE(rec.setNumber("RANK", v.rank));
        ASSERT_TRUE(payers.insert());
        ids.push_back(rec.number("ID"));
    }
    // The values are read back through a second owner after the writing handle has closed, so they
    // have to come from the file and not from the buffer or connection that wrote them.
    Owner reader(fast);
    RecordFile again(reader, payerDef());
    again.setPath(payerPath());
    payers.close();
    ASSERT_TRUE(again.open());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Clearing first keeps the previous row's values out of the buffer, and the fetch then
        // finds the record from the ID alone.
        again.record().clear();
        ASSERT_TRUE(again.record().setNumber("ID", ids[i]));
        ASSERT_TRUE(again.fetch("KeyId"));
        const Record& rec = again.record();
        EXPECT_EQ(rec.text("NAME"), rows[i].name);
        EXPECT_EQ(rec.text("CITY"), rows[i].city);
        EXPECT_EQ(rec.number("BALANCE"), rows[i].balance);
        EXPECT_EQ(rec.number("OPENED"), rows[i].opened);
        EXPECT_EQ(rec.number("VISITS"), rows[i].visits);
        EXPECT_EQ(rec.number("RANK"), rows[i].rank);
    }
}

// What another program left in a file is taken only as its field holds it, and
// alike by every read and by a copy: a value beyond the field's bounds, a date
// that is none, a fraction, a text in a number or binary data is refused with
// message 111 naming the field.
TEST_F(Records, AStoredValueIsTakenOrRefusedAlikeByEveryReadAndACopy)
{
    // The stored member is an SQL literal pasted into an UPDATE, so '7x' is a text and x'41' is
    // binary data. The read member is the value expected back as text, with nothing there when the
    // read must be refused.
    struct Case {
        const char* field;
        const char* stored;  // as another program writes it
        std::optional<std::string> read;  // none: refused
    };
    // SQLite converts a value to the column's type only when it can do so without loss. Therefore
    // 12.5 stays a fraction and '7x' stays a text in an INTEGER column, and both are refused,
    // while 12 written to the TEXT column NAME becomes the text "12" and is taken. 20150229 fails
    // because 2015 was no leap year.
    const Case cases[] = {
        {"OPENED", "20160229", "20160229"},
        {"OPENED", "20150229", std::nullopt},
        {"OPENED", "2016", std::nullopt},
        {"VISITS", "-32768", "-32768"},
        {"VISITS", "32768", std::nullopt},
        {"RANK", "255", "255"},
        {"RANK", "-1", std::nullopt},
        {"BALANCE", "-999999999", "-999999999"},
        {"BALANCE", "1000000000", std::nullopt},
        {"BALANCE", "12.5", std::nullopt},
        {"VISITS", "'7x'", std::nullopt},
        {"NAME", "x'41'", std::nullopt},
        {"NAME", "12", "12"},
    };
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    RecordFile copies(owner, payerDef());
    payers.setPath(payerPath());
    copies.setPath(m_dir / "COPIES");
    ASSERT_TRUE(payers.open());
    ASSERT_TRUE(copies.open());
    const std::int64_t id = addPayer(payers, "n");
    const int byId = payerDef().keyIndex("KeyId");
    for (const auto& c : cases) {
        const std::string label = std::string(c.field) + " = " + c.stored;
        {
            Plain other(payerPath().string() + ".TPS");
            // First the fields are put back to harmless values, so that the damage of the previous
            // case cannot cause the refusal of this one. The case's own column then appears a
            // second time in the list; SQLite keeps the rightmost assignment to a column, so the
            // value under test wins. There is one row in the table, hence no WHERE.
            ASSERT_EQ(other.exec("UPDATE data SET NAME = 'n', BALANCE = 0, OPENED = 0, VISITS = 0, RANK = 0, "
                                 + std::string(c.field) + " = " + c.stored),
                      SQLITE_OK)
                << label << ": " << other.error();
        }
        const int field = payerDef().fieldIndex(c.field);
        // Turns the outcome of a read into the form used in the table of cases: the field as text,
        // or nothing when refused. A refusal must also carry message 111 and name the field. The
        // file is passed by reference and its record looked at inside, after the read in the
        // second argument has run.
        const auto taken = [&](const RecordFile& f, const Result& r) -> std::optional<std::string> {
            if (!r) {
                EXPECT_EQ(r.message(), 111) << label << ": " << describe(r);
                EXPECT_NE(r.value("Field").find(c.field), std::string::npos) << label << ": " << describe(r);
                return std::nullopt;
            }
            return payerDef().field(field).type == FieldType::Text ? std::string(f.record().text(field))
                                                                   : std::to_string(f.record().number(field));
        };
        // An empty list asks for every field. The narrow read further down names just the damaged
        // field, and the fetch goes by key; the same stored value has to give the same answer on
        // each of these ways in.
        payers.setReadFields({});
        ASSERT_TRUE(payers.set(byId));
        EXPECT_EQ(taken(payers, payers.next()), c.read) << label << ", every field read";
        payers.setReadFields({field});
        ASSERT_TRUE(payers.set(byId));
        EXPECT_EQ(taken(payers, payers.next()), c.read) << label << ", this field alone read";
        payers.setReadFields({});
        payers.record().clear();
        ASSERT_TRUE(payers.record().setNumber("ID", id));
        EXPECT_EQ(taken(payers, payers.fetch(byId)), c.read) << label << ", fetched by its key";

        // The target is emptied for each case, so the one record read from it is the copy just
        // made. When copying is refused there is nothing to read, and the copy's own result goes
        // to the check in place of a read's.
        ASSERT_TRUE(copies.empty());
        RecordFile::Copied copied;
        const Result copy = copies.appendCopies(payers, byId, 0, {}, copied);
        if (copy) {
            ASSERT_TRUE(copies.set(byId));
            ASSERT_TRUE(copies.next()) << label;
        }
        EXPECT_EQ(taken(copies, copy), c.read) << label << ", copied";
    }
}

TEST(FieldValues, ParsesInputAndClearsGroups)
{
    Record rec(payerDef());
    // With the last argument true a blank may group the digits and a comma marks the decimals, so
    // the text becomes 123456, that is 1234.56 in hundredths.
    ASSERT_TRUE(rec.setFromInput(rec.field("BALANCE"), "1 234,56", true));
    EXPECT_EQ(rec.number("BALANCE"), 123456);
    ASSERT_TRUE(rec.setFromInput(rec.field("OPENED"), "2016-12-31"));
    EXPECT_EQ(rec.number("OPENED"), 20161231);
    ASSERT_TRUE(rec.setFromInput(rec.field("VISITS"), " -12 "));
    EXPECT_EQ(rec.number("VISITS"), -12);
    ASSERT_TRUE(rec.setText("NAME", "kept"));
    ASSERT_TRUE(rec.setNumber("RANK", 9));
    // Figures is declared by its first and last field, so OPENED is cleared as well although the
    // group names only BALANCE and RANK. NAME lies before the group and keeps its text.
    rec.clearGroup("Figures");
    EXPECT_EQ(rec.number("BALANCE"), 0);
    EXPECT_EQ(rec.number("OPENED"), 0);
    EXPECT_EQ(rec.number("RANK"), 0);
    EXPECT_EQ(rec.text("NAME"), "kept");
}

// The texts of a record share one buffer: values replaced by shorter and longer
// ones, taken from the record itself, copied and compared, stay each its own.
TEST(FieldValues, TextsStayApartThroughReplacementsAndCopies)
{
    // A plain array of two strings is kept in step with the record and compared after each step.
    // Any move of text inside the shared buffer that damaged the neighbouring field would show at
    // the step where it happened.
    Record rec(payerDef());
    const int fields[] = {rec.field("NAME"), rec.field("CITY")};
    const std::size_t sizes[] = {20, 15};
    std::string model[2];
    std::uint32_t seed = 12345;
    // A small generator with a fixed seed, so a failure at some step comes back at the same step
    // in the next run. The comma expression first advances the seed and then yields 15 of its
    // upper bits.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int step = 0; step < 5000; ++step) {
        const std::size_t which = next() % 2;
        const int field = fields[which];
        if (next() % 5 == 0) {
            // From the other field of the same record, cut to fit.
            const auto from = rec.text(fields[1 - which]).substr(0, std::min<std::size_t>(sizes[which], 15));
            // The text taken from the other field is a view into the record's own buffer, which
            // the setter may rearrange. The model takes its copy before the setter runs;
            // afterwards the view might no longer show the same characters.
            model[which] = std::string(from);
            ASSERT_TRUE(rec.setText(field, from));
        } else {
            // Lengths run from 0 to the full size of the field, both included. The first letter
            // becomes X, so the word "changed" used further down can never equal a generated
            // value.
            std::string value(next() % (sizes[which] + 1), static_cast<char>('a' + step % 26));
            if (!value.empty())
                value.front() = 'X';
            model[which] = value;
            ASSERT_TRUE(rec.setText(field, value));
        }
        ASSERT_EQ(rec.text(fields[0]), model[0]) << "step " << step;
        ASSERT_EQ(rec.text(fields[1]), model[1]) << "step " << step;
        // Now and then the record is duplicated in both ways, by copy construction and by copying
        // fields. Changing one copy must leave the original and the other copy alone, which would
        // fail if they shared the text buffer.
        if (step % 97 == 0) {
            Record copy = rec;
            Record other(payerDef());
            other.copyFieldsFrom(rec);
            ASSERT_TRUE(other.sameValues(rec));
            ASSERT_TRUE(copy.setText(fields[0], "changed"));
            ASSERT_FALSE(copy.sameValues(rec));
            ASSERT_EQ(rec.text(fields[0]), model[0]);
            ASSERT_EQ(other.text(fields[1]), model[1]);
        }
    }
    // The group holds numbers only, so clearing it must not disturb the texts. Clearing the whole
    // record then leaves texts of length zero whose data pointer is still not null, a difference
    // that decides whether a blank or a NULL would be bound to a statement.
    rec.clearGroup("Figures");
    EXPECT_EQ(rec.text(fields[1]), model[1]);
    rec.clear();
    EXPECT_EQ(rec.text(fields[0]), "");
    EXPECT_NE(rec.text(fields[0]).data(), nullptr) << "a blank is an empty text, stored as one";
}

// ------------------------------------------------------------------ files on disk

TEST_F(Records, CreatesTheFileWithItsTablesAndKeys)
{
    {
        Owner owner(fast);
        RecordFile payers(owner, payerDef());
        payers.setPath(payerPath());
        ASSERT_TRUE(payers.open());
        RecordFile other(owner, payerDef());
        // A path that already has an extension keeps it, while PAYER, which has none, gets .TPS.
        // The checks after the block confirm both names, and that nothing was made under the bare
        // name.
        other.setPath(m_dir / "OTHER.DAT");
        ASSERT_TRUE(other.open());
    }
    EXPECT_TRUE(fs::exists(m_dir / "PAYER.TPS"));
    EXPECT_FALSE(fs::exists(m_dir / "PAYER"));
    EXPECT_TRUE(fs::exists(m_dir / "OTHER.DAT"));

    Plain db(m_dir / "PAYER.TPS");
    // After the declared fields come two columns of the layer itself. The partial indexes select
    // on _reserved, so a row that merely holds a reserved id takes no part in those keys. KeyId
    // needs no index because ID is the table's integer primary key and therefore SQLite's row id.
    EXPECT_EQ(db.rows("SELECT name, type, pk FROM pragma_table_info('data')"),
              names({"ID|INTEGER|1", "NAME|TEXT|0", "CITY|TEXT|0", "BALANCE|INTEGER|0", "OPENED|INTEGER|0",
                     "VISITS|INTEGER|0", "RANK|INTEGER|0", "_rev|INTEGER|0", "_reserved|INTEGER|0"}));
    // One partial index per key but the row id; text components fold case and accents.
    EXPECT_EQ(db.rows("SELECT name, \"unique\", partial FROM pragma_index_list('data') ORDER BY name"),
              names({"KeyCity|0|1", "KeyName|1|1"}));
    EXPECT_EQ(db.rows("SELECT name, coll FROM pragma_index_xinfo('KeyName') WHERE key"), names({"NAME|NR4KEY"}));
    EXPECT_EQ(db.value("SELECT layout FROM nr4_layout"), payerDef().layoutSignature());
    // With a rollback journal a writer has to lock out readers while it writes the file at commit.
    // The lock tests further down rely on that: a reader elsewhere can hold up a commit, which
    // would not happen with a write-ahead log.
    EXPECT_EQ(db.value("PRAGMA journal_mode"), "delete");
}

TEST_F(Records, RefusesWhatIsNotARecordFileAndLeavesItAlone)
{
    const std::string garbage
        = "This is a letter to the accountant, not a database file at all. " + std::string(4000, 'z');
    // The bad file is opened once as the owner's first file and once beside another. The two go
    // through different SQLite calls, opening a database and attaching one, and both must refuse
    // alike. The second content is shorter than a database header, so the case of too few bytes is
    // covered too.
    for (bool attached : {false, true}) {
        for (const std::string& bytes : {garbage, std::string("short")}) {
            const auto path = m_dir / "JUNK.TPS";
            nr4::testing::writeFile(path, bytes);
            Owner owner(fast);
            RecordFile payers(owner, payerDef());
            payers.setPath(payerPath());
            if (attached) {
                ASSERT_TRUE(payers.open());
            }
            RecordFile junk(owner, recipientDef());
            junk.setPath(path);
            const Result r = junk.open();
            EXPECT_EQ(r.status(), Status::NotADatabase) << attached << " " << describe(r);
            EXPECT_EQ(r.message(), 26);
            EXPECT_FALSE(junk.isOpen());
            // The refusal must not alter a byte or leave a journal behind, for the file may be
            // somebody's letter.
            EXPECT_EQ(nr4::testing::readFile(path), bytes);
            EXPECT_FALSE(fs::exists(m_dir / "JUNK.TPS-journal"));
            if (attached) {
                EXPECT_EQ(owner.attachedFiles(), 1);
                // The owner must go on working after the refusal. The name carries the length of
                // the content because PAYER.TPS outlives the loop's rounds and KeyName is unique;
                // the same name in both rounds would be refused as a duplicate.
                EXPECT_GT(addPayer(payers, "still works " + std::to_string(bytes.size())), 0);
            }
        }
    }
}

// Two kinds of valid database are offered: one made by this layer for recipients, and one holding
// a single table the layer did not make. Both have to give message 107. The last check sees only
// the table ledger in the second one, so the refused opening did not add its own tables to it.
TEST_F(Records, RefusesARecordFileOfAnotherLayout)
{
    {
        Owner owner(fast);
        RecordFile recipients(owner, recipientDef());
        recipients.setPath(m_dir / "OTHERLAYOUT");
        ASSERT_TRUE(recipients.open());
    }
    {
        Plain foreign(m_dir / "FOREIGN.TPS");
        ASSERT_EQ(foreign.exec("CREATE TABLE ledger (x INTEGER)"), SQLITE_OK);
    }
    for (const char* name : {"OTHERLAYOUT", "FOREIGN"}) {
        for (bool attached : {false, true}) {
            Owner owner(fast);
            RecordFile first(owner, recipientDef());
            first.setPath(recipientPath());
            if (attached) {
                ASSERT_TRUE(first.open());
            }
            RecordFile payers(owner, payerDef());
            payers.setPath(m_dir / name);
            const Result r = payers.open();
            EXPECT_EQ(r.status(), Status::LayoutMismatch) << name << " " << describe(r);
            EXPECT_EQ(r.message(), 107) << name;
            EXPECT_FALSE(payers.isOpen());
        }
    }
    Plain foreign(m_dir / "FOREIGN.TPS");
    EXPECT_EQ(foreign.rows("SELECT name FROM sqlite_master"), names({"ledger"}));
}

// Another program dropped, added or retyped a column: the file is refused on
// opening, to read or to write, and no statement takes a missing column's
// name for a text.
TEST_F(Records, RefusesATableWhoseColumnsAreNotTheLayouts)
{
    // The second member is how the error text must begin. What follows may vary, so the tests
    // compare the start and not the whole.
    struct Case {
        const char* alter;
        const char* why;
    };
    // In the second and third case the column is present under the right name but with another
    // type or with none, so checking names alone would let it through. The last case shows that a
    // surplus column is refused just as a lacking one is.
    const Case cases[] = {
        {"ALTER TABLE data DROP COLUMN BORN", "the table has no column BORN"},
        {"ALTER TABLE data DROP COLUMN SEQ; ALTER TABLE data ADD COLUMN SEQ TEXT",
         "the column SEQ is of type TEXT, not INTEGER"},
        {"ALTER TABLE data DROP COLUMN BORN; ALTER TABLE data ADD COLUMN BORN", "the column BORN is of type none"},
        {"ALTER TABLE data ADD COLUMN EXTRA INTEGER", "the table has a column EXTRA that the layout does not declare"},
    };
    for (const auto& c : cases) {
        // Each case needs an undamaged file to start from, since the alteration of the one before
        // would otherwise add to its own. The blocks below close each connection before the next
        // one opens the file.
        fs::remove(recipientPath().string() + ".TPS");
        {
            Owner owner(fast);
            RecordFile recipients(owner, recipientDef());
            recipients.setPath(recipientPath());
            ASSERT_TRUE(recipients.open());
            addRecipient(recipients, 1, "Kept");
        }
        {
            Plain other(recipientPath().string() + ".TPS");
            ASSERT_EQ(other.exec(c.alter), SQLITE_OK) << other.error();
        }
        for (bool attached : {false, true}) {
            Owner owner(fast);
            RecordFile first(owner, payerDef());
            first.setPath(payerPath());
            if (attached) {
                ASSERT_TRUE(first.open());
            }
            RecordFile recipients(owner, recipientDef());
            recipients.setPath(recipientPath());
            const Result r = recipients.open();
            EXPECT_EQ(r.status(), Status::LayoutMismatch) << c.alter << " " << describe(r);
            EXPECT_EQ(r.message(), 26) << c.alter;
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means that the text begins with the expected reason.
            EXPECT_EQ(r.value("ErrorText").rfind(c.why, 0), 0u) << c.alter << " " << describe(r);
            EXPECT_FALSE(recipients.isOpen());
        }
    }

    // Dropped while the file is open: the next read fails, it does not show
    // the text column's name as its value.
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    ASSERT_TRUE(payers.open());
    const auto id = addPayer(payers, "Kept", "Toronto");
    {
        Plain other(payerPath().string() + ".TPS");
        // The index goes first because SQLite will not drop a column that an index uses. The
        // payers handle stays open throughout, so its earlier check of the columns is out of date
        // when it reads next. SQLite can take a double-quoted name that matches no column for a
        // text, which is how the word CITY could turn up as a value.
        ASSERT_EQ(other.exec("DROP INDEX KeyCity; ALTER TABLE data DROP COLUMN CITY"), SQLITE_OK) << other.error();
    }
    payers.record().clear();
    payers.record().setNumber("ID", id);
    const Result fetched = payers.fetch("KeyId");
    EXPECT_FALSE(fetched) << payers.record().text("CITY");
    ASSERT_TRUE(payers.set(payers.def().keyIndex("KeyName")));
    const Result read = payers.next();
    EXPECT_FALSE(read) << payers.record().text("CITY");
    payers.pause();
    // Either step may be the one that fails, prime by its own write or insert by naming the
    // lacking column. The expression is false in both cases, and insert is not tried after a
    // failed prime.
    EXPECT_FALSE(payers.prime() && payers.insert());
}

// The payer layout of a later version: two fields appended.
constexpr FieldDef laterPayerFields[] = {
    longField("ID"),
    textField("NAME", 20),
    textField("CITY", 15),
    decimalField("BALANCE", 9, 2),
    dateField("OPENED"),
    shortField("VISITS"),
    byteField("RANK"),
    addedLater(textField("NOTE", 10)),
    addedLater(longField("LEVEL")),
};

// Keeps the prefix, the fields and the keys of the earlier layout and adds two fields at the end,
// both marked as added later and both with a default. The record size grows from 64 by 10 for the
// text and 4 for the long, to 78.
const FileDef& laterPayerDef()
{
    static const FileDef def(FileDeclaration{
        .label = "Payer",
        .prefix = "PYR",
        .fields = laterPayerFields,
        .groups = {{"Figures", "BALANCE", "RANK"}},
        .keys = {{"KeyId", {"ID"}, true, true, true}, {"KeyName", {"NAME"}, true}, {"KeyCity", {"CITY"}, false}},
        .recordSize = 78,
        .defaults = {{"CITY", "Ottawa"}, {"RANK", {}, 3}, {"NOTE", "none"}, {"LEVEL", {}, 7}},
        .checks = {},
    });
    return def;
}

// A file of the earlier layout gains the added fields, with their defaults,
// once and whole; one that differs otherwise is still refused and left as it was.
TEST_F(Records, AnEarlierLayoutGainsTheFieldsAddedLaterAndNothingElseIsForgiven)
{
    // Leaving out the fields marked as added later gives the signature of the layout before them,
    // and by this an old file is recognised. A layout without such fields has no earlier signature
    // and gives an empty one.
    EXPECT_EQ(laterPayerDef().earlierSignature(), payerDef().layoutSignature());
    EXPECT_TRUE(payerDef().earlierSignature().empty());
    // Writes a fresh file of the earlier layout with one record. Owner and handle end with the
    // lambda, so the file is closed before a test damages it or opens it under the later layout.
    auto makeOld = [&] {
        fs::remove(payerPath().string() + ".TPS");
        Owner owner(fast);
        RecordFile payers(owner, payerDef());
        payers.setPath(payerPath());
        ASSERT_TRUE(payers.open());
        addPayer(payers, "Kept", "Halifax");
    };
    makeOld();
    // The first round adds the fields while the file is the owner's second one. The second round
    // opens it as the owner's first file, when the fields are already there. The same values in
    // both show that nothing is added or reset twice.
    for (int round = 0; round < 2; ++round) {
        Owner owner(fast);
        // The first opening finds the file attached beside another.
        RecordFile first(owner, recipientDef());
        first.setPath(recipientPath());
        if (round == 0) {
            ASSERT_TRUE(first.open());
        }
        RecordFile payers(owner, laterPayerDef());
        payers.setPath(payerPath());
        const Result opened = payers.open();
        ASSERT_TRUE(opened) << describe(opened);
        ASSERT_TRUE(payers.set(payers.def().keyIndex("KeyName")));
        ASSERT_TRUE(payers.next());
        EXPECT_EQ(payers.record().text("CITY"), "Halifax");
        EXPECT_EQ(payers.record().text("NOTE"), "none") << round;
        EXPECT_EQ(payers.record().number("LEVEL"), 7) << round;
    }
    {
        Owner owner(fast);
        RecordFile payers(owner, payerDef());
        payers.setPath(payerPath());
        EXPECT_EQ(payers.open().message(), 107) << "the file is of the later layout now";
    }

    // The first damage adds a column neither layout knows, the second takes one away, and the
    // third makes NOTE exist although the file still claims the earlier layout. In each case the
    // file is neither plainly old nor plainly new, and opening has to refuse it without trying to
    // repair it.
    const char* damages[]
        = {"ALTER TABLE data ADD COLUMN EXTRA INTEGER", "DROP INDEX KeyCity; ALTER TABLE data DROP COLUMN CITY",
           "ALTER TABLE data ADD COLUMN NOTE TEXT"};
    for (const char* damage : damages) {
        makeOld();
        {
            Plain other(payerPath().string() + ".TPS");
            ASSERT_EQ(other.exec(damage), SQLITE_OK) << other.error();
        }
        Owner owner(fast);
        RecordFile payers(owner, laterPayerDef());
        payers.setPath(payerPath());
        const Result r = payers.open();
        EXPECT_EQ(r.status(), Status::LayoutMismatch) << damage << " " << describe(r);
        EXPECT_EQ(r.message(), 26) << damage;
        EXPECT_FALSE(payers.isOpen());
        // LEVEL must be absent and the stored signature must still be the earlier one. A refusal
        // that came after the first added column, or after the signature was written, would show
        // here as a file changed by halves.
        Plain other(payerPath().string() + ".TPS");
        EXPECT_EQ(other.rows("SELECT count(*) FROM pragma_table_info('data') WHERE name = 'LEVEL'"), names({"0"}))
            << damage;
        EXPECT_EQ(other.rows("SELECT layout FROM nr4_layout"), std::vector<std::string>{payerDef().layoutSignature()})
            << damage;
    }
}

TEST_F(Records, RebuildsAMissingOrAlteredKey)
{
    // Each damage alters one property that a key is checked for: that it exists, is unique, leaves
    // out reserved rows, uses the right column and uses the layer's collation. An index with the
    // right name is therefore not enough. The last pair drops a key that admits duplicates, to
    // cover that kind too.
    const std::pair<const char*, const char*> damages[] = {
        {"dropped", "DROP INDEX KeyName"},
        {"not unique", "DROP INDEX KeyName; CREATE INDEX KeyName ON data (NAME) WHERE _reserved = 0"},
        {"not partial", "DROP INDEX KeyName; CREATE UNIQUE INDEX KeyName ON data (NAME)"},
        {"wrong column", "DROP INDEX KeyName; CREATE UNIQUE INDEX KeyName ON data (CITY) WHERE _reserved = 0"},
        {"wrong collation",
         "DROP INDEX KeyName; CREATE UNIQUE INDEX KeyName ON data (NAME COLLATE BINARY) WHERE _reserved = 0"},
        {"duplicate key dropped", "DROP INDEX KeyCity"},
    };
    for (const auto& [what, damage] : damages) {
        TempDir dir;
        const auto path = dir / "PAYER";
        {
            Owner owner(fast);
            RecordFile payers(owner, payerDef());
            payers.setPath(path);
            ASSERT_TRUE(payers.open());
            addPayer(payers, "Alpha", "Hull");
            addPayer(payers, "Bravo", "Aylmer");
        }
        {
            Plain db(dir / "PAYER.TPS");
            ASSERT_EQ(db.exec(damage), SQLITE_OK) << what << ": " << db.error();
        }
        Owner owner(fast);
        RecordFile payers(owner, payerDef());
        payers.setPath(path);
        const Result r = payers.open();
        ASSERT_TRUE(r) << what << ": " << describe(r);
        // The opening succeeds but carries message 30 as a notice, so a caller that tests only for
        // success would not learn that a key was rebuilt.
        EXPECT_TRUE(r.hasNotice()) << what;
        EXPECT_EQ(r.message(), 30) << what;
        // The key works again: it refuses a duplicate and orders its records.
        ASSERT_TRUE(payers.prime());
        // ALPHA clashes with the stored Alpha only if the rebuilt index is unique and folds case.
        // An index with binary collation or without uniqueness would take the record. Reading by
        // city afterwards gives Aylmer before Hull, which is Bravo before Alpha, against the order
        // in which they were added.
        ASSERT_TRUE(payers.record().setText("NAME", "ALPHA"));
        EXPECT_EQ(payers.insert().status(), Status::Duplicate) << what;
        ASSERT_TRUE(payers.abandonInsert());
        ASSERT_TRUE(payers.set(payers.def().keyIndex("KeyCity")));
        EXPECT_EQ(readNames(payers), names({"Bravo", "Alpha"})) << what;
        payers.close();
        // Opened again the file is whole: no notice.
        const Result again = payers.open();
        EXPECT_TRUE(again) << what;
        EXPECT_FALSE(again.hasNotice()) << what;
    }
}

TEST_F(Records, ReportsAKeyThatCannotBeRebuilt)
{
    {
        Owner owner(fast);
        RecordFile payers(owner, payerDef());
        payers.setPath(payerPath());
        ASSERT_TRUE(payers.open());
        addPayer(payers, "Alpha");
    }
    {
        Plain db(m_dir / "PAYER.TPS");
        // With KeyName gone SQLite accepts a second record whose name differs from Alpha in case
        // alone. The key can then not be built again, as two records would share its value, and
        // opening fails with 29 where the repairable damages gave a notice.
        ASSERT_EQ(db.exec("DROP INDEX KeyName; INSERT INTO data (ID, NAME) VALUES (50, 'alpha')"), SQLITE_OK)
            << db.error();
    }
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    const Result r = payers.open();
    EXPECT_EQ(r.status(), Status::KeysInvalid) << describe(r);
    EXPECT_EQ(r.message(), 29);
    EXPECT_FALSE(payers.isOpen());
}

// The missing file is tried as the owner's first file and as a later one, and in neither case may
// the attempt leave an empty file behind. The failure names the full file name with its extension.
// Afterwards a normal opening makes the file, and from then on the strict mode succeeds too.
TEST_F(Records, MustExistDoesNotCreateTheFile)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    const Result r = payers.open(OpenMode::MustExist);
    EXPECT_EQ(r.status(), Status::FileMissing);
    EXPECT_EQ(r.message(), 26);
    EXPECT_EQ(r.value("File"), (m_dir / "PAYER.TPS").string());
    EXPECT_FALSE(fs::exists(m_dir / "PAYER.TPS"));
    EXPECT_FALSE(payers.isOpen());
    // Also as a second file of the owner.
    RecordFile recipients(owner, recipientDef());
    recipients.setPath(recipientPath());
    ASSERT_TRUE(recipients.open());
    EXPECT_EQ(payers.open(OpenMode::MustExist).status(), Status::FileMissing);
    EXPECT_FALSE(fs::exists(m_dir / "PAYER.TPS"));
    recipients.close();
    ASSERT_TRUE(payers.open());
    payers.close();
    EXPECT_TRUE(payers.open(OpenMode::MustExist));

    // A first file opened as MustExist does not stop the next one being created.
    Owner second(fast);
    // An owner's first file fixes how its connection was opened. Creating a second file afterwards
    // must still work, so the strict mode applies to the one opening it was given for and not to
    // the owner as a whole.
    RecordFile existing(second, payerDef());
    existing.setPath(payerPath());
    ASSERT_TRUE(existing.open(OpenMode::MustExist));
    RecordFile created(second, recipientDef());
    created.setPath(m_dir / "NEWFILE");
    const Result r2 = created.open();
    EXPECT_TRUE(r2) << describe(r2);
    EXPECT_TRUE(fs::exists(m_dir / "NEWFILE.TPS"));
}

#ifndef _WIN32
// The read-only checks, returning what went wrong ("" when all held).
std::string readOnlyScenario(const fs::path& path)
{
    // Gathers what went wrong as text in place of using test macros, since the caller runs it
    // through a helper under other permissions and judges the returned string itself. Opening has
    // to succeed with message 2 as a notice, reading by key has to work, and each way of writing
    // has to answer ReadOnly, with the count of two records unchanged.
    std::ostringstream fails;
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(path);
    const Result r = payers.open();
    if (!r || !r.hasNotice() || r.message() != 2)
        fails << "open: " << describe(r) << "; ";
    if (!payers.readOnly())
        fails << "not read-only; ";
    payers.record().clear();
    payers.record().setText("NAME", "Alpha");
    if (!payers.fetch("KeyName"))
        fails << "fetch failed; ";
    payers.record().setText("CITY", "Gatineau");
    if (Result c = payers.change(); c.status() != Status::ReadOnly)
        fails << "change: " << describe(c) << "; ";
    if (Result d = payers.remove(); d.status() != Status::ReadOnly)
        fails << "remove: " << describe(d) << "; ";
    payers.record().clear();
    payers.record().setText("NAME", "Charlie");
    if (Result i = payers.insert(); i.status() != Status::ReadOnly)
        fails << "insert: " << describe(i) << "; ";
    if (Result p = payers.prime(); p.status() != Status::ReadOnly)
        fails << "prime: " << describe(p) << "; ";
    if (Result e = payers.empty(); e.status() != Status::ReadOnly)
        fails << "empty: " << describe(e) << "; ";
    if (payers.count() != 2)
        fails << "count changed; ";
    return fails.str();
}

TEST_F(Records, ReadOnlyFileIsReadButNotWritten)
{
    {
        Owner owner(fast);
        RecordFile payers(owner, payerDef());
        payers.setPath(payerPath());
        ASSERT_TRUE(payers.open());
        addPayer(payers, "Alpha");
        addPayer(payers, "Bravo");
    }
    const auto file = m_dir / "PAYER.TPS";
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const std::string before = nr4::testing::readFile(file);
    // Permissions do not bind root: the scenario runs as an ordinary user.
    const auto failed = nr4::testing::runWithPermissionsApplied([&] {
        // If the user can still write the file, or cannot read it, the scenario would prove
        // nothing. A single control character reports that, as neither an empty answer nor a list
        // of failures can be mistaken for it, and the test is then skipped.
        if (access(file.c_str(), W_OK) == 0 || access(file.c_str(), R_OK) != 0)
            return std::string("\x01");
        return readOnlyScenario(payerPath());
    });
    if (!failed || *failed == "\x01")
        GTEST_SKIP() << "cannot make the file read-only for this user";
    EXPECT_EQ(*failed, "");
    // Comparing the bytes shows that the refused writes, and the opening itself, left the file
    // exactly as it was.
    EXPECT_EQ(nr4::testing::readFile(file), before);
}
#endif

// ------------------------------------------------------------------ owners and handles

TEST_F(Records, CountsOpensAndKeepsHandlesApart)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    RecordFile payers2(owner, payerDef());
    payers.setPath(payerPath());
    payers2.setPath(payerPath());

    // A handle that was never opened refuses with a status of its own, so calling it too early is
    // an answer to handle and not a crash.
    EXPECT_EQ(payers.insert().status(), Status::NotOpen);
    EXPECT_EQ(payers.insert().message(), 42);

    ASSERT_TRUE(payers.open());
    // Opens are counted for each handle: after two of them the first close leaves the handle open
    // and the second one ends it. The owner counts files and not handles, so a second handle, or
    // another spelling of the same path, leaves the number of attached files at 1.
    ASSERT_TRUE(payers.open());
    ASSERT_TRUE(payers2.open());
    EXPECT_EQ(owner.attachedFiles(), 1);
    // The same file under another spelling is the same attachment.
    fs::create_directory(m_dir / "sub");
    RecordFile payers3(owner, payerDef());
    payers3.setPath(m_dir / "sub" / ".." / "PAYER.TPS");
    ASSERT_TRUE(payers3.open());
    EXPECT_EQ(owner.attachedFiles(), 1);
    payers3.close();
    payers.close();
    EXPECT_TRUE(payers.isOpen());
    payers.close();
    EXPECT_FALSE(payers.isOpen());
    EXPECT_TRUE(payers2.isOpen());
    ASSERT_TRUE(payers.open());

    addPayer(payers, "Alpha");
    addPayer(payers, "Bravo");
    addPayer(payers, "Charlie");
    // Separate buffers and positions.
    ASSERT_TRUE(payers.set(payerDef().keyIndex("KeyName")));
    // The two handles share a connection and a file but not a buffer or a position. One starts
    // before Alpha and the other after Charlie, and their reads are mixed so that a shared
    // position would soon give a wrong name.
    ASSERT_TRUE(payers2.set(payerDef().keyIndex("KeyName"), Position::Last));
    ASSERT_TRUE(payers.next());
    ASSERT_TRUE(payers2.previous());
    EXPECT_EQ(payers.record().text("NAME"), "Alpha");
    EXPECT_EQ(payers2.record().text("NAME"), "Charlie");
    ASSERT_TRUE(payers.next());
    EXPECT_EQ(payers.record().text("NAME"), "Bravo");
    EXPECT_EQ(payers2.record().text("NAME"), "Charlie");
    ASSERT_TRUE(payers2.previous());
    EXPECT_EQ(payers2.record().text("NAME"), "Bravo");
    ASSERT_TRUE(payers2.previous());
    EXPECT_EQ(payers2.record().text("NAME"), "Alpha");
    ASSERT_TRUE(payers.next());
    EXPECT_EQ(payers.record().text("NAME"), "Charlie");
}

TEST_F(Records, OneOwnerHoldsAsManyFilesAsTheStorageAllows)
{
    Owner owner(fast);
    std::vector<std::unique_ptr<RecordFile>> files;
    int opened = 0;
    // A result made without arguments counts as success. The loop uses this to mean that nothing
    // was refused yet, and so keeps the first refusal and passes over the second.
    Result refused;
    for (int i = 0; i < 13; ++i) {
        files.push_back(std::make_unique<RecordFile>(owner, recipientDef()));
        files.back()->setPath(m_dir / ("F" + std::to_string(i)));
        const Result r = files.back()->open();
        if (r)
            ++opened;
        else if (refused)
            refused = r;
    }
    // SQLite attaches ten databases to a connection by default, and with the main one that makes
    // eleven. Of the thirteen files the last two are refused with an ordinary error, and the
    // eleven already open are not disturbed.
    EXPECT_EQ(opened, 11);  // the main file and ten attached
    EXPECT_EQ(refused.status(), Status::Error);
    EXPECT_EQ(owner.attachedFiles(), 11);
    // Closing one makes room for another.
    files[3]->close();
    // This handle was refused in the loop and succeeds now that another file has been closed.
    // Records are then added to it and to the first file, to show that the room was really given
    // over and that the other files still work.
    EXPECT_TRUE(files[12]->open());
    EXPECT_GT(addRecipient(*files[12], 1, "Alpha"), 0);
    EXPECT_GT(addRecipient(*files[0], 1, "Alpha"), 0);
}

// ------------------------------------------------------------------ numbering

TEST_F(Records, NumbersFromTheHighestId)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    ASSERT_TRUE(payers.open());
    EXPECT_EQ(addPayer(payers, "P1"), 1);
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(addPayer(payers, "P" + std::to_string(i)), i);

    // Removing works on the record last read, so the lambda has to fetch it by its id first.
    // Setting the id in the buffer alone would not be enough.
    auto removeId = [&](std::int64_t id) {
        payers.record().clear();
        ASSERT_TRUE(payers.record().setNumber("ID", id));
        ASSERT_TRUE(payers.fetch("KeyId"));
        ASSERT_TRUE(payers.remove());
    };
    // The next number is the highest stored id plus one. After 5 is removed the highest is 4, so 5
    // is given out again; after 3 is removed the highest is still 5, so the next is 6 and the hole
    // at 3 stays.
    removeId(5);
    EXPECT_EQ(addPayer(payers, "again 5"), 5);  // the highest is free again
    removeId(3);
    EXPECT_EQ(addPayer(payers, "six"), 6);  // a hole is not reused

    // An insert without prime also takes highest + 1, ignoring an id typed in.
    payers.record().clear();
    ASSERT_TRUE(payers.record().setText("NAME", "unprimed"));
    // Id 2 belongs to another record, yet the insert does not fail as a duplicate: the typed
    // number is replaced by 7, one above the highest, and the buffer shows the number actually
    // used. Records 1, 2, 4, 5, 6 and 7 make the count of six.
    ASSERT_TRUE(payers.record().setNumber("ID", 2));
    ASSERT_TRUE(payers.insert());
    EXPECT_EQ(payers.record().number("ID"), 7);
    EXPECT_EQ(payers.count(), 6);
}

TEST_F(Records, ACommitTellsOfTheFilesItWroteAndARollbackOfNone)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    RecordFile recipients(owner, recipientDef());
    recipients.setPath(recipientPath());
    ASSERT_TRUE(payers.open());
    ASSERT_TRUE(recipients.open());
    // A set, because one insert with prime makes two commits and tells of the same file twice. The
    // test asks which files were named and not how often.
    std::set<fs::path> told;  // a reserved id is a commit of its own, told too
    // The callback holds a reference to the set, which is declared before it and so outlives it.
    // The subscription is held by pointer so that it can be ended in the middle of the test, after
    // which a further commit must leave the set empty.
    auto subscription = std::make_unique<ChangeSubscription>([&](const fs::path& file) { told.insert(file); });
    // Notices carry a file name in a form of their own, so the expected paths go through the same
    // function before they are compared.
    const auto payer = noticeName(payerPath()), recipient = noticeName(recipientPath());

    addPayer(payers, "P1");
    EXPECT_EQ(told, std::set<fs::path>{payer});

    told.clear();
    {
        Transaction outer(owner, {&payers, &recipients});
        ASSERT_TRUE(outer.begun());
        addPayer(payers, "P2");  // its own commit is nested: nothing is told before the outer one
        addRecipient(recipients, 1, "R1");
        EXPECT_TRUE(told.empty());
        ASSERT_TRUE(outer.commit());
    }
    EXPECT_EQ(told, (std::set<fs::path>{payer, recipient}));

    told.clear();
    {
        // Leaving the block without a commit rolls the transaction back. Nothing reached the file,
        // so the inner commits of the insert must not be told afterwards either.
        Transaction undone(owner, {&payers});
        ASSERT_TRUE(undone.begun());
        addPayer(payers, "P3");
    }
    EXPECT_TRUE(told.empty()) << "rolled back";

    subscription.reset();
    addPayer(payers, "P4");
    EXPECT_TRUE(told.empty()) << "no longer listening";
}

// The ids run as follows: P1 takes 1, the first owner reserves 2, the second reserves 3, and an
// insert without prime takes 4. Giving back 2 leaves a hole because 3 and 4 lie above it, so the
// next number is 5. Giving back 6, the highest, makes 6 the next number again, whichever owner
// asks.
TEST_F(Records, PrimeReservesTheIdAgainstOtherOwners)
{
    Owner a(fast);
    Owner b(fast);
    RecordFile pa(a, payerDef());
    RecordFile pb(b, payerDef());
    pa.setPath(payerPath());
    pb.setPath(payerPath());
    ASSERT_TRUE(pa.open());
    ASSERT_TRUE(pb.open());
    addPayer(pa, "P1");

    ASSERT_TRUE(pa.prime());
    EXPECT_EQ(pa.record().number("ID"), 2);
    EXPECT_EQ(pa.record().text("CITY"), "Ottawa");  // defaults
    EXPECT_EQ(pa.record().number("RANK"), 3);
    EXPECT_TRUE(pa.record().reserved());
    ASSERT_TRUE(pb.prime());
    EXPECT_EQ(pb.record().number("ID"), 3);
    // A reservation is no record: not counted, not read.
    EXPECT_EQ(pb.count(), 1);
    ASSERT_TRUE(pb.set(payerDef().keyIndex("KeyCity")));
    EXPECT_EQ(readNames(pb).size(), 1u);

    // An unprimed insert goes past the reservations.
    RecordFile pb2(b, payerDef());
    pb2.setPath(payerPath());
    ASSERT_TRUE(pb2.open());
    ASSERT_TRUE(pb2.record().setText("NAME", "unprimed"));
    ASSERT_TRUE(pb2.insert());
    EXPECT_EQ(pb2.record().number("ID"), 4);

    // Given back while others are higher: a hole, not reused.
    ASSERT_TRUE(pa.abandonInsert());
    EXPECT_FALSE(pa.record().reserved());
    ASSERT_TRUE(pb.record().setText("NAME", "three"));
    ASSERT_TRUE(pb.insert());
    EXPECT_EQ(pb.record().number("ID"), 3);
    EXPECT_EQ(addPayer(pa, "five"), 5);

    // The highest given back is the next one again, for any owner.
    ASSERT_TRUE(pa.prime());
    EXPECT_EQ(pa.record().number("ID"), 6);
    ASSERT_TRUE(pa.abandonInsert());
    ASSERT_TRUE(pb.prime());
    EXPECT_EQ(pb.record().number("ID"), 6);
    // Priming again, or closing, gives the reservation back too.
    ASSERT_TRUE(pb.prime());
    EXPECT_EQ(pb.record().number("ID"), 6);
    pb.close();
    ASSERT_TRUE(pa.prime());
    EXPECT_EQ(pa.record().number("ID"), 6);

    // A refused insert keeps the reservation for the corrected record.
    ASSERT_TRUE(pa.record().setText("NAME", "P1"));
    const Result dup = pa.insert();
    EXPECT_EQ(dup.status(), Status::Duplicate);
    EXPECT_TRUE(pa.record().reserved());
    ASSERT_TRUE(pa.record().setText("NAME", "six"));
    ASSERT_TRUE(pa.insert());
    EXPECT_EQ(pa.record().number("ID"), 6);
    EXPECT_EQ(pa.count(), 5);
}

// ------------------------------------------------------------------ keys

TEST_F(Records, UniqueKeysRefuseDuplicatesNamingTheKey)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    RecordFile recipients(owner, recipientDef());
    payers.setPath(payerPath());
    recipients.setPath(recipientPath());
    ASSERT_TRUE(payers.open());
    ASSERT_TRUE(recipients.open());
    addPayer(payers, "\u00c9mile");

    // The three spellings differ from the stored name in case, in accent and in trailing blanks,
    // and each counts as the same key. The refusal names the key by its description, here the
    // prefix and the key's name, as no description of its own was declared.
    for (const char* clash : {"\u00e9mile", "EMILE", "emile   "}) {
        ASSERT_TRUE(payers.prime());
        ASSERT_TRUE(payers.record().setText("NAME", clash));
        const Result r = payers.insert();
        EXPECT_EQ(r.status(), Status::Duplicate) << clash;
        EXPECT_EQ(r.message(), 15) << clash;
        EXPECT_EQ(r.value("Message"), "PYR:KeyName") << clash;
        ASSERT_TRUE(payers.abandonInsert());
    }
    EXPECT_EQ(payers.count(), 1);

    // A change that would collide is refused the same way and stores nothing.
    const auto other = addPayer(payers, "Other");
    // The buffer still holds the payer just added, so this is a change to that record. After the
    // refusal the record is fetched afresh, since the buffer alone would show the name that was
    // typed.
    ASSERT_TRUE(payers.record().setText("NAME", "EMILE"));
    const Result changed = payers.change();
    EXPECT_EQ(changed.status(), Status::Duplicate);
    EXPECT_EQ(changed.value("Message"), "PYR:KeyName");
    payers.record().clear();
    ASSERT_TRUE(payers.record().setNumber("ID", other));
    ASSERT_TRUE(payers.fetch("KeyId"));
    EXPECT_EQ(payers.record().text("NAME"), "Other");

    // The row id key refuses a duplicate id with its own name.
    addRecipient(recipients, 1, "Zed");
    const auto zed2 = addRecipient(recipients, 1, "zed");
    // Ids are given out in turn, so one less than the second recipient's id is that of the first.
    // Both names tie, yet the second was accepted because KeyPayerName also contains the ID. KeyId
    // has no index to report a clash, so its name must come from the row id itself.
    ASSERT_TRUE(recipients.record().setNumber("ID", zed2 - 1));
    const Result sameId = recipients.change();
    EXPECT_EQ(sameId.status(), Status::Duplicate);
    EXPECT_EQ(sameId.value("Message"), "RCP:KeyId");
}

TEST_F(Records, KeysOrderWithoutRegardToCaseOrAccents)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    ASSERT_TRUE(payers.open());
    // The names go in out of order, and with capitals, small letters and accents mixed. Sorting by
    // bytes would put the capitals first and the accented name after z; the key puts a before
    // Alpha and ends with the accented echo after delta.
    for (const char* n : {"delta", "Charlie", "\u00e9cho", "bravo", "Alpha", "c", "B", "a"})
        addPayer(payers, n);
    ASSERT_TRUE(payers.set(payerDef().keyIndex("KeyName")));
    EXPECT_EQ(readNames(payers), names({"a", "Alpha", "B", "bravo", "c", "Charlie", "delta", "\u00e9cho"}));

    // Fetching folds too.
    payers.record().clear();
    ASSERT_TRUE(payers.record().setText("NAME", "ECHO"));
    ASSERT_TRUE(payers.fetch("KeyName"));
    EXPECT_EQ(payers.record().text("NAME"), "\u00e9cho");
    payers.record().clear();
    ASSERT_TRUE(payers.record().setText("NAME", "foxtrot"));
    const Result missing = payers.fetch("KeyName");
    // A fetch that finds nothing leaves what was typed in the buffer, so a caller can go on to
    // insert a record under that name.
    EXPECT_EQ(missing.status(), Status::NotFound);
    EXPECT_EQ(payers.record().text("NAME"), "foxtrot");
}

// Cities tie without regard to case: p2 and p4 share one value, p1, p3 and p5 another. Within a
// tie the id decides, and reading backward gives the exact reverse, ties included, so a caller can
// turn round without skipping or repeating a record.
TEST_F(Records, DuplicateKeysListTiesInIdOrder)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    ASSERT_TRUE(payers.open());
    addPayer(payers, "p1", "Hull");
    addPayer(payers, "p2", "aylmer");
    addPayer(payers, "p3", "HULL");
    addPayer(payers, "p4", "Aylmer");
    addPayer(payers, "p5", "hull");
    const int key = payerDef().keyIndex("KeyCity");
    ASSERT_TRUE(payers.set(key));
    EXPECT_EQ(readNames(payers), names({"p2", "p4", "p1", "p3", "p5"}));
    ASSERT_TRUE(payers.set(key, Position::Last));
    EXPECT_EQ(readNames(payers, false), names({"p5", "p3", "p1", "p4", "p2"}));
    // Fetch gives the first of the ties.
    payers.record().clear();
    ASSERT_TRUE(payers.record().setText("CITY", "HuLL"));
    ASSERT_TRUE(payers.fetch(key));
    EXPECT_EQ(payers.record().text("NAME"), "p1");
    // Starting at the buffer's value includes every tie.
    payers.record().clear();
    ASSERT_TRUE(payers.record().setText("CITY", "hull"));
    // Starting at the buffer takes in the whole tie in either direction. Read forward it begins
    // with p1, the first Hull, and read backward with p5, the last one, before going on to the
    // Aylmer records.
    ASSERT_TRUE(payers.set(key, Position::AtBuffer));
    EXPECT_EQ(readNames(payers), names({"p1", "p3", "p5"}));
    ASSERT_TRUE(payers.record().setText("CITY", "hull"));
    ASSERT_TRUE(payers.set(key, Position::AtBuffer));
    EXPECT_EQ(readNames(payers, false), names({"p5", "p3", "p1", "p4", "p2"}));
    // Counting a range.
    payers.record().clear();
    ASSERT_TRUE(payers.record().setText("CITY", "AYLMER"));
    // The second argument is the number of leading key components to hold fixed, taken from the
    // buffer. Here it is the city alone, which fits p2 and p4.
    EXPECT_EQ(payers.countRange(key, 1), 2);
}

// ------------------------------------------------------------------ reading

class Reading : public Records {
protected:
    // Seven recipients of three payers, added in an order that follows neither payer nor name, so
    // a correct answer cannot come from the order of storage. By key they read amy, Bea, Carl for
    // payer 1, then Ann, bob, Dan for payer 2, then zoe for payer 3.
    void SetUp() override
    {
        m_owner.emplace(fast);
        m_recipients.emplace(*m_owner, recipientDef());
        m_recipients->setPath(recipientPath());
        ASSERT_TRUE(m_recipients->open());
        for (const auto& [payer, name] : std::vector<std::pair<int, const char*>>{
                 {2, "bob"}, {1, "Carl"}, {2, "Ann"}, {3, "zoe"}, {1, "amy"}, {2, "Dan"}, {1, "Bea"}})
            addRecipient(*m_recipients, payer, name);
    }
    void TearDown() override
    {
        // The handle goes before the owner it was opened on, so that it closes in the ordinary
        // way.
        m_recipients.reset();
        m_owner.reset();
    }
    RecordFile& file() { return *m_recipients; }
    // Puts the start of a key value in the buffer. What a test then calls decides how much counts:
    // with one component fixed just the payer matters, and with two the name as well.
    void atPayer(int payer, const char* name = "")
    {
        file().record().clear();
        file().record().setNumber("PAYER", payer);
        file().record().setText("NAME", name);
    }
    const int m_key = recipientDef().keyIndex("KeyPayerName");
    std::optional<Owner> m_owner;
    std::optional<RecordFile> m_recipients;
};

TEST_F(Reading, ReadsForwardAndBackward)
{
    ASSERT_TRUE(file().set(m_key));
    EXPECT_EQ(readNames(file()), names({"amy", "Bea", "Carl", "Ann", "bob", "Dan", "zoe"}));
    ASSERT_TRUE(file().set(m_key, Position::Last));
    EXPECT_EQ(readNames(file(), false), names({"zoe", "Dan", "bob", "Ann", "Carl", "Bea", "amy"}));
    EXPECT_EQ(file().count(), 7);
    // Reading on past the end stays at the end.
    EXPECT_EQ(file().previous().status(), Status::EndOfFile);
}

// One statement removes a range: what a read of that range would give, no more.
TEST_F(Reading, RemovesOneRange)
{
    // With two components fixed the range is payer 1 and a name that ties with BEA, which is one
    // record. With one component it is the whole of payer 2, three records. A range that fits
    // nothing succeeds with a count of 0.
    atPayer(1, "BEA");
    EXPECT_EQ(file().removeRange(m_key, 2), 1) << "a name range ties as the key reads it";
    atPayer(2);
    EXPECT_EQ(file().removeRange(m_key, 1), 3);
    atPayer(4);
    EXPECT_EQ(file().removeRange(m_key, 1), 0);
    ASSERT_TRUE(file().set(m_key));
    EXPECT_EQ(readNames(file()), names({"amy", "Carl", "zoe"}));
}

TEST_F(Reading, ReadsOneRange)
{
    atPayer(2);
    ASSERT_TRUE(file().set(m_key, Position::AtBuffer, 1));
    EXPECT_EQ(readNames(file()), names({"Ann", "bob", "Dan"}));
    atPayer(2);
    // The last argument limits the reading to payer 2. The first read then decides where it
    // starts: going backward from here begins at the end of the range, with Dan, and does not
    // report the end of file at once.
    ASSERT_TRUE(file().set(m_key, Position::First, 1));
    EXPECT_EQ(readNames(file(), false), names({"Dan", "bob", "Ann"}));
    atPayer(1);
    EXPECT_EQ(file().countRange(m_key, 1), 3);
    atPayer(4);
    EXPECT_EQ(file().countRange(m_key, 1), 0);
    ASSERT_TRUE(file().set(m_key, Position::First, 1));
    EXPECT_EQ(file().next().status(), Status::EndOfFile);
    // Within the range, from a value on.
    atPayer(1, "BEA");
    ASSERT_TRUE(file().set(m_key, Position::AtBuffer, 1));
    EXPECT_EQ(readNames(file()), names({"Bea", "Carl"}));
    // Bz is no stored name and falls between Bea and Carl. Reading backward from there gives Bea
    // and amy and then stops at the start of payer 1's records.
    atPayer(1, "Bz");
    ASSERT_TRUE(file().set(m_key, Position::AtBuffer, 1));
    EXPECT_EQ(readNames(file(), false), names({"Bea", "amy"}));
}

TEST_F(Reading, StartsAtTheBufferAndSwitchesDirection)
{
    const int byName = recipientDef().keyIndex("KeyName");
    file().record().clear();
    ASSERT_TRUE(file().record().setText("NAME", "BOB"));
    ASSERT_TRUE(file().set(byName, Position::AtBuffer));
    std::vector<std::string> seen;
    // Does one step in either direction and notes the name or EOF. Turning round continues from
    // the record last read and does not give it again: after Dan a step back gives Carl.
    auto go = [&](bool forward) {
        const Result r = forward ? file().next() : file().previous();
        seen.emplace_back(r ? std::string(file().record().text("NAME")) : "EOF");
    };
    go(true);  // bob (inclusive)
    go(true);  // Carl
    go(true);  // Dan
    go(false);  // Carl
    go(false);  // bob
    go(false);  // Bea
    go(true);  // bob
    EXPECT_EQ(seen, names({"bob", "Carl", "Dan", "Carl", "bob", "Bea", "bob"}));
    // From a value that is not there.
    file().record().clear();
    // No record is named c, so the position falls between bob and Carl. Forward begins with Carl
    // and backward with bob, so neither direction loses a neighbour.
    ASSERT_TRUE(file().record().setText("NAME", "c"));
    ASSERT_TRUE(file().set(byName, Position::AtBuffer));
    EXPECT_EQ(readNames(file()), names({"Carl", "Dan", "zoe"}));
    file().record().clear();
    ASSERT_TRUE(file().record().setText("NAME", "c"));
    ASSERT_TRUE(file().set(byName, Position::AtBuffer));
    EXPECT_EQ(readNames(file(), false), names({"bob", "Bea", "Ann", "amy"}));
}

TEST_F(Reading, RemovesWhileReading)
{
    // Removes the first, third, fifth and seventh record met, which are amy, Carl, bob and zoe.
    // The position must survive the loss of its own record; if it did not, the loop would skip a
    // neighbour or stop early and another set of names would remain.
    ASSERT_TRUE(file().set(m_key));
    int n = 0;
    while (file().next()) {
        if (n++ % 2 == 0) {
            ASSERT_TRUE(file().remove());
        }
    }
    ASSERT_TRUE(file().set(m_key));
    EXPECT_EQ(readNames(file()), names({"Bea", "Ann", "Dan"}));
}

// A row read lays the buffer's texts out anew: a blank read stays a stored
// blank, and a narrow read keeps a text set since on a field it does not read.
TEST_F(Records, ARowReadTakesItsTextsAndLeavesTheOthers)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    ASSERT_TRUE(payers.open());
    addPayer(payers, "first", "Hull");
    addPayer(payers, "second", "");
    addPayer(payers, "third", "Aylmer");
    const int byId = payerDef().keyIndex("KeyId");
    ASSERT_TRUE(payers.set(byId));
    // The second read replaces "Hull" by a blank. Writing the record back unchanged must store an
    // empty text again: typeof tells that apart from NULL, which the comparison of values could
    // not.
    ASSERT_TRUE(payers.next());
    ASSERT_TRUE(payers.next());
    EXPECT_EQ(payers.record().text("NAME"), "second");
    EXPECT_EQ(payers.record().text("CITY"), "");
    ASSERT_TRUE(payers.change()) << "its blank city written back as it was read";
    {
        Plain other(payerPath().string() + ".TPS");
        EXPECT_EQ(other.value("SELECT typeof(CITY) FROM data WHERE NAME = 'second'"), "text");
    }

    // From here just CITY is read from the file. The first narrow read shows NAME blank and not a
    // leftover of the full reads before it; a text set on NAME after that belongs to the caller
    // and stays through the next two rows.
    payers.setReadFields({payerDef().fieldIndex("CITY")});
    ASSERT_TRUE(payers.set(byId));
    ASSERT_TRUE(payers.next());
    EXPECT_EQ(payers.record().text("CITY"), "Hull");
    EXPECT_EQ(payers.record().text("NAME"), "");
    ASSERT_TRUE(payers.record().setText("NAME", "set between reads"));
    ASSERT_TRUE(payers.next());
    EXPECT_EQ(payers.record().text("CITY"), "");
    EXPECT_EQ(payers.record().text("NAME"), "set between reads");
    ASSERT_TRUE(payers.next());
    EXPECT_EQ(payers.record().text("CITY"), "Aylmer");
    EXPECT_EQ(payers.record().text("NAME"), "set between reads");
}

// Reading without a position, a key number too high or below zero, and an unknown key name are
// each answered with a failed result. None of them throws, unlike an unknown field on a layout.
TEST_F(Reading, NeedsAPositionAndAKey)
{
    EXPECT_FALSE(file().next());
    EXPECT_FALSE(file().set(99));
    EXPECT_FALSE(file().fetch(-1));
    EXPECT_FALSE(file().fetch("KeyNope"));
}

// Enough rows for several pages of reading.
class Pages : public Records {
protected:
    static constexpr int rows = 1234;
    void fill(RecordFile& f)
    {
        // One transaction round all the inserts means a single final commit in place of one or
        // more for each record, which keeps the filling quick.
        Transaction tx(f.owner(), {&f});
        ASSERT_TRUE(tx.begun());
        // Names repeat so that ties are broken by id across page boundaries.
        for (int i = 0; i < rows; ++i)
            addRecipient(f, 1 + i % 3, nameOf(i));
        ASSERT_TRUE(tx.commit());
    }
    static std::string nameOf(int i)
    {
        // The multiplier shares no factor with 397, so the names run through all 397 values in a
        // scattered order before they repeat. With 1234 rows each name comes three or four times.
        // The largest product is under ten million and fits an int.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "n%04d", (i * 7919) % 397);
        return buffer;
    }
};

// One owner reads the whole file in each direction while another adds records in between. The file
// is empty before it is filled, so the original ids are exactly 1 to 1234, and each of them must
// be met. The added records may or may not be seen, depending on where they fall.
TEST_F(Pages, EveryRowOnceInOrderWhileOthersWrite)
{
    Owner owner(fast);
    Owner other(fast);
    RecordFile reader(owner, recipientDef());
    RecordFile writer(other, recipientDef());
    reader.setPath(recipientPath());
    writer.setPath(recipientPath());
    ASSERT_TRUE(reader.open());
    ASSERT_TRUE(writer.open());
    fill(reader);

    const int byName = recipientDef().keyIndex("KeyName");
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        ASSERT_TRUE(reader.set(byName, forward ? Position::First : Position::Last));
        std::vector<std::pair<std::string, std::int64_t>> seen;
        std::set<std::int64_t> added;
        for (;;) {
            const Result r = forward ? reader.next() : reader.previous();
            if (!r) {
                ASSERT_EQ(r.status(), Status::EndOfFile) << describe(r);
                break;
            }
            seen.emplace_back(reader.record().text("NAME"), reader.record().rowId());
            // This happens at 500 and at 1000 records read, three additions each time, which makes
            // the six expected below. The full reading cannot reach 1500. The names lie at the
            // start, at the end and in the middle of the key.
            if (seen.size() % 500 == 0) {
                // Between pages nothing of the file is held: another owner can write,
                // ahead of the position and behind it.
                for (const char* n : {"n0000", "n9999", "n0200"}) {
                    const auto id = addRecipient(writer, 9, n);
                    added.insert(id);
                }
            }
        }
        // Strictly in key order: no record twice, none out of place.
        for (std::size_t i = 1; i < seen.size(); ++i) {
            // Names are compared first and ids break the tie, rising when reading forward and
            // falling when reading backward. Because the test is strict, a record read twice in a
            // row fails it as well.
            const int c = seen[i - 1].first.compare(seen[i].first);
            const bool inOrder = forward ? (c < 0 || (c == 0 && seen[i - 1].second < seen[i].second))
                                         : (c > 0 || (c == 0 && seen[i - 1].second > seen[i].second));
            ASSERT_TRUE(inOrder) << i << ": " << seen[i - 1].first << "/" << seen[i - 1].second << " then "
                                 << seen[i].first << "/" << seen[i].second;
        }
        std::set<std::int64_t> ids;
        for (const auto& s : seen)
            ids.insert(s.second);
        for (std::int64_t id = 1; id <= rows; ++id)
            EXPECT_TRUE(ids.count(id)) << "row " << id << " was never read";
        EXPECT_EQ(added.size(), 6u);
        // Remove the additions for the next direction.
        for (auto id : added) {
            // The additions are removed through the writer so that the backward pass starts from
            // the same 1234 rows as the forward one, and its count of six is its own.
            writer.record().clear();
            writer.record().setNumber("ID", id);
            ASSERT_TRUE(writer.fetch("KeyId"));
            ASSERT_TRUE(writer.remove());
        }
    }
}

TEST_F(Pages, EveryRowOnceInsideATransaction)
{
    Owner owner(fast);
    RecordFile f(owner, recipientDef());
    f.setPath(recipientPath());
    ASSERT_TRUE(f.open());
    fill(f);
    // A transaction begun without naming files, so the reading has to work inside one that others
    // opened. It is never committed, which does no harm since nothing was written.
    Transaction tx(owner, {});
    ASSERT_TRUE(tx.begun());
    f.record().clear();
    f.record().setNumber("PAYER", 2);
    ASSERT_TRUE(f.set(recipientDef().keyIndex("KeyPayerName"), Position::AtBuffer, 1));
    std::set<std::int64_t> ids;
    int n = 0;
    while (f.next()) {
        ASSERT_EQ(f.record().number("PAYER"), 2);
        ids.insert(f.record().rowId());
        ++n;
    }
    // Payers are numbered 1, 2, 3 in turn, starting with 1. Of 1234 rows payer 1 therefore gets
    // 412 and payers 2 and 3 get 411 each, and (1234 + 1) / 3 is 411. Comparing the set of ids
    // with the count shows that no row came twice.
    EXPECT_EQ(n, (rows + 1) / 3);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(n));
}

// Records of a quarter page each, so that a few thousand outgrow the reading cache.
constexpr FieldDef noteFields[] = {longField("ID"), textField("NAME", 20), textField("NOTE", 3000)};

const FileDef& noteDef()
{
    static const FileDef def(FileDeclaration{
        .label = "Note",
        .prefix = "NTE",
        .fields = noteFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true}, {"KeyName", {"NAME"}, false}},
        .recordSize = 3024,
        .defaults = {},
        .checks = {},
    });
    return def;
}

// A read in an order the records were not stored in fetches nearly every
// record's page anew from the system: the file is mapped (on a local disk) or
// gets a larger page cache (elsewhere) while the read lasts, even across
// pauses, and gives it back when it ends. A read in the stored order keeps
// the reading cache.
class LongReads
    : public Records
    , public ::testing::WithParamInterface<bool> { };

TEST_P(LongReads, AScatteredReadHoldsMoreOfTheFileWhileItLasts)
{
    // The parameter says whether a long read should map the file or enlarge the page cache. The
    // size is set here so that the checks can compare what is held with this exact number.
    OwnerOptions options = fast;
    options.longReadKb = 12345;
    options.mapLongReads = GetParam();
    Owner owner(options);
    RecordFile notes(owner, noteDef());
    notes.setPath(m_dir / "NOTES");
    ASSERT_TRUE(notes.open());
    constexpr int count = 10000;
    {
        Transaction tx(owner, {&notes});
        ASSERT_TRUE(tx.begun());
        const std::string note(1000, 'x');
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(notes.prime());
            char name[16];
            // The multiplier shares no factor with 10000, so each name is different and neighbours
            // in name order lie far apart in the file. Ids rise as the records are stored, which
            // makes KeyId the stored order and KeyName the scattered one.
            std::snprintf(name, sizeof name, "n%05d", (i * 7919) % count);
            ASSERT_TRUE(notes.record().setText("NAME", name));
            ASSERT_TRUE(notes.record().setText("NOTE", note));
            ASSERT_TRUE(notes.insert());
        }
        ASSERT_TRUE(tx.commit());
    }
    // Mapping is expected only when it was asked for and the file is on a local disk. On a network
    // directory the same test then expects the larger cache.
    const bool mapped = options.mapLongReads && onLocalDisk(m_dir / "NOTES.TPS");
    // The cache size before any long read is the mark for being idle again. It must lie below the
    // long read's size, or the checks could not tell the two states apart.
    const int reading = owner.cacheKb(notes);
    ASSERT_LT(reading, options.longReadKb);
    ASSERT_EQ(owner.mappedKb(notes), 0);
    // What the long read holds: the map, or the cache.
    const auto held = [&] { return mapped ? owner.mappedKb(notes) : owner.cacheKb(notes); };
    const auto idle = [&] { return owner.cacheKb(notes) == reading && owner.mappedKb(notes) == 0; };
    const auto readTo = [&](int rows) {
        for (int i = 0; i < rows; ++i)
            if (!notes.next())
                return false;
        return true;
    };

    ASSERT_TRUE(notes.set(noteDef().keyIndex("KeyId")));
    // The whole file is read in stored order and looked at after each 2500 records, so a switch
    // that came and went within the reading would have fewer places to hide than with one check at
    // the end.
    for (int n = 0; n < count; n += 2500) {
        ASSERT_TRUE(readTo(2500));
        EXPECT_TRUE(idle()) << "in stored order, after " << n + 2500;
    }

    const int byName = noteDef().keyIndex("KeyName");
    ASSERT_TRUE(notes.set(byName));
    // By 600 records the read must have been recognised as scattered. The pause then gives up the
    // current reading but not the memory, and the rest of the 10000 follows. The larger size goes
    // back once the end of the file is met.
    ASSERT_TRUE(readTo(600));
    EXPECT_EQ(held(), options.longReadKb);
    notes.pause();
    EXPECT_EQ(held(), options.longReadKb);
    ASSERT_TRUE(readTo(count - 600));
    EXPECT_EQ(notes.next().status(), Status::EndOfFile);
    EXPECT_TRUE(idle());

    // A new position ends the read too; a transaction's writing cache gives way
    // to the long read's when it ends.
    ASSERT_TRUE(notes.set(byName));
    ASSERT_TRUE(readTo(600));
    {
        Transaction tx(owner, {&notes});
        ASSERT_TRUE(tx.begun());
        // During the transaction the cache has the size meant for writing, whatever the read held
        // before. After the commit the long read's size is back, because that read has not ended;
        // setting a position again ends it.
        EXPECT_EQ(owner.cacheKb(notes), options.writeCacheKb);
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(held(), options.longReadKb);
    ASSERT_TRUE(notes.set(byName));
    EXPECT_TRUE(idle());
}

INSTANTIATE_TEST_SUITE_P(MappedOrCached, LongReads, ::testing::Bool());

// ------------------------------------------------------------------ changes elsewhere

TEST_F(Records, RefusesToOverwriteWhatChangedElsewhere)
{
    enum class Act { Change, Remove };
    struct Case {
        Act first;
        Act second;
        Status status;
        int message;
    };
    // The message tells the cases apart where the status does not: 8 when a change meets a change,
    // 7 when a removal does, and 9 when the record is gone, whichever is tried second.
    const Case cases[] = {
        {Act::Change, Act::Change, Status::ChangedElsewhere, 8},
        {Act::Change, Act::Remove, Status::ChangedElsewhere, 7},
        {Act::Remove, Act::Change, Status::DeletedElsewhere, 9},
        {Act::Remove, Act::Remove, Status::DeletedElsewhere, 9},
    };
    // Two handles of one owner share a connection, so SQLite's locks cannot separate them. The
    // refusal has to come from the version each buffer read, and must be the same as between two
    // owners.
    for (bool sameOwner : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(sameOwner ? "one owner, " : "two owners, ")
                         + (c.first == Act::Change ? "change" : "remove") + " then "
                         + (c.second == Act::Change ? "change" : "remove"));
            TempDir dir;
            Owner ownerA(fast);
            Owner ownerB(fast);
            RecordFile a(ownerA, payerDef());
            RecordFile b(sameOwner ? ownerA : ownerB, payerDef());
            a.setPath(dir / "PAYER");
            b.setPath(dir / "PAYER");
            ASSERT_TRUE(a.open());
            ASSERT_TRUE(b.open());
            const auto id = addPayer(a, "Alpha", "Hull");
            for (RecordFile* f : {&a, &b}) {
                f->record().clear();
                f->record().setNumber("ID", id);
                ASSERT_TRUE(f->fetch("KeyId"));
            }
            if (c.first == Act::Change) {
                ASSERT_TRUE(a.record().setText("CITY", "Aylmer"));
                ASSERT_TRUE(a.change());
            } else {
                ASSERT_TRUE(a.remove());
            }
            // Typed values wait in the second buffer when the refusal comes. In the cases of
            // removal they also show that the attempt does not write them along the way.
            ASSERT_TRUE(b.record().setText("CITY", "Gatineau"));
            ASSERT_TRUE(b.record().setNumber("VISITS", 4));
            const Result r = c.second == Act::Change ? b.change() : b.remove();
            EXPECT_EQ(r.status(), c.status) << describe(r);
            EXPECT_EQ(r.message(), c.message);
            if (c.first == Act::Change && c.second == Act::Change) {
                // The refused change loads the values now stored into the buffer and puts the
                // typed ones aside, so a user can compare both. The buffer now counts as freshly
                // read, which is why saving again is allowed, and a successful save clears what
                // was put aside.
                EXPECT_EQ(b.record().text("CITY"), "Aylmer");
                EXPECT_EQ(b.record().number("VISITS"), 0);
                ASSERT_NE(b.refusedChanges(), nullptr);
                EXPECT_EQ(b.refusedChanges()->text("CITY"), "Gatineau");
                EXPECT_EQ(b.refusedChanges()->number("VISITS"), 4);
                // Saving again over the values now shown is allowed.
                ASSERT_TRUE(b.record().setNumber("VISITS", 5));
                EXPECT_TRUE(b.change());
                EXPECT_EQ(b.refusedChanges(), nullptr);
            }
            // Nothing of the refused attempt reached the file.
            Owner check(fast);
            RecordFile look(check, payerDef());
            look.setPath(dir / "PAYER");
            ASSERT_TRUE(look.open());
            look.record().setNumber("ID", id);
            const Result stored = look.fetch("KeyId");
            if (c.first == Act::Remove) {
                EXPECT_EQ(stored.status(), Status::NotFound);
            } else {
                ASSERT_TRUE(stored);
                EXPECT_EQ(look.record().text("CITY"), "Aylmer");
                EXPECT_EQ(look.record().number("VISITS"), c.second == Act::Change ? 5 : 0);
            }
        }
    }
}

// ------------------------------------------------------------------ relations

class Cascade : public Records {
protected:
    // Two payers with three and two recipients. The second family is the control: each test checks
    // that it stays whole while something happens to the first.
    void SetUp() override
    {
        m_payers.setPath(payerPath());
        m_recipients.setPath(recipientPath());
        ASSERT_TRUE(m_payers.open());
        ASSERT_TRUE(m_recipients.open());
        m_payers.relate(m_recipients, m_relation);
        m_first = addPayer(m_payers, "First");
        m_second = addPayer(m_payers, "Second");
        for (const char* n : {"a", "b", "c"})
            m_children.push_back(addRecipient(m_recipients, m_first, n));
        for (const char* n : {"x", "y"})
            addRecipient(m_recipients, m_second, n);
    }
    void readPayer(std::int64_t id)
    {
        m_payers.record().clear();
        m_payers.record().setNumber("ID", id);
        ASSERT_TRUE(m_payers.fetch("KeyId"));
    }
    // Counts by a key range of one component, so it covers the recipients of that payer alone. It
    // overwrites the recipients' buffer, which matters to a test that has read a child and means
    // to change it.
    std::int64_t childrenOf(std::int64_t payer)
    {
        m_recipients.record().clear();
        m_recipients.record().setNumber("PAYER", payer);
        return m_recipients.countRange(recipientDef().keyIndex("KeyPayerName"), 1).value();
    }
    // Members are built in this order and destroyed in reverse, so the owner exists before its two
    // handles and outlives them, and the relation is there for as long as the handles are.
    RelationDef m_relation = payerRecipients(RelationAction::Cascade, RelationAction::Cascade);
    Owner m_owner{fast};
    RecordFile m_payers{m_owner, payerDef()};
    RecordFile m_recipients{m_owner, recipientDef()};
    std::int64_t m_first = 0;
    std::int64_t m_second = 0;
    std::vector<std::int64_t> m_children;
};

TEST_F(Cascade, RemovingAParentRemovesItsChildrenOnly)
{
    readPayer(m_first);
    // What the user typed but did not save does not choose the children.
    ASSERT_TRUE(m_payers.record().setNumber("ID", m_second));
    ASSERT_TRUE(m_payers.remove());
    EXPECT_EQ(m_payers.count(), 1);
    EXPECT_EQ(childrenOf(m_first), 0);
    EXPECT_EQ(childrenOf(m_second), 2);
    EXPECT_EQ(m_recipients.count(), 2);
    m_payers.record().clear();
    m_payers.record().setNumber("ID", m_first);
    EXPECT_EQ(m_payers.fetch("KeyId").status(), Status::NotFound);
}

// The range on KeyId with its one component fixed holds a single payer. The count returned is of
// parents, so it is 1 although three recipients go as well.
TEST_F(Cascade, RemovingARangeOfParentsRemovesTheirChildren)
{
    m_payers.record().clear();
    m_payers.record().setNumber("ID", m_first);
    EXPECT_EQ(m_payers.removeRange(payerDef().keyIndex("KeyId"), 1), 1);
    EXPECT_EQ(m_payers.count(), 1);
    EXPECT_EQ(childrenOf(m_first), 0);
    EXPECT_EQ(childrenOf(m_second), 2);
}

// Opens the same files through a second owner and relates them with no action. The cascade that
// the fixture declared belongs to its own handle and does not reach this one, so all five
// recipients remain.
TEST_F(Cascade, WithoutCascadeChildrenStay)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    RecordFile recipients(owner, recipientDef());
    payers.setPath(payerPath());
    recipients.setPath(recipientPath());
    ASSERT_TRUE(payers.open());
    ASSERT_TRUE(recipients.open());
    const RelationDef none = payerRecipients(RelationAction::None);
    payers.relate(recipients, none);
    payers.record().setNumber("ID", m_first);
    ASSERT_TRUE(payers.fetch("KeyId"));
    ASSERT_TRUE(payers.remove());
    EXPECT_EQ(recipients.count(), 5);
}

TEST_F(Cascade, AFailureAmongTheChildrenKeepsEverything)
{
    {
        Plain db(m_dir / "RECIP.TPS");
        // The trigger refuses to delete the second of the three children. Parent and children lie
        // in different files, and some of the work may be done by then, so the counts below show
        // that one transaction spans both files. Once the trigger is dropped the same removal goes
        // through, which shows that the failure left no transaction or lock behind.
        ASSERT_EQ(db.exec("CREATE TRIGGER fail BEFORE DELETE ON data WHEN old.ID = " + std::to_string(m_children[1])
                          + " BEGIN SELECT RAISE(ABORT, 'injected'); END"),
                  SQLITE_OK)
            << db.error();
    }
    readPayer(m_first);
    const Result r = m_payers.remove();
    EXPECT_FALSE(r);
    EXPECT_NE(r.status(), Status::Duplicate);
    EXPECT_TRUE(r.message() == 13 || r.message() == 24) << describe(r);
    EXPECT_FALSE(m_owner.inTransaction());
    EXPECT_EQ(m_payers.count(), 2);
    EXPECT_EQ(childrenOf(m_first), 3);
    EXPECT_EQ(m_recipients.count(), 5);
    {
        Plain db(m_dir / "RECIP.TPS");
        ASSERT_EQ(db.exec("DROP TRIGGER fail"), SQLITE_OK);
    }
    readPayer(m_first);
    EXPECT_TRUE(m_payers.remove());
    EXPECT_EQ(childrenOf(m_first), 0);
    EXPECT_EQ(m_recipients.count(), 2);
}

TEST_F(Cascade, ChangingTheLinkCarriesTheChildren)
{
    readPayer(m_first);
    // Changing the id of a payer moves its three recipients to payer 50 and leaves the others
    // alone. The buffer follows the record to its new id, since the next change and the removal
    // act on it without another fetch.
    ASSERT_TRUE(m_payers.record().setNumber("ID", 50));
    ASSERT_TRUE(m_payers.change());
    EXPECT_EQ(childrenOf(m_first), 0);
    EXPECT_EQ(childrenOf(50), 3);
    EXPECT_EQ(childrenOf(m_second), 2);
    // The record is the one re-keyed: it can be changed and removed again.
    ASSERT_TRUE(m_payers.record().setText("CITY", "Hull"));
    ASSERT_TRUE(m_payers.change());
    ASSERT_TRUE(m_payers.remove());
    EXPECT_EQ(childrenOf(50), 0);
    EXPECT_EQ(m_recipients.count(), 2);
    // A child changed by the cascade is no longer the version another buffer read.
    m_recipients.record().clear();
    m_recipients.record().setNumber("PAYER", m_second);
    ASSERT_TRUE(m_recipients.set(recipientDef().keyIndex("KeyPayerName"), Position::AtBuffer, 1));
    // The recipients' buffer now holds a child of the second payer as it was before the cascade.
    // The change of the payer's id rewrites that child in the file, so saving the old buffer is
    // refused, and the buffer then shows the new parent 60.
    ASSERT_TRUE(m_recipients.next());
    readPayer(m_second);
    ASSERT_TRUE(m_payers.record().setNumber("ID", 60));
    ASSERT_TRUE(m_payers.change());
    EXPECT_EQ(m_recipients.change().status(), Status::ChangedElsewhere);
    EXPECT_EQ(m_recipients.record().number("PAYER"), 60);
}

// ------------------------------------------------------------------ transactions

TEST_F(Cascade, TransactionsCommitOrRollBackAcrossFiles)
{
    {
        // The block ends without a commit, so both files must go back together. The new payer
        // would have had id 3, the number the recipient refers to, and after the rollback the same
        // number is free for the second attempt.
        Transaction tx(m_owner, {&m_payers, &m_recipients});
        ASSERT_TRUE(tx.begun());
        addPayer(m_payers, "Third");
        addRecipient(m_recipients, 3, "t");
    }  // not committed
    EXPECT_FALSE(m_owner.inTransaction());
    EXPECT_EQ(m_payers.count(), 2);
    EXPECT_EQ(m_recipients.count(), 5);

    Owner other(fast);
    RecordFile look(other, payerDef());
    look.setPath(payerPath());
    ASSERT_TRUE(look.open());
    {
        Transaction tx(m_owner, {&m_payers, &m_recipients});
        ASSERT_TRUE(tx.begun());
        addPayer(m_payers, "Third");
        addRecipient(m_recipients, 3, "t");
        // Another owner can still count while the transaction is open, and it sees the two payers
        // committed earlier. The third appears to it only after the commit.
        EXPECT_EQ(look.count(), 2);  // not seen by others before the commit
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(look.count(), 3);
    EXPECT_EQ(m_recipients.count(), 6);
}

TEST_F(Cascade, NestedTransactionsAreSavepoints)
{
    // What remains at the end is Second, "outer" and "inner, kept": First is removed inside the
    // transaction with its three recipients, and the rolled back block loses both its payer and
    // its recipient. This gives the counts of three payers and two recipients.
    ASSERT_TRUE(m_owner.begin({&m_payers}));
    addPayer(m_payers, "outer");
    {
        Transaction inner(m_owner, {&m_recipients});
        ASSERT_TRUE(inner.begun());
        addPayer(m_payers, "inner, rolled back");
        addRecipient(m_recipients, 9, "inner");
    }
    EXPECT_TRUE(m_owner.inTransaction());
    {
        // An inner transaction may name no files and still cover the work on files that the outer
        // one holds.
        Transaction inner(m_owner, {});
        ASSERT_TRUE(inner.begun());
        addPayer(m_payers, "inner, kept");
        ASSERT_TRUE(inner.commit());
    }
    // A remove inside a transaction is part of it.
    readPayer(m_first);
    ASSERT_TRUE(m_payers.remove());
    ASSERT_TRUE(m_owner.commit());
    EXPECT_FALSE(m_owner.inTransaction());
    EXPECT_EQ(m_payers.count(), 3);
    EXPECT_EQ(m_recipients.count(), 2);

    // Two plain begins make two levels. The commit closes the inner one, and its payer depends on
    // the outer level from then on, so the rollback removes it again. With no level left a further
    // commit fails.
    ASSERT_TRUE(m_owner.begin());
    ASSERT_TRUE(m_owner.begin());
    addPayer(m_payers, "inner only");
    ASSERT_TRUE(m_owner.commit());
    m_owner.rollback();
    EXPECT_EQ(m_payers.count(), 3);
    EXPECT_FALSE(m_owner.commit());
}

// ------------------------------------------------------------------ locks

TEST_F(Records, WaitsForAnotherStationThenGivesUp)
{
    {
        Owner owner(fast);
        RecordFile payers(owner, payerDef());
        payers.setPath(payerPath());
        ASSERT_TRUE(payers.open());
        addPayer(payers, "Alpha");
    }
    Plain station(m_dir / "PAYER.TPS");
    // An exclusive lock under a rollback journal keeps out readers as well as writers, so even
    // opening the file, which has to read its layout, must wait and then give up.
    ASSERT_EQ(station.exec("BEGIN EXCLUSIVE"), SQLITE_OK);

    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    const auto started = std::chrono::steady_clock::now();
    const Result r = payers.open();
    // The limit is a little under the 200 ms allowed, so that small differences in timing do not
    // fail the test, and yet an immediate refusal does.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
    EXPECT_EQ(r.status(), Status::Locked) << describe(r);
    EXPECT_EQ(r.message(), 26);
    EXPECT_FALSE(payers.isOpen());

    // Also as an attached file.
    RecordFile recipients(owner, recipientDef());
    recipients.setPath(recipientPath());
    ASSERT_TRUE(recipients.open());
    const Result attached = payers.open();
    EXPECT_EQ(attached.status(), Status::Locked) << describe(attached);

    ASSERT_EQ(station.exec("COMMIT"), SQLITE_OK);
    EXPECT_TRUE(payers.open());
}

// The file was open before the other station locked it, so the wait falls on single operations:
// reserving an id, inserting, fetching, and locking with a wait of its own. Each gives up with
// Locked, and the failed lock leaves neither a lock nor a transaction behind, so the insert
// afterwards goes through.
TEST_F(Records, WritesWaitForAnotherStation)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    ASSERT_TRUE(payers.open());
    const auto id = addPayer(payers, "Alpha");

    Plain station(m_dir / "PAYER.TPS");
    ASSERT_EQ(station.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_EQ(payers.prime().status(), Status::Locked);
    payers.record().clear();
    payers.record().setText("NAME", "Bravo");
    EXPECT_EQ(payers.insert().status(), Status::Locked);
    payers.record().setNumber("ID", id);
    EXPECT_EQ(payers.fetch("KeyId").status(), Status::Locked);
    const Result locked = payers.lock(50ms);
    EXPECT_EQ(locked.status(), Status::Locked);
    EXPECT_EQ(locked.message(), 24);
    EXPECT_FALSE(payers.locked());
    EXPECT_FALSE(owner.inTransaction());
    ASSERT_EQ(station.exec("COMMIT"), SQLITE_OK);

    payers.record().clear();
    payers.record().setText("NAME", "Bravo");
    EXPECT_TRUE(payers.insert());
    EXPECT_EQ(payers.count(), 2);
}

TEST_F(Records, ACommitThatCannotFinishNamesTheFilesOfItsTransaction)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    ASSERT_TRUE(payers.open());
    Plain station(m_dir / "PAYER.TPS");
    ASSERT_TRUE(owner.begin({&payers}));
    addPayer(payers, "Alpha");
    // A reader of another station keeps the commit from writing.
    ASSERT_EQ(station.exec("BEGIN; SELECT count(*) FROM data"), SQLITE_OK) << station.error();
    const Result r = owner.commit();
    EXPECT_EQ(r.status(), Status::Locked) << describe(r);
    EXPECT_EQ(r.message(), 24);
    EXPECT_EQ(r.value("File"), payers.displayName());
    ASSERT_EQ(station.exec("COMMIT"), SQLITE_OK);
    // A refused commit does not leave the transaction open for another try: its changes are gone
    // and the work has to be done again.
    EXPECT_EQ(payers.count(), 0) << "the refused commit is rolled back";

    Transaction tx(owner, {&payers});
    ASSERT_TRUE(tx.commit());
    // Committing the same transaction twice is a mistake of the caller. The failure still names
    // the files the transaction was begun with, though it has already ended.
    const Result again = tx.commit();
    EXPECT_EQ(again.message(), 24);
    EXPECT_EQ(again.value("File"), payers.displayName());
}

TEST_F(Records, LockKeepsOtherOwnersFromWriting)
{
    Owner a(fast);
    Owner b(fast);
    RecordFile pa(a, payerDef());
    RecordFile pb(b, payerDef());
    pa.setPath(payerPath());
    pb.setPath(payerPath());
    ASSERT_TRUE(pa.open());
    ASSERT_TRUE(pb.open());
    addPayer(pa, "Alpha");

    // The lock keeps out writers of other owners, while its own owner goes on adding records under
    // it. Bravo is seen by the other owner after the unlock, so releasing the lock commits what
    // was written meanwhile.
    ASSERT_TRUE(pa.lock());
    EXPECT_TRUE(pa.locked());
    addPayer(pa, "Bravo");
    pb.record().clear();
    pb.record().setText("NAME", "Charlie");
    EXPECT_EQ(pb.insert().status(), Status::Locked);
    EXPECT_EQ(pb.lock(50ms).status(), Status::Locked);
    ASSERT_TRUE(pa.unlock());
    EXPECT_FALSE(pa.locked());
    EXPECT_EQ(pb.count(), 2);
    // The buffer still holds Charlie from the insert refused under the lock, so the same record
    // can simply be inserted again.
    EXPECT_TRUE(pb.insert());
    EXPECT_EQ(pa.count(), 3);

    // Closing a locked file releases the lock and keeps what was written.
    ASSERT_TRUE(pa.lock());
    addPayer(pa, "Delta");
    // Closing while locked ends the lock as unlock would. The other owner then counts Alpha,
    // Bravo, Charlie and Delta, and can write at once.
    pa.close();
    EXPECT_FALSE(pa.locked());
    EXPECT_FALSE(a.inTransaction());
    EXPECT_EQ(pb.count(), 4);
    EXPECT_GT(addPayer(pb, "Echo"), 0);
}

TEST_F(Records, HandlesAndOwnersMayGoInAnyOrder)
{
    // Owner and related handle are held by pointer so that the test can end them early, in an
    // order that scopes would not give: first the child handle, then the owner while a handle of
    // it is still there.
    auto owner = std::make_unique<Owner>(fast);
    RecordFile payers(*owner, payerDef());
    auto recipients = std::make_unique<RecordFile>(*owner, recipientDef());
    payers.setPath(payerPath());
    recipients->setPath(recipientPath());
    ASSERT_TRUE(payers.open());
    ASSERT_TRUE(recipients->open());
    const RelationDef relation = payerRecipients(RelationAction::Cascade);
    payers.relate(*recipients, relation);
    const auto first = addPayer(payers, "First");
    addRecipient(*recipients, first, "child");

    // A handle of another owner is no part of this owner's transaction.
    Owner other(fast);
    RecordFile foreign(other, payerDef());
    foreign.setPath(payerPath());
    ASSERT_TRUE(foreign.open());
    // The list of files for a transaction must belong to the owner that begins it. A foreign
    // handle makes the whole begin fail, and no transaction is left open.
    EXPECT_FALSE(owner->begin({&foreign}));
    EXPECT_FALSE(owner->inTransaction());

    // The related handle goes first: removing no longer reaches it.
    recipients.reset();
    payers.record().setNumber("ID", first);
    ASSERT_TRUE(payers.fetch("KeyId"));
    ASSERT_TRUE(payers.remove());
    EXPECT_EQ(foreign.count(), 0);

    // The owner goes first: its work in progress is rolled back, the handle is closed.
    ASSERT_TRUE(owner->begin({&payers}));
    addPayer(payers, "uncommitted");
    // The owner ends in the middle of a transaction. The other owner then counts no records and
    // can write, so the work was undone and the lock given up. The remaining handle reports itself
    // closed and refuses an insert with a result.
    owner.reset();
    EXPECT_FALSE(payers.isOpen());
    EXPECT_FALSE(payers.insert());
    EXPECT_EQ(foreign.count(), 0);
    EXPECT_GT(addPayer(foreign, "after"), 0);
}

TEST_F(Records, EmptyRemovesEveryRecord)
{
    Owner owner(fast);
    RecordFile payers(owner, payerDef());
    payers.setPath(payerPath());
    ASSERT_TRUE(payers.open());
    addPayer(payers, "Alpha");
    addPayer(payers, "Bravo");
    ASSERT_TRUE(payers.empty());
    EXPECT_EQ(payers.count(), 0);
    // With no record left there is no highest id, so numbering starts again at 1, and the name
    // Alpha is free in the unique key.
    EXPECT_EQ(addPayer(payers, "Alpha"), 1);
}

}  // namespace
}  // namespace nr4::records
