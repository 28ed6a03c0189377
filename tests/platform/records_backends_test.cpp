// The record layer's behaviour through RecordFile and Owner alone, on a file
// on disk and on a table of the private database server alike.
#include "platform/records/file_changes.h"
#include "platform/records/file_def.h"
#include "platform/records/owner.h"
#include "platform/records/pg/backend.h"
#include "platform/records/pg/setting.h"
#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "support/pg_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nr4::records {
namespace {

using namespace std::chrono_literals;
using nr4::testing::PgServer;
using nr4::testing::TempDir;

// The order gives the field indexes that the tests use as bare numbers: ID 0, NAME 1, CITY 2,
// BALANCE 3. Moving a field means changing those numbers too.
constexpr FieldDef payerFields[] = {
    longField("ID"),
    textField("NAME", 20),
    textField("CITY", 15),
    decimalField("BALANCE", 9, 2),
};
// Indexes used below: ID 0, PAYER 1, NAME 2, AMOUNT 3, KIND 4.
constexpr FieldDef recipientFields[] = {
    longField("ID"), longField("PAYER"), textField("NAME", 20), decimalField("AMOUNT", 11, 2), byteField("KIND"),
};
constexpr FieldDef slipFields[] = {longField("ID"), longField("RECIPIENT"), decimalField("AMOUNT", 11, 2)};

// Built once and kept for the whole run, since relations hold the definition's address.
const FileDef& payerDef()
{
    static const FileDef def(FileDeclaration{
        .label = "Payer",
        .prefix = "PYR",
        .fields = payerFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true}, {"KeyName", {"NAME"}, true}},
        .recordSize = 48,
        .defaults = {{"CITY", "Ottawa"}},
        .checks = {},
    });
    return def;
}

const FileDef& recipientDef()
{
    // KeyPayerName starts with PAYER, so its first field alone picks out one payer's recipients,
    // sorted by name. ID at the end keeps two recipients of the same name apart.
    static const FileDef def(FileDeclaration{
        .label = "Recipient",
        .prefix = "RCP",
        .fields = recipientFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true},
                 {"KeyPayerName", {"PAYER", "NAME", "ID"}, true, false, false, "Recipient of a payer"},
                 {"KeyName", {"NAME"}, false}},
        .recordSize = 48,
        .defaults = {},
        .checks = {},
    });
    return def;
}

const FileDef& slipDef()
{
    static const FileDef def(FileDeclaration{
        .label = "Slip",
        .prefix = "SLP",
        .fields = slipFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true}, {"KeyRecipient", {"RECIPIENT", "ID"}, true}},
        .recordSize = 24,
        .defaults = {},
        .checks = {},
    });
    return def;
}

// Ties the ID of one to manyField in many. In both uses manyKey begins with manyField, so the
// records that name an id lie together in that key. Removals and changed ids are both carried
// down. The two definitions are kept by address and must outlive the result.
RelationDef relation(const FileDef& one, const FileDef& many, const char* manyKey, const char* manyField)
{
    RelationDef r;
    r.one = &one;
    r.many = &many;
    r.manyKey = manyKey;
    r.links = {{"ID", manyField}};
    r.onDelete = RelationAction::Cascade;
    r.onUpdate = RelationAction::Cascade;
    return r;
}

enum class Backend { Disk, Server };

// Ends the test's name, as in Records/OnBothBackends.ReadsRangesBothWaysAndRemovesThem/Disk.
// GoogleTest wants these suffixes distinct and made of letters, digits and underscores.
std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Disk ? "Disk" : "Server";
}

