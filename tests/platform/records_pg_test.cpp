#include "platform/records/file_def.h"
#include "platform/records/owner.h"
#include "platform/records/pg/connection.h"
#include "platform/records/pg/setting.h"
#include "platform/records/pg/table.h"
#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "support/pg_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <libpq-fe.h>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <string>
#include <vector>

namespace nr4::records::pg {
namespace {

using namespace std::chrono_literals;
using nr4::testing::PgServer;

// ------------------------------------------------------------------ settings

TEST(PgSetting, TellsConnectionsFromFoldersAndTakesTheSchemaOut)
{
    struct Case {
        const char* setting;
        bool connection;
        const char* conninfo;
        const char* schema;
    };
    const Case cases[] = {
        {"postgresql://db.office/nr4?schema=office1", true, "postgresql://db.office/nr4", "office1"},
        {"postgres://db.office:5433/nr4?sslmode=disable&schema=o%202", true,
         "postgres://db.office:5433/nr4?sslmode=disable", "o 2"},
        {"postgresql://db.office/nr4", true, "postgresql://db.office/nr4", "public"},
        {"service=office", true, "service=office", "public"},
        {"host=/run/pg dbname=nr4 schema='my office'", true, "host=/run/pg dbname=nr4", "my office"},
        {"/home/office/NR4 data", false, "", ""},
        {"C:\\NR4\\DATA", false, "", ""},
        {"/srv/a=b", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(isConnectionSetting(c.setting), c.connection);
        if (!c.connection)
            continue;
        ConnectionSetting parsed;
        ASSERT_TRUE(parseConnectionSetting(c.setting, parsed).ok());
        EXPECT_EQ(parsed.conninfo, c.conninfo);
        EXPECT_EQ(parsed.schema, c.schema);
        EXPECT_NE(parsed.shown.find(std::string("schema=") + c.schema), std::string::npos) << parsed.shown;
    }
}

TEST(PgSetting, RefusesAPasswordAndNeverShowsIt)
{
    for (const char* setting : {"postgresql://clerk:s3cr3t@db.office/nr4?schema=office1",
                                "host=db.office dbname=nr4 password=s3cr3t", "host=db.office password='s3 cr3t'",
                                "postgresql://db.office/nr4?password=s3cr3t", "host=db.office sslpassword=s3cr3t"}) {
        SCOPED_TRACE(setting);
        ConnectionSetting parsed;
        const Result r = parseConnectionSetting(setting, parsed);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.message(), 117);
        EXPECT_EQ(r.value("File").find("s3"), std::string::npos) << r.value("File");
        EXPECT_NE(r.value("File").find("password=***"), std::string::npos) << r.value("File");
        EXPECT_TRUE(parsed.conninfo.empty());
        const std::string masked = maskedSetting(setting);
        EXPECT_EQ(masked.find("s3"), std::string::npos) << masked;
    }
}

TEST(PgSetting, AnUnreadableSettingIsRefusedWithTheOpenMessage)
{
    for (const char* setting : {"host='db.office dbname=nr4", "host=db.office bogus=1", "host=h schema=''"}) {
        SCOPED_TRACE(setting);
        ConnectionSetting parsed;
        const Result r = parseConnectionSetting(setting, parsed);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.message(), 26);
        EXPECT_FALSE(r.value("ErrorText").empty());
    }
}

// ------------------------------------------------------------------ layouts

constexpr FieldDef personFields[] = {
    longField("ID"), longField("PAYER"), textField("NAME", 30), shortField("VISITS"), decimalField("AMOUNT", 9, 2),
};

const FileDef& personDef()
{
    static const FileDef def(FileDeclaration{
        .label = "Person",
        .prefix = "PER",
        .fields = personFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true},
                 {"KeyPayerName", {"PAYER", "NAME"}, true, false, false, "Person of a payer"},
                 {"KeyName", {"NAME"}, false}},
        .recordSize = 48,
        .defaults = {},
        .checks = {},
    });
    return def;
}

// The same layout with a field that later files gained.
const auto personLaterFields = followedBy(personFields, std::array{addedLater(textField("NOTE", 20))});

const FileDef& personLaterDef()
{
    static const FileDef def(FileDeclaration{
        .label = "Person",
        .prefix = "PER",
        .fields = personLaterFields,
        .extends = personFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true},
                 {"KeyPayerName", {"PAYER", "NAME"}, true, false, false, "Person of a payer"},
                 {"KeyName", {"NAME"}, false}},
        .recordSize = 68,
        .defaults = {{"NOTE", "none yet"}},
        .checks = {},
    });
    return def;
}

constexpr FieldDef lineFields[] = {textField("CODE", 10), textField("TEXT", 40)};

const FileDef& lineDef()
{
    static const FileDef def(FileDeclaration{
        .label = "Line",
        .prefix = "LIN",
        .fields = lineFields,
        .groups = {},
        .keys = {{"KeyCode", {"CODE"}, false}},
        .recordSize = 50,
        .defaults = {},
        .checks = {},
    });
    return def;
}

