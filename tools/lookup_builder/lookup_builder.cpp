// Builds the shipped lookup files English.TPS and French.TPS from the rows of
// resources/lookup/lookup.tsv, through the record layer so that a row the
// field rules or the keys would refuse stops the build instead of shipping.
//
//   lookup_builder <lookup.tsv> <output directory>

#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "store/lookup_file.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nr4;

// One data row as read. The line number is kept so that faults found later, while building, still
// point into the source file.
struct SourceRow {
    int line = 0;
    std::int64_t id = 0;
    std::int64_t topic = 0;
    std::string code;
    std::string english;
    std::string french;
};

// Pairs an output file with the member of SourceRow that supplies its descriptions, so a single
// build routine serves both languages.
struct Language {
    const char* fileName;
    std::string SourceRow::*description;
};

// Order matters for reporting: main lets the first entry's pass report the faults that all
// languages share.
const Language languages[] = {
    {"English.TPS", &SourceRow::english},
    {"French.TPS", &SourceRow::french},
};

// Keeps empty cells, so column positions hold: "a", tab, tab, "b" gives three cells, and a
// trailing tab adds an empty last one. Even an empty line gives one cell. There is no quoting or
// escaping.
std::vector<std::string> splitTabs(std::string_view line)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        cells.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return cells;
        start = tab + 1;
    }
}

// The whole cell must be digits with an optional minus; spaces, a plus sign, trailing text and
// overflow all fail. On failure value is not always untouched: "12x" returns false but leaves 12,
// while "x" leaves the old value.
bool parseWhole(const std::string& cell, std::int64_t& value)
{
    const char* end = cell.data() + cell.size();
    const auto [p, ec] = std::from_chars(cell.data(), end, value);
    return ec == std::errc() && p == end && !cell.empty();
}

// Reads the table once, then builds one file per language from the same rows. The error count runs
// on across reading and all builds, so a fault found in any earlier step also keeps later files
// from being committed.
class Builder {
public:
    explicit Builder(fs::path source)
        : m_source(std::move(source))
    {
    }

    // False when the file cannot be read as a table at all; faults of single
    // rows are counted and reported with the faults that building finds.
    bool read();
    // Faults of ids, topics and codes are the same in every language:
    // reportShared says whether this pass reports them.
    bool build(const fs::path& directory, const Language& language, bool reportShared);

private:
    void error(int line, const std::string& what)
    {
        std::cerr << m_source.string() << ':' << line << ": " << what << '\n';
        ++m_errors;
    }
    void refused(int line, std::string_view field, std::string_view value, const records::Result& r);
    void duplicate(const SourceRow& row, records::RecordFile& file, const records::Result& r,
                   const std::map<std::int64_t, int>& lineOfId, bool reportShared);

    fs::path m_source;
    std::vector<SourceRow> m_rows;
    int m_errors = 0;
};

bool Builder::read()
{
    // Binary mode leaves line endings as stored on every platform; the '\r' of a Windows ending is
    // removed below.
    std::ifstream in(m_source, std::ios::binary);
    if (!in) {
        std::cerr << m_source.string() << ": cannot be read\n";
        return false;
    }
    static const std::vector<std::string> header = {"id", "topic", "code", "english", "french"};
    bool haveHeader = false;
    std::string line;
    // Counts physical lines, including the comments and blank lines skipped below, so reported
    // numbers match an editor.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        auto cells = splitTabs(line);
        if (!haveHeader) {
            // Names and order are both checked because cells are taken by position later. Further
            // columns to the right are allowed and ignored.
            if (cells.size() < header.size() || !std::equal(header.begin(), header.end(), cells.begin())) {
                error(number, "the first row must name the columns id, topic, code, english, french");
                return false;
            }
            haveHeader = true;
            continue;
        }
        // Such a row is dropped here, as the code below indexes cells 0 to 4.
        if (cells.size() < header.size()) {
            error(number, "a row has at least the columns id, topic, code, english, french");
            continue;
        }
        // Faults from here on are counted but the row is still kept, so that building can report
        // what else is wrong with it.
        SourceRow row;
        row.line = number;
        if (!parseWhole(cells[0], row.id) || row.id <= 0)
            error(number, "id '" + cells[0] + "' is not a positive whole number");
        if (!parseWhole(cells[1], row.topic) || row.topic <= 0)
            error(number, "topic '" + cells[1] + "' is not a positive whole number");
        row.code = cells[2];
        row.english = cells[3];
        row.french = cells[4];
        // A blank code cannot be typed into a lookup field, and "|" separates
        // the items of a drop-down list built from the descriptions.
        if (row.code.find_first_not_of(' ') == std::string::npos)
            error(number, "the code is blank");
        for (const auto* text : {&row.english, &row.french}) {
            if (text->find_first_not_of(' ') == std::string::npos)
                error(number, "a description is blank");
            else if (text->find('|') != std::string::npos)
                error(number, "description \"" + *text + "\" holds '|', which separates drop-down items");
        }
        m_rows.push_back(std::move(row));
    }
    // Reached when the file has nothing but blank and comment lines. A header without data rows
    // counts as readable.
    if (!haveHeader) {
        error(1, "no rows");
        return false;
    }
    return true;
}

