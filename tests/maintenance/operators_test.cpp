/*
 * Checks the rules for the current operator without a window: what closing the list does, how a
 * choice is kept, and which contact details an operator lends to new records. The fixture keeps
 * one users file open for the length of a test and passes it to the functions that need it. The id
 * of the current operator lives in the globals, where 0 stands for none, and the tests set it,
 * call the function and read it back. A closing list keeps a valid choice, takes the operator if
 * exactly one is left, and otherwise ends with none.
 */
#include "maintenance/operators.h"
#include "store/file_set.h"
#include "support/temp_dir.h"
#include "store/users_file.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace nr4::maintenance {
namespace {

class Operators : public ::testing::Test {
protected:
    testing::TempDir startup;
    shell::Globals globals;
    // Built before the constructor body runs, so the program directory is set there first and the
    // file is opened after that.
    store::FileSet files{globals.fileNamesSource()};

    Operators()
    {
        globals.update([this](shell::GlobalValues& g) { g.programDir = startup.path(); });
        EXPECT_TRUE(files.open(store::FileId::Users));
    }

    records::RecordFile& users() { return files.file(store::FileId::Users); }

    // Returns the id of the stored operator. The inserted record stays in the shared buffer
    // afterwards, so a test that cares about the buffer has to fill it again.
    std::int64_t add(const char* name, const char* given = "", const char* surname = "", std::int64_t phone = 0,
                     const char* title = "")
    {
        auto& u = users();
        EXPECT_TRUE(u.prime());
        EXPECT_TRUE(u.record().setText(store::usr("USERNAME"), name));
        EXPECT_TRUE(u.record().setText(store::usr("CONTACTGIVENNAME"), given));
        EXPECT_TRUE(u.record().setText(store::usr("CONTACTSURNAME"), surname));
        EXPECT_TRUE(u.record().setNumber(store::usr("CONTACTPHONE"), phone));
        EXPECT_TRUE(u.record().setText(store::usr("CERTIFYTITLE"), title));
        EXPECT_TRUE(u.insert());
        return u.record().number(store::usr("AUTOINC"));
    }