constexpr int ID = 0, PAYER = 1, NAME = 2, VISITS = 3, AMOUNT = 4;

// ------------------------------------------------------------------ fixture

class PgRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        PgServer& server = PgServer::shared();
        if (!server.running())
            GTEST_SKIP() << server.whyNot();
        m_schema = server.freshSchema("t");
        ASSERT_FALSE(m_schema.empty());
        m_db = connect();
        ASSERT_TRUE(m_db);
    }

    std::string settingText(const std::string& schema) const
    {
        return PgServer::shared().conninfo() + " schema='" + schema + "'";
    }

    std::unique_ptr<Connection> connect(std::chrono::milliseconds lockWait = 10000ms) const
    {
        ConnectionSetting setting;
        const Result parsed = parseConnectionSetting(settingText(m_schema), setting);
        EXPECT_TRUE(parsed.ok()) << parsed.value("ErrorText");
        std::unique_ptr<Connection> c;
        const Result opened = Connection::open(setting, c, lockWait);
        EXPECT_TRUE(opened.ok()) << opened.value("ErrorText");
        return c;
    }

    std::string admin(const std::string& sql) const
    {
        return PgServer::shared().execute("SET search_path TO \"" + m_schema + "\"; " + sql);
    }

    static Record person(std::int64_t payer, const std::string& name, std::int64_t visits = 0)
    {
        Record r(personDef());
        EXPECT_TRUE(r.setNumber(PAYER, payer).ok());
        EXPECT_TRUE(r.setText(NAME, name).ok()) << name;
        EXPECT_TRUE(r.setNumber(VISITS, visits).ok());
        return r;
    }

    std::string m_schema;
    std::unique_ptr<Connection> m_db;
};

// ------------------------------------------------------------------ connections

TEST_F(PgRecords, AConnectionFailureNamesTheServerAndWhatFailed)
{
    struct Case {
        std::string setting;
        std::string inText;
    };
    const Case cases[] = {
        {"host=" + (PgServer::shared().socketDirectory() / "none").string() + " port=5432 user=nr4 dbname=postgres",
         "none"},
        {PgServer::shared().conninfo() + " schema=nobody_made_this", "nobody_made_this"},
        {"host=" + PgServer::shared().socketDirectory().string() + " port=5432 user=nr4 dbname=no_such_database",
         "no_such_database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        ConnectionSetting setting;
        ASSERT_TRUE(parseConnectionSetting(c.setting, setting).ok());
        std::unique_ptr<Connection> connection;
        const Result r = Connection::open(setting, connection);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.message(), 26);
        EXPECT_EQ(r.value("File"), setting.shown);
        EXPECT_NE(r.value("ErrorText").find(c.inText), std::string::npos) << r.value("ErrorText");
        EXPECT_FALSE(connection);
    }
}

