/*
 * Checks the English and French lookup files made by the build, together with the functions that
 * search them. The fixture opens temporary copies of both under one owner, and the tests either
 * walk a key to its end or call a search function and compare the result with known rows. Ids and
 * codes are the same in both languages, so many checks look up one value in each file and expect
 * the same row. The last test writes a small file of its own, with rows out of order, to try the
 * topic list apart from the built data.
 */
#include "store/lookup_rows.h"

#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "platform/text/windows1252.h"
#include "store/lookup_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nr4::store {
namespace {

namespace fs = std::filesystem;
using records::RecordFile;

// Walks the id key from the start, so the rows of two files can be compared index by index. Each
// row copies its values because next() loads the following record into the same buffer.
std::vector<LookupRow> allRows(RecordFile& file)
{
    std::vector<LookupRow> rows;
    EXPECT_TRUE(file.set(file.def().keyIndex("KeyAutoInc")));
    while (file.next()) {
        const auto& rec = file.record();
        rows.push_back({rec.number(loo("AUTOINC")), rec.number(loo("TOPIC")),
                        std::string(rec.text(loo("ABBREVIATION"))), std::string(rec.text(loo("DESC")))});
    }
    return rows;
}

// Returns a topic's codes in key order, or an empty list when the topic has no rows.
std::vector<std::string> codesOf(RecordFile& file, std::int64_t topicNumber)
{
    std::vector<std::string> codes;
    // Clearing leaves the rest of the key blank, so the reading starts at the topic's first code
    // and not at one left over from an earlier record.
    file.record().clear();
    file.record().setNumber(loo("TOPIC"), topicNumber);
    // The range of 1 holds the topic fixed, and next() fails once the topic's last row has been
    // read.
    EXPECT_TRUE(file.set(file.def().keyIndex("Key_Code"), records::Position::AtBuffer, 1));
    while (file.next())
        codes.emplace_back(file.record().text(loo("ABBREVIATION")));
    return codes;
}

// Copies of the files the build made, so that no test can touch the originals.
class BuiltLookup : public ::testing::Test {
protected:
    // The copying stands here and not in a constructor because ASSERT macros return from the
    // function they are in, which a constructor does not allow. If one fails here, the test body
    // is not run.
    void SetUp() override
    {
        for (const char* name : {"English.TPS", "French.TPS"}) {
            const fs::path built = fs::path(NR4_LOOKUP_DIR) / name;
            ASSERT_TRUE(fs::exists(built)) << built;
            fs::copy_file(built, m_dir / name);
        }
        m_english.setPath(m_dir / "English.TPS");
        m_french.setPath(m_dir / "French.TPS");
        // MustExist makes a failed copy show up as an error, where the default mode would create a
        // new file.
        ASSERT_TRUE(m_english.open(records::OpenMode::MustExist));
        ASSERT_TRUE(m_french.open(records::OpenMode::MustExist));
    }

    // The order of these members matters. The files use the owner and lie in the directory, so
    // both are declared first and destroyed last.
    testing::TempDir m_dir;
    records::Owner m_owner;
    RecordFile m_english{m_owner, lookupDef()};
    RecordFile m_french{m_owner, lookupDef()};
};

TEST_F(BuiltLookup, BothLanguagesHoldTheSameIdsAndCodes)
{
    const auto english = allRows(m_english);
    const auto french = allRows(m_french);
    // Without a lower bound, two empty files would pass this test, since the loop would never run.
    ASSERT_GT(english.size(), 500u);
    // The French rows are indexed by the English position below, so the sizes must match before
    // the loop starts.
    ASSERT_EQ(english.size(), french.size());
    int differing = 0;
    for (std::size_t i = 0; i < english.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(english[i].id));
        EXPECT_EQ(english[i].id, french[i].id);
        EXPECT_EQ(english[i].topic, french[i].topic);
        EXPECT_EQ(english[i].code, french[i].code);
        EXPECT_FALSE(english[i].description.empty());
        EXPECT_FALSE(french[i].description.empty());
        // Adds 1 for a row whose two descriptions differ. Some are rightly the same, such as
        // "Canada", so the total is held to a lower bound and not to the number of rows.
        differing += english[i].description != french[i].description;
        // The forms show a country in a 30-character entry and match its text.
        if (english[i].topic == topic::country) {
            EXPECT_LE(text::characterCount(english[i].description), 30u) << english[i].description;
            EXPECT_LE(text::characterCount(french[i].description), 30u) << french[i].description;
        }
    }
    EXPECT_GT(differing, 300);
}

