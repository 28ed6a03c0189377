#pragma once

#include "forms/slip_run.h"
#include "platform/pages/page.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The recipient copy of each queued recipient in a PDF file of its own, for
// recipients who take their slips electronically.
namespace nr4::forms {

// A file name part safe on any file system: letters and digits of ASCII, '-'
// and '_' kept, accented letters by their plain letter, anything else one
// '_'; never empty, never a name Windows reserves, at most 40 characters.
std::string safeFileStem(std::string_view utf8);

// "<payer>_<recipient>.pdf" from the payer's and the recipient's identifiers
// (USER_ID, or the record id when blank), "-2", "-3"... added when two would
// share a name (letter case ignored, as some file systems do).
class RecipientPdfNames {
public:
    std::string next(const records::Record& payer, const records::Record& recipient);

private:
    std::set<std::string> m_used;
};

// A name RecipientPdfNames can give: what a run into a folder may take as its own.
bool isRecipientPdfName(std::string_view name);

using PdfSinkFactory
    = std::function<std::unique_ptr<pages::PageSink>(const std::filesystem::path& file, const std::string& title)>;

struct RecipientPdfRequest {
    std::int64_t user = 0;
    std::filesystem::path directory;
    long queued = 0;
    Language language = Language::English;
    unsigned threads = 4;  // files written at the same time, at most
};

struct RecipientPdfOutcome {
    std::vector<std::filesystem::path> written;
    // Cancelled keeps the files written, each whole; Failed: failure says why.
    ui::RunEnd end = ui::RunEnd::Completed;
    long long queued = 0;  // after Cancel: the recipients of the queue, written or not
    std::optional<ui::Message> failure;  // the file or directory that stopped the run
};

// Walks the print queue of job 601; progress may be null. The sinks are made
// and used on worker threads. The files written are listed in queue order.
// The temporaries that ended runs left under names of recipients' files in
// the directory are removed first.
RecipientPdfOutcome writeRecipientPdfs(const RecipientPdfRequest& request, store::FileSet& files,
                                       const PdfSinkFactory& makeSink, ui::Progress* progress);

// "The file ... could not be written (...)." in the language.
ui::Message fileFailedMessage(const std::filesystem::path& file, const std::string& reason, Language language);
// The message that closes a run that did not fail: "... PDF files were
// written in ...", and after Cancel how many of the queued recipients were
// done. The files written stay where they are (each is whole, and a run
// again writes them all under the same names); the message says so.
ui::Message pdfsEndMessage(const RecipientPdfOutcome& outcome, const std::filesystem::path& directory,
                           Language language);

}  // namespace nr4::forms
