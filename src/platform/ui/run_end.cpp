/*
 * Builds the closing text of a run in English or French, from the counts up to the finished
 * notice, with "|" between its parts.
 */
#include "platform/ui/run_end.h"

#include "platform/text/decimal.h"

namespace nr4::ui {

std::string countText(long long count, Language language) { return text::formatDecimal(count, 0, true, language); }

std::string countOf(long long count, const std::string& one, const std::string& many, Language language)
{
    // 0 takes the singular in French but the plural in English; 1 is singular in both.
    const bool single = language == Language::French ? count <= 1 : count == 1;
    return countText(count, language) + " " + (single ? one : many);
}

std::string runEndText(const EndNote& end, Language language)
{
    const bool fr = language == Language::French;
    std::string head;
    // The noun follows the done count in French and the total in English, so 1 of 10 puts it in
    // the singular in French and the plural in English. Without a known total no counts are given.
    if (end.end != RunEnd::Cancelled)
        head = fr ? "Terminé." : "Done.";
    else if (end.total > 0)
        head = fr ? "Annulé après " + countOf(end.done, end.unit, end.units, language) + " sur "
                + countText(end.total, language) + "."
                  : "Cancelled after " + countText(end.done, language) + " of "
                + countOf(end.total, end.unit, end.units, language) + ".";
    else
        head = fr ? "Annulé." : "Cancelled.";
    std::string out = head;
    if (!end.did.empty())
        out += "|" + end.did;
    if (end.end == RunEnd::Cancelled && !end.left.empty())
        out += "|" + end.left;
    return out;
}

Message runEndMessage(std::string title, const EndNote& end, Language language)
{
    return notice(std::move(title), runEndText(end, language));
}

}  // namespace nr4::ui
