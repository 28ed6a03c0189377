#pragma once

#include "platform/text/language.h"
#include "platform/xml/schema_validation.h"
#include "store/schema_editions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// An XML return held against the tax authority's schema edition of its tax
// year, taken from the folder where the user keeps the authority's packages.
namespace nr4::filing {

enum class SchemaCheckOutcome {
    Valid,
    Invalid,  // the verdict's problems say why
    NoYear,  // the file names no tax year and none was given
    NoEdition,  // no schema edition is known for the year
    NoPackage,  // the folder holds no entry file of the year's edition
    SchemaUnusable,  // the entry file was found but could not be compiled
    FileUnreadable,
};

struct SchemaCheck {
    SchemaCheckOutcome outcome = SchemaCheckOutcome::FileUnreadable;
    int taxYear = 0;
    std::string edition;  // the edition's folder name, "2016-11"
    std::filesystem::path schemaFile;  // the entry file used
    xml::SchemaVerdict verdict;

    bool valid() const { return outcome == SchemaCheckOutcome::Valid; }
    // The file was held against the schema and does not meet it.
    bool fails() const { return outcome == SchemaCheckOutcome::Invalid; }
};

// The entry file of an edition: FOLDER/EDITION/ENTRY, or FOLDER/ENTRY when the
// folder is the edition's package itself. Nothing when neither exists.
std::optional<std::filesystem::path> schemaEntryFile(const std::filesystem::path& folder,
                                                     const store::SchemaEdition& edition);

// The tax year the return names in its first tx_yr, else in its file name
// (NR4-2016-...); nothing when neither does.
std::optional<int> taxYearOfReturn(const std::filesystem::path& xml);

// Holds xml against its tax year's edition; taxYear 0: the year the file names.
SchemaCheck checkAgainstSchema(const std::filesystem::path& xml, int taxYear,
                               const std::filesystem::path& schemaFolder);

// One sentence on the outcome, naming the file, the edition and the count:
// "NR4-2016-ORG-001-48213907.xml fails the tax authority's schema ...".
std::string schemaCheckSummary(const SchemaCheck& check, const std::filesystem::path& xml,
                               const std::filesystem::path& schemaFolder, Language language);

// "line 12, element snm: ..." / "ligne 12, élément snm : ...".
std::string schemaProblemLine(const xml::SchemaProblem& problem, Language language);

// Column headings of a problems list: line, element, problem.
std::vector<std::string> schemaProblemHeadings(Language language);

}  // namespace nr4::filing