// Runs one test body against either backend. The options stay at their defaults for files on disk,
// and SetUp() adds the backend for the server. Several owners made from the same options act as
// separate users of the same records.
class OnBothBackends : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Server) {
            PgServer& server = PgServer::shared();
            // Skipping in SetUp() also keeps the test body from running, so a machine without a
            // server reports a skip and not a failure.
            if (!server.running())
                GTEST_SKIP() << server.whyNot();
            pg::ConnectionSetting setting;
            // A schema of its own for each test, because the tests use the same table names, such
            // as PAYER, and count on starting with no records.
            m_schema = server.freshSchema("both");
            const std::string text = server.conninfo() + " schema='" + m_schema + "'";
            ASSERT_TRUE(pg::parseConnectionSetting(text, setting).ok());
            m_options.backend = pg::serverBackend(setting);
        }
    }

    // An owner of this backend: its own connection, buffers and transactions.
    std::unique_ptr<Owner> owner() const { return std::make_unique<Owner>(m_options); }
    // The name carries no extension: on disk the file gets .TPS, on the server the name is the
    // table's. The RecordFile works through the owner, so the tests declare the owner first and it
    // is destroyed last.
    std::unique_ptr<RecordFile> file(Owner& owner, const FileDef& def, const char* name) const
    {
        auto f = std::make_unique<RecordFile>(owner, def);
        f->setPath(m_dir.path() / name);
        return f;
    }

    // Whether the records were stored where the backend keeps them: the file
    // in the folder, or the table in the schema (and no file).
    void expectStoredIn(const char* name) const
    {
        const bool onDisk = std::filesystem::exists(m_dir.path() / (std::string(name) + ".TPS"));
        if (GetParam() == Backend::Disk) {
            EXPECT_TRUE(onDisk);
            return;
        }
        EXPECT_FALSE(onDisk);
        // One query checks two things. A missing table is an error, and so is an empty one,
        // through the division by zero. With two records 1 / 2 is simply 0, the query succeeds and
        // the error text is empty.
        EXPECT_EQ(PgServer::shared().execute("SELECT 1 / count(*) FROM \"" + m_schema + "\".\"" + name + "\""), "");
    }

    OwnerOptions m_options{200ms};
    TempDir m_dir;
    std::string m_schema;
};

// Adds one record by prime(), filling in and insert(), and returns its id, field 0. The checks are
// EXPECTs, so a failure is noted and the test goes on. The stored record stays in the buffer, and
// some callers change or remove it from there.
std::int64_t add(RecordFile& f, std::vector<std::pair<const char*, std::string>> texts,
                 std::vector<std::pair<const char*, std::int64_t>> numbers = {})
{
    EXPECT_TRUE(f.prime());
    for (const auto& [field, value] : texts)
        EXPECT_TRUE(f.record().setText(f.def().fieldIndex(field), value));
    for (const auto& [field, value] : numbers)
        EXPECT_TRUE(f.record().setNumber(f.def().fieldIndex(field), value));
    const Result r = f.insert();
    EXPECT_TRUE(r) << r.message() << " " << r.value("ErrorText");
    return f.record().number(0);
}

// Reads from wherever the last set() left the file until next() or previous() gives nothing more.
// A failed read ends the list just as the end of the range does. The buffer is left on the last
// record read.
std::vector<std::string> readNames(RecordFile& f, bool forward = true)
{
    std::vector<std::string> names;
    const int name = f.def().fieldIndex("NAME");
    while (forward ? f.next() : f.previous())
        names.emplace_back(f.record().text(name));
    return names;
}

TEST_P(OnBothBackends, NumbersKeysAndCountsOpens)
{
    auto o = owner();
    auto payers = file(*o, payerDef(), "PAYER");
    ASSERT_TRUE(payers->open());
    // Opens are counted: the first close() below leaves the file open with its records readable,
    // and the second really closes it.
    ASSERT_TRUE(payers->open());
    EXPECT_EQ(payers->openCount(), 2);
    EXPECT_EQ(add(*payers, {{"NAME", "Nord"}}), 1);
    EXPECT_EQ(add(*payers, {{"NAME", "Sud"}}), 2);
    EXPECT_EQ(payers->record().text(2), "Ottawa") << "the defaults";
    expectStoredIn("PAYER");
    // A unique key refuses another record of the same name, as the key compares it.
    ASSERT_TRUE(payers->prime());
    // The key ignores case and accents, so this is the same name as Nord.
    ASSERT_TRUE(payers->record().setText(1, "NÔRD"));
    const Result dup = payers->insert();
    EXPECT_EQ(dup.status(), Status::Duplicate);
    EXPECT_EQ(dup.value("Key"), "PYR:KeyName");
    // Clears what the refused insert left behind, so that the fetch goes by the name alone.
    payers->record().clear();
    ASSERT_TRUE(payers->record().setText(1, "sud"));
    ASSERT_TRUE(payers->fetch("KeyName"));
    EXPECT_EQ(payers->record().number(0), 2);
    payers->close();
    EXPECT_TRUE(payers->isOpen());
    EXPECT_EQ(payers->count(), 2);
    payers->close();
    EXPECT_FALSE(payers->isOpen());
    EXPECT_EQ(payers->count().result().status(), Status::NotOpen);
    // Numbering goes on from the highest id after a removal of the last one.
    ASSERT_TRUE(payers->open(OpenMode::MustExist));
    payers->record().clear();
    ASSERT_TRUE(payers->record().setText(1, "Sud"));
    ASSERT_TRUE(payers->fetch("KeyName"));
    ASSERT_TRUE(payers->remove());
    // Sud had id 2. With it gone the highest id is 1, so the next record gets 2 again.
    EXPECT_EQ(add(*payers, {{"NAME", "Est"}}), 2);
}

