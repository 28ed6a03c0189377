/*
 * Checks the tag file operations beneath the selections: making, flipping, clearing and listing
 * the tags of one operator for one job. The stores under test write through a file set, and the
 * fixture reads the file back through another, so what is compared is what reached the disk.
 * Several tests put in tags of other operators or jobs to show that they are left alone. The rest
 * deal with cancelling, locked files and damaged ones, where failures have to be reported or
 * returned.
 */
#include "selection/tag_store.h"

#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "platform/ui/ui.h"
#include "selection/selection_fixture.h"
#include "support/temp_dir.h"
#include "store/tag_file_file.h"

#include <chrono>

namespace nr4::selection {
namespace {

using testing::SelectionFixture;

// Stores for different operators share the one file set here, as separate operators' tags live in
// the same file.
class TagStoreTest : public SelectionFixture {
protected:
    store::FileSet set{globals.fileNamesSource()};
    std::vector<records::Failure> reported;

    TagStore storeOf(std::int64_t user)
    {
        return TagStore(set, user, [this](const records::Failure& f) { reported.push_back(f); });
    }
};

// Digits are trimmed of blanks and right-aligned to ten characters, so "7" gets nine spaces before
// it and "42" eight; tag values that are numbers then sort by size as text. Anything else is left
// as it is. Longer values are cut to ten characters, not bytes: "Éléphant b" is ten characters but
// twelve bytes in UTF-8.
TEST(TagValueText, NumbersAreRightAlignedOthersKeptAndCut)
{
    EXPECT_EQ(tagValueText("7"), "         7");
    EXPECT_EQ(tagValueText(" 42 "), "        42");
    EXPECT_EQ(tagValueText("1234567890"), "1234567890");
    EXPECT_EQ(tagValueText(""), "");
    EXPECT_EQ(tagValueText("A-12"), "A-12");
    EXPECT_EQ(tagValueText("Éléphant blanc"), "Éléphant b");
    EXPECT_EQ(tagValueText("12345678901"), "1234567890");
}

// The return value tells whether a tag was added. The second call returns false and is no failure,
// so nothing is reported.
TEST_F(TagStoreTest, TaggingTheSamePayerTwiceKeepsOneTagWithTheIdRightAligned)
{
    auto tags = storeOf(1);
    EXPECT_TRUE(tags.tagRecord(106, 7, "7"));
    EXPECT_FALSE(tags.tagRecord(106, 7, "7"));
    EXPECT_EQ(tagsOnFile(), (std::vector<TagRow>{{1, 106, 7, "         7", 0, ""}}));
    EXPECT_TRUE(tags.isTagged(106, 7));
    EXPECT_FALSE(tags.isTagged(104, 7));
    EXPECT_TRUE(reported.empty());
}

TEST_F(TagStoreTest, OperatorsAndJobsKeepSeparateTags)
{
    auto first = storeOf(1);
    auto second = storeOf(2);
    EXPECT_TRUE(first.tagRecord(601, 5, ""));
    EXPECT_TRUE(second.tagRecord(601, 5, ""));
    EXPECT_TRUE(first.tagRecord(605, 5, ""));
    second.untagRecord(601, 5);
    EXPECT_TRUE(first.isTagged(601, 5));
    EXPECT_FALSE(second.isTagged(601, 5));
    // Job 605 has a tag for id 5 but none for id 9, so the same call removes the one and makes the
    // other.
    first.flipTag(605, 5, "");
    first.flipTag(605, 9, "9");
    EXPECT_EQ(tagsOnFile(), (std::vector<TagRow>{{1, 601, 5, "", 0, ""}, {1, 605, 9, "         9", 0, ""}}));
}

TEST_F(TagStoreTest, NothingHappensForJobOrIdZero)
{
    auto tags = storeOf(1);
    EXPECT_FALSE(tags.tagRecord(0, 5, "5"));
    EXPECT_FALSE(tags.tagRecord(106, 0, "0"));
    tags.flipTag(0, 5, "5");
    tags.flipTag(106, 0, "");
    EXPECT_FALSE(tags.isTagged(0, 5));
    EXPECT_TRUE(tagsOnFile().empty());
    // The second half needs a real tag on file. It shows that clearing job 0 or untagging id 0
    // does nothing, instead of matching every job or id.
    ASSERT_TRUE(tags.tagRecord(106, 5, "5"));
    tags.clearTags(0);
    tags.untagRecord(106, 0);
    EXPECT_EQ(tagsOnFile().size(), 1u);
}

// Whoever's tags sort first or last, clearing takes only the operator's tags of the job.
TEST_F(TagStoreTest, ClearTagsLeavesOtherOperatorsAndJobs)
{
    struct Case {
        const char* name;
        std::vector<TagRow> before;
        std::int64_t user;
        int job;
        std::vector<TagRow> after;
    };
    const std::vector<Case> cases{
        {"only ours", {{2, 106, 1, "", 0, ""}, {2, 106, 4, "", 0, ""}}, 2, 106, {}},
        {"others after ours",
         {{1, 106, 1, "", 0, ""}, {1, 106, 2, "", 0, ""}, {2, 106, 1, "", 0, ""}},
         1,
         106,
         {{2, 106, 1, "", 0, ""}}},
        {"others before ours",
         {{1, 106, 1, "", 0, ""}, {2, 106, 1, "", 0, ""}, {2, 106, 3, "", 0, ""}},
         2,
         106,
         {{1, 106, 1, "", 0, ""}}},
        {"our other job",
         {{3, 104, 8, "", 0, ""}, {3, 106, 8, "", 0, ""}, {3, 110, 8, "", 0, ""}},
         3,
         106,
         {{3, 104, 8, "", 0, ""}, {3, 110, 8, "", 0, ""}}},
        {"nothing of ours", {{1, 106, 1, "", 0, ""}}, 2, 106, {{1, 106, 1, "", 0, ""}}},
        {"empty file", {}, 1, 106, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ASSERT_TRUE(set.open(store::FileId::TagFile));
            // empty() removes the records; it does not ask whether there are any. The cases share
            // one directory, and a tag left over from the second case would spoil the third.
            ASSERT_TRUE(set.file(store::FileId::TagFile).empty());
            set.close(store::FileId::TagFile);
        }
        // The rows are put in through the stores of their own operators, so the cases vary whose
        // tags lie before and after the ones being cleared.
        for (const auto& t : c.before)
            storeOf(t.user).tagRecord(t.job, t.ptr, t.val);
        storeOf(c.user).clearTags(c.job);
        EXPECT_EQ(tagsOnFile(), c.after);
    }
    EXPECT_TRUE(reported.empty());
}

// Untag All with others' tags in the file walks record by record; a Cancel
// stops it between records, and what it removed stays removed.
TEST_F(TagStoreTest, ClearTagsWalkStopsAtCancelBetweenRecords)
{
    // Asks for a cancel once the reported progress reaches a given number. The total starts at -1,
    // so a test can tell a reported total from none at all.
    class CancelAt : public ui::Progress {
    public:
        explicit CancelAt(long long at)
            : m_at(at)
        {
        }
        void setText(const std::string&) override { }
        void setProgress(long long done, long long total) override
        {
            m_total = total;
            m_cancel = done >= m_at;
        }
        bool cancelled() const override { return m_cancel; }
        long long m_total = -1;

    private:
        long long m_at;
        bool m_cancel = false;
    };
    auto mine = storeOf(1);
    for (int id = 1; id <= 250; ++id)
        mine.tagRecord(601, id, "");
    storeOf(2).tagRecord(601, 1, "");

    // Progress reaches 100 after 100 deletions, leaving 250 - 100 = 150 of ours and the one of
    // operator 2. The total is 250 and not 251, as it counts just the tags to be cleared. False
    // means the clearing was not finished.
    CancelAt cancel(100);
    EXPECT_FALSE(mine.clearTags(601, &cancel));
    EXPECT_EQ(cancel.m_total, 250);
    EXPECT_EQ(tagsOnFile().size(), 1u + 150u) << "the other operator's tag and ours not yet removed";

    // A limit that is not reached lets the second call finish. It needs no knowledge of the first:
    // it clears the 150 tags still there.
    CancelAt never(1'000'000);
    EXPECT_TRUE(mine.clearTags(601, &never));
    EXPECT_EQ(tagsOnFile(), (std::vector<TagRow>{{2, 601, 1, "", 0, ""}}));
    EXPECT_TRUE(reported.empty());
}

// Another station holds the file: clearing falls back on the walk, and each
// delete it cannot make is reported under "TagFile_" without stopping it.
TEST_F(TagStoreTest, ClearTagsReportsDeletesItCannotMakeAndGoesOn)
{
    store::FileSet impatient(globals.fileNamesSource(), records::OwnerOptions{std::chrono::milliseconds(100)});
    TagStore tags(impatient, 1, [this](const records::Failure& f) { reported.push_back(f); });
    tags.tagRecord(106, 1, "1");
    tags.tagRecord(106, 2, "2");

    // The lock is taken by a second file set after both tags are on file, and released before
    // tagsOnFile() reads them. Two reports for two tags show that the walk went on after the first
    // delete failed.
    store::FileSet station(globals.fileNamesSource());
    ASSERT_TRUE(station.open(store::FileId::TagFile));
    ASSERT_TRUE(station.file(store::FileId::TagFile).lock());
    tags.clearTags(106);
    ASSERT_TRUE(station.file(store::FileId::TagFile).unlock());

    ASSERT_EQ(reported.size(), 2u);
    for (const auto& f : reported) {
        EXPECT_EQ(f.message, 13);
        EXPECT_EQ(f.values.at("File"), "TagFile_");
    }
    EXPECT_EQ(tagsOnFile().size(), 2u);
}

TEST_F(TagStoreTest, TaggedPayersComeByNameThenIdAndOnlyOnceConfirmed)
{
    ASSERT_TRUE(set.open(store::FileId::TagFile));
    auto& tags = set.file(store::FileId::TagFile);
    // Written straight to the file, because tagRecord leaves the name and payer id empty. Acme
    // comes first, and the two Zephyrs are ordered by id, 5 before 30, although 30 was added
    // earlier. The other entries each miss on one point: the job, the operator, or a payer id of
    // 0.
    const struct {
        std::int64_t user;
        int job;
        std::int64_t payer;
        const char* name;
    } entries[] = {{7, 107, 30, "Zephyr"},   {7, 107, 12, "Acme"},          {7, 107, 5, "Zephyr"},
                   {7, 601, 1, "Other job"}, {8, 107, 2, "Other operator"}, {7, 107, 0, "Not confirmed"}};
    for (const auto& e : entries) {
        tags.record().clear();
        tags.record().setNumber(store::tf("USR"), e.user);
        tags.record().setNumber(store::tf("TBL"), e.job);
        tags.record().setNumber(store::tf("PTR"), e.payer);
        tags.record().setNumber(store::tf("PAYERAUTOINC"), e.payer);
        tags.record().setText(store::tf("SUMNAME"), e.name);
        ASSERT_TRUE(tags.insert());
    }
    set.close(store::FileId::TagFile);
    EXPECT_EQ(taggedPayers(set, 7, 107), (std::vector<std::int64_t>{12, 5, 30}));
}

// A list cut short would look like a valid but smaller selection, so a read error has to make the
// whole result a failure.
TEST_F(TagStoreTest, TaggedPayersThatCannotBeReadAreAFailureNotAShorterList)
{
    ASSERT_TRUE(set.open(store::FileId::TagFile));
    auto& tags = set.file(store::FileId::TagFile);
    {
        records::Transaction tx(set.owner(), {&tags});
        ASSERT_TRUE(tx.begun());
        for (std::int64_t payer = 1; payer <= 3000; ++payer) {
            tags.record().clear();
            tags.record().setNumber(store::tf("USR"), 7);
            tags.record().setNumber(store::tf("TBL"), 107);
            tags.record().setNumber(store::tf("PTR"), payer);
            tags.record().setNumber(store::tf("PAYERAUTOINC"), payer);
            tags.record().setText(store::tf("SUMNAME"), "Payer " + std::to_string(payer));
            ASSERT_TRUE(tags.insert());
        }
        ASSERT_TRUE(tx.commit());
    }
    const auto path = records::pathOnDisk(tags.path());
    set.close(store::FileId::TagFile);
    // Reading all 3000 from the intact file first shows that the failure below is due to the
    // damage and not to the way the records were written.
    ASSERT_EQ(taggedPayers(set, 7, 107).value().size(), 3000u);

    nr4::testing::damageSecondHalf(path);
    const auto damaged = taggedPayers(set, 7, 107);
    ASSERT_FALSE(damaged.ok());
    EXPECT_EQ(damaged.result().message(), 1);
    // Asking for the value of a failed result throws, so a caller that skips the ok() check cannot
    // go on with a partial list.
    EXPECT_THROW((void)damaged.value(), std::logic_error);
}

}  // namespace
}  // namespace nr4::selection
