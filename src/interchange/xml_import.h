#pragma once

#include "interchange/import_outcome.h"
#include "interchange/import_problems.h"
#include "platform/records/result.h"
#include "platform/text/language.h"
#include "store/file_names.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nr4::store {
class FileSet;
}
namespace nr4::ui {
class Progress;
class Ui;
}  // namespace nr4::ui

// An NR4 XML return read back into the records, from this program or any
// other: the transmitter (when there is none on file), each Return's payer
// and its recipients. The document is read once as a stream: storing, every
// slip goes on file as it is read, in one transaction that is rolled back
// when any problem is an error, so that nothing of a refused document stays.
// Into a directory without its record files, they are made beside their
// places and put there once stored, so that a refused document creates none.
namespace nr4::interchange {

struct XmlImportRequest {
    std::filesystem::path file;
    std::filesystem::path programDir;  // the lookup files
    // A payer on file with the same account number and name is replaced,
    // with its recipients; otherwise its Return is left out.
    bool replaceExisting = false;
    Language language = Language::English;
};

struct XmlReturnFound {
    std::string account;
    std::string name;
    long slips = 0;
    std::int64_t onFile = 0;  // the payer on file it matches, 0 for none
};

struct XmlImportOutcome : ImportOutcome {
    std::vector<XmlReturnFound> returns;
    bool transmitter = false;  // the transmitter is (to be) stored
    long payers = 0;  // stored, or that would be stored
    long recipients = 0;
};

XmlImportOutcome checkXmlReturn(store::FileSet& files, const XmlImportRequest& request,
                                ui::Progress* progress = nullptr);
XmlImportOutcome storeXmlReturn(store::FileSet& files, const XmlImportRequest& request,
                                ui::Progress* progress = nullptr);

// Asked when payers of the document are on file: replace them? Without,
// their Returns are left out.
using ReplaceQuestion = std::function<bool(const std::vector<XmlReturnFound>& onFile)>;
using XmlProblemsAnswer = std::function<bool(const ProblemList& problems, bool errors)>;

XmlImportOutcome importXmlReturn(ui::Ui& ui, const store::FileNames& names, XmlImportRequest request,
                                 const XmlProblemsAnswer& answer, const ReplaceQuestion& replace);

// "%Payers payers and %Recipients recipients imported."
std::string xmlImportedText(const XmlImportOutcome& outcome, Language language);

}  // namespace nr4::interchange