// prime() holds the next id against other owners until it is inserted or given back.
TEST_P(OnBothBackends, PrimeReservesTheIdAgainstOtherOwners)
{
    auto a = owner();
    auto b = owner();
    auto fa = file(*a, payerDef(), "PAYER");
    auto fb = file(*b, payerDef(), "PAYER");
    ASSERT_TRUE(fa->open());
    ASSERT_TRUE(fb->open());
    ASSERT_TRUE(fa->prime());
    EXPECT_EQ(fa->record().number(0), 1);
    // Id 1 is held by the other owner's prime(), so this record becomes 2 although nothing is
    // stored yet.
    EXPECT_EQ(add(*fb, {{"NAME", "Sud"}}), 2);
    EXPECT_EQ(fb->count(), 1) << "a reservation is no record";
    // A record refused keeps its reservation; the one stored takes it.
    ASSERT_TRUE(fa->record().setText(1, "SUD"));
    // An id written over by hand does not count: the insert below stores the record under the
    // reserved 1, not 77.
    ASSERT_TRUE(fa->record().setNumber(0, 77));
    // SUD equals the stored Sud for the key. The reservation outlives the refusal, so a new name
    // is enough for another try without a second prime().
    EXPECT_EQ(fa->insert().status(), Status::Duplicate);
    ASSERT_TRUE(fa->record().setText(1, "Nord"));
    ASSERT_TRUE(fa->insert());
    EXPECT_EQ(fa->record().number(0), 1);
    EXPECT_EQ(fa->record().rowId(), 1);
    // Given back, the id is numbered again.
    ASSERT_TRUE(fa->prime());
    EXPECT_EQ(fa->record().number(0), 3);
    ASSERT_TRUE(fa->abandonInsert());
    EXPECT_EQ(add(*fb, {{"NAME", "Est"}}), 3);
    ASSERT_TRUE(fa->prime());
    fa->close();
    EXPECT_EQ(add(*fb, {{"NAME", "Ouest"}}), 4) << "closing gives the reservation back";
    // Sud, Nord, Est and Ouest. The two reservations given back left no records.
    EXPECT_EQ(fb->count(), 4);
}

TEST_P(OnBothBackends, ReadsRangesBothWaysAndRemovesThem)
{
    auto o = owner();
    auto f = file(*o, recipientDef(), "RECIP");
    ASSERT_TRUE(f->open());
    for (const auto& [payer, name] : std::vector<std::pair<int, const char*>>{
             {2, "bob"}, {1, "Carl"}, {2, "Ann"}, {3, "zoe"}, {1, "amy"}, {2, "Dan"}, {1, "Bea"}})
        add(*f, {{"NAME", name}}, {{"PAYER", payer}, {"AMOUNT", 100 * payer}});
    const int key = recipientDef().keyIndex("KeyPayerName");
    // Puts the start of a key into the buffer. It is called again before each bounded set() or
    // count that needs other values, because reading overwrites the buffer.
    auto at = [&](int payer, const char* name = "") {
        f->record().clear();
        ASSERT_TRUE(f->record().setNumber(1, payer));
        ASSERT_TRUE(f->record().setText(2, name));
    };
    ASSERT_TRUE(f->set(key));
    // Sorted by payer first and then by name without regard to case: amy, Bea and Carl of payer 1,
    // then Ann, bob and Dan of 2, then zoe of 3.
    EXPECT_EQ(readNames(*f), (std::vector<std::string>{"amy", "Bea", "Carl", "Ann", "bob", "Dan", "zoe"}));
    ASSERT_TRUE(f->set(key, Position::Last));
    EXPECT_EQ(readNames(*f, false), (std::vector<std::string>{"zoe", "Dan", "bob", "Ann", "Carl", "Bea", "amy"}));
    at(2);
    // The last argument is how many leading key fields bound the range, here just PAYER. Read
    // backwards from this position, the range starts at its far end with Dan, not before its first
    // record.
    ASSERT_TRUE(f->set(key, Position::First, 1));
    EXPECT_EQ(readNames(*f, false), (std::vector<std::string>{"Dan", "bob", "Ann"}));
    at(1, "BEA");
    // Starts at the buffer's name and stays within payer 1: amy sorts before BEA and is left out,
    // and Ann belongs to payer 2.
    ASSERT_TRUE(f->set(key, Position::AtBuffer, 1));
    EXPECT_EQ(readNames(*f), (std::vector<std::string>{"Bea", "Carl"}));
    at(1);
    EXPECT_EQ(f->countRange(key, 1), 3);
    // Only the fields asked for (and the key's) are loaded.
    f->setReadFields({recipientDef().fieldIndex("NAME")});
    ASSERT_TRUE(f->set(key, Position::First, 1));
    ASSERT_TRUE(f->next());
    EXPECT_EQ(f->record().text(2), "amy");
    // The stored amount is 100 (100 times payer 1). It shows as 0 because AMOUNT was not among the
    // fields loaded.
    EXPECT_EQ(f->record().number(3), 0);
    // An empty list brings back the loading of all fields.
    f->setReadFields({});
    at(2);
    EXPECT_EQ(f->removeRange(key, 1), 3);
    ASSERT_TRUE(f->set(key));
    EXPECT_EQ(readNames(*f), (std::vector<std::string>{"amy", "Bea", "Carl", "zoe"}));
    ASSERT_TRUE(f->empty());
    EXPECT_EQ(f->count(), 0);
}

