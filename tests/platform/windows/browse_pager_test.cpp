/*
 * Drives BrowsePager against a real record file in a temporary directory and checks which rows the
 * page holds, which one is highlighted and whether an end has been reached. The fixture opens the
 * file; a test adds records, builds a pager on one of the file's keys with a page height, makes
 * moves and compares names or ids with the expected ones. Moves that run into an end, or find no
 * rows, still succeed, so arrival is judged by the highlight or by atStart and atEnd. Several
 * tests use literal ids and depend on insertion numbering records from 1, so that N22 from
 * addNumbered has id 22.
 */
#include "platform/windows/browse_pager.h"
#include "platform/records/owner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace nr4::windows {
namespace {

using namespace records;

constexpr FieldDef peopleFields[] = {
    longField("ID"),
    longField("TEAM"),
    textField("NAME", 20),
};

// Builds the definition on the first call and hands out the same object afterwards, so record
// files and loose records made from it share one layout. KeyName and KeyTeamName end in ID, which
// separates people with equal names; KeyNameOnly lacks it, so equal names tie there.
const FileDef& peopleDef()
{
    static const FileDef def(FileDeclaration{
        .label = "People",
        .prefix = "PPL",
        .fields = peopleFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true},
                 {"KeyName", {"NAME", "ID"}, true},
                 {"KeyTeamName", {"TEAM", "NAME", "ID"}, true},
                 {"KeyNameOnly", {"NAME"}, false}},
        .recordSize = 32,
        .defaults = {},
        .checks = {},
    });
    return def;
}

// These are positions in the key list of peopleDef, counted from zero with KeyId at 0. Reordering
// that list means changing them too.
constexpr int keyName = 1;
constexpr int keyTeamName = 2;
constexpr int keyNameOnly = 3;

// Member order matters: people is built from owner, and destruction runs backwards, so the record
// file goes first, then its owner, and the directory holding the data last.
class Pager : public ::testing::Test {
protected:
    testing::TempDir dir;
    Owner owner;
    RecordFile people{owner, peopleDef()};

    // Uses EXPECT because the fatal ASSERT macros return from the function, which a constructor
    // does not allow.
    Pager()
    {
        people.setPath(dir / "PEOPLE");
        EXPECT_TRUE(people.open());
    }

    std::int64_t add(const std::string& name, std::int64_t team = 1) { return addTo(people, name, team); }

    // Takes the file as a parameter so that a second connection can insert through it as well as
    // the fixture's own. ID is never set here: the buffer is cleared, and the number is read back
    // after insert() has assigned it. EXPECT is used since ASSERT cannot return from a function
    // with a value.
    static std::int64_t addTo(RecordFile& file, const std::string& name, std::int64_t team = 1)
    {
        file.record().clear();
        EXPECT_TRUE(file.record().setText("NAME", name));
        EXPECT_TRUE(file.record().setNumber("TEAM", team));
        EXPECT_TRUE(file.insert());
        return file.record().number("ID");
    }

    // N01 .. Nnn
    void addNumbered(int count)
    {
        // Two digits with a leading zero make text order equal numeric order, N09 before N10. That
        // holds up to 99; N100 would sort before N11.
        for (int i = 1; i <= count; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "N%02d", i);
            add(name);
        }
    }

    static std::vector<std::string> names(const BrowsePager& pager)
    {
        std::vector<std::string> out;
        for (const auto& r : pager.rows())
            out.emplace_back(r.text("NAME"));
        return out;
    }

    // An empty pager has a null highlighted record, so a marker text stands in and a comparison
    // fails readably instead of dereferencing null.
    static std::string highlightedName(const BrowsePager& pager)
    {
        return pager.highlightedRecord() ? std::string(pager.highlightedRecord()->text("NAME")) : std::string("(none)");
    }

    // Both ends are included: span(16, 25) gives ten names. The format must stay the same as in
    // addNumbered.
    static std::vector<std::string> span(int from, int to)
    {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "N%02d", i);
            out.emplace_back(name);
        }
        return out;
    }
};