// Sets an environment variable for one scope.
class Environment {
public:
    Environment(const char* name, const std::string& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~Environment()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(PgRecords, ThePasswordComesFromThePasswordFileOrTheEnvironmentNeverTheSetting)
{
    const std::string user = PgServer::passwordUser;
    ASSERT_EQ(PgServer::shared().execute("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '" + user
                                         + "') THEN CREATE ROLE " + user
                                         + " LOGIN PASSWORD 'filing season'; END IF; END $$"),
              "");
    ASSERT_EQ(PgServer::shared().execute("GRANT USAGE ON SCHEMA \"" + m_schema + "\" TO " + user), "");
    nr4::testing::TempDir dir;
    const std::string setting = "host=" + PgServer::shared().socketDirectory().string() + " port=5432 user=" + user
        + " dbname=postgres schema=" + m_schema;
    const Environment noFile("PGPASSFILE", (dir / "none").string());
    auto openAs = [&]() {
        ConnectionSetting parsed;
        EXPECT_TRUE(parseConnectionSetting(setting, parsed).ok());
        std::unique_ptr<Connection> c;
        return Connection::open(parsed, c);
    };
    {
        const Environment none("PGPASSWORD", "");
        unsetenv("PGPASSWORD");
        const Result refused = openAs();
        EXPECT_EQ(refused.message(), 26);
        EXPECT_NE(refused.value("ErrorText").find("password"), std::string::npos) << refused.value("ErrorText");
        EXPECT_NE(refused.value("File").find("user=" + user), std::string::npos);
    }
    {
        const Environment wrong("PGPASSWORD", "not it");
        const Result refused = openAs();
        EXPECT_EQ(refused.message(), 26);
        EXPECT_EQ(refused.value("ErrorText").find("not it"), std::string::npos);
    }
    {
        const Environment right("PGPASSWORD", "filing season");
        EXPECT_TRUE(openAs().ok());
    }
    nr4::testing::writeFile(dir / "pgpass", "*:*:*:" + user + ":filing season\n");
    std::filesystem::permissions(dir / "pgpass",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const Environment file("PGPASSFILE", (dir / "pgpass").string());
    const Result opened = openAs();
    EXPECT_TRUE(opened.ok()) << opened.value("ErrorText");
}

TEST_F(PgRecords, AServiceNamesTheServerFromTheServiceFile)
{
    nr4::testing::TempDir dir;
    nr4::testing::writeFile(dir / "services",
                            "[office]\nhost=" + PgServer::shared().socketDirectory().string()
                                + "\nport=5432\nuser=nr4\ndbname=postgres\nclient_encoding=LATIN1\n");
    const Environment services("PGSERVICEFILE", (dir / "services").string());
    ConnectionSetting parsed;
    ASSERT_TRUE(parseConnectionSetting("service=office schema=" + m_schema, parsed).ok());
    std::unique_ptr<Connection> c;
    const Result r = Connection::open(parsed, c);
    ASSERT_TRUE(r.ok()) << r.value("ErrorText");
    // Texts travel as UTF-8 whatever the service says.
    EXPECT_STREQ(PQparameterStatus(c->handle(), "client_encoding"), "UTF8");
    Table people(*c, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    Record eve = person(1, "Ève Lévesque");
    ASSERT_TRUE(people.insert(eve).ok());
    Record read(personDef());
    ASSERT_TRUE(read.setNumber(ID, eve.number(ID)).ok());
    ASSERT_TRUE(people.fetch(0, read).ok());
    EXPECT_EQ(read.text(NAME), "Ève Lévesque");
}

TEST_F(PgRecords, ASchemaNameIsQuotedNeverPastedIntoTheStatements)
{
    const std::string odd = m_schema + "\"; DROP SCHEMA public; --";
    ASSERT_EQ(PgServer::shared().execute("CREATE SCHEMA \"" + m_schema + "\"\"; DROP SCHEMA public; --\""), "");
    ConnectionSetting setting;
    ASSERT_TRUE(parseConnectionSetting(PgServer::shared().conninfo() + " schema='" + odd + "'", setting).ok());
    ASSERT_EQ(setting.schema, odd);
    std::unique_ptr<Connection> c;
    ASSERT_TRUE(Connection::open(setting, c).ok());
    Table people(*c, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    Record r = person(1, "Ann");
    ASSERT_TRUE(people.insert(r).ok());
    Rows where = c->run("SELECT 1 FROM pg_catalog.pg_class t JOIN pg_catalog.pg_namespace n ON n.oid = "
                        "t.relnamespace WHERE t.relname = 'PEOPLE' AND n.nspname = $1",
                        {odd});
    ASSERT_TRUE(where.ok());
    EXPECT_EQ(where.count(), 1);
    Rows pub = c->run("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'public'");
    EXPECT_EQ(pub.count(), 1);
}

// ------------------------------------------------------------------ tables

TEST_F(PgRecords, ATableIsCreatedOnceAndAMissingOneMayBeRefused)
{
    Table missing(*m_db, personDef(), "PEOPLE.TPS");
    const Result refused = missing.open(OpenMode::MustExist);
    EXPECT_EQ(refused.status(), Status::FileMissing);
    EXPECT_EQ(refused.message(), 26);

    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    EXPECT_EQ(people.name(), "PEOPLE");
    Record r = person(7, "Ann");
    ASSERT_TRUE(people.insert(r).ok());

    auto other = connect();
    Table again(*other, personDef(), "PEOPLE.TPS");
    const Result reopened = again.open(OpenMode::MustExist);
    ASSERT_TRUE(reopened.ok()) << reopened.value("ErrorText");
    EXPECT_FALSE(reopened.hasNotice());
    EXPECT_EQ(again.count().value(), 1);

    // Another layout under the same name is not this file.
    Table lines(*other, lineDef(), "PEOPLE.TPS");
    EXPECT_EQ(lines.open().message(), 107);
}

TEST_F(PgRecords, ATableThatDiffersFromItsLayoutIsRefusedNamingTheColumn)
{
    struct Case {
        const char* change;
        const char* named;
    };
    const Case cases[] = {
        {"ALTER TABLE \"PEOPLE\" DROP COLUMN \"VISITS\"", "no column VISITS"},
        {"ALTER TABLE \"PEOPLE\" ADD COLUMN \"EXTRA\" text", "column EXTRA that the layout does not declare"},
        {"ALTER TABLE \"PEOPLE\" ALTER COLUMN \"NAME\" TYPE varchar(30)",
         "the column NAME is of type character varying(30), not text"},
        {"ALTER TABLE \"PEOPLE\" ALTER COLUMN \"AMOUNT\" TYPE integer", "the column AMOUNT is of type integer"},
        {"ALTER TABLE \"PEOPLE\" DROP COLUMN \"_rev\"", "no column _rev"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_EQ(admin("DROP TABLE IF EXISTS \"PEOPLE\"; DROP TABLE IF EXISTS nr4_layout"), "");
        {
            auto fresh = connect();
            Table people(*fresh, personDef(), "PEOPLE.TPS");
            ASSERT_TRUE(people.open().ok());
        }
        ASSERT_EQ(admin(c.change), "");
        auto later = connect();
        Table people(*later, personDef(), "PEOPLE.TPS");
        const Result r = people.open();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.status(), Status::LayoutMismatch);
        EXPECT_EQ(r.message(), 26);
        EXPECT_NE(r.value("ErrorText").find(c.named), std::string::npos) << r.value("ErrorText");
        EXPECT_FALSE(people.isOpen());
    }
}

TEST_F(PgRecords, ASchemaWhoseKeyOrderIsNotTheProgramsIsRefused)
{
    {
        Table people(*m_db, personDef(), "PEOPLE.TPS");
        ASSERT_TRUE(people.open().ok());
    }
    ASSERT_EQ(admin("CREATE OR REPLACE FUNCTION nr4_key(text) RETURNS bytea LANGUAGE sql IMMUTABLE AS "
                    "$$ SELECT pg_catalog.convert_to(pg_catalog.lower($1), 'WIN1252') $$"),
              "");
    auto other = connect();
    Table people(*other, personDef(), "PEOPLE.TPS");
    const Result r = people.open();
    EXPECT_EQ(r.message(), 26);
    EXPECT_NE(r.value("ErrorText").find("nr4_key"), std::string::npos) << r.value("ErrorText");
    EXPECT_FALSE(people.isOpen());
}

TEST_F(PgRecords, AKeyDroppedByAnotherProgramIsBuiltAgain)
{
    {
        Table people(*m_db, personDef(), "PEOPLE.TPS");
        ASSERT_TRUE(people.open().ok());
    }
    ASSERT_EQ(admin("DROP INDEX \"PEOPLE_KeyName\""), "");
    auto other = connect();
    Table people(*other, personDef(), "PEOPLE.TPS");
    const Result r = people.open();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.hasNotice());
    EXPECT_EQ(r.message(), 30);
    Rows index = other->run(
        "SELECT 1 FROM pg_catalog.pg_indexes WHERE indexname = 'PEOPLE_KeyName' AND schemaname = $1", {m_schema});
    EXPECT_EQ(index.count(), 1);
}

TEST_F(PgRecords, AFileOfTheEarlierLayoutGainsTheAddedFieldsWithTheirDefaults)
{
    {
        Table people(*m_db, personDef(), "PEOPLE.TPS");
        ASSERT_TRUE(people.open().ok());
        Record r = person(1, "Ann", 3);
        ASSERT_TRUE(people.insert(r).ok());
    }
    // A station holding the whole-file lock keeps the fields from being added until it lets go.
    auto holder = connect();
    Table held(*holder, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(held.open().ok());
    ASSERT_TRUE(held.lock(0ms).ok());
    {
        auto waiting = connect(200ms);
        Table later(*waiting, personLaterDef(), "PEOPLE.TPS");
        const Result r = later.open();
        EXPECT_EQ(r.status(), Status::Locked);
        EXPECT_FALSE(later.isOpen());
    }
    ASSERT_TRUE(held.unlock().ok());

    auto other = connect();
    Table later(*other, personLaterDef(), "PEOPLE.TPS");
    const Result opened = later.open();
    ASSERT_TRUE(opened.ok()) << opened.value("ErrorText");
    Record read(personLaterDef());
    ASSERT_TRUE(later.set(0, Position::First, 0, read).ok());
    ASSERT_TRUE(later.next(read).ok());
    EXPECT_EQ(read.text(NAME), "Ann");
    EXPECT_EQ(read.number(VISITS), 3);
    EXPECT_EQ(read.text(5), "none yet");
    // The earlier layout no longer fits the file.
    auto third = connect();
    Table earlier(*third, personDef(), "PEOPLE.TPS");
    EXPECT_EQ(earlier.open().message(), 107);
}

// ------------------------------------------------------------------ key order

// The key order is the record files' on disk, ties in the order of storing.
TEST_F(PgRecords, TrickyNamesSortExactlyAsInAFileOnDisk)
{
    const std::vector<std::string> names = {
        "O'Brien",  "O Brien",  "OBrien",   "o'brien", "O-Brien",  "O.Brien",  "Émile",    "emile",   "EMILE",
        "Emile 2",  "Emile2",   "Emile10",  "Émilie",  "Eve",      "Ève",      "éve",      "Zoë",     "Zoe",
        "Æther",    "Aether",   "aether",   "Strauß",  "Strauss",  "Ørsted",   "Orsted",   "Œuvre",   "Oeuvre",
        "d'Arcy",   "D'Arcy",   "Darcy",    "De Arcy", "  lead",   "lead",     "123 Corp", "12 Corp", "1 Corp",
        "a",        "A",        "à",        "ab_c",    "ab[c",     "abc",      "ab{c",     "ab~c",    "François",
        "Francois", "FRANÇOIS", "Þór",      "Thor",    "Ðan",      "Dan",      "ÿves",     "Yves",    "Ÿves",
        "Ñandu",    "Nandu",    "Šarlota",  "Sarlota", "Žofia",    "Zofia",    "naïve",    "naive",   "x",
        "Ç",        "c",        "«quoted»", "quoted",  "L'Écuyer", "L'Ecuyer", "Lécuyer",  "Lecuyer", "µ",
    };
    nr4::testing::TempDir dir;
    Owner owner;
    RecordFile onDisk(owner, personDef());
    onDisk.setPath(dir / "PEOPLE");
    ASSERT_TRUE(onDisk.open().ok());
    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    // Each of its own payer: equal names must not collide in the unique key.
    std::int64_t payer = 0;
    for (const auto& name : names) {
        onDisk.record() = person(++payer, name);
        ASSERT_TRUE(onDisk.insert().ok()) << name;
        Record r = person(payer, name);
        ASSERT_TRUE(people.insert(r).ok()) << name;
    }
    const int keyName = personDef().keyIndex("KeyName");
    std::vector<std::string> diskOrder;
    ASSERT_TRUE(onDisk.set(keyName).ok());
    while (onDisk.next().ok())
        diskOrder.push_back(std::string(onDisk.record().text(NAME)) + "#" + std::to_string(onDisk.record().rowId()));
    std::vector<std::string> serverOrder;
    Record read(personDef());
    ASSERT_TRUE(people.set(keyName, Position::First, 0, read).ok());
    while (people.next(read).ok())
        serverOrder.push_back(std::string(read.text(NAME)) + "#" + std::to_string(read.rowId()));
    ASSERT_EQ(diskOrder.size(), names.size());
    EXPECT_EQ(serverOrder, diskOrder);

    // Backwards it is the same order reversed.
    std::vector<std::string> backwards;
    ASSERT_TRUE(people.set(keyName, Position::Last, 0, read).ok());
    while (people.previous(read).ok())
        backwards.push_back(std::string(read.text(NAME)) + "#" + std::to_string(read.rowId()));
    EXPECT_EQ(backwards, std::vector<std::string>(diskOrder.rbegin(), diskOrder.rend()));
}

TEST_F(PgRecords, AUniqueKeyRefusesTheSameNameInOtherCaseOrAccentsAsOnDisk)
{
    nr4::testing::TempDir dir;
    Owner owner;
    RecordFile onDisk(owner, personDef());
    onDisk.setPath(dir / "PEOPLE");
    ASSERT_TRUE(onDisk.open().ok());
    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    onDisk.record() = person(1, "Émile");
    ASSERT_TRUE(onDisk.insert().ok());
    Record first = person(1, "Émile");
    ASSERT_TRUE(people.insert(first).ok());
    for (const char* name : {"emile", "EMILE", "Emile", "Émile", "Emile 2", "Emilé", "Emiles"}) {
        SCOPED_TRACE(name);
        onDisk.record() = person(1, name);
        const Result disk = onDisk.insert();
        Record r = person(1, name);
        const Result server = people.insert(r);
        EXPECT_EQ(server.status(), disk.status());
        if (!disk.ok()) {
            EXPECT_EQ(server.message(), 15);
            EXPECT_EQ(server.value("Key"), "Person of a payer");
        }
    }
    // The same name for another payer is another key.
    Record other = person(2, "EMILE");
    EXPECT_TRUE(people.insert(other).ok());
    EXPECT_EQ(people.count().value(), 4);

    // A fetch by key finds the record whatever the letter case and accents.
    Record wanted = person(1, "EMILE");
    ASSERT_TRUE(people.fetch(personDef().keyIndex("KeyPayerName"), wanted).ok());
    EXPECT_EQ(wanted.text(NAME), "Émile");
    EXPECT_EQ(wanted.rowId(), first.rowId());
}

// ------------------------------------------------------------------ rows

TEST_F(PgRecords, RecordsAreNumberedHighestPlusOneAndReadBackWhole)
{
    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i) {
        Record r = person(1, "P" + std::to_string(i), i);
        ASSERT_TRUE(r.setNumber(AMOUNT, -12345 * i).ok());
        ASSERT_TRUE(people.insert(r).ok());
        EXPECT_EQ(r.number(ID), r.rowId());
        EXPECT_EQ(r.revision(), 1);
        ids.push_back(r.rowId());
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
    Record last(personDef());
    ASSERT_TRUE(last.setNumber(ID, 3).ok());
    ASSERT_TRUE(people.fetch(0, last).ok());
    ASSERT_TRUE(people.remove(last).ok());
    Record again = person(1, "again");
    ASSERT_TRUE(people.insert(again).ok());
    EXPECT_EQ(again.number(ID), 3);

    Record read(personDef());
    ASSERT_TRUE(read.setNumber(ID, 2).ok());
    ASSERT_TRUE(people.fetch(0, read).ok());
    EXPECT_EQ(read.text(NAME), "P1");
    EXPECT_EQ(read.number(VISITS), 1);
    EXPECT_EQ(read.number(AMOUNT), -12345);
    ASSERT_TRUE(read.setNumber(ID, 99).ok());
    const Result none = people.fetch(0, read);
    EXPECT_EQ(none.status(), Status::NotFound);
    EXPECT_EQ(none.message(), 1);
}

TEST_F(PgRecords, AChangeSavedElsewhereFirstIsDetectedAndBothVersionsKept)
{
    Table mine(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(mine.open().ok());
    Record stored = person(1, "Ann", 1);
    ASSERT_TRUE(mine.insert(stored).ok());

    auto station = connect();
    Table theirs(*station, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(theirs.open().ok());
    Record theirRecord(personDef());
    ASSERT_TRUE(theirRecord.setNumber(ID, stored.number(ID)).ok());
    ASSERT_TRUE(theirs.fetch(0, theirRecord).ok());

    Record myRecord = stored;
    ASSERT_TRUE(myRecord.setNumber(VISITS, 10).ok());
    ASSERT_TRUE(theirRecord.setNumber(VISITS, 20).ok());
    ASSERT_TRUE(theirs.change(theirRecord).ok());
    EXPECT_EQ(theirRecord.revision(), 2);

    Record refused(personDef());
    const Result r = mine.change(myRecord, &refused);
    EXPECT_EQ(r.status(), Status::ChangedElsewhere);
    EXPECT_EQ(r.message(), 8);
    EXPECT_EQ(myRecord.number(VISITS), 20);  // the buffer shows theirs
    EXPECT_EQ(myRecord.revision(), 2);
    EXPECT_EQ(refused.number(VISITS), 10);  // what the user typed
    // Saved again on their version, the user's change goes in.
    ASSERT_TRUE(myRecord.setNumber(VISITS, refused.number(VISITS)).ok());
    ASSERT_TRUE(mine.change(myRecord).ok());
    EXPECT_EQ(myRecord.revision(), 3);

    // A record deleted elsewhere is told as such, for a change and a delete.
    ASSERT_TRUE(theirs.fetch(0, theirRecord).ok());
    ASSERT_TRUE(theirs.remove(theirRecord).ok());
    EXPECT_EQ(mine.change(myRecord).message(), 9);
    EXPECT_EQ(mine.remove(myRecord).status(), Status::DeletedElsewhere);
}

TEST_F(PgRecords, ReadsInKeyOrderWithinARangeFromAStartValueAcrossPages)
{
    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    std::vector<Record> rows;
    const int perPayer = Table::rowsPerPage + 234;
    for (int payer = 1; payer <= 3; ++payer)
        for (int i = perPayer - 1; i >= 0; --i) {
            char name[16];
            std::snprintf(name, sizeof name, "N%05d", i);
            rows.push_back(person(payer, name, i % 100));
        }
    ASSERT_TRUE(people.copyIn(rows).ok());
    EXPECT_EQ(people.count().value(), 3 * perPayer);
    const int key = personDef().keyIndex("KeyPayerName");
    EXPECT_EQ(people.countRange(key, 1, person(2, "")).value(), perPayer);

    // Payer 2 from N00100 on: every one in order, no other payer's.
    Record read(personDef());
    ASSERT_TRUE(people.set(key, Position::AtBuffer, 1, person(2, "n00100")).ok());
    int expected = 100;
    while (people.next(read).ok()) {
        ASSERT_EQ(read.number(PAYER), 2);
        char name[16];
        std::snprintf(name, sizeof name, "N%05d", expected++);
        ASSERT_EQ(read.text(NAME), name);
    }
    EXPECT_EQ(expected, perPayer);

    // Backwards from the start value, then forwards again from where it stands.
    ASSERT_TRUE(people.set(key, Position::AtBuffer, 1, person(2, "N00002")).ok());
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(people.previous(read).ok());
        seen.push_back(std::string(read.text(NAME)));
    }
    EXPECT_EQ(people.previous(read).status(), Status::EndOfFile);
    EXPECT_EQ(seen, (std::vector<std::string>{"N00002", "N00001", "N00000"}));
    ASSERT_TRUE(people.next(read).ok());
    EXPECT_EQ(read.text(NAME), "N00001");
}

TEST_F(PgRecords, CopyInKeepsEveryCharacterAndIsAllOrNothing)
{
    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    std::vector<Record> rows
        = {person(1, "tab\there"), person(1, "back\\slash"), person(1, "line\nend\rcr"), person(1, "N")};
    ASSERT_TRUE(people.copyIn(rows).ok());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Record read(personDef());
        ASSERT_TRUE(read.setNumber(ID, rows[i].number(ID)).ok());
        ASSERT_TRUE(people.fetch(0, read).ok());
        EXPECT_EQ(read.text(NAME), rows[i].text(NAME));
    }
    // A duplicate within the copy stores none of it.
    std::vector<Record> clash = {person(2, "x"), person(2, "y"), person(2, "X")};
    const Result r = people.copyIn(clash);
    EXPECT_EQ(r.status(), Status::Duplicate);
    EXPECT_EQ(r.message(), 15);
    EXPECT_EQ(people.count().value(), 4);
}

TEST_F(PgRecords, AStoredValueOutsideItsFieldIsRefusedWithTheStoredValueMessage)
{
    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    Record r = person(1, "Ann");
    ASSERT_TRUE(people.insert(r).ok());
    ASSERT_EQ(admin("UPDATE \"PEOPLE\" SET \"VISITS\" = 70000"), "");
    Record read(personDef());
    ASSERT_TRUE(people.set(0, Position::First, 0, read).ok());
    const Result refused = people.next(read);
    EXPECT_EQ(refused.status(), Status::Invalid);
    EXPECT_EQ(refused.message(), 111);
    EXPECT_EQ(refused.value("Field"), "PER:VISITS");
    EXPECT_EQ(refused.value("Record"), std::to_string(r.rowId()));
    EXPECT_NE(refused.value("Message").find("70000"), std::string::npos);
    ASSERT_EQ(admin("UPDATE \"PEOPLE\" SET \"VISITS\" = 0"), "");
    ASSERT_TRUE(read.setNumber(ID, r.rowId()).ok());
    EXPECT_TRUE(people.fetch(0, read).ok());
}

TEST_F(PgRecords, AFileWithoutANumberedKeyKeepsItsOwnRowIds)
{
    Table lines(*m_db, lineDef(), "LINES");
    ASSERT_TRUE(lines.open().ok());
    for (const char* code : {"b", "A", "a", "B"}) {
        Record r(lineDef());
        ASSERT_TRUE(r.setText(0, code).ok());
        ASSERT_TRUE(lines.insert(r).ok());
    }
    std::string order;
    Record read(lineDef());
    ASSERT_TRUE(lines.set(0, Position::First, 0, read).ok());
    while (lines.next(read).ok())
        order += std::string(read.text(0)) + std::to_string(read.rowId()) + " ";
    EXPECT_EQ(order, "A2 a3 b1 B4 ");
}

TEST_F(PgRecords, TransactionsNestAndARefusedWriteInsideOneLeavesTheRestWhole)
{
    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    ASSERT_TRUE(m_db->begin().ok());
    Record ann = person(1, "Ann");
    ASSERT_TRUE(people.insert(ann).ok());
    Record twin = person(1, "ANN");
    EXPECT_EQ(people.insert(twin).status(), Status::Duplicate);  // its own write only is undone
    ASSERT_TRUE(m_db->begin().ok());
    Record bea = person(1, "Bea");
    ASSERT_TRUE(people.insert(bea).ok());
    m_db->rollback();
    Record cy = person(1, "Cy");
    ASSERT_TRUE(people.insert(cy).ok());
    auto other = connect();
    Table seen(*other, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(seen.open().ok());
    EXPECT_EQ(seen.count().value(), 0);  // nothing seen before the commit
    ASSERT_TRUE(m_db->commit().ok());
    std::vector<std::string> names;
    Record read(personDef());
    ASSERT_TRUE(seen.set(personDef().keyIndex("KeyName"), Position::First, 0, read).ok());
    while (seen.next(read).ok())
        names.push_back(std::string(read.text(NAME)));
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Cy"}));
}

TEST_F(PgRecords, AConnectionLostInTheMiddleIsToldAndStoresNothing)
{
    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    Record kept = person(1, "Ann");
    ASSERT_TRUE(people.insert(kept).ok());
    ASSERT_TRUE(m_db->begin().ok());
    Record inside = person(1, "Bea");
    ASSERT_TRUE(people.insert(inside).ok());
    ASSERT_EQ(admin("SELECT pg_catalog.pg_terminate_backend(" + std::to_string(PQbackendPID(m_db->handle())) + ")"),
              "");
    Record lost = person(1, "Cy");
    const Result r = people.insert(lost);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.value("ErrorText").find("connection to the server was lost"), std::string::npos)
        << r.value("ErrorText");
    EXPECT_FALSE(m_db->commit().ok());
    auto other = connect();
    Table seen(*other, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(seen.open().ok());
    EXPECT_EQ(seen.count().value(), 1);
}

TEST_F(PgRecords, StationsCreatingAndNumberingAtOnceEachGetTheirOwnIds)
{
    constexpr int stations = 4;
    constexpr int each = 40;
    std::vector<std::vector<std::int64_t>> ids(stations);
    std::vector<std::string> faults(stations);
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s)
        threads.emplace_back([&, s] {
            auto c = connect();
            Table people(*c, personDef(), "PEOPLE.TPS");
            if (Result r = people.open(); !r) {
                faults[s] = "open: " + r.value("ErrorText");
                return;
            }
            for (int i = 0; i < each; ++i) {
                Record r = person(s, "P" + std::to_string(i));
                if (Result stored = people.insert(r); !stored) {
                    faults[s] = "insert: " + stored.value("ErrorText");
                    return;
                }
                ids[static_cast<std::size_t>(s)].push_back(r.number(ID));
            }
        });
    for (auto& t : threads)
        t.join();
    std::vector<std::int64_t> all;
    for (int s = 0; s < stations; ++s) {
        EXPECT_EQ(faults[static_cast<std::size_t>(s)], "");
        all.insert(all.end(), ids[static_cast<std::size_t>(s)].begin(), ids[static_cast<std::size_t>(s)].end());
    }
    std::sort(all.begin(), all.end());
    std::vector<std::int64_t> expected(stations * each);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(all, expected);
}

// ------------------------------------------------------------------ locks

TEST_F(PgRecords, TheWholeFileLockWaitsThenRefusesAndHoldsBackWrites)
{
    Table mine(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(mine.open().ok());
    ASSERT_TRUE(mine.lock(0ms).ok());
    EXPECT_TRUE(mine.lock(0ms).ok());  // already held

    auto station = connect(300ms);
    Table theirs(*station, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(theirs.open().ok());
    const auto before = std::chrono::steady_clock::now();
    const Result waited = theirs.lock(300ms);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(waited.status(), Status::Locked);
    EXPECT_EQ(waited.message(), 24);
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(theirs.lock(0ms).status(), Status::Locked);
    // Writes wait for the lock too; reads do not.
    Record r = person(1, "Ann");
    EXPECT_EQ(theirs.insert(r).status(), Status::Locked);
    EXPECT_EQ(theirs.count().value(), 0);
    // The holder itself writes.
    Record own = person(1, "Bea");
    EXPECT_TRUE(mine.insert(own).ok());

    ASSERT_TRUE(mine.unlock().ok());
    EXPECT_TRUE(theirs.insert(r).ok());
    EXPECT_TRUE(theirs.lock(0ms).ok());

    // A station waiting takes the lock as soon as it is let go, not at the end of its wait.
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(theirs.unlock().ok());
    });
    const auto asked = std::chrono::steady_clock::now();
    const Result taken = mine.lock(20s);
    const auto after = std::chrono::steady_clock::now() - asked;
    release.join();
    EXPECT_TRUE(taken.ok()) << taken.value("ErrorText");
    EXPECT_GE(after, 250ms);
    EXPECT_LT(after, 10s);
    EXPECT_TRUE(mine.unlock().ok());

    // A handle let go does not keep its lock.
    {
        Table brief(*m_db, personDef(), "PEOPLE.TPS");
        ASSERT_TRUE(brief.open().ok());
        ASSERT_TRUE(brief.lock(0ms).ok());
    }
    EXPECT_TRUE(theirs.lock(0ms).ok());
}

TEST_F(PgRecords, TheLockOfAProcessThatDiedIsFree)
{
    {
        Table people(*m_db, personDef(), "PEOPLE.TPS");
        ASSERT_TRUE(people.open().ok());
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // A connection of its own: the parent's is not the child's to use.
        ConnectionSetting setting;
        std::unique_ptr<Connection> c;
        char answer = 'n';
        std::unique_ptr<Table> people;
        if (parseConnectionSetting(settingText(m_schema), setting).ok() && Connection::open(setting, c).ok()) {
            people = std::make_unique<Table>(*c, personDef(), "PEOPLE.TPS");
            if (people->open().ok() && people->lock(0ms).ok())
                answer = 'y';
        }
        [[maybe_unused]] const auto written = write(ready[1], &answer, 1);
        pause();  // holding the lock until it is killed
        _exit(0);
    }
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    ASSERT_EQ(answer, 'y');

    Table people(*m_db, personDef(), "PEOPLE.TPS");
    ASSERT_TRUE(people.open().ok());
    EXPECT_EQ(people.lock(0ms).status(), Status::Locked);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const Result taken = people.lock(5000ms);
    EXPECT_TRUE(taken.ok()) << taken.value("ErrorText");
}

// ------------------------------------------------------------------ the test server

TEST(PgServerOfTheTests, IsStoppedAndRemovedWhenItsProgramIsKilled)
{
    if (!PgServer::shared().running())
        GTEST_SKIP() << PgServer::shared().whyNot();
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(told[0]);
        PgServer own;
        const std::string dir = own.running() ? own.socketDirectory().string() : std::string();
        [[maybe_unused]] const auto written = write(told[1], dir.c_str(), dir.size());
        close(told[1]);
        raise(SIGKILL);
        _exit(0);
    }
    close(told[1]);
    std::string dir;
    char buffer[256];
    for (ssize_t n; (n = read(told[0], buffer, sizeof buffer)) > 0;)
        dir.append(buffer, static_cast<std::size_t>(n));
    close(told[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(dir.empty());
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::filesystem::exists(dir) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
}

}  // namespace
}  // namespace nr4::records::pg
