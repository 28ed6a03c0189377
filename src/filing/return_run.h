#pragma once

#include "filing/filing_check.h"
#include "filing/return_options.h"
#include "filing/schema_check.h"
#include "filing/work_file_writer.h"
#include "filing/xml_writer.h"

#include <functional>
#include <optional>

// The electronic return from its options on: the check before filing, the
// work files, the XML. The window and `nr4 file` run the same steps.
namespace nr4::filing {

struct ReturnRunRequest {
    ReturnChoice choice;  // year, kind, file name from the options
    std::vector<std::int64_t> payerIds;  // the selected payers, in filing order
    std::int64_t user = 0;  // G:User
    std::filesystem::path workDirectory;  // the start-up directory
    Language language = Language::English;
    // G:SchemaFolder: when set, the XML written is held against its year's
    // schema edition from there.
    std::filesystem::path schemaFolder;
};

struct ReturnRunResult {
    ui::RunEnd end = ui::RunEnd::Failed;
    std::vector<Problem> problems;  // found before filing
    bool refusedForProblems = false;  // errors found and the user did not go on
    bool busy = false;  // another run was writing the return in the directory
    int returns = 0;
    std::int64_t slips = 0;
    std::filesystem::path xmlFile;  // set when the XML was written
    // The XML held against the schema, when a schema folder was given. A file
    // that fails it is kept all the same.
    std::optional<SchemaCheck> schema;
};

// Shown the problems the check found: go on? Without an answer, the run goes
// on past warnings and stops at errors.
using ProblemsAnswer = std::function<bool(const std::vector<Problem>&)>;

// The first transmitter record, with the kind of return of the options.
std::optional<records::Record> returnTransmitter(store::FileSet& files, const std::string& dataType,
                                                 records::Result& failure);

ReturnRunResult runReturn(const ReturnRunRequest& request, store::FileSet& files, ui::Ui& ui,
                          const ProblemsAnswer& goOnDespiteErrors);

// "The file ... was written." / "Le fichier ... a été écrit."
ui::Message returnWrittenMessage(const ReturnRunResult& result, Language language);
// After Cancel: how many payers' work was done, when known (total 0: not
// counted), that no return was written and an earlier one is kept.
ui::Message returnCancelledMessage(Language language, long long payersDone = 0, long long payers = 0);

}  // namespace nr4::filing
