#pragma once

#include "platform/pages/page.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nr4::testing {

// What a shell command prints on its standard output (a PDF tool reading a
// file the program wrote); empty when it cannot be started.
std::string commandOutput(const std::string& command);

// Whether poppler's PDF tools (pdfinfo, pdftotext, pdfimages) are installed.
bool havePdfTools();

// The pages written by the program's PDF writer into the file, and the words
// (runs of characters between blanks) that pdftotext reads from it.
std::vector<std::string> pdfWords(const std::vector<pages::Page>& pages, const std::filesystem::path& file);

// The narrowest space between two headings of a line of a page as they are
// printed, in thousandths of an inch; the texts named from the prefix on.
double narrowestGapBetween(const pages::Page& page, const std::string& namePrefix);

}  // namespace nr4::testing
