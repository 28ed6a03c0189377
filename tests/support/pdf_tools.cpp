/*
 * Gives tests an outside view of printed pages. Pages go through the PDF sink into a file, a
 * command-line tool reads that file back, and its output is split at blanks. The gap measurement
 * needs no file: it places and measures the text items of a page directly.
 */
#include "support/pdf_tools.h"

#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

namespace nr4::testing {

std::string commandOutput(const std::string& command)
{
    std::string out;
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

std::vector<std::string> pdfWords(const std::vector<pages::Page>& pages, const std::filesystem::path& file)
{
    qt::PdfSink sink(file);
    // Copies each page, since the caller's vector is const and the sink takes its page by move.
    for (auto page : pages)
        if (!sink.accept(std::move(page)))
            return {};
    // An empty list therefore also stands for a failed write.
    if (!sink.finish())
        return {};
    std::istringstream text(commandOutput("pdftotext '" + file.string() + "' - 2>/dev/null"));
    std::vector<std::string> words;
    for (std::string word; text >> word;)
        words.push_back(word);
    return words;
}

double narrowestGapBetween(const pages::Page& page, const std::string& namePrefix)
{
    std::map<int, std::vector<std::pair<double, double>>> lines;  // y: left and right of each text
    for (const auto& item : page.items)
        if (const auto* t = std::get_if<pages::TextItem>(&item); t && t->name.starts_with(namePrefix)) {
            const auto placed = qt::placeText(*t);
            const double width = qt::textAdvance(t->font, placed.text) * placed.scale;
            lines[t->y].emplace_back(placed.x, placed.x + width);
        }
    double narrowest = std::numeric_limits<double>::max();
    for (auto& [y, spans] : lines) {
        // Sorted by left edge, neighbours in the list are neighbours on paper: (0, 400) and (450,
        // 900) give 50, overlapping texts a negative gap. Without a pair the largest double is
        // returned.
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i)
            narrowest = std::min(narrowest, spans[i].first - spans[i - 1].second);
    }
    return narrowest;
}

}  // namespace nr4::testing
