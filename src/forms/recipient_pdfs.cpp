/*
 * Writes one PDF file with the recipient copy of the slip for each recipient in the print queue.
 * writeRecipientPdfs walks the queue on the calling thread, where it names the file and lays out
 * its pages in memory; FileWriters takes them through a bounded queue, and its threads write them
 * out. The first file that fails stops the walk. The outcome carries the files in queue order, a
 * failure if there was one and how the run ended, from which pdfsEndMessage makes the closing
 * message.
 */
#include "forms/recipient_pdfs.h"

#include "platform/records/record.h"
#include "platform/files/safe_file.h"
#include "platform/ui/run_end.h"
#include "platform/ui/ui.h"
#include "selection/jobs.h"
#include "selection/walks.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace nr4::forms {
namespace {

namespace fs = std::filesystem;
using shell::Text;

constexpr Text fileFailedTitle{"File Not Written", "Fichier non écrit"};
constexpr Text fileFailedText{"The file %1 could not be written (%2).", "Le fichier %1 n'a pu être écrit (%2)."};
constexpr Text noDirectoryText{"the folder does not exist", "le dossier n'existe pas"};
constexpr Text writtenTitle{"NR4 Slips", "Feuillets NR4"};
constexpr Text writtenText{"%1 PDF files were written in %2.", "%1 fichiers PDF ont été écrits dans %2."};
constexpr Text titleText{"NR4 slip", "Feuillet NR4"};
constexpr Text recipientText{"recipient", "bénéficiaire"};
constexpr Text recipientsText{"recipients", "bénéficiaires"};
constexpr Text leftText{
    "The files written stay in that folder; no file was written for %1: run it again to write them all.",
    "Les fichiers écrits restent dans ce dossier; aucun fichier n'a été écrit pour %1 : relancez pour les écrire tous."};

std::string lower(std::string s)
{
    // tolower is undefined for a negative char, so each byte passes through unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The plain letter of the accented letters of Latin-1, by their UTF-8 second byte after 0xC3.
char plainLetter(unsigned char second)
{
    static constexpr const char* table = "AAAAAAACEEEEIIII"  // 0x80-0x8F
                                         "DNOOOOO_OUUUUYTs"  // 0x90-0x9F
                                         "aaaaaaaceeeeiiii"  // 0xA0-0xAF
                                         "dnooooo_ouuuuyty";  // 0xB0-0xBF
    // The index is the distance from 0x80: 0xA9 (é) is place 41, an e. A second byte outside the
    // range, as in broken UTF-8, gives '_'.
    return second >= 0x80 && second <= 0xBF ? table[second - 0x80] : '_';
}

std::string replaced(std::string text, const std::string& a, const std::string& b)
{
    // The first of each marker is replaced and a text without one stays as it is, so leftText can
    // go with an empty b.
    if (auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, a);
    if (auto at = text.find("%2"); at != std::string::npos)
        text.replace(at, 2, b);
    return text;
}

}  // namespace

// Keeps letters, digits and '-', turns the rest into '_' and shrinks a run of '_' to one: "Zoë &
// Co." becomes "Zoe_Co". The result is never empty and has at most 40 bytes.
std::string safeFileStem(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char next = '_';
        if (std::isalnum(c) || c == '-' || c == '_') {
            next = static_cast<char>(c);
        } else if (c == 0xC3 && i + 1 < utf8.size()) {
            // The ++i takes the second byte along, so the pair gives one letter.
            next = plainLetter(static_cast<unsigned char>(utf8[++i]));
        } else if (c >= 0x80) {
            // Bytes of the form 10xxxxxx continue the same character; skipping them leaves one '_'
            // for it, not one per byte.
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
        if (next == '_' && !out.empty() && out.back() == '_')
            continue;
        out += next;
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    while (!out.empty() && out.front() == '_')
        out.erase(0, 1);
    if (out.size() > 40)
        out.resize(40);
    if (out.empty())
        out = "_";
    // Windows keeps these names for devices in any mix of case, so the comparison is in lower case
    // and "CON" becomes "_CON".
    static constexpr const char* reserved[]
        = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
           "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    const auto l = lower(out);
    for (const char* r : reserved)
        if (l == r)
            return "_" + out;
    return out;
}

// Joins the cleaned ids of payer and recipient. An empty or blank USER_ID gives way to a letter
// and the row number: payer ACME and a recipient without an id in row 12 give "ACME_R12.pdf".
std::string RecipientPdfNames::next(const records::Record& payer, const records::Record& recipient)
{
    auto id = [](const records::Record& r, records::FieldRef userId, const char* prefix) {
        const std::string v(r.text(userId));
        return v.find_first_not_of(' ') == std::string::npos ? prefix + std::to_string(r.number(r.def().rowIdField()))
                                                             : v;
    };
    const auto stem = safeFileStem(id(payer, store::pyr("USER_ID"), "P")) + "_"
        + safeFileStem(id(recipient, store::emp("USER_ID"), "R"));
    std::string name = stem + ".pdf";
    // Different ids can clean up to the same stem, so the second file gets "-2" and the third
    // "-3". Names are compared in lower case because a file system that ignores case would let one
    // file replace the other.
    for (int n = 2; m_used.count(lower(name)); ++n)
        name = stem + "-" + std::to_string(n) + ".pdf";
    m_used.insert(lower(name));
    return name;
}

// Tells the names that RecipientPdfNames::next makes from others when stale temporaries are
// removed: "ACME_R12-2.pdf" passes, "report.pdf" has no '_' and does not. A change to how names
// are built must be followed here.
bool isRecipientPdfName(std::string_view name)
{
    constexpr std::string_view extension = ".pdf";
    if (name.size() <= extension.size() || name.substr(name.size() - extension.size()) != extension)
        return false;
    const auto stem = name.substr(0, name.size() - extension.size());
    return stem.find('_') != std::string_view::npos && std::all_of(stem.begin(), stem.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
           });
}

ui::Message fileFailedMessage(const fs::path& file, const std::string& reason, Language language)
{
    return ui::notice(fileFailedTitle.in(language), replaced(fileFailedText.in(language), file.string(), reason),
                      ui::Beep::Exclamation);
}

ui::Message pdfsEndMessage(const RecipientPdfOutcome& outcome, const fs::path& directory, Language language)
{
    const long long queued = outcome.queued;
    const long long written = static_cast<long long>(outcome.written.size());
    ui::EndNote end;
    // Any end but Cancelled is told as Completed, so a failed run needs its own message, from
    // outcome.failure.
    end.end = outcome.end == ui::RunEnd::Cancelled ? ui::RunEnd::Cancelled : ui::RunEnd::Completed;
    end.done = written;
    end.total = queued;
    end.unit = recipientText.in(language);
    end.units = recipientsText.in(language);
    end.did = replaced(writtenText.in(language), ui::countText(written, language), directory.string());
    // With 120 queued and 45 written, 75 recipients are left; the count is held at 0 if written is
    // the larger. end.unit and end.units must be set by now.
    end.left = replaced(leftText.in(language),
                        ui::countOf(std::max(0LL, queued - written), end.unit, end.units, language), {});
    return ui::runEndMessage(writtenTitle.in(language), end, language);
}

namespace {

// Files written by a few threads while the queue is read: each file costs
// mostly its compression, and the files do not depend on each other.
class FileWriters {
public:
    // makeSink is kept as a reference and has to outlive this object. The threads start in the
    // body, when the members they use exist.
    FileWriters(const PdfSinkFactory& makeSink, Language language, unsigned threads)
        : m_makeSink(makeSink)
        , m_language(language)
    {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~FileWriters() { stop(); }

    // False once a file failed: the walk stops.
    bool add(fs::path file, std::string title, pages::Document pages)
    {
        std::unique_lock lock(m_mutex);
        // At most 64 documents wait at a time, which bounds the memory when the walk outruns the
        // writing. A failure also ends the wait, so the walk does not hang on a full queue.
        m_room.wait(lock, [this] { return m_jobs.size() < 64 || m_failure; });
        if (m_failure)
            return false;
        m_jobs.push_back({std::move(file), std::move(title), std::move(pages)});
        m_ready.notify_one();
        return true;
    }
    // Waits for the files given so far.
    void stop()
    {
        {
            // Set under the lock, so a worker that has just found nothing to do cannot miss the
            // wake-up and sleep on.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_all();
        // A second call finds no joinable thread, so the destructor can follow an explicit stop().
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
    }
    // Read without the lock, as in written(): call both only after stop(), when no worker is left.
    std::optional<ui::Message> failure() const { return m_failure; }
    std::vector<fs::path> written()
    {
        // The threads finish in any order; the number taken with each job brings back the order of
        // the queue. The paths are then moved out, so this is good for one call.
        std::sort(m_written.begin(), m_written.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<fs::path> files;
        for (auto& [n, f] : m_written)
            files.push_back(std::move(f));
        return files;
    }

private:
    struct Job {
        fs::path file;
        std::string title;
        pages::Document pages;
    };
    void work()
    {
        while (true) {
            Job job;
            std::size_t number = 0;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_jobs.empty() || m_done; });
                // Empty here means m_done is set: jobs still waiting at stop() are written before
                // the threads end.
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                // Taken under the same lock as the job, so the numbers follow the queue.
                number = m_taken++;
                m_room.notify_one();
            }
            // The lock is released by now, so files are compressed side by side; makeSink must
            // therefore bear calls from several threads at once.
            auto sink = m_makeSink(job.file, job.title);
            const bool ok = pages::sendDocument(job.pages, *sink);
            std::lock_guard lock(m_mutex);
            if (ok) {
                m_written.emplace_back(number, job.file);
            } else if (!m_failure) {
                // The first failure is kept and wakes an add() that waits for room, which then
                // returns false. Jobs already queued are still tried.
                m_failure = fileFailedMessage(job.file, sink->error(), m_language);
                m_room.notify_all();
            }
        }
    }