TEST_P(OnBothBackends, RefusesToOverwriteWhatAnotherOwnerChanged)
{
    auto a = owner();
    auto b = owner();
    auto fa = file(*a, payerDef(), "PAYER");
    auto fb = file(*b, payerDef(), "PAYER");
    ASSERT_TRUE(fa->open());
    ASSERT_TRUE(fb->open());
    add(*fa, {{"NAME", "Nord"}, {"CITY", "Hull"}});
    // The second owner reads the record while CITY is still Hull. That copy is what its later
    // change is judged against.
    fb->record().clear();
    ASSERT_TRUE(fb->record().setNumber(0, 1));
    ASSERT_TRUE(fb->fetch("KeyId"));
    // add() left the record in this owner's buffer, so it can be changed without a fetch.
    ASSERT_TRUE(fa->record().setText(2, "Laval"));
    ASSERT_TRUE(fa->change());
    ASSERT_TRUE(fb->record().setText(2, "Gatineau"));
    const Result refused = fb->change();
    EXPECT_EQ(refused.status(), Status::ChangedElsewhere);
    EXPECT_EQ(fb->record().text(2), "Laval") << "the buffer shows what the other owner saved";
    ASSERT_NE(fb->refusedChanges(), nullptr);
    // The refused input is kept apart from the buffer, so that Gatineau is not lost when the
    // buffer takes over Laval.
    EXPECT_EQ(fb->refusedChanges()->text(2), "Gatineau");
    ASSERT_TRUE(fa->remove());
    EXPECT_EQ(fb->remove().status(), Status::DeletedElsewhere);
}