TEST_F(Pager, PagesAndRecordsMoveThroughTheFileAndStopAtItsEnds)
{
    addNumbered(25);
    BrowsePager pager(people, keyName, 10);

    ASSERT_TRUE(pager.first());
    EXPECT_EQ(names(pager), span(1, 10));
    EXPECT_EQ(highlightedName(pager), "N01");
    EXPECT_TRUE(pager.atStart());
    EXPECT_FALSE(pager.atEnd());

    // The highlight keeps its row on the page, here the top one, so it goes from N01 to N11.
    ASSERT_TRUE(pager.nextPage());
    EXPECT_EQ(names(pager), span(11, 20));
    EXPECT_EQ(highlightedName(pager), "N11");

    // Five rows are left: the last page is full and the highlight keeps its place on it.
    ASSERT_TRUE(pager.nextPage());
    EXPECT_EQ(names(pager), span(16, 25));
    EXPECT_EQ(highlightedName(pager), "N16");
    EXPECT_TRUE(pager.atEnd());
    EXPECT_FALSE(pager.atStart());

    // With nothing left below, the rows stay and the highlight drops to the last one.
    ASSERT_TRUE(pager.nextPage());
    EXPECT_EQ(names(pager), span(16, 25));
    EXPECT_EQ(highlightedName(pager), "N25");

    ASSERT_TRUE(pager.nextRecord());
    EXPECT_EQ(highlightedName(pager), "N25");

    // Ten rows up from 16..25 is 6..15, and the highlight stays on the bottom row, now N15.
    ASSERT_TRUE(pager.priorPage());
    EXPECT_EQ(names(pager), span(6, 15));
    EXPECT_EQ(highlightedName(pager), "N15");

    // Up from the top row scrolls by one.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(pager.priorRecord());
    // Nine of the ten steps climb from N15 to N06 at the top; the tenth scrolls the page to 5..14.
    EXPECT_EQ(names(pager), span(5, 14));
    EXPECT_EQ(highlightedName(pager), "N05");

    ASSERT_TRUE(pager.last());
    EXPECT_EQ(names(pager), span(16, 25));
    EXPECT_EQ(highlightedName(pager), "N25");
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(pager.nextRecord());
    EXPECT_EQ(highlightedName(pager), "N25");

    ASSERT_TRUE(pager.first());
    ASSERT_TRUE(pager.priorRecord());
    ASSERT_TRUE(pager.priorPage());
    EXPECT_EQ(highlightedName(pager), "N01");
    EXPECT_EQ(names(pager), span(1, 10));
}

TEST_F(Pager, AnEmptyFileHasNoRowsAndEveryMoveKeepsItSo)
{
    BrowsePager pager(people, keyName, 5);
    // The braced list deduces one member pointer type, so only moves with the same signature can
    // join it. locate takes arguments and is therefore checked separately.
    for (auto move : {&BrowsePager::first, &BrowsePager::last, &BrowsePager::nextRecord, &BrowsePager::priorPage}) {
        ASSERT_TRUE((pager.*move)());
        EXPECT_TRUE(pager.empty());
        EXPECT_EQ(pager.highlighted(), -1);
        EXPECT_EQ(pager.highlightedRecord(), nullptr);
    }
    EXPECT_TRUE(pager.locate("a"));
    EXPECT_TRUE(pager.empty());
}

// The run of 13 equal names is longer than three pages of four, so the key value alone cannot tell
// the pager where it stands: a position kept by name would repeat or skip rows at page borders.
TEST_F(Pager, RecordsWithEqualValuesOfADuplicateKeyAreEachShownOnce)
{
    std::vector<std::int64_t> ids;
    add("Alpha");
    for (int i = 0; i < 13; ++i)
        ids.push_back(add("Same"));
    add("Zulu");
    BrowsePager pager(people, keyNameOnly, 4);

    std::vector<std::int64_t> seen;
    ASSERT_TRUE(pager.first());
    for (;;) {
        seen.push_back(pager.highlightedRecord()->number("ID"));
        const auto before = pager.highlightedRecord()->rowId();
        ASSERT_TRUE(pager.nextRecord());
        // nextRecord() succeeds at the end without moving, so an unchanged row id is what ends the
        // loop. The walk back uses the same test.
        if (pager.highlightedRecord()->rowId() == before)
            break;
    }
    ASSERT_EQ(seen.size(), 15u);
    // Dropping Alpha and Zulu leaves the 13 duplicates, which must come in the order they were
    // inserted.
    EXPECT_EQ(std::vector<std::int64_t>(seen.begin() + 1, seen.end() - 1), ids);

    // And back again from the end, one record at a time.
    std::vector<std::int64_t> back;
    ASSERT_TRUE(pager.last());
    for (;;) {
        back.push_back(pager.highlightedRecord()->number("ID"));
        const auto before = pager.highlightedRecord()->rowId();
        ASSERT_TRUE(pager.priorRecord());
        if (pager.highlightedRecord()->rowId() == before)
            break;
    }
    EXPECT_EQ(std::vector<std::int64_t>(back.rbegin(), back.rend()), seen);

    // Another duplicate in the middle of the run is found again by its id.
    ASSERT_TRUE(pager.showRecord(ids[7]));
    EXPECT_EQ(pager.highlightedRecord()->number("ID"), ids[7]);
}