// Turns a refused field value into a readable fault. For messages 101 and 102 the result's
// "Message" value supplies the limit or the offending characters: a limit of 2 gives code "ABC" is
// longer than 2 characters.
void Builder::refused(int line, std::string_view field, std::string_view value, const records::Result& r)
{
    std::string why;
    switch (r.message()) {
    case 101: why = "is longer than " + r.value("Message") + " characters"; break;
    case 102: why = "holds " + r.value("Message") + ", which Windows-1252 cannot hold"; break;
    default: why = "is refused (message " + std::to_string(r.message()) + ")"; break;
    }
    error(line, std::string(field) + " \"" + std::string(value) + "\" " + why);
}

// Reports a row whose insert hit a unique key. It relies on the record buffer still holding the
// refused row, since fetch() is given only the key; the fetch then replaces the buffer with the
// row stored earlier.
void Builder::duplicate(const SourceRow& row, records::RecordFile& file, const records::Result& r,
                        const std::map<std::int64_t, int>& lineOfId, bool reportShared)
{
    const std::string key = r.value("Key");
    const auto& def = file.def();
    const int k = def.keyIndex(key);
    const bool onDescription = k == def.keyIndex("Key_Desc");
    // Ids, topics and codes clash alike in every language, so later passes count the fault without
    // printing it again. Descriptions may clash in one language alone and are therefore always
    // reported.
    if (!onDescription && !reportShared) {
        ++m_errors;
        return;
    }
    std::string what = "refused by the unique key " + key;
    // Two extensions have to go: "French.TPS.part" becomes "French.TPS", then "French".
    if (onDescription)
        what += " in " + file.path().stem().stem().string();
    // Name the row already holding the key value: read it back by that key.
    if (k >= 0 && file.fetch(k)) {
        const auto earlier = lineOfId.find(file.record().number(nr4::store::loo("AUTOINC")));
        if (earlier != lineOfId.end())
            what += ": the same value as line " + std::to_string(earlier->second);
        // Ids are numbers, so the remark on letters is left out for their key.
        if (k != def.keyIndex("KeyAutoInc"))
            what += " (letter case and accents do not count)";
    }
    error(row.line, what);
}

