#pragma once

#include <string>

namespace nr4::testing {

// What a shell command prints on its standard output (a PDF tool reading a
// file the program wrote); empty when it cannot be started.
std::string commandOutput(const std::string& command);

// Whether poppler's PDF tools (pdfinfo, pdftotext, pdfimages) are installed.
bool havePdfTools();

}  // namespace nr4::testing
