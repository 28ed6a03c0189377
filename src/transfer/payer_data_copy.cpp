/*
 * Copies chosen payers and their recipients from one data directory to another, from the choice of
 * directories to the closing message. transferWinData drives the run: it requires an operator,
 * lets the window work on a CopyDirsSession until continueStep yields the four file paths, has the
 * payers selected, and runs copyPayerData as a job with progress. The session holds both
 * directories as plain text and checks them only in continueStep. copyPayerData and payersOf each
 * open a file set of their own over names they fill in, and the globals are only read here.
 */
#include "transfer/payer_data_copy.h"

#include "platform/text/windows1252.h"
#include "platform/ui/ui.h"
#include "shell/data_directory.h"
#include "shell/globals.h"
#include "shell/messages.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "transfer/prior_import.h"

#include <system_error>

namespace nr4::transfer {
namespace {

namespace fs = std::filesystem;
using shell::Text;
using store::FileId;

constexpr Text title{"Copy payer data", "Transférer données"};
constexpr Text fromPrompt{"&From", "&De"};
constexpr Text toPrompt{"&To", "&À"};
constexpr Text continueButton{"&Continue", "&Continuer"};
constexpr Text cancelButton{"Cancel", "Annuler"};
constexpr Text chooseFolder{"Choose a data directory", "Choisir un répertoire de données"};
// The copy's progress window is in English in both languages.
constexpr Text progressTitle{"Processing Records"};

constexpr Text operatorTitle{"Operator Required", "Opérateur requis"};
constexpr Text operatorText{
    "Before you can proceed, you|must select an operator name.|See menu item  Browse -- Operator.",
    "Avant de continuer, vous|devez choisir un nom d'opérateur.|Voir le point du menu Parcourir -- Opérateurs."};
constexpr Text sameTitle{"From = To", "De = À"};
constexpr Text sameText{
    "The directories are identical.|This will duplicate existing data in the same directory.|Is this what you want?",
    "Les répertoires sont identiques.|Ceci fera un double des données actuelles|dans le même répertoire. Est-ce que vous le souhaitez?"};

}  // namespace

bool hasPayerData(const std::string& dir)
{
    std::error_code ec;
    const fs::path file(store::payerFilePath(dir));
    // The error_code overloads report instead of throwing. On failure file_size returns the
    // largest value, which would pass as more than 0, so ec has to be tested after it. A missing
    // or empty file gives false.
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
}

CopyFiles copyFilesOf(const std::string& fromDir, const std::string& toDir)
{
    CopyFiles f;
    f.fromParent = store::payerFilePath(fromDir);
    f.fromChild = store::recipientFilePath(fromDir);
    f.toParent = store::payerFilePath(toDir);
    f.toChild = store::recipientFilePath(toDir);
    return f;
}

TransferOutcome copyPayerData(const PayerCopyRequest& request, ui::Progress* progress)
{
    store::FileNames names;
    // Source and target are named side by side in one set of names: the from files as parent and
    // child, the to files as their copy counterparts.
    names.programDir = request.programDir;
    names.lookupName = request.lookupName;
    names.fileParent = request.files.fromParent;
    names.fileChild = request.files.fromChild;
    names.copyToParent = request.files.toParent;
    names.copyToChild = request.files.toChild;
    // The lambda holds its own copy of names, so names must be complete before this line; later
    // changes to it would not reach the file set.
    store::FileSet files([names] { return names; });
    // Only the source files are tested. If that fails, the outcome carries the failure and the
    // transfer is not begun.
    if (records::Result r
        = sourceFilesPresent(store::layoutOf(FileId::Payer, names), request.files.fromParent, request.files.fromChild);
        !r) {
        TransferOutcome outcome;
        outcome.fail(r);
        return outcome;
    }
    // Payer and Recipient are read, Payer2 and Recipient2 are written; swapping the pairs would
    // copy in the wrong direction.
    const TransferPlan plan{FileId::Payer, FileId::Recipient, FileId::Payer2, FileId::Recipient2, request.commitEvery};
    return transferPayers(files, plan, request.payerIds, CopyRules{}, progress);
}

records::Result payersOf(const std::string& dir, const fs::path& programDir, std::vector<std::int64_t>& ids)
{
    const std::string payerFile = store::payerFilePath(dir);
    store::FileNames names;
    names.programDir = programDir;
    names.fileParent = payerFile;
    // The payer file opens with the recipient file it cascades to.
    names.fileChild = store::recipientFilePath(dir);
    store::FileSet files([names] { return names; });
    // Reading must not create a file where there is none.
    ids.clear();
    // ids is already empty here, so a caller that gets a failure does not find the ids of an
    // earlier call in it.
    if (records::Result r = sourceFilesPresent(store::layoutOf(FileId::Payer, names), payerFile, names.fileChild); !r)
        return r;
    return payerIdsByName(files, FileId::Payer, ids);
}

CopyDirsTexts copyDirsTexts(Language l)
{
    CopyDirsTexts t;
    t.title = title.in(l);
    t.fromPrompt = fromPrompt.in(l);
    t.toPrompt = toPrompt.in(l);
    t.continueButton = continueButton.in(l);
    t.cancelButton = cancelButton.in(l);
    t.browseButton = "...";
    t.progressTitle = progressTitle.in(l);
    return t;
}

ui::Message copyOperatorRequiredMessage(Language l)
{
    return ui::notice(operatorTitle.in(l), operatorText.in(l), ui::Beep::Asterisk);
}

ui::Message fromEqualsToQuestion(Language l)
{
    return ui::question(sameTitle.in(l), sameText.in(l), ui::Button::No, ui::Beep::Exclamation);
}

CopyDirsSession::CopyDirsSession(shell::Globals& globals, ui::Ui& ui)
    : m_globals(globals)
    , m_ui(ui)
{
    // The language is taken once, so an open session keeps it. Both directories start as the
    // current data directory, so pressing Continue without changing either leads to the From = To
    // question.
    const auto g = m_globals.get();
    m_language = g.language;
    m_texts = copyDirsTexts(m_language);
    m_from = g.dataPath;
    m_to = g.dataPath;
}

std::string CopyDirsSession::select(const std::string& start)
{
    // A folder dialog can change the process's current directory, so it is set back to the
    // program's directory afterwards, whether or not a folder was picked. A failure to do so is
    // ignored.
    const auto picked = m_ui.chooseFolder(chooseFolder.in(m_language), fs::path(start));
    std::error_code ignored;
    fs::current_path(m_globals.get().programDir, ignored);
    // Cancelling, or an empty choice, keeps the directory that was there before.
    if (picked && !picked->empty())
        return store::withTrailingSeparator(picked->string());
    return start;
}

void CopyDirsSession::selectFrom() { m_from = select(m_from); }
void CopyDirsSession::selectTo() { m_to = select(m_to); }

std::optional<CopyFiles> CopyDirsSession::continueStep()
{
    // The setters take any text, so trailing blanks are dropped before the checks; m_from and m_to
    // themselves stay as entered.
    const std::string from(text::trimRight(m_from));
    const std::string to(text::trimRight(m_to));
    // The from directory is checked first and the first problem ends the step, so one message is
    // shown at a time.
    for (const std::string* dir : {&from, &to}) {
        if (const auto problem = shell::dataDirectoryProblem(*dir); problem != shell::DirectoryProblem::None) {
            m_ui.show(shell::invalidDirectoryMessage(m_language, problem));
            return std::nullopt;
        }
    }
    // Only the from directory must hold payers; the to directory may still be without a payer
    // file.
    if (!hasPayerData(from)) {
        m_ui.show(noDataAvailableMessage(m_language, ui::Icon::Question));
        return std::nullopt;
    }
    // Compared as text: directories that differ in letter case are others.
    if (store::withTrailingSeparator(to) == store::withTrailingSeparator(from)
        && !m_ui.ask(fromEqualsToQuestion(m_language)))
        return std::nullopt;
    // Equal directories get this far only after a yes. The comparison adds the trailing separator
    // to both sides, so the same path with and without it counts as equal.
    return copyFilesOf(from, to);
}

void transferWinData(shell::Globals& globals, ui::Ui& ui, const RunCopyDirsWindow& runWindow,
                     const PayerSelection& selectPayers)
{
    // One copy of the globals serves the whole run: a change made to them while the windows are
    // open does not alter the lookup file or the payer file compared below.
    const auto g = globals.get();
    const Language language = g.language;
    // User 0 means that no operator is chosen; this is settled before any window opens.
    if (g.user == 0) {
        ui.show(copyOperatorRequiredMessage(language));
        return;
    }
    CopyDirsSession session(globals, ui);
    // No files means the window was left without a successful Continue, and the run ends without a
    // message.
    const auto files = runWindow(session);
    if (!files)
        return;
    // The flag tells the selection whether the from payer file is the one currently in use, so
    // that the current payer can be preselected. The paths are compared as text, so another
    // spelling of the same path counts as a different file.
    const auto payers = selectPayers(*files, files->fromParent == g.fileParent);
    // A cancelled selection and an empty one end the same way, with nothing copied and nothing
    // shown.
    if (!payers || payers->empty())
        return;
    // commitEvery is not set here and keeps its default, groupedCommits.
    PayerCopyRequest request;
    request.files = *files;
    request.programDir = g.programDir;
    request.lookupName = g.lookupName;
    request.payerIds = *payers;
    // Declared outside the job because the lambda fills it in by reference; it is read only after
    // runJob has returned.
    TransferOutcome outcome;
    ui.runJob(session.texts().progressTitle,
              [&](ui::Progress& progress) { outcome = copyPayerData(request, &progress); });
    // This reads against its name: failure is a result that tests true on success, so the negation
    // is the failed case. A failed copy shows the record message with its values, a successful one
    // the closing message.
    if (!outcome.failure)
        ui.show(shell::recordMessage(shell::messageTable(language), outcome.failure.message(),
                                     outcome.failure.failure().values));
    else
        ui.show(transferEndMessage(session.texts().title, outcome, false, language));
}

}  // namespace nr4::transfer
