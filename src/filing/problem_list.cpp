/*
 * Turns the problems of the check into what a list needs: counts, headings, cells, tab-separated
 * text and the menu command for a row. Rows are handled as indexes into the caller's vector:
 * shownProblems filters and sorts them, and problemListText looks them up again, so the vector
 * must stay unchanged between the two. Nothing is remembered here; column, direction and filter
 * travel in the ProblemOrder that the caller holds and passes back.
 */
#include "filing/problem_list.h"

#include "platform/text/utf8.h"
#include "platform/ui/run_end.h"

#include <algorithm>
#include <cctype>

namespace nr4::filing {
namespace {

using shell::Text;

// In the order of ProblemColumn's enumerators, the same order problemCells fills, because a
// clicked column's number is cast straight to the enum.
constexpr Text headings[] = {{"Kind", "Type"},
                             {"Payer", "Payeur"},
                             {"Recipient", "Bénéficiaire"},
                             {"Field", "Champ"},
                             {"What is wrong", "Problème"}};

// The cast to unsigned char is needed: where char is signed, the bytes of accented UTF-8 letters
// are negative, and tolower is undefined for those.
std::string folded(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string sortKey(const Problem& p, ProblemColumn column, Language language)
{
    switch (column) {
    // Kind has no text key; shownProblems orders it by severity alone.
    case ProblemColumn::Kind: return {};
    case ProblemColumn::Payer: return folded(p.payer);
    case ProblemColumn::Recipient: return folded(p.recipient);
    case ProblemColumn::Field: return folded(p.fieldText(language));
    case ProblemColumn::What: return folded(p.text(language));
    }
    return {};
}

}  // namespace

ProblemCounts countProblems(const std::vector<Problem>& problems)
{
    ProblemCounts counts;
    for (const auto& p : problems)
        ++(p.severity == Severity::Error ? counts.errors : counts.warnings);
    return counts;
}

std::string problemCountsText(const ProblemCounts& counts, Language language)
{
    static constexpr Text error{"error", "erreur"}, errors{"errors", "erreurs"};
    static constexpr Text warning{"warning", "avertissement"}, warnings{"warnings", "avertissements"};
    return ui::countOf(static_cast<long long>(counts.errors), error.in(language), errors.in(language), language) + ", "
        + ui::countOf(static_cast<long long>(counts.warnings), warning.in(language), warnings.in(language), language);
}

ProblemOrder orderedBy(ProblemOrder order, ProblemColumn column)
{
    // Worked out before the column is overwritten, since it compares the old column with the
    // clicked one. Payer ascending and Payer clicked gives descending, clicked again ascending;
    // Field clicked after that starts ascending. errorsOnly passes through unchanged.
    order.descending = order.column == column && !order.descending;
    order.column = column;
    return order;
}

std::vector<std::size_t> shownProblems(const std::vector<Problem>& problems, const ProblemOrder& order,
                                       Language language)
{
    std::vector<std::size_t> shown;
    // Indexed by problem, not by row, so a key is still found while the sort moves the indexes
    // about. Problems filtered out keep an empty key that is never looked at.
    std::vector<std::string> keys(problems.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (order.errorsOnly && problems[i].severity != Severity::Error)
            continue;
        shown.push_back(i);
        keys[i] = sortKey(problems[i], order.column, language);
    }
    // An error ranks 0 and a warning 1, so errors lead. With Kind descending the warning becomes
    // -1 and leads instead; a descending text column leaves the rank as it is.
    const auto rank = [&](std::size_t i) {
        const int severity = problems[i].severity == Severity::Error ? 0 : 1;
        // On the kind itself the severity is the key and goes the way chosen.
        const int key = order.column == ProblemColumn::Kind && order.descending ? -severity : severity;
        return key;
    };
    // Descending swaps the operands instead of reversing the result, so equal rows keep the order
    // of the check in both directions. That also depends on the sort being stable.
    std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
        if (order.column != ProblemColumn::Kind && keys[a] != keys[b])
            return order.descending ? keys[b] < keys[a] : keys[a] < keys[b];
        return rank(a) < rank(b);
    });
    return shown;
}

std::vector<std::string> problemHeadings(Language language)
{
    std::vector<std::string> out;
    for (const auto& h : headings)
        out.push_back(h.in(language));
    return out;
}

std::vector<std::string> problemCells(const Problem& p, Language language)
{
    return {severityText(p.severity, language), text::visibleText(p.payer), text::visibleText(p.recipient),
            p.fieldText(language), text::visibleText(p.text(language))};
}

std::string problemListText(const std::vector<Problem>& problems, const std::vector<std::size_t>& shown,
                            Language language)
{
    const auto line = [](const std::vector<std::string>& cells) {
        std::string s;
        for (std::size_t c = 0; c < cells.size(); ++c)
            s += (c ? "\t" : "") + cells[c];
        return s + '\n';
    };
    std::string out = line(problemHeadings(language));
    for (const auto i : shown)
        out += line(problemCells(problems[i], language));
    return out;
}

std::string problemWindowCommand(const Problem& problem)
{
    // Tested first: a payer id of 0 means the problem belongs to no payer, whatever the recipient
    // id holds.
    if (problem.payerId == 0)
        return "?DISKFILETRANSMITTER";
    return problem.recipientId == 0 ? "?BROWSEPAYERS" : "?BROWSERECIPIENTS";
}

}  // namespace nr4::filing
