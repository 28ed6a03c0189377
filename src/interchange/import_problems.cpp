/*
 * Gathers what an import found wrong, up to a fixed number of entries, and turns it into text in
 * the user's language. Problems come in through ProblemList::add, which counts an entry by
 * severity even when the list is too full to keep it. problemsAsText then writes the kept entries
 * as tab-separated lines, after the encoding line if there is one and before the line telling how
 * many were left out. Headings and words are picked by language at that moment, so a stored
 * problem carries both languages with it.
 */
#include "interchange/import_problems.h"

#include "platform/text/utf8.h"
#include "platform/text/decimal.h"

namespace nr4::interchange {
namespace {

// The largest list kept: a file where every row is wrong must not fill the memory.
constexpr std::size_t keptProblems = 10'000;

constexpr shell::Text errorWord{"Error", "Erreur"};
constexpr shell::Text warningWord{"Warning", "Avertissement"};
constexpr shell::Text rowHeading{"Row", "Rangée"};
constexpr shell::Text elementHeading{"Element", "Élément"};
constexpr shell::Text lineHeading{"Line", "Ligne"};
constexpr shell::Text columnHeading{"Column", "Colonne"};
constexpr shell::Text valueHeading{"Value", "Valeur"};
constexpr shell::Text problemHeading{"Problem", "Problème"};
constexpr shell::Text encodingHeading{"Encoding of the file", "Codage du fichier"};
constexpr shell::Text moreText{"... and %Count more problems not listed.",
                               "... et %Count autres problèmes non énumérés."};

// A tab or line break of a value would split its cell or its line.
std::string oneLine(std::string_view s) { return text::visibleText(s); }

}  // namespace

std::string ImportProblem::text(Language language) const
{
    // A copy, because the method is const and the value as found goes in as %Value only where
    // values holds none: a Value the importer put there itself wins.
    auto v = values;
    if (!v.count("Value"))
        v["Value"] = value;
    return text::replacePlaceholders(what.in(language), v);
}

std::string ImportProblem::columnText(Language language) const { return column.empty() ? field.in(language) : column; }

// The totals rise before the limit is checked, so hasErrors stays right on a full list. With
// 10,000 warnings kept and then one error, errors is 1, leftOut is 1 and items still holds 10,000.
void ProblemList::add(ImportProblem p)
{
    (p.severity == Severity::Error ? errors : warnings) += 1;
    if (items.size() >= keptProblems) {
        ++leftOut;
        return;
    }
    items.push_back(std::move(p));
}

std::string severityWord(Severity severity, Language language)
{
    return (severity == Severity::Error ? errorWord : warningWord).in(language);
}

std::string encodingLine(const ProblemList& problems, Language language)
{
    // The English half stands for both: when it is blank the encoding counts as not told, and the
    // caller gets no line at all.
    if (problems.encoding.en.empty())
        return {};
    // French sets a space before the colon, English does not.
    return encodingHeading.in(language) + (language == Language::French ? " : " : ": ")
        + problems.encoding.in(language);
}

std::string problemsAsText(const ProblemList& problems, Language language, bool byElement)
{
    std::string out = encodingLine(problems, language);
    if (!out.empty())
        out += "\n";
    // The heading over the severity is blank, hence the two tabs in a row: the line still has five
    // cells, like the lines below it. ProblemsDialog splits this line to name its columns, so a
    // change of order here must be made there too.
    out += (byElement ? lineHeading : rowHeading).in(language) + "\t"
        + (byElement ? elementHeading : columnHeading).in(language) + "\t" + valueHeading.in(language) + "\t\t"
        + problemHeading.in(language) + "\n";
    for (const auto& p : problems.items) {
        // A number of 0 means the problem has no place of its own, and its cell stays empty rather
        // than showing 0.
        out += (byElement ? (p.line ? std::to_string(p.line) : std::string())
                          : (p.row ? std::to_string(p.row) : std::string()));
        out += "\t" + oneLine(p.columnText(language)) + "\t" + oneLine(p.value) + "\t"
            + severityWord(p.severity, language) + "\t" + oneLine(p.text(language)) + "\n";
    }
    if (problems.leftOut > 0)
        out += moreProblemsLine(problems.leftOut, language) + "\n";
    return out;
}

std::string moreProblemsLine(long leftOut, Language language)
{
    return text::replacePlaceholders(moreText.in(language),
                                     {{"Count", text::formatDecimal(leftOut, 0, true, language)}});
}

}  // namespace nr4::interchange