// Ignoring case and accents the stored order is Adam, Bob, Émile, emma, Eric, Zoé. Émile precedes
// emma because i sorts before m, so both "é" and "E" land on it.
TEST_F(Pager, LocateFindsTheFirstRowBeginningWithTheTextWithoutRegardToCaseOrAccents)
{
    for (const char* name : {"Adam", "Bob", "Émile", "emma", "Eric", "Zoé"})
        add(name);
    struct Case {
        const char* typed;
        const char* highlighted;
        bool matched;
    };
    const Case cases[] = {
        {"é", "Émile", true},
        {"E", "Émile", true},
        {"EMM", "emma", true},
        {"eri", "Eric", true},
        {"zoe", "Zoé", true},
        {"bo", "Bob", true},
        {"f", "Zoé", false},  // no name begins with it: the row that would
                              // follow
        {"zz", "Zoé", false},  // past the last row: the last row
        {"aa", "Adam", false},
    };
    // A new pager for each case keeps the result independent of where the previous search ended.
    for (const auto& c : cases) {
        BrowsePager pager(people, keyName, 3);
        ASSERT_TRUE(pager.first());
        // Starts as the opposite of the expected value, so the check fails if locate() does not
        // write it.
        bool matched = !c.matched;
        ASSERT_TRUE(pager.locate(c.typed, &matched)) << c.typed;
        EXPECT_EQ(highlightedName(pager), c.highlighted) << c.typed;
        EXPECT_EQ(matched, c.matched) << c.typed;
        // The page is full even when the hit is Zoé, the last row: the two rows before it fill the
        // page.
        EXPECT_EQ(pager.rows().size(), 3u) << c.typed;
    }

    // A text no stored name can hold leaves the list where it was.
    BrowsePager pager(people, keyName, 3);
    ASSERT_TRUE(pager.first());
    ASSERT_TRUE(pager.nextRecord());
    bool matched = true;
    // NAME holds 20 characters and this text has 25. The highlight stays on Bob, unlike the search
    // for "f", which moves on to the following row.
    ASSERT_TRUE(pager.locate(std::string(25, 'e'), &matched));
    EXPECT_FALSE(matched);
    EXPECT_EQ(highlightedName(pager), "Bob");
}

