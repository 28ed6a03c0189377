/*
 * Checks the recipient list, in which each tagged payer gets its own run of pages with its own
 * heading, page numbers and shading. Tests tag payers for the job, add recipients with person,
 * call run and read the recorded pages by field name. The payer has to be created first, because
 * its id ties the recipients to it. Order, language and lookup file are changed before the run
 * they are meant for.
 */
#include "reports_fixture.h"
#include "selection/jobs.h"

namespace nr4::reports {
namespace {

using testing::Fields;
constexpr int job = selection::job::recipientList;

class RecipientList : public testing::ReportsFixture {
protected:
    // The defaults are added with emplace, which leaves an existing key alone, so a value passed
    // in more wins: Bob's RCPTTYPE "2" is kept over "1". Both the second name and the number are
    // filled for each person, so the page shows which one the report picked.
    std::int64_t person(std::int64_t payerId, const std::string& name, const std::string& userId, Fields more = {})
    {
        more.emplace("NAME_01", name);
        more.emplace("USER_ID", userId);
        more.emplace("NAME_02", std::string("Second ") + name);
        more.emplace("FOREIGNSIN", std::string("SIN-") + name);
        more.emplace("RCPTTYPE", std::string("1"));
        return recipient(payerId, more);
    }
};

// Two payers with three recipients each: two runs numbered from 1, each under
// its own payer, the bar on every second recipient of each.
TEST_F(RecipientList, EachPayerPagesOfItsOwn)
{
    // Beta is created first but expected on the second page, since payers come out by name. Its
    // identifier is put before the name in the heading, as "B7 - Beta"; Alpha has none and appears
    // by name alone.
    const auto beta = taggedPayer(job, "Beta", {{"USER_ID", std::string("B7")}});
    const auto alpha = taggedPayer(job, "Alpha", {{"DATAORGAMCXL", std::string("2")}});
    taggedPayer(job, "Gamma");  // no recipients: no page
    // Recipients are added out of name order so that the sorting is seen. Ann's zero amount and
    // zero print number must not drop her from the list.
    for (auto p : {alpha, beta}) {
        person(p, "Carol", "C", {{"PDL_COUNTRY", std::int64_t{1}}, {"CITY", std::string("Boston")}});
        person(p, "Ann", "A", {{"BOX16_GROSS", std::int64_t{0}}, {"PRINT_NR", std::int64_t{0}}});
        person(p, "Bob", "B", {{"RCPTTYPE", std::string("2")}, {"PDL_COUNTRY", std::int64_t{999999}}});
    }
    ASSERT_EQ(run(MenuReport::RecipientList).end, ui::RunEnd::Completed);
    const auto all = pages();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(text(all[0], "Subtitle0"), "Alpha");
    EXPECT_EQ(text(all[0], "Subtitle2"), "Data Type - Amended");
    EXPECT_EQ(text(all[1], "Subtitle0"), "B7 - Beta");
    EXPECT_EQ(text(all[0], "Title"), "NR4 Recipient List");
    for (const auto& page : all) {
        EXPECT_EQ(text(page, "Page"), "Page 1");
        EXPECT_EQ(texts(page, "Name1"), (std::vector<std::string>{"Ann", "Bob", "Carol"}));
        // A joint account shows its second person and no number; the others their number.
        EXPECT_EQ(texts(page, "Name2"), (std::vector<std::string>{"SIN-Ann", "Second Bob", "SIN-Carol"}));
        // Ann has the form's default country; Bob's row is missing: blank.
        EXPECT_EQ(texts(page, "Country"), (std::vector<std::string>{"Canada", "United States"}));
        const auto names = page.texts("Name1");
        // Rows are 333 apart and the second line of a row sits 136 below its first, so both lines
        // stay within the row.
        EXPECT_EQ(names[1]->y - names[0]->y, 333);
        EXPECT_EQ(page.texts("Name2")[0]->y - names[0]->y, 136);
    }
    // The count restarts with each payer. Carried on across the two, it would shade the fourth and
    // sixth rows instead of the fifth.
    EXPECT_EQ(shading("Name1"), (std::vector<bool>{false, true, false, false, true, false}));
    EXPECT_EQ(output.printed.back().target.documentName, "RptRcptList");
}

TEST_F(RecipientList, IdentifierOrderWithinEachPayer)
{
    const auto p = taggedPayer(job, "Alpha");
    person(p, "Ann", "Z1");
    person(p, "Bob", "A1");
    person(p, "Carol", "M1");
    // Names and identifiers were chosen to sort differently: by name Ann would be first, by
    // identifier her Z1 puts her last.
    request.runMode = 2;
    run(MenuReport::RecipientList);
    EXPECT_EQ(column("Name1"), (std::vector<std::string>{"Bob", "Carol", "Ann"}));
    EXPECT_EQ(column("Identifier"), (std::vector<std::string>{"A1", "M1", "Z1"}));
}

// A payer's run longer than a page goes on under the same heading, numbered on.
TEST_F(RecipientList, ALongPayerRunsOverPagesThenTheNextStartsAtOne)
{
    const auto a = taggedPayer(job, "Alpha");
    // Forty recipients overflow one page but fit on two, so with Beta's single page the report has
    // three.
    for (int i = 0; i < 40; ++i)
        person(a, "Person " + std::to_string(100 + i), "");
    person(taggedPayer(job, "Beta"), "Solo", "");
    run(MenuReport::RecipientList);
    const auto all = pages();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(text(all[0], "Page"), "Page 1");
    EXPECT_EQ(text(all[1], "Page"), "Page 2");
    EXPECT_EQ(text(all[1], "Subtitle0"), "Alpha");
    EXPECT_EQ(text(all[2], "Page"), "Page 1");
    EXPECT_EQ(text(all[2], "Subtitle0"), "Beta");
}

TEST_F(RecipientList, FrenchCaptionsAndCountries)
{
    person(taggedPayer(job, "Alpha"), "Ann", "", {{"PDL_COUNTRY", std::int64_t{1}}});
    request.language = Language::French;
    // Captions follow the request's language, but country names come from the lookup file, so that
    // has to be switched as well. Country 1 is United States in the English test and États-Unis
    // here.
    globals.update([](shell::GlobalValues& g) { g.lookupName = "French.TPS"; });
    run(MenuReport::RecipientList);
    ASSERT_EQ(pages().size(), 1u);
    const auto page = pages()[0];
    EXPECT_EQ(text(page, "Title"), "Liste des Bénéficiaires");
    EXPECT_EQ(text(page, "TimeCaption"), "Heure:");
    EXPECT_EQ(text(page, "Subtitle1"), "Année d'imposition - 2016");
    EXPECT_EQ(text(page, "Subtitle2"), "Données - Original");
    EXPECT_EQ(texts(page, "Heading"),
              (std::vector<std::string>{"Identité", "Bénéficiaire et NAS", "Adresse", "Ville", "Pays", "Province",
                                        "Code Postal"}));
    EXPECT_EQ(text(page, "Country"), "États-Unis");
}

}  // namespace
}  // namespace nr4::reports
