#pragma once

#include "platform/text/placeholders.h"
#include "platform/text/language.h"
#include "shell/texts.h"

#include <string>
#include <vector>

// What an import found wrong, row by row: the list the user sees, copies and
// prints before anything is stored.
namespace nr4::interchange {

enum class Severity { Error, Warning };

struct ImportProblem {
    Severity severity = Severity::Error;
    long row = 0;  // data row (1: the first below the headings), or element; 0: the file as a whole
    long line = 0;  // line of the file
    std::string column;  // the heading or element, as in the file
    shell::Text field;  // without a column: the field as the program names it, in both languages
    std::string value;  // as found
    shell::Text what;  // %Value and the other placeholders are filled from values
    text::Placeholders values;

    std::string text(Language language) const;
    // The column, else the field in the user's language.
    std::string columnText(Language language) const;
};

struct ProblemList {
    std::vector<ImportProblem> items;
    long errors = 0;
    long warnings = 0;
    long leftOut = 0;  // beyond the largest list kept; counted, not kept
    shell::Text encoding;  // what the file was read as, shown with the list; blank: not told

    void add(ImportProblem p);
    bool hasErrors() const { return errors > 0; }
    bool empty() const { return items.empty() && leftOut == 0; }
};

std::string severityWord(Severity severity, Language language);
// "Encoding of the file: UTF-8", or empty when the list does not tell it.
std::string encodingLine(const ProblemList& problems, Language language);
// The list as tab-separated lines with a heading line, for the clipboard and
// printing; after the encoding line when there is one. Every text the file
// gave is shown with its control characters escaped (text::visibleText).
std::string problemsAsText(const ProblemList& problems, Language language, bool byElement = false);
// The line that ends a list cut short: "... and 105,062 more problems not listed.".
std::string moreProblemsLine(long leftOut, Language language);

}  // namespace nr4::interchange
