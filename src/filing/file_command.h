#pragma once

#include "filing/transmittal.h"
#include "platform/cli/command.h"
#include "platform/pages/page.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/tax_year.h"

// `nr4 file`: the electronic return without a window.
namespace nr4::filing {

struct FileCommandOptions {
    store::TaxYear year = store::TaxYear::current();
    // '1' original, '2' amended, '3' cancelled; absent: the kind kept in the
    // transmitter record. A kind given is kept there for the next run.
    std::optional<std::string> dataType;
    // The transmitter section; absent: the year's default.
    std::optional<Transmittal> transmittal;
    int submission = 0;
    std::optional<long long> randomNumber;  // drawn when absent
    bool allPayers = false;
    std::vector<long long> payerIds;
    std::vector<std::string> payerIdentifiers;
    std::string operatorName;  // the only operator when empty
    bool ignoreErrors = false;
    std::string dataDirectory;  // empty: the one of the settings
    // Where the filing reports go as PDF files, named after their print
    // jobs; empty: they are not made (no printer at hand).
    std::string reportsPdfDirectory;
};

// A PDF file of report pages: the file and the document's title.
using PdfFileSink = std::function<std::unique_ptr<pages::PageSink>(const std::filesystem::path&, const std::string&)>;

// Options from the words after "file"; a usage error gives nothing and its text.
std::optional<FileCommandOptions> parseFileCommand(const std::vector<std::string>& args, std::string& error);
const char* fileCommandUsage();

// Runs the return in the start-up directory with the settings of settingsDir;
// prints the XML file's path on out and problems on err, then the paths of
// the reports' PDF files when they were asked for (pdf makes them). Exit
// status: 0 done, 1 usage, 2 when the data or a file stops it (errors found,
// unless ignored; a report that could not be written, the XML written).
int runFileCommand(const FileCommandOptions& options, const std::filesystem::path& startupDir,
                   const std::filesystem::path& settingsDir, std::ostream& out, std::ostream& err,
                   const PdfFileSink& pdf = {});

}  // namespace nr4::filing
