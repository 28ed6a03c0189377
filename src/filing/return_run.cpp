/*
 * Carries one electronic return from the transmitter record to the finished XML file. runReturn()
 * takes the transmitter, locks the work directory, checks the records while the work files are
 * written alongside, asks about the problems found, and only then keeps the work files and writes
 * the XML from them. Each step can end the run early, and the result says how far it came. The
 * message functions word the cancelled and the successful end.
 */
#include "filing/return_run.h"

#include "platform/text/placeholders.h"
#include "platform/files/file_lock.h"

#include "platform/ui/run_end.h"
#include "shell/messages.h"
#include "shell/texts.h"
#include "store/file_names.h"
#include "store/transmitter_file.h"

namespace nr4::filing {
namespace {

using records::Result;
using records::Status;

constexpr shell::Text noTransmitterTitle{"Transmitter Required", "Transmetteur requis"};
constexpr shell::Text noTransmitterText{
    "The electronic return needs its transmitter.|Enter it with the menu item  Internet -- Transmitter.",
    "La déclaration électronique exige son transmetteur.|Inscrivez-le par le point du menu Internet -- Transmetteur."};
constexpr shell::Text busyTitle{"Electronic Return in Progress", "Déclaration électronique en cours"};
constexpr shell::Text busyText{
    "Another run is writing the electronic return in this directory.|Try again when it has finished.",
    "Une autre exécution écrit la déclaration électronique dans ce répertoire.|Réessayez lorsqu'elle sera terminée."};
// A lock of another station stays until its run ends: should that station
// have stopped without ending the run, the user is told which file to remove.
constexpr shell::Text busyElsewhereText{
    "Another run is writing the electronic return in this directory, on the station %Station.|Try again when it has finished. If that station stopped without finishing, remove the file %File.",
    "Une autre exécution écrit la déclaration électronique dans ce répertoire, sur le poste %Station.|Réessayez lorsqu'elle sera terminée. Si ce poste s'est arrêté sans terminer, supprimez le fichier %File."};
constexpr shell::Text lockFailedText{"The lock file %File could not be made: %ErrorText",
                                     "Le fichier de verrou %File n'a pu être créé : %ErrorText"};
constexpr shell::Text writtenTitle{"Electronic Return Written", "Déclaration électronique écrite"};
// The names marked with % are replaced by returnWrittenMessage(), which looks for exactly these
// spellings; both languages must keep them.
constexpr shell::Text writtenText{"The return of %Returns with %Slips was written to|%File",
                                  "La déclaration de %Returns avec %Slips a été écrite dans|%File"};
constexpr shell::Text onePayerText{"payer", "payeur"};
constexpr shell::Text manyPayersText{"payers", "payeurs"};
constexpr shell::Text oneSlipText{"slip", "feuillet"};
constexpr shell::Text manySlipsText{"slips", "feuillets"};
constexpr shell::Text cancelledTitle{"Electronic Return", "Déclaration électronique"};
constexpr shell::Text cancelledText{
    "No electronic return was written; a return file written earlier stays as it was.",
    "Aucune déclaration électronique n'a été écrite; un fichier de déclaration écrit plus tôt reste tel quel."};

}  // namespace

ui::Message returnCancelledMessage(Language language, long long payersDone, long long payers)
{
    ui::EndNote end;
    end.end = ui::RunEnd::Cancelled;
    end.done = payersDone;
    end.total = payers;
    end.unit = onePayerText.in(language);
    end.units = manyPayersText.in(language);
    end.did = cancelledText.in(language);
    return ui::runEndMessage(cancelledTitle.in(language), end, language);
}

// Gives a copy of the first record in KeyAutoInc order, which stays usable after the file is
// closed. The kind chosen for this run is set in that copy only; an empty dataType leaves the
// stored kind. When nothing is found, failure gets NotFound with message number 0.
std::optional<records::Record> returnTransmitter(store::FileSet& files, const std::string& dataType, Result& failure)
{
    if (Result opened = files.open(store::FileId::Transmitter); !opened) {
        failure = opened;
        return std::nullopt;
    }
    auto& transmitter = files.file(store::FileId::Transmitter);
    std::optional<records::Record> found;
    if (transmitter.set(transmitter.def().keyIndex("KeyAutoInc")) && transmitter.next()) {
        found = transmitter.record();
        if (!dataType.empty())
            found->setText(store::tra("FEDDATATYPE"), dataType);
    }
    transmitter.pause();
    files.close(store::FileId::Transmitter);
    if (!found)
        failure = Result::failure(Status::NotFound, 0, {});
    return found;
}

ReturnRunResult runReturn(const ReturnRunRequest& request, store::FileSet& files, ui::Ui& ui,
                          const ProblemsAnswer& goOnDespiteErrors)
{
    ReturnRunResult result;
    Result failure;
    auto transmitter = returnTransmitter(files, request.choice.dataType, failure);
    if (!transmitter) {
        // Message number 0 is how returnTransmitter() reports a missing record, which gets the
        // plain notice; a failure with its own number is shown from the message table.
        if (failure.message())
            ui.show(shell::recordMessage(shell::messageTable(request.language), failure.message(),
                                         failure.failure().values));
        else
            ui.show(ui::notice(noTransmitterTitle.in(request.language), noTransmitterText.in(request.language)));
        return result;
    }

    // One run at a time writes the work files and the XML of a directory; the
    // lock goes with this run, or with its process.
    const auto lockPath = request.workDirectory / std::string(store::returnLockFileName);
    std::string lockError;
    // The lock is held by this local variable until the function returns, so it covers the check,
    // the work files, the XML and the schema check. Narrowing its scope would let a second run in
    // between these steps.
    const auto lock = files::FileLock::tryLock(lockPath, &lockError);
    if (!lock) {
        // An empty lockError means that another run holds the lock; a text means that the lock
        // file itself could not be made. Only in the first case is a station looked up, and
        // without a station name the shorter notice is shown.
        const auto station = lockError.empty() ? files::FileLock::otherStation(lockPath) : std::string();
        if (!station.empty()) {
            ui.show(ui::notice(busyTitle.in(request.language),
                               text::replacePlaceholders(busyElsewhereText.in(request.language),
                                                         {{"Station", station}, {"File", lockPath.string()}})));
        } else if (lockError.empty()) {
            ui.show(ui::notice(busyTitle.in(request.language), busyText.in(request.language)));
        } else {
            ui.show(ui::notice(
                busyTitle.in(request.language),
                text::replacePlaceholders(lockFailedText.in(request.language),
                                          {{"File", lockPath.filename().string()}, {"ErrorText", lockError}})));
        }
        // Tells the caller that another run was the obstacle; a lock file that could not be made
        // leaves busy false.
        result.busy = lockError.empty();
        return result;
    }

    // One read of the records serves the check and the work files: these are
    // written under temporary names while the check reads, and take their own
    // only once the problems found have been answered.
    FilingRun run{request.choice.filingTaxYear, request.payerIds, request.user, request.workDirectory,
                  request.language};
    // Declared after the lock, so it is destroyed before the lock is released. It works on the
    // transmitter copy, whose kind of return is the one chosen in the options.
    WorkFilesAlongside workFiles(run, *transmitter, files, ui);
    CheckRun check{request.choice.filingTaxYear, request.payerIds, request.user, {}, nullptr,
                   request.choice.transmittal};
    auto checked = checkBeforeFiling(check, *transmitter, files, &workFiles);
    // Comes before the result is looked at, so the read is ended for a failed check as well.
    workFiles.endRead();
    if (!checked) {
        const auto& failed = checked.result();
        ui.show(shell::recordMessage(shell::messageTable(request.language), failed.message(), failed.failure().values));
        return result;
    }
    // Tested before the problems are taken over: a cancelled run asks nothing about them. keep()
    // is called here for the number of payers done, which the message sets against all payers
    // requested.
    if (workFiles.cancelled()) {
        result.end = ui::RunEnd::Cancelled;
        const MakeFileResult made = workFiles.keep();
        ui.show(
            returnCancelledMessage(request.language, made.payersDone, static_cast<long long>(request.payerIds.size())));
        return result;
    }
    result.problems = std::move(checked).value();
    if (!result.problems.empty()) {
        // A given callback decides alone, and is asked even when there are only warnings. Without
        // one, a list of warnings goes on and a single error stops the run.
        const bool goOn = goOnDespiteErrors ? goOnDespiteErrors(result.problems) : !hasErrors(result.problems);
        if (!goOn) {
            result.refusedForProblems = true;
            return result;
        }
    }

    // Must come after the answer and before the XML, which is made from the work file in the same
    // directory.
    const MakeFileResult made = workFiles.keep();
    if (!made.completed()) {
        // Only a cancelled end is announced here; any other incomplete end reaches the caller
        // through result.end.
        result.end = made.end;
        if (made.end == ui::RunEnd::Cancelled)
            ui.show(returnCancelledMessage(request.language, made.payersDone,
                                           static_cast<long long>(request.payerIds.size())));
        return result;
    }
    XmlRun xmlRun{returnWorkFilePath(request.workDirectory), request.choice.xmlFileName,
                  request.choice.xmlFileNameShort, request.language};
    // Only the address is stored, so the year's description has to outlive the XML run.
    xmlRun.rules = &request.choice.filingTaxYear.description();
    xmlRun.transmittal = request.choice.transmittal;
    // The login values come from the copy made at the start, since the transmitter file was closed
    // again there.
    xmlRun.login = {std::string(transmitter->text(store::tra("LOGINKIND"))),
                    std::string(transmitter->text(store::tra("LOGINACCOUNT"))),
                    std::string(transmitter->text(store::tra("REPID")))};
    const XmlResult xml = writeXmlReturn(xmlRun, ui);
    result.end = xml.end;
    result.returns = xml.returns;
    result.slips = xml.slips;
    if (xml.end == ui::RunEnd::Cancelled)
        ui.show(returnCancelledMessage(request.language));
    // xmlFile is set only for a completed XML, so an empty path means that this run finished none.
    // The schema check runs only when a folder is given, and its verdict goes into result.schema
    // without changing result.end: the file stays written even if the schema refuses it.
    if (xml.completed()) {
        result.xmlFile = request.choice.xmlFileName;
        if (!request.schemaFolder.empty())
            result.schema
                = checkAgainstSchema(result.xmlFile, request.choice.filingTaxYear.number(), request.schemaFolder);
    }
    return result;
}

ui::Message returnWrittenMessage(const ReturnRunResult& result, Language language)
{
    std::string text = writtenText.in(language);
    // Replaces the first occurrence only, and a name the text lacks is passed over. The file path
    // goes in last, so a path that happens to contain "%Slips" is not searched for the other
    // names.
    auto put = [&](const std::string& name, const std::string& value) {
        const auto at = text.find(name);
        if (at != std::string::npos)
            text.replace(at, name.size(), value);
    };
    put("%Returns", ui::countOf(result.returns, onePayerText.in(language), manyPayersText.in(language), language));
    put("%Slips", ui::countOf(result.slips, oneSlipText.in(language), manySlipsText.in(language), language));
    put("%File", result.xmlFile.string());
    return ui::notice(writtenTitle.in(language), text);
}

}  // namespace nr4::filing