// Team 2 has Abe, Ben and Cy, with other teams on both sides in key order. Bea and Bo also begin
// with B, so a search that strayed outside the range would show up.
TEST_F(Pager, ARangeShowsOnlyTheRowsOfItsValues)
{
    add("Ann", 1);
    add("Bea", 1);
    add("Cal", 1);
    add("Abe", 2);
    const auto ben = add("Ben", 2);
    add("Cy", 2);
    const auto other = add("Bo", 3);
    add("Al", 4);

    BrowsePager pager(people, keyTeamName, 2);
    Record team(peopleDef());
    team.setNumber("TEAM", 2);
    // Fixes the first 1 component of the key, TEAM, to the value in the record. The next
    // component, NAME, then becomes the field that locate() searches.
    pager.setRange(1, team);
    EXPECT_EQ(pager.locatorField(), peopleDef().fieldIndex("NAME"));

    ASSERT_TRUE(pager.first());
    EXPECT_EQ(names(pager), (std::vector<std::string>{"Abe", "Ben"}));
    EXPECT_TRUE(pager.atStart());
    // Only Cy is left below Abe and Ben, so the page moves by one row and stays full.
    ASSERT_TRUE(pager.nextPage());
    EXPECT_EQ(names(pager), (std::vector<std::string>{"Ben", "Cy"}));
    EXPECT_TRUE(pager.atEnd());
    ASSERT_TRUE(pager.last());
    EXPECT_EQ(names(pager), (std::vector<std::string>{"Ben", "Cy"}));
    ASSERT_TRUE(pager.nextRecord());
    ASSERT_TRUE(pager.nextRecord());
    EXPECT_EQ(highlightedName(pager), "Cy");

    bool matched = false;
    ASSERT_TRUE(pager.locate("b", &matched));
    EXPECT_TRUE(matched);
    EXPECT_EQ(pager.highlightedRecord()->number("ID"), ben);
    // Nothing in team 2 sorts at or after "d", so the search settles on the last row of the range,
    // not on Bo of team 3.
    ASSERT_TRUE(pager.locate("d", &matched));
    EXPECT_FALSE(matched);
    EXPECT_EQ(highlightedName(pager), "Cy");

    // A record of another team is not shown, even when asked for by id.
    ASSERT_TRUE(pager.showRecord(other));
    // The request falls back to the first page of the range.
    EXPECT_EQ(names(pager), (std::vector<std::string>{"Abe", "Ben"}));

    // No record has team 5, so the range is empty although the file is not.
    team.setNumber("TEAM", 5);
    pager.setRange(1, team);
    ASSERT_TRUE(pager.first());
    EXPECT_TRUE(pager.empty());
}

TEST_F(Pager, ShowingARecordByIdFillsThePageAroundIt)
{
    addNumbered(25);
    BrowsePager pager(people, keyName, 10);

    // With enough rows below it, the requested record becomes the top row.
    ASSERT_TRUE(pager.showRecord(5));
    EXPECT_EQ(names(pager), span(5, 14));
    EXPECT_EQ(highlightedName(pager), "N05");

    // Near the end the page is filled from above.
    ASSERT_TRUE(pager.showRecord(22));
    EXPECT_EQ(names(pager), span(16, 25));
    EXPECT_EQ(highlightedName(pager), "N22");

    // An id that no record has leads to the first row, whatever page was shown before.
    ASSERT_TRUE(pager.showRecord(999));
    EXPECT_EQ(highlightedName(pager), "N01");
    ASSERT_TRUE(pager.showRecord(0));
    EXPECT_EQ(highlightedName(pager), "N01");
}

// By name the order is Abe, Bea, Cal, Dan; by team it is Bea, Cal, Abe, Dan. Bea changes
// neighbours and position, so the highlight must follow the record and not the row number.
TEST_F(Pager, AnotherOrderOrPageHeightKeepsTheHighlightedRecord)
{
    add("Cal", 1);
    add("Abe", 2);
    const auto bea = add("Bea", 1);
    add("Dan", 2);
    BrowsePager pager(people, keyName, 3);
    ASSERT_TRUE(pager.showRecord(bea));

    ASSERT_TRUE(pager.setKey(keyTeamName));
    EXPECT_EQ(pager.highlightedRecord()->number("ID"), bea);
    ASSERT_TRUE(pager.setPageSize(1));
    EXPECT_EQ(names(pager), (std::vector<std::string>{"Bea"}));
    ASSERT_TRUE(pager.setPageSize(4));
    EXPECT_EQ(pager.rows().size(), 4u);
    EXPECT_EQ(pager.highlightedRecord()->number("ID"), bea);
}

