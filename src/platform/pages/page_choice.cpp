/*
 * Turns the user's choice into a list of page numbers. A range text is split at commas and
 * semicolons, and one bad part refuses the whole text.
 */
#include "platform/pages/page_choice.h"

#include <cctype>

namespace nr4::pages {
namespace {

std::optional<int> number(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // Nine digits at most, so the value cannot overflow an int.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<std::vector<int>> choosePages(PageChoice choice, std::string_view ranges, int pageCount)
{
    std::vector<int> pages;
    switch (choice) {
    case PageChoice::None: return pages;
    case PageChoice::All:
    case PageChoice::Even:
    case PageChoice::Odd:
        for (int p = 1; p <= pageCount; ++p)
            if (choice == PageChoice::All || (p % 2 == 0) == (choice == PageChoice::Even))
                pages.push_back(p);
        return pages;
    case PageChoice::Ranges: break;
    }
    std::size_t start = 0;
    while (start <= ranges.size()) {
        auto end = ranges.find_first_of(",;", start);
        if (end == std::string_view::npos)
            end = ranges.size();
        const auto part = ranges.substr(start, end - start);
        start = end + 1;
        // Blank parts are skipped: "1,,3" gives 1 and 3.
        if (part.find_first_not_of(' ') == std::string_view::npos) {
            if (end == ranges.size())
                break;
            continue;
        }
        const auto dash = part.find('-');
        const auto first = number(part.substr(0, dash));
        // Without a dash, substr(0, npos) is the whole part, so "3" reads as 3 to 3. "2-" is
        // refused, because number() takes no empty text.
        const auto last = dash == std::string_view::npos ? first : number(part.substr(dash + 1));
        if (!first || !last || *first < 1 || *last > pageCount || *first > *last)
            return std::nullopt;
        // The order typed and repeats are kept: "3,1-3" gives 3, 1, 2, 3.
        for (int p = *first; p <= *last; ++p)
            pages.push_back(p);
        if (end == ranges.size())
            break;
    }
    // A text with separators or blanks alone is refused, unlike PageChoice::None, which gives an
    // empty list.
    if (pages.empty())
        return std::nullopt;
    return pages;
}

}  // namespace nr4::pages