    void remove(std::int64_t id)
    {
        auto& u = users();
        u.record().setNumber(store::usr("AUTOINC"), id);
        // The record is fetched by its id first, so that the removal acts on this operator and not
        // on what the buffer held before.
        ASSERT_TRUE(u.fetch("KeyAutoInc"));
        ASSERT_TRUE(u.remove());
    }
};

TEST_F(Operators, ClosingTheListMakesTheOnlyOperatorCurrentAndForgetsADeletedOne)
{
    // Operators are named by their place in the order they were added (1, 2,
    // 3); 9 is an id that was never on file.
    struct Case {
        const char* what;
        int onFile;  // operators added
        std::vector<int> deleted;  // then deleted
        std::int64_t current;
        std::int64_t expected;
    };
    // In the second case operators 1 and 2 are added and 2, the current one, is deleted: 1 is
    // alone and becomes current. In the fifth case 1 is deleted out of three, which leaves two, so
    // the result is 0.
    const Case cases[] = {
        {"one operator, none current", 1, {}, 0, 1},
        {"one left after deleting the current", 2, {2}, 2, 1},
        {"two, the highlight moved but no Select", 2, {}, 2, 2},
        {"two, none current", 2, {}, 0, 0},
        {"the current one deleted, two left", 3, {1}, 1, 0},
        {"an id that never existed", 2, {}, 9, 0},
        {"none on file", 1, {1}, 1, 0},
        {"none on file, none current", 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        // Clears the file rather than asking whether it is empty: the first case leaves its
        // operator behind, and the counts of the next case would be wrong if it stayed.
        ASSERT_TRUE(users().empty());
        std::vector<std::int64_t> ids;
        for (int i = 0; i < c.onFile; ++i)
            ids.push_back(add(("Operator " + std::to_string(i + 1)).c_str()));
        for (int d : c.deleted)
            remove(ids[static_cast<std::size_t>(d - 1)]);
        // Turns a place in the order of entry into the real id. Numbers outside the range pass
        // unchanged, so 0 still means none, and 9 with two operators stays an unknown id.
        auto id = [&](std::int64_t n) {
            return n > 0 && n <= static_cast<std::int64_t>(ids.size()) ? ids[static_cast<std::size_t>(n - 1)] : n;
        };

        globals.update([&](shell::GlobalValues& g) { g.user = id(c.current); });
        // Gives the buffer a mark of its own. Closing has to look through the file, and the check
        // below shows that it puts the caller's buffer back.
        users().record().clear();
        users().record().setText(store::usr("USERNAME"), "in the buffer");
        closeOperatorList(users(), globals);
        EXPECT_EQ(globals.get().user, id(c.expected)) << c.what;
        EXPECT_EQ(users().record().text(store::usr("USERNAME")), "in the buffer") << c.what;
    }
}

TEST_F(Operators, SelectIsTheOnlyWayToChooseAmongSeveral)
{
    add("Ann");
    const auto bob = add("Bob");
    add("Cy");
    // With three operators on file nothing can be chosen automatically, so Bob is current at the
    // end because this choice survived the closing.
    selectOperator(globals, bob);
    closeOperatorList(users(), globals);
    EXPECT_EQ(globals.get().user, bob);
}

TEST_F(Operators, TheSummaryJoinsTheNamesWithOneBlankAndShowsTheTelephonePicture)
{
    struct Case {
        const char* given;
        const char* surname;
        std::int64_t phone;
        const char* name;
        const char* telephone;
    };
    // A missing name leaves no blank at either end. The number 5551212 is filled up with zeros to
    // ten digits, 0005551212, and shown as "(000) 555-1212", while 0 gives a blank text.
    const Case cases[] = {
        {"Ann", "Lee", 6045551212, "Ann Lee", "(604) 555-1212"},
        {"Jean-Luc", "Tremblay-Roy", 5149870001, "Jean-Luc Tremblay-Roy", "(514) 987-0001"},
        {"", "Lee", 0, "Lee", ""},
        {"Ann", "", 5551212, "Ann", "(000) 555-1212"},
        {"", "", 0, "", ""},
    };
    for (const auto& c : cases) {
        // A record can be built from the definition alone, so these cases store nothing.
        records::Record user(users().def());
        user.setText(store::usr("CONTACTGIVENNAME"), c.given);
        user.setText(store::usr("CONTACTSURNAME"), c.surname);
        user.setNumber(store::usr("CONTACTPHONE"), c.phone);
        user.setText(store::usr("CERTIFYTITLE"), "Director");
        const auto summary = operatorSummary(user);
        EXPECT_EQ(summary.contactName, c.name);
        EXPECT_EQ(summary.telephone, c.telephone);
        EXPECT_EQ(summary.certifyTitle, "Director");
    }
}

TEST_F(Operators, TheCurrentOperatorLendsItsContactAndTitleAndNoneLendsBlanks)
{
    add("Ann", "Ann", "Lee", 6045551212, "Director");
    const auto bob = add("Bob", "Robert", "Smith", 2505550000, "Treasurer");

    globals.update([bob](shell::GlobalValues& g) { g.user = bob; });
    // These functions receive the globals and no file, so they have to find the operator from its
    // id alone.
    EXPECT_EQ(defaultContactName(globals), "Robert Smith");
    EXPECT_EQ(defaultContactPhone(globals), 2505550000);
    EXPECT_EQ(defaultCertifyTitle(globals), "Treasurer");

    // Covers both ways to have no operator: the id 0, and an id beyond the two that were stored.
    for (std::int64_t none : {std::int64_t{0}, bob + 10}) {
        globals.update([none](shell::GlobalValues& g) { g.user = none; });
        EXPECT_EQ(defaultContactName(globals), "") << none;
        EXPECT_EQ(defaultContactPhone(globals), 0) << none;
        EXPECT_EQ(defaultCertifyTitle(globals), "") << none;
    }
}

}  // namespace
}  // namespace nr4::maintenance