TEST_F(Pager, RefreshKeepsThePlaceAfterChangesMadeElsewhere)
{
    addNumbered(12);
    BrowsePager pager(people, keyName, 5);
    ASSERT_TRUE(pager.first());
    ASSERT_TRUE(pager.nextRecord());
    ASSERT_TRUE(pager.nextRecord());
    ASSERT_EQ(highlightedName(pager), "N03");

    // A form on its own connection.
    Owner formOwner;
    RecordFile form(formOwner, peopleDef());
    form.setPath(dir / "PEOPLE");
    ASSERT_TRUE(form.open());

    const auto added = addTo(form, "N03a");
    // The id names the record to highlight. It takes the row the highlight had, the third, so the
    // page becomes N02 to N05 with N03a in the middle.
    ASSERT_TRUE(pager.refresh(added));
    EXPECT_EQ(names(pager), (std::vector<std::string>{"N02", "N03", "N03a", "N04", "N05"}));
    EXPECT_EQ(highlightedName(pager), "N03a");

    // Deleting the highlighted row: the next one takes its place.
    form.record() = *pager.highlightedRecord();
    // remove() works on the form's own record, which is why the pager's highlighted row is copied
    // into it first.
    ASSERT_TRUE(form.remove());
    ASSERT_TRUE(pager.refresh());
    EXPECT_EQ(names(pager), span(2, 6));
    EXPECT_EQ(highlightedName(pager), "N04");

    // A renamed record is followed to its new place.
    ASSERT_TRUE(fetchById(form, 4));
    ASSERT_TRUE(form.record().setText("NAME", "N11b"));
    ASSERT_TRUE(form.change());
    // Record 4 was N04 and now sorts between N11 and N12. Passing its id makes the highlight
    // follow the record instead of staying near the old place.
    ASSERT_TRUE(pager.refresh(4));
    EXPECT_EQ(highlightedName(pager), "N11b");

    // Deleting the last record while it is highlighted: the one before it.
    ASSERT_TRUE(pager.last());
    ASSERT_EQ(highlightedName(pager), "N12");
    form.record() = *pager.highlightedRecord();
    ASSERT_TRUE(form.remove());
    ASSERT_TRUE(pager.refresh());
    EXPECT_EQ(highlightedName(pager), "N11b");
    EXPECT_EQ(pager.rows().size(), 5u);

    // Everything gone.
    ASSERT_TRUE(form.empty());
    ASSERT_TRUE(pager.refresh());
    // On the pager empty() asks whether there are rows, while on the form's file just above it
    // deleted the records.
    EXPECT_TRUE(pager.empty());
}

