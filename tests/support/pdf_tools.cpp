/*
 * Runs shell commands for tests that inspect PDF files, one function collecting the printed output
 * and the other judging by exit status alone.
 */
#include "support/pdf_tools.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace nr4::testing {

std::string commandOutput(const std::string& command)
{
    std::string out;
    // pclose() as the deleter also waits for the command to end.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    while (auto n = fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    return out;
}

bool havePdfTools()
{
    return std::system("pdfinfo -v > /dev/null 2>&1") == 0 && std::system("pdftotext -v > /dev/null 2>&1") == 0;
}

}  // namespace nr4::testing
