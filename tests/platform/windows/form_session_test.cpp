/*
 * Drives FormSession through insert, change, view, delete and cancel on an operators file in a
 * temporary directory, with a scripted user interface answering the questions. A test opens a
 * session on one station, hands typed values to ok or cancel, then looks at the outcome, the
 * message ids shown and what the file holds. Stations a and b are separate connections to the same
 * file, so b can check or compete with what a does. open comes first, because it loads the record
 * or reserves the id of a new one.
 */
#include "platform/windows/form_session.h"
#include "platform/records/owner.h"
#include "platform/ui/scripted_ui.h"
#include "store/users_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>

namespace nr4::windows {
namespace {

using records::Owner;
using records::RecordFile;

// The message table lives in the shell; here a message carries its id and the
// placeholders it was given, which is what the session decides.
ui::Message fakeMessage(int id, const text::Placeholders& values)
{
    // Ids 10 and 11 become questions and the rest notices. Each placeholder is appended as
    // name=value;, so Field with USR:USERNAME reads "Field=USR:USERNAME;". The tests search for
    // such a piece and do not depend on the order of placeholders.
    ui::Message m = id == 10 || id == 11 ? ui::question("q", "") : ui::notice("n", "");
    m.id = id;
    for (const auto& [name, value] : values)
        m.text += name + "=" + value + ";";
    return m;
}

// One window's connection to the operators file.
struct Station {
    // Declared before users because members are built in declaration order and users takes the
    // owner in its constructor.
    Owner owner;
    RecordFile users;
    Station(const std::filesystem::path& path)
        : users(owner, store::usersDef())
    {
        users.setPath(path);
        EXPECT_TRUE(users.open());
    }
};

class Session : public ::testing::Test {
protected:
    // Must stay above the stations: their paths are made from it, and members are destroyed in
    // reverse order, so both connections go before the directory does.
    testing::TempDir dir;
    ui::ScriptedUi ui;
    Station a{dir / "USERS"};
    Station b{dir / "USERS"};

    WindowServices services(Language language = Language::English) { return {ui, language, fakeMessage}; }

    int field(const char* name) const { return store::usersDef().fieldIndex(name); }

    // Stores an operator through a complete Insert session and returns its id. The checks inside
    // do not stop the caller, so a failed save shows up as a test failure and the test runs on.
    std::int64_t addOperator(Station& s, const char* name, const char* title = "")
    {
        FormSession session(s.users, FormMode::Insert, services());
        EXPECT_TRUE(session.open());
        EXPECT_TRUE(session.ok({{field("USERNAME"), name}, {field("CERTIFYTITLE"), title}}).done);
        return session.savedId();
    }

