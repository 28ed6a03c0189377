#pragma once

#include "interchange/import_outcome.h"
#include "interchange/import_problems.h"
#include "interchange/recipient_columns.h"
#include "platform/records/result.h"
#include "platform/text/language.h"
#include "store/file_names.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nr4::records {
class Record;
}
namespace nr4::store {
class FileSet;
}
namespace nr4::ui {
class Progress;
class Ui;
}  // namespace nr4::ui

// Recipients of one payer from a spreadsheet saved as CSV. Every row is
// converted and checked with the rules of the recipient form and of the check
// before filing; the rows are stored all together in one transaction with the
// payer's counts, or not at all.
namespace nr4::interchange {

struct RecipientImportRequest {
    std::filesystem::path file;
    std::filesystem::path programDir;  // the start-up directory, where the lookup files are
    std::int64_t payerId = 0;
    // A row whose identifier is on file for the payer changes that recipient;
    // otherwise it is a duplicate.
    bool updateExisting = false;
    // Which column of the file fills which field; empty: from the headings.
    ColumnMapping mapping;
    Language language = Language::English;
};

// The file's headings and first rows, for the mapping window.
struct CsvPreview {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
    ColumnMapping mapping;  // from the headings
    char separator = ',';
};
bool previewCsv(const std::filesystem::path& file, int rows, CsvPreview& preview, ImportProblem& refusal);

// The rows a check found sound, kept compactly (only the values that differ
// from a new recipient's) so that storing them reads the file no more.
class CheckedRows {
public:
    void add(const records::Record& rec, const records::Record& blank, std::int64_t target);
    std::size_t size() const { return m_rows.size(); }
    // Fills rec, cleared and with the file's defaults, with row i; gives the
    // recipient it changes as checked, 0 for a new one.
    std::int64_t restore(std::size_t i, records::Record& rec) const;

private:
    struct Row {
        std::size_t begin;
        std::int64_t target;
    };
    std::string m_bytes;
    std::vector<Row> m_rows;
};

struct RecipientImportOutcome : ImportOutcome {
    long rows = 0;
    long inserted = 0;  // stored, or that would be stored
    long updated = 0;
    // What a check with keepRows found sound, for storeCheckedRows.
    std::shared_ptr<const CheckedRows> checkedRows;
};

// Reads the whole file and checks every row; stores nothing. With keepRows
// the sound rows are kept in the outcome when no row has an error.
RecipientImportOutcome checkRecipientFile(store::FileSet& files, const RecipientImportRequest& request,
                                          ui::Progress* progress = nullptr, bool keepRows = false);
// Stores the rows a check kept, in one transaction with the payer's counts.
// Refused, storing nothing, when the payer's recipients changed since the check
// so that a row would now change another recipient or be a duplicate.
RecipientImportOutcome storeCheckedRows(store::FileSet& files, const RecipientImportRequest& request,
                                        const CheckedRows& rows, ui::Progress* progress = nullptr);
// Checks every row again and stores them in one transaction with the payer's
// counts; stores nothing when any row has an error or the user cancels.
RecipientImportOutcome storeRecipientFile(store::FileSet& files, const RecipientImportRequest& request,
                                          ui::Progress* progress = nullptr);

// Shown the problems found: go on with the import? Asked only when there are
// warnings and no errors; with errors it is shown them and the import stops.
using ProblemsAnswer = std::function<bool(const ProblemList& problems, bool errors)>;

// The whole import as the menu runs it: the check as a job, the problems,
// then the store as a job, each with its own record files of names.
RecipientImportOutcome importRecipients(ui::Ui& ui, const store::FileNames& names,
                                        const RecipientImportRequest& request, const ProblemsAnswer& answer);

// "%Count recipients imported, %Updated changed."
std::string importedText(const RecipientImportOutcome& outcome, Language language);

}  // namespace nr4::interchange