TEST_F(BuiltLookup, RowsNamedByIdAreWhereRecordsExpectThem)
{
    struct Named {
        std::int64_t id;
        std::int64_t topic;
        const char* code;
        const char* english;
        const char* french;
    };
    // These ids are constants in the program, so a rebuilt file must still have the same rows
    // under them.
    const Named named[] = {
        {lookupRow::countryUSA, topic::country, "USA", "United States", "États-Unis"},
        {lookupRow::countryCAN, topic::country, "CAN", "Canada", "Canada"},
        {lookupRow::provinceBC, topic::provState, "BC", "British Columbia", "Colombie-Britannique"},
        {lookupRow::currencyCAD, topic::currency, "CAD", "Canadian Dollar", "Dollar canadien"},
        {lookupRow::incomeCode00, topic::incomeNR4, "00", "No income code", "Aucun code de revenu"},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(n.code);
        const auto en = findById(m_english, n.id);
        const auto fr = findById(m_french, n.id);
        // Both results are dereferenced below, so the test stops here if either row was not found.
        ASSERT_TRUE(en && fr);
        EXPECT_EQ(en->topic, n.topic);
        EXPECT_EQ(en->code, n.code);
        EXPECT_EQ(fr->code, n.code);
        EXPECT_EQ(en->description, n.english);
        EXPECT_EQ(fr->description, n.french);
        // And the forms find the same row by its code.
        const auto byCode = findByCode(m_english, n.topic, n.code);
        // The search needs the topic as well as the code: "BC", for one, is found under both
        // canadianProvince and provState.
        ASSERT_TRUE(byCode);
        EXPECT_EQ(byCode->id, n.id);
    }
}

TEST_F(BuiltLookup, EveryTopicHasRowsAndDropDownsListStoredValuesInOrder)
{
    for (const std::int64_t t : {topic::country, topic::canadianProvince, topic::usState, topic::provState,
                                 topic::currency, topic::incomeNR4, topic::exemptionCode}) {
        EXPECT_FALSE(codesOf(m_english, t).empty()) << "topic " << t;
        EXPECT_FALSE(codesOf(m_french, t).empty()) << "topic " << t;
    }
    // The whole list is compared, so a province too many, too few or out of code order fails.
    EXPECT_EQ(codesOf(m_english, topic::canadianProvince),
              (std::vector<std::string>{"AB", "BC", "MB", "NB", "NL", "NS", "NT", "NU", "ON", "PE", "QC", "SK", "YT"}));

    // The forms store the position of the chosen item: the codes are those values.
    struct DropDown {
        std::int64_t topic;
        std::vector<std::string> codes;
    };
    // Some lists count from 0 and others from 1: the third summaryType has code 2, the third
    // filingMethod code 3. A gap or an extra row would shift the stored values against the items.
    const DropDown dropDowns[] = {
        {topic::language, {"0", "1"}},
        {topic::reportCode, {"0", "1"}},
        {topic::summaryType, {"0", "1", "2"}},
        {topic::filingMethod, {"1", "2", "3", "4"}},
        {topic::dataType, {"1", "2", "3"}},
        {topic::fedTransmitterType, {"1", "2", "3", "4"}},
        {topic::queTransmitterType, {"1", "2", "3"}},
        {topic::queSlipSource, {"1", "2", "3", "4"}},
    };
    for (const auto& d : dropDowns) {
        // Both languages must give the same codes, or a stored value would change its meaning with
        // the language.
        EXPECT_EQ(codesOf(m_english, d.topic), d.codes) << "topic " << d.topic;
        EXPECT_EQ(codesOf(m_french, d.topic), d.codes) << "topic " << d.topic;
    }
}

// Items are joined by a bar in code order, with none before the first or after the last. Language
// codes 0 and 1 give "English|French".
TEST_F(BuiltLookup, TopicListsGiveTheDropDownItems)
{
    EXPECT_EQ(loadTopicList(m_english, topic::language), "English|French");
    EXPECT_EQ(loadTopicList(m_french, topic::language), "Anglais|Français");
    EXPECT_EQ(loadTopicList(m_english, topic::summaryType), "Original|Additional|Amended");
    EXPECT_EQ(loadTopicList(m_english, topic::reportCode), "Original|Amended");
    EXPECT_EQ(loadTopicList(m_english, topic::dataType), "Original|Amended|Cancelled");
    EXPECT_EQ(loadTopicList(m_french, topic::dataType), "Original|Modifié|Annulé");
    // Topic 5 lies between used topics, 99 after the last row.
    EXPECT_EQ(loadTopicList(m_english, 5), "");
    // An unused topic gives an empty list, whether the search meets a later topic or runs off the
    // end of the file.
    EXPECT_EQ(loadTopicList(m_english, 99), "");
}