    std::string stored(std::int64_t id, const char* name)
    {
        // A fresh connection has nothing in its record from earlier work, so the value returned
        // was read from the file and not left over in station a or b. The key field is set first
        // because fetch looks the record up by it.
        Station reader(dir / "USERS");
        reader.users.record().setNumber("AUTOINC", id);
        EXPECT_TRUE(reader.users.fetch("KeyAutoInc"));
        return std::string(reader.users.record().text(name));
    }
};

TEST_F(Session, ARefusedValueIsShownAndNothingIsStoredUntilEveryValueIsAccepted)
{
    struct Case {
        const char* what;
        std::string name;
        std::string taxOffice;
        int message;
        const char* fieldText;
        const char* focus;
    };
    // The three refusals come from different checks: 36 characters are too long, "ten" is no
    // number, and "100" is a number that the file's own check turns down, while 99 is accepted
    // further down.
    const Case cases[] = {
        {"too long", std::string(36, 'x'), "0", 101, "Field=USR:USERNAME;", "USERNAME"},
        {"not a number", "Ann", "ten", 103, "Field=USR:TAXOFFICE;", "TAXOFFICE"},
        {"file check", "Ann", "100", 18, "Field=USR:TaxOffice;", "TAXOFFICE"},
    };
    for (const auto& c : cases) {
        ui.clear();
        // Counted through station b before the session opens. The comparison after the refused ok
        // therefore covers the reserved id as well: neither the reservation nor the refusal may
        // show up as a record. It is read again for each case because each one ends by storing a
        // record.
        const auto before = b.users.count().value();
        FormSession session(a.users, FormMode::Insert, services());
        ASSERT_TRUE(session.open()) << c.what;
        const auto reserved = session.record().number("AUTOINC");
        ASSERT_GT(reserved, 0) << c.what;

        const std::vector<FieldInput> typed{{field("USERNAME"), c.name}, {field("TAXOFFICE"), c.taxOffice}};
        const auto outcome = session.ok(typed);
        EXPECT_FALSE(outcome.done) << c.what;
        EXPECT_EQ(outcome.focus, field(c.focus)) << c.what;
        ASSERT_EQ(ui.shown().size(), 1u) << c.what;
        EXPECT_EQ(ui.lastMessage().id, c.message) << c.what;
        EXPECT_NE(ui.lastMessage().text.find(c.fieldText), std::string::npos)
            << c.what << ": " << ui.lastMessage().text;
        EXPECT_EQ(b.users.count().value(), before) << c.what;

        // Corrected, the same session stores the record under the id it reserved.
        const auto saved = session.ok({{field("USERNAME"), std::string("Op ") + c.what}, {field("TAXOFFICE"), "99"}});
        EXPECT_TRUE(saved.done) << c.what;
        EXPECT_EQ(session.savedId(), reserved) << c.what;
        EXPECT_EQ(stored(reserved, "USERNAME"), std::string("Op ") + c.what);
    }
}

// Numbering a new record fails while another program refuses every insert:
// "Try Again?" numbers afresh on Yes, and No gives up.
TEST_F(Session, NumberingThatFailsIsTriedAgainOnYes)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "USERS.TPS").c_str(), &db), SQLITE_OK);
    // The trigger becomes part of the file's schema, so it still refuses inserts made by station a
    // after this connection is closed. It is installed before open, which is where numbering takes
    // place.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON data BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    // Answers are used in the order queued: Yes leads to a second attempt, which fails as well,
    // and No then makes open return false.
    ui.answer(ui::Button::Yes);
    ui.answer(ui::Button::No);
    FormSession session(a.users, FormMode::Insert, services());
    EXPECT_FALSE(session.open());
    ASSERT_EQ(ui.shown().size(), 2u) << "asked again after Yes, and not after No";
    EXPECT_EQ(ui.shown()[0].message.id, 35);
    EXPECT_EQ(ui.shown()[1].message.id, 35);
}

TEST_F(Session, ADuplicateNameShowsMessage15AndTheFormStaysOpen)
{
    addOperator(a, "Smith");
    FormSession session(a.users, FormMode::Insert, services());
    ASSERT_TRUE(session.open());
    // Differs from the stored name in case alone, and is still a duplicate for the name key.
    const auto outcome = session.ok({{field("USERNAME"), "SMITH"}});
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.focus, field("USERNAME"));
    EXPECT_EQ(ui.lastMessage().id, 15);
    EXPECT_NE(ui.lastMessage().text.find("Message=USR:KeyUserName;"), std::string::npos) << ui.lastMessage().text;

    EXPECT_TRUE(session.ok({{field("USERNAME"), "Smythe"}}).done);
    EXPECT_EQ(b.users.count().value(), 2);
}