    const PdfSinkFactory& m_makeSink;
    Language m_language;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<Job> m_jobs;
    std::size_t m_taken = 0;
    bool m_done = false;
    std::optional<ui::Message> m_failure;
    std::vector<std::pair<std::size_t, fs::path>> m_written;
    std::vector<std::thread> m_threads;
};

}  // namespace

RecipientPdfOutcome writeRecipientPdfs(const RecipientPdfRequest& request, store::FileSet& files,
                                       const PdfSinkFactory& makeSink, ui::Progress* progress)
{
    RecipientPdfOutcome outcome;
    std::error_code ec;
    // With ec the check does not throw: a folder that cannot be looked up is reported like a
    // missing one.
    if (!fs::is_directory(request.directory, ec)) {
        outcome.failure = fileFailedMessage(request.directory, noDirectoryText.in(request.language), request.language);
        return outcome;
    }
    // Each file is written without looking at the folder (there may be
    // thousands); the folder is looked at once here.
    files::removeStaleTemporariesIn(request.directory, isRecipientPdfName);
    const files::FolderMark mark(request.directory);
    RecipientPdfNames names;
    store::LookupDescriptions lookup(files);
    const auto describe = lookup.function();
    // hardware_concurrency may give 0, which becomes 1 thread; 16 cores with request.threads at 4
    // give 4. request.threads must be at least 1, as clamp needs its bounds in order.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, request.threads);
    FileWriters writers(makeSink, request.language, threads);
    const auto faces = slipFacesOf(yearOfFiles(files.names()));
    bool cancelled = false;
    const auto failed = selection::walkPrintQueue(
        files, request.user, selection::job::slips, progress, request.queued,
        [&](const records::Record& recipient, const records::Record& payer) {
            // Names are made on the walking thread, in queue order, so the set of used names needs
            // no lock.
            const auto file = request.directory / names.next(payer, recipient);
            // The title of the file follows the recipient's language; the messages follow the
            // request's.
            const bool french = recipient.number(store::emp("LANGUAGEISFRENCH")) != 0;
            pages::DocumentSink kept;
            SlipPages pages(kept, SlipLayout::RecipientCopy, faces);
            pages.add(recipient, payer, describe);
            pages.finish();
            return writers.add(file, titleText.in(french ? Language::French : Language::English), kept.take());
        },
        &cancelled);
    // Joins the threads first: until then a file may still be written or fail, and both results
    // below are read without the lock.
    writers.stop();
    outcome.failure = writers.failure();
    outcome.written = writers.written();
    // failed tests true when the walk met no error, so the second count is made only for a walk
    // that was cancelled and otherwise went well.
    if (cancelled && failed) {
        // How many the whole run would have written: the queue read again, writing nothing.
        outcome.queued = 0;
        selection::walkPrintQueue(
            files, request.user, selection::job::slips, nullptr, 0,
            [&](const records::Record&, const records::Record&) {
                ++outcome.queued;
                return true;
            },
            nullptr);
    }
    // A failure from the writers goes before the walk's own error, which is used only when no file
    // failed.
    if (!failed && !outcome.failure)
        outcome.failure = shell::recordMessage(failed.message(), failed.failure().values);
    // Cancelled outranks a failure here, yet outcome.failure stays set for the caller to show.
    outcome.end = cancelled ? ui::RunEnd::Cancelled : outcome.failure ? ui::RunEnd::Failed : ui::RunEnd::Completed;
    return outcome;
}

}  // namespace nr4::forms