// A removal reaches the records of the relations' files, and the records below
// them, all or nothing; a changed id is carried to the records that name it.
TEST_P(OnBothBackends, CascadesThroughTheRelationsInOneTransaction)
{
    auto o = owner();
    auto payers = file(*o, payerDef(), "PAYER");
    auto recipients = file(*o, recipientDef(), "RECIP");
    auto slips = file(*o, slipDef(), "SLIP");
    for (auto* f : {payers.get(), recipients.get(), slips.get()})
        ASSERT_TRUE(f->open());
    // Each relation is declared on the file of the one side. The cascade goes on from payers to
    // recipients to slips because recipients have a relation of their own.
    payers->relate(*recipients, relation(payerDef(), recipientDef(), "KeyPayerName", "PAYER"));
    recipients->relate(*slips, relation(recipientDef(), slipDef(), "KeyRecipient", "RECIPIENT"));
    const auto p1 = add(*payers, {{"NAME", "Nord"}});
    const auto p2 = add(*payers, {{"NAME", "Sud"}});
    // Makes three recipients with two slips each: two recipients and four slips under the first
    // payer, one and two under the second.
    for (auto p : {p1, p1, p2}) {
        const auto r = add(*recipients, {{"NAME", "r" + std::to_string(recipients->count().value())}}, {{"PAYER", p}});
        add(*slips, {}, {{"RECIPIENT", r}});
        add(*slips, {}, {{"RECIPIENT", r}});
    }
    // A transaction the owner rolls back leaves every file as it was.
    {
        // SLIP is not named here, yet the cascade changes it within the same transaction. Its four
        // removed slips come back with the rest when the scope ends without a commit.
        Transaction tx(*o, {payers.get(), recipients.get()});
        ASSERT_TRUE(tx.begun());
        payers->record().clear();
        ASSERT_TRUE(payers->record().setNumber(0, p1));
        ASSERT_TRUE(payers->fetch("KeyId"));
        ASSERT_TRUE(payers->remove());
        EXPECT_EQ(slips->count(), 2);
    }
    EXPECT_EQ(recipients->count(), 3);
    EXPECT_EQ(slips->count(), 6);
    // The same removal again, now outside any explicit transaction: it is kept, and what is left
    // is the second payer with one recipient and two slips.
    payers->record().clear();
    ASSERT_TRUE(payers->record().setNumber(0, p1));
    ASSERT_TRUE(payers->fetch("KeyId"));
    ASSERT_TRUE(payers->remove());
    EXPECT_EQ(payers->count(), 1);
    EXPECT_EQ(recipients->count(), 1);
    EXPECT_EQ(slips->count(), 2);
    // A new id is carried to the payer's recipients.
    payers->record().clear();
    ASSERT_TRUE(payers->record().setNumber(0, p2));
    ASSERT_TRUE(payers->fetch("KeyId"));
    // The payer is fetched under its old id before the new one is set, so change() knows which
    // record is meant and which id its recipients still hold.
    ASSERT_TRUE(payers->record().setNumber(0, 40));
    ASSERT_TRUE(payers->change());
    recipients->record().clear();
    ASSERT_TRUE(recipients->record().setNumber(1, 40));
    // The one recipient of the second payer is now found under 40.
    EXPECT_EQ(recipients->countRange(recipientDef().keyIndex("KeyPayerName"), 1), 1);
}