// Writes all rows to a ".part" file in one transaction and renames it only after the commit, so
// the target name never shows a half-written file. Returns false on the first failure of the file
// itself, but goes through all rows to collect their faults.
bool Builder::build(const fs::path& directory, const Language& language, bool reportShared)
{
    const fs::path target = directory / language.fileName;
    const fs::path partial = directory / (std::string(language.fileName) + ".part");
    std::error_code ec;
    fs::create_directories(directory, ec);
    // A leftover from an aborted run has to go first: CreateIfMissing would open it and keep its
    // rows. Errors of these two calls are not checked here; a directory that could not be created
    // shows up when the file is opened.
    fs::remove(partial, ec);
    {
        records::Owner owner;
        records::RecordFile file(owner, store::lookupDef());
        file.setPath(partial);
        if (auto r = file.open(records::OpenMode::CreateIfMissing); !r) {
            std::cerr << partial.string() << ": cannot be created (" << r.value("ErrorText") << ")\n";
            return false;
        }
        // Declared after the owner and the file, so it is destroyed before them and can still roll
        // back on an early return.
        records::Transaction transaction(owner, {&file});
        if (!transaction.begun()) {
            std::cerr << partial.string() << ": cannot be written (" << transaction.begun().value("ErrorText") << ")\n";
            return false;
        }
        auto& rec = file.record();
        // Field positions are looked up once, as they are the same for every row.
        const int idField = rec.field(nr4::store::loo("AUTOINC"));
        const int topicField = rec.field(nr4::store::loo("TOPIC"));
        const int codeField = rec.field(nr4::store::loo("ABBREVIATION"));
        const int descField = rec.field(nr4::store::loo("DESC"));
        std::map<std::int64_t, int> lineOfId;
        for (const auto& row : m_rows) {
            // Removes the previous row's values, or those a duplicate lookup read into the buffer.
            rec.clear();
            const std::string& description = row.*language.description;
            bool ok = true;
            // For values that are the same in every language: printed in the reporting pass,
            // merely counted in the others. Either way the row is not stored.
            auto shared = [&](std::string_view field, std::string_view value, const records::Result& r) {
                if (reportShared)
                    refused(row.line, field, value, r);
                else
                    ++m_errors;
                ok = false;
            };
            if (auto r = rec.setNumber(idField, row.id); !r)
                shared("id", std::to_string(row.id), r);
            if (auto r = rec.setNumber(topicField, row.topic); !r)
                shared("topic", std::to_string(row.topic), r);
            if (auto r = rec.setText(codeField, row.code); !r)
                shared("code", row.code, r);
            // Reported in every pass, because each language has its own text; the file name in the
            // message tells which one.
            if (auto r = rec.setText(descField, description); !r) {
                refused(row.line, std::string(language.fileName) + " description", description, r);
                ok = false;
            }
            // Checked only after all four fields are set, so one run shows every refused field of
            // a row. Ids and topics of zero or less were already reported by read().
            if (!ok || row.id <= 0 || row.topic <= 0)
                continue;
            if (auto r = file.insert(); !r) {
                if (r.status() == records::Status::Duplicate)
                    duplicate(row, file, r, lineOfId, reportShared);
                else
                    error(row.line, "cannot be stored (" + r.value("ErrorText") + ")");
                continue;
            }
            // Holds stored rows only, which are the ones a later duplicate can clash with.
            lineOfId.emplace(row.id, row.line);
        }
        // Includes faults from reading and from earlier languages, so a clean French pass is still
        // not committed after an English fault.
        if (m_errors != 0)
            return false;  // the transaction rolls back; the partial file is removed below
        if (auto r = transaction.commit(); !r) {
            std::cerr << partial.string() << ": cannot be written (" << r.value("ErrorText") << ")\n";
            return false;
        }
        // Closed before the rename, since Windows may refuse to rename a file that is open.
        file.close();
    }
    // Replaces a target left by an earlier build. The error code form reports failure without
    // throwing.
    fs::rename(partial, target, ec);
    if (ec) {
        std::cerr << target.string() << ": cannot be replaced (" << ec.message() << ")\n";
        return false;
    }
    return true;
}

}  // namespace

// Exit codes: 0 when both files were built, 1 when reading or building failed, 2 for wrong
// arguments.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: lookup_builder <lookup.tsv> <output directory>\n";
        return 2;
    }
    // The braces matter: with parentheses this line would declare a function instead of an object.
    Builder builder{fs::path(argv[1])};
    bool ok = builder.read();
    if (ok) {
        // Every language is tried, so that one run reports all faults.
        bool first = true;
        for (const auto& language : languages) {
            // build() stands left of && so that it runs even when an earlier language has failed.
            ok = builder.build(argv[2], language, first) && ok;
            first = false;
        }
    }
    if (!ok) {
        // Nothing half-built may pass for a good file on the next build.
        std::error_code ec;
        // Removes both languages even if one succeeded, so the pair is present together or not at
        // all. This also runs after a failed read, taking away the files of an earlier build. A
        // file that does not exist is no error here.
        for (const auto& language : languages) {
            fs::remove(fs::path(argv[2]) / language.fileName, ec);
            fs::remove(fs::path(argv[2]) / (std::string(language.fileName) + ".part"), ec);
        }
        std::cerr << "lookup_builder: the lookup files were not built\n";
        return 1;
    }
    return 0;
}