TEST_F(BuiltLookup, ProvinceImpliesCountry)
{
    struct Case {
        const char* province;
        std::optional<std::string> country;
        std::int64_t rowId;
    };
    // Lower case is accepted, and PR counts as part of the USA. An unknown or empty province
    // implies no country, and its row id of 0 is never compared.
    const Case cases[] = {
        {"ON", "CAN", lookupRow::countryCAN},
        {"qc", "CAN", lookupRow::countryCAN},
        {"NY", "USA", lookupRow::countryUSA},
        {"PR", "USA", lookupRow::countryUSA},
        {"ZZ", std::nullopt, 0},
        {"", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.province);
        EXPECT_EQ(provinceImpliesCountry(m_english, c.province), c.country);
        const auto row = impliedCountryRow(m_french, c.province);
        // Once both are known to have a value or both to have none, c.country can be dereferenced
        // inside the branch below.
        ASSERT_EQ(row.has_value(), c.country.has_value());
        if (row) {
            EXPECT_EQ(row->id, c.rowId);
            EXPECT_EQ(row->code, *c.country);
        }
    }
}

TEST_F(BuiltLookup, DefaultCountryOfTheDefaultProvince)
{
    struct Case {
        const char* province;
        const char* code;
        std::int64_t rowId;
    };
    // Unlike the implied country, the default is never absent: "ZZ" implies no country above but
    // gives CAN here.
    const Case cases[] = {
        {"NY", "USA", lookupRow::countryUSA},
        {"DC", "USA", lookupRow::countryUSA},
        {"BC", "CAN", lookupRow::countryCAN},
        {"ZZ", "CAN", lookupRow::countryCAN},
    };
    for (const auto& c : cases) {
        const auto country = defaultCountryForProvince(m_english, c.province);
        EXPECT_EQ(country.code, c.code) << c.province;
        EXPECT_EQ(country.rowId, c.rowId) << c.province;
    }
}

TEST_F(BuiltLookup, LookupsThatFindNothing)
{
    EXPECT_FALSE(findById(m_english, 0));
    EXPECT_FALSE(findById(m_english, 999999));
    // NY is a known province code, but not under this topic, so the search must not stray into
    // another one.
    EXPECT_FALSE(findByCode(m_english, topic::canadianProvince, "NY"));
    EXPECT_FALSE(findByCode(m_english, topic::country, "TOOLONG"));
    // Descriptions match as the key compares them, but only within the topic.
    const auto usa = findByDescription(m_french, topic::country, "etats-unis");
    // "etats-unis" finds "États-Unis" because the key ignores case and accents.
    ASSERT_TRUE(usa);
    EXPECT_EQ(usa->id, lookupRow::countryUSA);
    EXPECT_FALSE(findByDescription(m_french, topic::provState, "États-Unis"));
}

// Rows stored out of code order, between neighbouring topics.
TEST(LookupTopicList, ReadsOneTopicInCodeOrder)
{
    testing::TempDir dir;
    records::Owner owner;
    // Opened without MustExist below, so the file is created with the lookup layout.
    RecordFile file(owner, lookupDef());
    file.setPath(dir / "Lookup.TPS");
    ASSERT_TRUE(file.open());
    struct Row {
        std::int64_t id, topic;
        const char* code;
        const char* desc;
    };
    // Topic 7 has "French" at id 2 with code 1 and "English" at id 4 with code 0. Reading by id
    // would give "French|English", so the expected result proves the order by code.
    for (const Row& r : {Row{1, 8, "0", "Next topic"}, Row{2, 7, "1", "French"}, Row{3, 6, "ZZZ", "Previous topic"},
                         Row{4, 7, "0", "English"}}) {
        auto& rec = file.record();
        // The buffer still holds the previous row, and clearing keeps its values out of this one.
        rec.clear();
        rec.setNumber(loo("AUTOINC"), r.id);
        rec.setNumber(loo("TOPIC"), r.topic);
        rec.setText(loo("ABBREVIATION"), r.code);
        rec.setText(loo("DESC"), r.desc);
        // The ids are set by hand and no prime() comes first, since the lookup id key does not
        // number its records itself.
        ASSERT_TRUE(file.insert());
    }
    EXPECT_EQ(loadTopicList(file, 7), "English|French");
    // The reading must stop at the first row of topic 7.
    EXPECT_EQ(loadTopicList(file, 6), "Previous topic");
    // No row has topic 5, so the search lands on topic 6 and must not take that row.
    EXPECT_EQ(loadTopicList(file, 5), "");
}

}  // namespace
}  // namespace nr4::store
