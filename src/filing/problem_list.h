#pragma once

#include "filing/filing_check.h"

#include <cstddef>
#include <string>
#include <vector>

// The problems of the check before filing as a list shows them: errors
// first, in the order chosen, with or without the warnings. The window, its
// copy and its print all take their rows from here, so they agree.
namespace nr4::filing {

enum class ProblemColumn { Kind, Payer, Recipient, Field, What };
inline constexpr int problemColumnCount = 5;

struct ProblemOrder {
    ProblemColumn column = ProblemColumn::Kind;
    bool descending = false;
    bool errorsOnly = false;
};

struct ProblemCounts {
    std::size_t errors = 0;
    std::size_t warnings = 0;
};

ProblemCounts countProblems(const std::vector<Problem>& problems);
// "1 error, 2,623 warnings" / "1 erreur, 2 623 avertissements".
std::string problemCountsText(const ProblemCounts& counts, Language language);

// The order a heading gives: a first click sorts up, a second down.
ProblemOrder orderedBy(ProblemOrder order, ProblemColumn column);

// The indexes of the problems shown, in the order shown. Rows that compare
// equal keep errors before warnings, then the order of the check.
std::vector<std::size_t> shownProblems(const std::vector<Problem>& problems, const ProblemOrder& order,
                                       Language language);

std::vector<std::string> problemHeadings(Language language);
// One problem's cells, as the list shows them.
std::vector<std::string> problemCells(const Problem& problem, Language language);
// The list as text for the clipboard: the headings, then a line per row
// shown, cells separated by tabs.
std::string problemListText(const std::vector<Problem>& problems, const std::vector<std::size_t>& shown,
                            Language language);

// The menu command whose window holds what a problem is about: the
// transmitter, the payer list or the payer's recipient list.
std::string problemWindowCommand(const Problem& problem);

}  // namespace nr4::filing
