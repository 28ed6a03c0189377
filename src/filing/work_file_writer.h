#pragma once

#include "filing/filing_check.h"
#include "platform/records/record.h"
#include "platform/records/result.h"
#include "platform/records/value_or.h"
#include "platform/text/language.h"
#include "platform/ui/ui.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/tax_year.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// RevCanMakeFile: the fixed-width work files of the electronic return, built
// from the selected payers and their recipients with NR4 data.
namespace nr4::filing {

inline constexpr int electronicReturnJob = 107;  // TagNumber of the payer selection

// What one run of the electronic return carries from its options window and
// its selection to the steps that write files.
struct FilingRun {
    store::TaxYear filingTaxYear = store::TaxYear::current();  // G:FilingTaxYear
    std::vector<std::int64_t> payerIds;  // the selected payers, in filing order
    std::int64_t user = 0;  // G:User: contact defaults of the summaries
    std::filesystem::path workDirectory;  // where the work files live: the start-up directory
    Language language = Language::English;
};

struct MakeFileResult {
    // Failed: a value or a file refused, and the user was told why.
    ui::RunEnd end = ui::RunEnd::Failed;
    int summaries = 0;  // payers written
    std::int64_t slips = 0;  // slip records written
    long long payersDone = 0;  // payers of the selection gone through, also when cancelled
    bool completed() const { return end == ui::RunEnd::Completed; }
};

std::filesystem::path returnWorkFilePath(const std::filesystem::path& workDirectory);  // "NR4RCTTAX.001"
std::filesystem::path summaryWorkFilePath(const std::filesystem::path& workDirectory);  // "RCSumsNR4"

// The transmitter's country code: that of its lookup row (TRA:PDL_COUNTRY),
// "CAN" when there is no such row or no lookup file. Nothing, with the
// failure, when the lookup file cannot be read.
std::optional<std::string> transmitterCountryCode(store::FileSet& files, std::int64_t lookupRow,
                                                  records::Result& failure);

// Deletes the three work files, then writes "NR4RCTTAX.001" (transmitter
// record, then per payer its slips and its summary) and "RCSumsNR4". Payers
// of another tax year or kind of return, and payers without a slip, are left
// out. The files are written under temporary names and take their own only
// when the pass is complete: a run that stops or is cancelled leaves no work
// file at all. transmitter is a Transmitter record (TRA:); its data type is
// the kind of return. Slips are written as they are read, never gathered.
MakeFileResult makeWorkFiles(const FilingRun& run, const records::Record& transmitter, store::FileSet& files,
                             ui::Ui& ui);

class WorkFilePass;

// The same work files written from the check before filing's one read of the
// records (checkBeforeFiling with this alongside): under temporary names,
// which take their own only by keep(), once the problems found have been
// answered; dropped with this object otherwise. What stops the pass on the
// way (a value refused, a file not written) is held and told by keep(),
// after the problems.
class WorkFilesAlongside final : public CheckedRecords {
public:
    WorkFilesAlongside(const FilingRun& run, const records::Record& transmitter, store::FileSet& files, ui::Ui& ui);
    ~WorkFilesAlongside() override;
    WorkFilesAlongside(const WorkFilesAlongside&) = delete;
    WorkFilesAlongside& operator=(const WorkFilesAlongside&) = delete;

    std::vector<int> recipientFields(const records::FileDef& recipients) const override;
    void payer(const records::Record& payer) override;
    bool slip(const records::Record& payer, const records::Record& recipient) override;
    void payerDone(const records::Record& payer) override;
    bool gone(long long done, long long total) override;

    // Cancel was pressed during the read.
    bool cancelled() const;
    // Closes the progress of the read.
    void endRead();
    // Replaces the work files of an earlier run with these, or tells what stopped the pass.
    MakeFileResult keep();

private:
    std::unique_ptr<WorkFilePass> m_pass;
};

}  // namespace nr4::filing