TEST_F(Pager, ALargeFileOpensAndMovesReadingOnlyAPage)
{
    constexpr int pageSize = 20;
    // Runs the same eight moves on a pager and returns the time they took. It leaves the pager in
    // team order with someId highlighted, which the caller checks later.
    auto timeMoves = [&](BrowsePager& pager, std::int64_t someId) {
        const auto start = std::chrono::steady_clock::now();
        std::int64_t most = 0;
        // rowsRead() is a running total, so the cost of a move is the difference around it. The
        // largest single cost is what counts, since a sum could hide one move that reads too much.
        auto measure = [&](auto&& move) {
            const auto before = pager.rowsRead();
            EXPECT_TRUE(move());
            most = std::max(most, pager.rowsRead() - before);
        };
        measure([&] { return pager.first(); });
        measure([&] { return pager.nextPage(); });
        measure([&] { return pager.last(); });
        measure([&] { return pager.priorPage(); });
        // The names all begin with N1, so "n5" lies past the last row and the page has to be
        // filled from above.
        measure([&] { return pager.locate("n5"); });
        measure([&] { return pager.showRecord(someId); });
        measure([&] { return pager.refresh(someId); });
        measure([&] { return pager.setKey(keyTeamName); });
        // A page, plus what is needed to fill it around a record and one row
        // beyond either end.
        EXPECT_LE(most, 2 * pageSize + 2);
        return std::chrono::steady_clock::now() - start;
    };

    {
        // One transaction covers the whole batch of inserts. The braces end its scope before a
        // pager reads the file.
        Transaction tx(owner, {&people});
        ASSERT_TRUE(tx.begun());
        // 7919 shares no factor with 200000, so the remainders scatter the names without repeating
        // one over both loops: i = 1 gives N1007919, i = 26 gives N1005894. Insertion order thus
        // differs from name order.
        for (int i = 0; i < 20; ++i)
            add("N" + std::to_string(1000000 + i * 7919 % 200000));
        ASSERT_TRUE(tx.commit());
    }
    BrowsePager small(people, keyName, pageSize);
    const auto smallTime = timeMoves(small, 10);

    {
        Transaction tx(owner, {&people});
        ASSERT_TRUE(tx.begun());
        // Continues at 20, where the first batch stopped, so names stay distinct and the file ends
        // with 200,000 records, among them id 123456.
        for (int i = 20; i < 200000; ++i)
            add("N" + std::to_string(1000000 + static_cast<long long>(i) * 7919 % 200000));
        ASSERT_TRUE(tx.commit());
    }
    BrowsePager large(people, keyName, pageSize);
    const auto largeTime = timeMoves(large, 123456);
    EXPECT_EQ(large.highlightedRecord()->number("ID"), 123456);

    // Indexed reads: the size of the file hardly shows. Reading or sorting the
    // whole file for a move would take far longer than this.
    std::printf("moves: %lld us on 20 rows, %lld us on 200,000 rows\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(smallTime).count()),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(largeTime).count()));
    // The fixed 250 ms absorbs timing noise when the small run is very short: 1 ms there allows
    // 270 ms here.
    EXPECT_LT(largeTime, smallTime * 20 + std::chrono::milliseconds(250))
        << std::chrono::duration_cast<std::chrono::milliseconds>(largeTime).count() << " ms against "
        << std::chrono::duration_cast<std::chrono::microseconds>(smallTime).count() << " us";
}

TEST_F(Pager, AFilterSkipsTheRowsItRefusesInEveryMove)
{
    addNumbered(25);  // N01 .. N25 have ids 1 .. 25
    BrowsePager pager(people, keyName, 5);
    // Twelve of the 25 rows pass, N02 to N24. Both the first and the last stored row are refused,
    // so the ends of the list differ from the ends of the file.
    pager.setFilter([](const Record& row) { return row.number("ID") % 2 == 0; });
    EXPECT_TRUE(pager.filtered());
    // Steps by two from its start, so from has to be even: evens(2, 10) gives five names, one
    // page.
    auto evens = [](int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; i += 2) {
            char name[8];
            std::snprintf(name, sizeof name, "N%02d", i);
            out.emplace_back(name);
        }
        return out;
    };

    ASSERT_TRUE(pager.first());
    EXPECT_EQ(names(pager), evens(2, 10));
    EXPECT_EQ(highlightedName(pager), "N02");
    // N01 still lies before the page, but a refused row does not count, so this is the start.
    EXPECT_TRUE(pager.atStart());
    EXPECT_FALSE(pager.atEnd());

    ASSERT_TRUE(pager.nextPage());
    EXPECT_EQ(names(pager), evens(12, 20));
    EXPECT_EQ(highlightedName(pager), "N12");

    // Two accepted rows are left after N20: the page stays full.
    ASSERT_TRUE(pager.nextPage());
    EXPECT_EQ(names(pager), evens(16, 24));
    EXPECT_TRUE(pager.atEnd());
    EXPECT_FALSE(pager.atStart());

    ASSERT_TRUE(pager.nextRecord());
    EXPECT_EQ(names(pager), evens(16, 24));
    EXPECT_TRUE(pager.atEnd());

    ASSERT_TRUE(pager.last());
    EXPECT_EQ(names(pager), evens(16, 24));
    EXPECT_EQ(highlightedName(pager), "N24");
    EXPECT_TRUE(pager.atEnd());

    ASSERT_TRUE(pager.priorPage());
    EXPECT_EQ(names(pager), evens(6, 14));
    // Only N02 and N04 are accepted above N06, so the page moves up two rows and stays full.
    ASSERT_TRUE(pager.priorPage());
    EXPECT_EQ(names(pager), evens(2, 10));
    EXPECT_TRUE(pager.atStart());

    // Puts the highlight on the top row, so the next step up has to look beyond the page, where it
    // finds only the refused N01.
    pager.highlight(0);
    ASSERT_TRUE(pager.priorRecord());
    EXPECT_EQ(names(pager), evens(2, 10));
    EXPECT_TRUE(pager.atStart());
    // From the bottom row the step scrolls by one accepted row, passing over N11 to N12.
    pager.highlight(4);
    ASSERT_TRUE(pager.nextRecord());
    EXPECT_EQ(names(pager), evens(4, 12));
    EXPECT_EQ(highlightedName(pager), "N12");

    // Locating on a refused row lands on the accepted row after it.
    bool matched = true;
    // N05 is stored but refused, so matched must be false even though the text equals a name in
    // the file.
    ASSERT_TRUE(pager.locate("N05", &matched));
    EXPECT_FALSE(matched);
    EXPECT_EQ(names(pager), evens(6, 14));
    EXPECT_EQ(highlightedName(pager), "N06");
    ASSERT_TRUE(pager.locate("N08", &matched));
    EXPECT_TRUE(matched);
    EXPECT_EQ(highlightedName(pager), "N08");
    ASSERT_TRUE(pager.locate("N23", &matched));
    EXPECT_FALSE(matched);
    EXPECT_EQ(names(pager), evens(16, 24));
    EXPECT_EQ(highlightedName(pager), "N24");
    // No accepted row follows N25, so the search falls back to the last accepted one, N24.
    ASSERT_TRUE(pager.locate("N25", &matched));
    EXPECT_FALSE(matched);
    EXPECT_EQ(names(pager), evens(16, 24));
    EXPECT_EQ(highlightedName(pager), "N24");

    // Repositioning on a refused id: the page where it would be.
    ASSERT_TRUE(pager.showRecord(7));
    EXPECT_EQ(names(pager), evens(8, 16));
    EXPECT_EQ(highlightedName(pager), "N08");
    ASSERT_TRUE(pager.showRecord(25));
    EXPECT_EQ(names(pager), evens(16, 24));
    EXPECT_EQ(highlightedName(pager), "N24");
    ASSERT_TRUE(pager.showRecord(12));
    EXPECT_EQ(names(pager), evens(12, 20));
    EXPECT_EQ(highlightedName(pager), "N12");
    // Moves the highlight to the third row, N16. Record 9 is refused, so refresh takes N10 in its
    // place and puts it on that same third row, giving N06 to N14.
    pager.highlight(2);
    ASSERT_TRUE(pager.refresh(9));
    EXPECT_EQ(names(pager), evens(6, 14));
    EXPECT_EQ(highlightedName(pager), "N10");
}