// A commit tells the listeners of the files it changed, a rollback of none.
TEST_P(OnBothBackends, ACommitTellsOfTheFilesItChanged)
{
    // A file on disk also tells of the reservation of an id: which files, not how often.
    std::set<std::filesystem::path> told;
    // A set, so a file told of more than once still counts as one. The subscription is declared
    // after told and before the owner, so it ends while told still exists and after the files are
    // gone.
    const ChangeSubscription listening([&](const std::filesystem::path& file) { told.insert(file); });
    auto o = owner();
    auto payers = file(*o, payerDef(), "PAYER");
    auto recipients = file(*o, recipientDef(), "RECIP");
    ASSERT_TRUE(payers->open());
    ASSERT_TRUE(recipients->open());
    // Listeners receive a path in the form noticeName() gives, not the path passed to setPath().
    const auto payerFile = noticeName(m_dir.path() / "PAYER");
    const auto recipientFile = noticeName(m_dir.path() / "RECIP");
    add(*payers, {{"NAME", "Nord"}});
    EXPECT_EQ(told, std::set<std::filesystem::path>{payerFile});
    told.clear();
    {
        Transaction tx(*o, {payers.get(), recipients.get()});
        add(*recipients, {{"NAME", "Ann"}}, {{"PAYER", 1}});
        add(*payers, {{"NAME", "Sud"}});
        EXPECT_TRUE(told.empty()) << "not before the commit";
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(told, (std::set<std::filesystem::path>{payerFile, recipientFile}));
    told.clear();
    {
        Transaction tx(*o, {payers.get()});
        add(*payers, {{"NAME", "Est"}});
    }
    // The insert was undone when the transaction went out of scope, so there was nothing to tell
    // and the count stays at 2.
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(payers->count(), 2);
}

TEST_P(OnBothBackends, AWholeFileLockKeepsOtherOwnersOut)
{
    auto a = owner();
    auto b = owner();
    auto fa = file(*a, payerDef(), "PAYER");
    auto fb = file(*b, payerDef(), "PAYER");
    ASSERT_TRUE(fa->open());
    ASSERT_TRUE(fb->open());
    ASSERT_TRUE(fa->lock());
    EXPECT_TRUE(fa->locked());
    // The lock keeps out other owners, not the one that holds it.
    add(*fa, {{"NAME", "Nord"}});
    // A wait of zero gives the refusal at once.
    EXPECT_EQ(fb->lock(0ms).status(), Status::Locked);
    // A file on disk refuses the id's reservation already, the server the insert.
    Result refused = fb->prime();
    // A Result is true on success, so this branch is taken when prime() was let through and the
    // refusal has to come from the insert.
    if (refused) {
        ASSERT_TRUE(fb->record().setText(1, "Sud"));
        refused = fb->insert();
    }
    EXPECT_EQ(refused.status(), Status::Locked);
    ASSERT_TRUE(fa->unlock());
    add(*fb, {{"NAME", "Sud"}});
    // A transaction holds the files it names from its start.
    {
        Transaction tx(*b, {fb.get()});
        ASSERT_TRUE(tx.begun());
        EXPECT_EQ(fa->lock(0ms).status(), Status::Locked);
    }
    // The transaction ended with its scope and gave the file up, so it can be locked again. It
    // wrote nothing, which leaves Nord and Sud.
    EXPECT_TRUE(fb->lock(0ms));
    EXPECT_EQ(fb->count(), 2);
}

TEST_P(OnBothBackends, AppendsCopiesOfARangeNumberedAnew)
{
    auto o = owner();
    auto from = file(*o, recipientDef(), "RECIP");
    auto to = file(*o, recipientDef(), "RECIP2");
    ASSERT_TRUE(from->open());
    ASSERT_TRUE(to->open());
    add(*from, {{"NAME", "Ann"}}, {{"PAYER", 1}, {"KIND", 1}});
    add(*from, {{"NAME", "Bob"}}, {{"PAYER", 1}, {"KIND", 0}});
    add(*from, {{"NAME", "Cy"}}, {{"PAYER", 1}, {"KIND", 2}});
    add(*from, {{"NAME", "Dee"}}, {{"PAYER", 2}, {"KIND", 1}});
    add(*to, {{"NAME", "Old"}}, {{"PAYER", 9}});
    const int key = recipientDef().keyIndex("KeyPayerName");
    from->record().clear();
    // The range to copy comes from the source file's own buffer: with one key field it is all of
    // payer 1, which leaves out Dee.
    ASSERT_TRUE(from->record().setNumber(1, 1));
    RecordFile::CopyWith with;
    // Each copy gets payer 7 in place of 1. A record whose KIND is 0 is passed over, so Bob is not
    // copied and two records remain.
    with.numbers = {{recipientDef().fieldIndex("PAYER"), 7}};
    with.skipWhenZero = recipientDef().fieldIndex("KIND");
    RecordFile::Copied copied;
    ASSERT_TRUE(to->appendCopies(*from, key, 1, with, copied));
    EXPECT_EQ(copied.records, 2);
    to->record().clear();
    ASSERT_TRUE(to->record().setNumber(1, 7));
    ASSERT_TRUE(to->set(key, Position::First, 1));
    EXPECT_EQ(readNames(*to), (std::vector<std::string>{"Ann", "Cy"}));
    // readNames() left the buffer on Cy. Old has id 1 in this file, so the copies are numbered 2
    // for Ann and 3 for Cy, whatever their ids were in the source.
    EXPECT_EQ(to->record().number(0), 3) << "numbered after the file's own";
}

// A server that cannot be reached fails the open, naming it, and nothing else.
TEST(ServerBackend, AServerOutOfReachFailsTheOpenNamingIt)
{
    const TempDir dir;
    pg::ConnectionSetting setting;
    // libpq takes a host that begins with a slash as a folder holding the server's socket. This
    // one does not exist, so the connection fails without any network or running server.
    ASSERT_TRUE(
        pg::parseConnectionSetting("host=" + (dir.path() / "none").string() + " dbname=nr4 schema=office1", setting)
            .ok());
    OwnerOptions options{200ms};
    options.backend = pg::serverBackend(setting);
    Owner owner(options);
    RecordFile payers(owner, payerDef());
    payers.setPath("PAYER");
    const Result r = payers.open();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), 26);
    EXPECT_NE(r.value("File").find("none"), std::string::npos) << r.value("File");
    EXPECT_FALSE(payers.isOpen());
    // After the failed open the file is as if never opened, and further calls are refused with a
    // status.
    EXPECT_EQ(payers.insert().status(), Status::NotOpen);
}

// Runs each TEST_P above once for each backend. The test of a server out of reach is a plain TEST
// and runs once.
INSTANTIATE_TEST_SUITE_P(Records, OnBothBackends, ::testing::Values(Backend::Disk, Backend::Server), backendName);

}  // namespace
}  // namespace nr4::records
