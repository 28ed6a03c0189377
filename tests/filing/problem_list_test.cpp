/*
 * Checks how the list of filing problems is ordered, counted, copied as text and linked to
 * windows. The tests share one constant list of four problems and mostly work with positions in
 * it: shownProblems returns indexes in display order, and problemListText takes the list together
 * with such indexes. An expected result such as {1, 3, 0, 2} therefore names places in that list.
 */
#include "filing/problem_list.h"

#include <gtest/gtest.h>

namespace nr4::filing {
namespace {

Problem problem(Severity severity, std::int64_t payerId, const char* payer, std::int64_t recipientId = 0)
{
    // The payer's name also fills %Value, so the problem texts differ by payer and sorting by What
    // gives the same order as sorting by payer.
    Problem p;
    p.severity = severity;
    p.payerId = payerId;
    p.payer = payer;
    p.recipientId = recipientId;
    p.field = {"Country", "Pays"};
    p.what = {"Wrong %Value", "Erroné %Value"};
    p.values = {{"Value", payer}};
    return p;
}

// A warning first, as the check may find them: the list puts the errors
// before it, whatever order the user then picks.
const std::vector<Problem> found{problem(Severity::Warning, 2, "beta (B)"), problem(Severity::Error, 1, "Alpha (A)"),
                                 problem(Severity::Warning, 1, "Alpha (A)", 7),
                                 problem(Severity::Error, 3, "Gamma (C)")};

TEST(ProblemList, ErrorsComeFirstAndEachHeadingSortsUpThenDown)
{
    using C = ProblemColumn;
    const ProblemOrder byKind;
    const auto byPayer = orderedBy(byKind, C::Payer);
    struct Case {
        const char* what;
        ProblemOrder order;
        std::vector<std::size_t> shown;
    };
    // Positions 1 and 3 are the errors, 0 and 2 the warnings. Ignoring letter case matters for
    // beta, which by character codes would come after Gamma. A second click on the payer reverses
    // the names but not the equals: Alpha's error 1 stays before its warning 2.
    const Case cases[] = {
        {"as opened", byKind, {1, 3, 0, 2}},
        {"errors only", ProblemOrder{C::Kind, false, true}, {1, 3}},
        {"kind, second click", orderedBy(byKind, C::Kind), {0, 2, 1, 3}},
        {"payer, letter case aside; the error first among equals", byPayer, {1, 2, 0, 3}},
        {"payer, second click", orderedBy(byPayer, C::Payer), {3, 0, 1, 2}},
        {"payer, errors only", ProblemOrder{C::Payer, false, true}, {1, 3}},
        {"another heading sorts up again", orderedBy(orderedBy(byPayer, C::Payer), C::What), {1, 2, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shownProblems(found, c.order, Language::English), c.shown);
    }
}

TEST(ProblemList, CountsSayEachNumberWithItsOwnPluralInBothLanguages)
{
    EXPECT_EQ(countProblems(found).errors, 2u);
    EXPECT_EQ(countProblems(found).warnings, 2u);
    EXPECT_EQ(problemCountsText({1, 2623}, Language::English), "1 error, 2,623 warnings");
    EXPECT_EQ(problemCountsText({0, 1}, Language::English), "0 errors, 1 warning");
    // The literal is split after the no-break space because a hex escape takes in all the hex
    // digits that follow it, and 623 would be read as part of it.
    EXPECT_EQ(problemCountsText({1, 2623}, Language::French),
              "1 erreur, 2\xC2\xA0"
              "623 avertissements");
    // French keeps the singular for zero, where English says "0 errors".
    EXPECT_EQ(problemCountsText({0, 2}, Language::French), "0 erreur, 2 avertissements");
}

TEST(ProblemList, TheCopiedTextKeepsTheOrderShown)
{
    const auto shown = shownProblems(found, {ProblemColumn::Payer, true, false}, Language::French);
    // The recipient column is empty even on the last line, whose problem has recipientId 7,
    // because the helper sets no recipient name.
    EXPECT_EQ(problemListText(found, shown, Language::French),
              "Type\tPayeur\tBénéficiaire\tChamp\tProblème\n"
              "Erreur\tGamma (C)\t\tPays\tErroné Gamma (C)\n"
              "Avertissement\tbeta (B)\t\tPays\tErroné beta (B)\n"
              "Erreur\tAlpha (A)\t\tPays\tErroné Alpha (A)\n"
              "Avertissement\tAlpha (A)\t\tPays\tErroné Alpha (A)\n");
}

TEST(ProblemList, EachProblemOpensTheWindowOfItsRecord)
{
    // The most specific record decides: found[2] has both a payer and a recipient id and opens the
    // recipients. With neither id, the transmitter's window opens.
    EXPECT_EQ(problemWindowCommand(problem(Severity::Error, 0, "")), "?DISKFILETRANSMITTER");
    EXPECT_EQ(problemWindowCommand(found[1]), "?BROWSEPAYERS");
    EXPECT_EQ(problemWindowCommand(found[2]), "?BROWSERECIPIENTS");
}

}  // namespace
}  // namespace nr4::filing