TEST_F(Pager, ARowTheFilterComesToRefuseLeavesThePageOnRefresh)
{
    addNumbered(12);
    std::vector<std::int64_t> hidden;
    BrowsePager pager(people, keyName, 5);
    // Captures hidden by reference, so later assignments change what the filter refuses without
    // setting it again.
    pager.setFilter([&hidden](const Record& row) {
        return std::find(hidden.begin(), hidden.end(), row.number("ID")) == hidden.end();
    });
    ASSERT_TRUE(pager.first());
    ASSERT_TRUE(pager.nextPage());
    EXPECT_EQ(names(pager), span(6, 10));
    pager.highlight(1);
    hidden = {6, 8};
    ASSERT_TRUE(pager.refresh());
    // N06 and N08 drop out and N11 and N12 fill the page from below; it does not reach back to
    // N05.
    EXPECT_EQ(names(pager), (std::vector<std::string>{"N07", "N09", "N10", "N11", "N12"}));
    hidden = {6, 8, 11, 12};
    // No refresh is needed after changing the list, because the move applies the filter to the
    // rows it reads. Going back from N12, the first five accepted are N10, N09, N07, N05 and N04.
    ASSERT_TRUE(pager.last());
    EXPECT_EQ(names(pager), (std::vector<std::string>{"N04", "N05", "N07", "N09", "N10"}));
    EXPECT_TRUE(pager.atEnd());
}

TEST_F(Pager, AFilterThatKeepsEveryRowReadsNoMoreThanNone)
{
    addNumbered(40);
    BrowsePager plain(people, keyName, 7);
    BrowsePager kept(people, keyName, 7);
    kept.setFilter([](const Record&) { return true; });
    auto moves = [](BrowsePager& p) {
        std::vector<std::string> seen;
        // The move runs as the argument, before the body, so the rows noted are those it left on
        // the page. The highlighted name follows them, or "-" when there is none.
        auto note = [&](const Result& r) {
            EXPECT_TRUE(r);
            for (const auto& row : p.rows())
                seen.emplace_back(row.text("NAME"));
            seen.emplace_back(p.highlightedRecord() ? std::string(p.highlightedRecord()->text("NAME")) : "-");
        };
        note(p.first());
        note(p.nextPage());
        note(p.nextRecord());
        note(p.last());
        note(p.priorPage());
        note(p.priorRecord());
        note(p.locate("N2"));
        note(p.showRecord(33));
        note(p.refresh());
        note(p.refresh(5));
        return seen;
    };
    EXPECT_EQ(moves(kept), moves(plain));
    // Has to follow the comparison above, which performs the moves. Equal totals show that a
    // filter accepting all rows causes no extra reads.
    EXPECT_EQ(kept.rowsRead(), plain.rowsRead());
}

}  // namespace
}  // namespace nr4::windows
