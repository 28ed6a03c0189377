#pragma once

#include <optional>
#include <string_view>
#include <vector>

// Which pages of a document the user asks to print.
namespace nr4::pages {

enum class PageChoice { All, None, Even, Odd, Ranges };

// Page numbers (1-based, in the order to print) for the choice; Ranges reads
// "3", "1-4", "2, 5-7" (spaces and ';' allowed). Nothing for a range text that
// does not read or names a page outside 1..pageCount.
std::optional<std::vector<int>> choosePages(PageChoice choice, std::string_view ranges, int pageCount);

}  // namespace nr4::pages