TEST_F(Session, AChangeSavedFirstByAnotherStationIsShownAndHistoryRecallsTheUsersValues)
{
    const auto id = addOperator(a, "Jones", "Clerk");
    FormSession mine(a.users, FormMode::Change, services());
    // Both sessions open the record while it still says Clerk. The save by theirs then makes the
    // copy held by mine out of date, which its ok has to notice.
    FormSession theirs(b.users, FormMode::Change, services());
    ASSERT_TRUE(mine.open(id));
    ASSERT_TRUE(theirs.open(id));
    EXPECT_EQ(mine.before().text("CERTIFYTITLE"), "Clerk");

    ASSERT_TRUE(theirs.ok({{field("USERNAME"), "Jones"}, {field("CERTIFYTITLE"), "Director"}}).done);

    const auto outcome = mine.ok({{field("USERNAME"), "Jones"}, {field("CERTIFYTITLE"), "Manager"}});
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.reload);
    EXPECT_EQ(ui.lastMessage().id, 8);
    EXPECT_EQ(mine.record().text("CERTIFYTITLE"), "Director");
    // The refused save swaps what the session holds: record() now has the stored Director, and
    // before() has moved from Clerk to the Manager the user typed. Without that the typed value
    // would be lost on reload.
    EXPECT_EQ(mine.before().text("CERTIFYTITLE"), "Manager");
    EXPECT_EQ(stored(id, "CERTIFYTITLE"), "Director");
    // The other values are what the form shows now: no changes yet.
    EXPECT_FALSE(mine.changed({{field("USERNAME"), "Jones"}, {field("CERTIFYTITLE"), "Director"}}));

    // The user recalls their value and saves over the other station's.
    EXPECT_TRUE(mine.ok({{field("USERNAME"), "Jones"},
                         {field("CERTIFYTITLE"), std::string(mine.before().text("CERTIFYTITLE"))}})
                    .done);
    EXPECT_EQ(stored(id, "CERTIFYTITLE"), "Manager");
}

TEST_F(Session, CancelWithChangesAsksAndOnlyYesGivesTheReservedIdBack)
{
    addOperator(a, "First");
    FormSession session(a.users, FormMode::Insert, services(Language::French));
    ASSERT_TRUE(session.open());
    const auto reserved = session.record().number("AUTOINC");
    const std::vector<FieldInput> typed{{field("USERNAME"), "Second"}};

    // No keeps the form open and the id reserved, so the other station's new record is numbered
    // one higher.
    ui.answer(ui::Button::No);
    EXPECT_FALSE(session.cancel(typed));
    EXPECT_EQ(ui.lastMessage().id, 10);
    {
        FormSession other(b.users, FormMode::Insert, services());
        ASSERT_TRUE(other.open());
        EXPECT_EQ(other.record().number("AUTOINC"), reserved + 1);
        // Ended before the second cancel, so that the id it took does not stand in the way of the
        // number expected below.
        other.abandon();
    }

    ui.answer(ui::Button::Yes);
    EXPECT_TRUE(session.cancel(typed));
    // One question for each of the two cancels; opening and abandoning the other session asked
    // nothing.
    EXPECT_EQ(ui.shown().size(), 2u);
    FormSession other(b.users, FormMode::Insert, services());
    ASSERT_TRUE(other.open());
    EXPECT_EQ(other.record().number("AUTOINC"), reserved);

    // Nothing typed: nothing asked, and the id is given back all the same.
    ui.clear();
    // An empty name equals what the new record already holds, so this does not count as a change.
    EXPECT_TRUE(other.cancel({{field("USERNAME"), ""}}));
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(b.users.count().value(), 1);
}

TEST_F(Session, ViewStoresNothingAndDeleteRemovesTheRecord)
{
    const auto id = addOperator(a, "Viewed");
    FormSession view(a.users, FormMode::View, services());
    ASSERT_TRUE(view.open(id));
    // A View session reports no change even for a differing value, and its ok succeeds without
    // writing, so the form can close normally.
    EXPECT_FALSE(view.changed({{field("USERNAME"), "Other"}}));
    EXPECT_TRUE(view.ok({{field("USERNAME"), "Other"}}).done);
    EXPECT_EQ(stored(id, "USERNAME"), "Viewed");

    FormSession remove(a.users, FormMode::Delete, services());
    ASSERT_TRUE(remove.open(id));
    // Delete needs no field values: the record was chosen by open, and savedId still gives its id
    // after it is gone.
    EXPECT_TRUE(remove.ok({}).done);
    EXPECT_EQ(remove.savedId(), id);
    EXPECT_EQ(b.users.count().value(), 0);

    // A record that is gone cannot be opened: the message says so.
    FormSession gone(a.users, FormMode::Change, services());
    EXPECT_FALSE(gone.open(id));
    EXPECT_EQ(ui.lastMessage().id, 1);
}

}  // namespace
}  // namespace nr4::windows
