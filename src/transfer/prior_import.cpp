/*
 * Brings last year's payers and recipients into the current data files, after asking where they
 * are and what to reset. PriorImportSession holds the choices while the window is open; its
 * continueStep checks the directory and leaves path and options in the shell's globals.
 * transferOldWinData reads them back from there once the window has closed, builds the request and
 * runs importPriorYear as a job. That collects the ids of last year's payers and hands them to
 * transferPayers with the rules of priorImportRules, which do the resetting payer by payer.
 */
#include "transfer/prior_import.h"

#include "platform/records/record_file.h"
#include "platform/settings/ini_file.h"
#include "platform/text/date.h"
#include "platform/text/windows1252.h"
#include "platform/ui/ui.h"
#include "shell/data_directory.h"
#include "shell/globals.h"
#include "shell/messages.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/tax_years.h"

#include <charconv>
#include <system_error>

namespace nr4::transfer {
namespace {

namespace fs = std::filesystem;
using records::Record;
using shell::Text;
using store::FileId;

constexpr Text title{"Transfer Prior Year's Data", "Transférer données de l'année précédente"};
// The option texts are put together in priorImportTexts with the years between the pieces, so the
// blanks at the ends of the pieces are needed.
constexpr Text yearStart{"  Set tax year ", "  Régler l'année imposable "};
constexpr Text yearMiddle{" and prior to ", " et avant à "};
constexpr Text moneyStart{"  Set ", "  Régler données financières "};
constexpr Text moneyEnd{" and prior financial data to zero?", " et avant à zéro?"};
constexpr Text deleteStart{"  Delete recipients with no ",
                           "  Supprimer bénéficiaires n'ayant aucune donnée financière "};
// Shorter in French, where deleteStart already holds the words that English puts after the year.
constexpr Text deleteEnd{" financial data?", "?"};
constexpr Text fromPrompt{"&From", "&De"};
constexpr Text toPrompt{"&To", "&À"};
constexpr Text continueButton{"&Continue", "&Continuer"};
constexpr Text cancelButton{"Cancel", "Annuler"};
constexpr Text progressTitle{"Processing Records", "Traitement des enregistrements"};
constexpr Text progressCancel{"Cancel", "Annuler"};
constexpr Text chooseFrom{"Last year's data directory", "Répertoire des données de l'année précédente"};

constexpr Text noDataTitle{"No Data Available", "Aucune donnée disponible"};
constexpr Text noDataText{"The from directory selected by you|contains no data available for transfer.",
                          "Le répertoire « de » que  vous avez choisi|ne contient aucune donnée à transférer."};
constexpr Text notSavedTitle{"Setting not saved", "Paramètre non enregistré"};
constexpr Text notSavedText{"Last year's data directory could not be written to|",
                            "Le répertoire des données de l'année précédente n'a pu être inscrit dans|"};
constexpr Text notSavedTail{".|It is proposed again only until the program ends.",
                            ".|Il n'est proposé de nouveau que jusqu'à la fin du programme."};

}  // namespace

// One bit for each option: deleting and the year option without the money option give 4 + 0 + 1 =
// 5. unpackRunMode has to use the same weights.
int packRunMode(const PriorImportOptions& o) { return (o.deleteEmpty ? 4 : 0) + (o.money ? 2 : 0) + (o.year ? 1 : 0); }

PriorImportOptions unpackRunMode(int runMode)
{
    PriorImportOptions o;
    // For 5: 5 / 4 = 1 sets deleteEmpty, 5 % 4 = 1 and 1 / 2 = 0 leave money off, and 5 % 2 = 1
    // sets year.
    o.deleteEmpty = runMode / 4 != 0;
    o.money = (runMode % 4) / 2 != 0;
    o.year = runMode % 2 != 0;
    return o;
}

long movePeriodEnd(long yyyymmdd, int year)
{
    // Zero means that no date is given, and it stays so.
    if (yyyymmdd == 0)
        return 0;
    // 20141231 gives 201412 after the first division, whose last two digits are the month 12; the
    // day is 31.
    const int month = static_cast<int>(yyyymmdd / 100 % 100);
    int day = static_cast<int>(yyyymmdd % 100);
    // The end of February stays the end of February: 20150228 moved to 2016 becomes 20160229, and
    // 20160229 moved to 2017 becomes 20170228. Without this, 29 February would have no date in
    // most years.
    if (month == 2 && day >= 28)
        day = text::isLeapYear(year) ? 29 : 28;
    if (const auto moved = text::makeDate(year, month, day))
        return *moved;
    return yyyymmdd;  // not a calendar date: left for the user to mend
}

int payerYear(std::string_view yearText)
{
    // The whole text has to be a number. Empty text, a trailing blank as in "2014 " or a value too
    // large for an int all give 0, which the import rules treat as earlier than the current year.
    int year = 0;
    const auto* end = yearText.data() + yearText.size();
    const auto [p, ec] = std::from_chars(yearText.data(), end, year);
    return ec == std::errc() && p == end ? year : 0;
}

CopyRules priorImportRules(const PriorImportOptions& options, int currentYear, std::optional<int> fromYear)
{
    CopyRules rules;
    rules.recount = true;
    // The year that payers are set to when the year option is off.
    const int previous = fromYear.value_or(currentYear - 1);
    // The options are captured by value, because the rules are used after this function has
    // returned.
    rules.adjustPayer = [options, currentYear, previous](Record& payer) {
        if (options.money) {
            for (const records::FieldRef amount :
                 {store::pyr("TAXREMITTANCES"), store::pyr("GROSSNR601_602"), store::pyr("TAXNR601_602")})
                payer.setNumber(amount, 0);
        }
        // A payer already in the current year, or a later one, keeps its year, its period end and
        // its filing fields.
        if (payerYear(payer.text(store::pyr("YEAR"))) >= currentYear)
            return;
        // Both ways the payer is moved to one definite year. With a current year of 2015 and no
        // fromYear, a payer of 2012 goes to 2015 with the year option and to 2014 without it.
        const int target = options.year ? currentYear : previous;
        if (options.year) {
            payer.setText(store::pyr("SUMMARYTYPE"), "0");
            payer.setText(store::pyr("DATAORGAMCXL"), "1");
            payer.setText(store::pyr("FILINGMETHOD"), "3");
            // The note told what last year's amended return changed; the new year's is an original.
            if (const int note = payer.field(store::pyrLater("AMENDMENTNOTE")); note >= 0)
                payer.setText(note, "");
        }
        const long moved = movePeriodEnd(payer.number(store::pyr("PERIODENDDATE")), target);
        payer.setNumber(store::pyr("PERIODENDDATE"), moved);
        // YEAR follows the period end where there is a valid one, so the two agree: 20151231 /
        // 10000 = 2015. With no date, or one that is not in the calendar, it is the target year.
        const int yearOfDate = moved != 0 && text::isValidDate(moved) ? static_cast<int>(moved / 10000) : target;
        payer.setText(store::pyr("YEAR"), std::to_string(yearOfDate));
    };
    rules.recipients = [options, currentYear](const Record& sourcePayer) {
        CopyRules::Recipients how;
        // Without financial data last year: no slip (PRINT_NR 0), whatever the amounts say.
        if (options.deleteEmpty)
            how.skipWhenZero = store::emp("PRINT_NR");
        // The year is read from the source payer, which adjustPayer has not touched. For a payer
        // of an earlier year these five fields become 0 in every recipient copied.
        if (options.money && payerYear(sourcePayer.text(store::pyr("YEAR"))) < currentYear) {
            for (const records::FieldRef amount :
                 {store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"), store::emp("BOX26_GROSS"),
                  store::emp("BOX27_WITHHELD"), store::emp("PRINT_NR")})
                how.numbers.emplace_back(amount, 0);
        }
        return how;
    };
    return rules;
}

std::optional<PriorYearFiles> priorYearFiles(int workingYear, std::optional<int> fromYear)
{
    const int year = fromYear.value_or(workingYear - 1);
    // Only a year before the working year can be imported from, so the current files are not taken
    // as their own source.
    if (year >= workingYear)
        return std::nullopt;
    // The table of tax years goes first. The defaults of PriorYearFiles are used only for their
    // own year, when the table does not have it; another unknown year gives no files.
    if (const auto* described = store::taxYears().find(year))
        return PriorYearFiles{year, described->payerFileName, described->recipientFileName};
    if (year == PriorYearFiles{}.year)
        return PriorYearFiles{};
    return std::nullopt;
}

std::string priorYearsText(int workingYear)
{
    std::string list;
    // Begins at the default year of PriorYearFiles, the earliest one considered. Years without
    // known files are passed over, and the list is empty when the working year is not after the
    // first.
    for (int year = PriorYearFiles{}.year; year < workingYear; ++year)
        if (priorYearFiles(workingYear, year))
            list += (list.empty() ? "" : ", ") + std::to_string(year);
    return list;
}

bool hasPriorData(const std::string& dir, const PriorYearFiles& source)
{
    std::error_code ec;
    // The two are joined as they are, so dir must end in a separator; continueStep adds it before
    // calling.
    const fs::path file = fs::path(dir + source.payerFile);
    // ec is tested last, since file_size returns a very large number when it fails.
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
}

TransferOutcome importPriorYear(const PriorImportRequest& request, ui::Progress* progress)
{
    store::FileNames names;
    names.programDir = request.programDir;
    names.lookupName = request.lookupName;
    names.fileParent = request.toParent;
    names.fileChild = request.toChild;
    names.previousYearDir = request.fromDir;
    names.previousPayerName = request.source.payerFile;
    names.previousRecipientName = request.source.recipientFile;
    names.previousYear = request.source.year;
    // The file set gets its own copy of the names, complete at this point: later changes to names
    // would not reach it.
    store::FileSet files([names] { return names; });
    TransferOutcome outcome;
    // Last year's files are read, never created.
    if (records::Result r
        = sourceFilesPresent(store::layoutOf(FileId::Payer2015, names), request.fromDir + request.source.payerFile,
                             request.fromDir + request.source.recipientFile);
        !r) {
        outcome.fail(r);
        return outcome;
    }
    std::vector<std::int64_t> ids;
    // All ids are gathered and the file is closed again before transferPayers opens it for the
    // copy.
    if (records::Result r = allPayerIds(files, FileId::Payer2015, ids); !r) {
        outcome.fail(r);
        return outcome;
    }
    // Payer2015 and Recipient2015 are the source ids whatever the year is: the names and the year
    // of the files come from request.source, set in names above.
    TransferPlan plan{FileId::Payer2015, FileId::Recipient2015, FileId::Payer, FileId::Recipient};
    plan.commitEvery = request.commitEvery;
    return transferPayers(files, plan, ids, priorImportRules(request.options, request.currentYear, request.source.year),
                          progress);
}

PriorImportTexts priorImportTexts(Language l, int currentYear, std::optional<int> fromYear)
{
    const std::string c = std::to_string(currentYear);
    const std::string y = std::to_string(fromYear.value_or(currentYear - 1));
    PriorImportTexts t;
    t.title = title.in(l);
    // For 2014 and 2015 in English: "  Set tax year 2014 and prior to 2015?".
    t.yearOption = yearStart.in(l) + y + yearMiddle.in(l) + c + "?";
    t.moneyOption = moneyStart.in(l) + y + moneyEnd.in(l);
    t.deleteOption = deleteStart.in(l) + y + deleteEnd.in(l);
    t.fromPrompt = fromPrompt.in(l);
    t.toPrompt = toPrompt.in(l);
    t.continueButton = continueButton.in(l);
    t.cancelButton = cancelButton.in(l);
    t.progressTitle = progressTitle.in(l);
    t.progressCancel = progressCancel.in(l);
    return t;
}

ui::Message noDataAvailableMessage(Language l, ui::Icon icon)
{
    auto m = ui::notice(noDataTitle.in(l), noDataText.in(l), ui::Beep::Exclamation);
    m.icon = icon;
    return m;
}

ui::Message priorPathNotSavedMessage(Language l, const fs::path& iniFile)
{
    return ui::notice(notSavedTitle.in(l), notSavedText.in(l) + iniFile.string() + notSavedTail.in(l),
                      ui::Beep::Exclamation);
}

std::string importSummary(const TransferOutcome& outcome)
{
    // Always in English, unlike the messages shown to the user. A run that was cancelled gets the
    // extra words at the end.
    return std::to_string(outcome.payers) + " payers and " + std::to_string(outcome.recipients) + " recipients copied"
        + (outcome.end == ui::RunEnd::Cancelled ? " before the import was cancelled" : "");
}

PriorImportSession::PriorImportSession(shell::Globals& globals, ui::Ui& ui, fs::path settingsDir)
    : m_globals(globals)
    , m_ui(ui)
    , m_settingsDir(std::move(settingsDir))
{
    const auto g = m_globals.get();
    m_language = g.language;
    // Empty when no files are known for the year before the current one. The texts then fall back
    // on that year by themselves, and continueStep reports that there is no data.
    m_source = priorYearFiles(g.currentTaxYear.number());
    m_texts = priorImportTexts(m_language, g.currentTaxYear.number(), m_source ? m_source->year : std::optional<int>());
    const settings::IniFile ini(m_settingsDir / "Kestrin.ini");
    // The same section and key that continueStep writes, so the directory accepted last time is
    // proposed again.
    m_from = store::withTrailingSeparator(ini.read("Initialization", "DataPathQuorel", g.dataPath));
    m_to = g.dataPath;
}

void PriorImportSession::select()
{
    const auto picked = m_ui.chooseFolder(chooseFrom.in(m_language), fs::path(m_from));
    // The shared files are found relative to the start-up directory.
    std::error_code ignored;
    // Done before the choice is looked at, so the current directory is put back after a cancelled
    // dialog too. If it cannot be set, the choice still counts.
    fs::current_path(m_globals.get().programDir, ignored);
    if (picked && !picked->empty())
        m_from = store::withTrailingSeparator(picked->string());
}

bool PriorImportSession::continueStep()
{
    // Trailing blanks are removed before the check, and the separator is added only afterwards, so
    // the directory is checked as it was entered.
    const std::string trimmed(text::trimRight(m_from));
    if (const auto problem = shell::dataDirectoryProblem(trimmed); problem != shell::DirectoryProblem::None) {
        m_ui.show(shell::invalidDirectoryMessage(m_language, problem));
        return false;
    }
    const std::string prior = store::withTrailingSeparator(trimmed);
    m_from = prior;
    // Set before the data check, so the globals and the settings file keep a valid directory even
    // when it turns out to hold nothing to import.
    m_globals.update([&](shell::GlobalValues& v) { v.priorDataPath = prior; });
    const fs::path iniFile = m_settingsDir / "Kestrin.ini";
    // A settings file that cannot be written is reported but does not stop the import: the path is
    // already in the globals.
    if (settings::IniFile(iniFile).write("Initialization", "DataPathQuorel", prior) != settings::IniStatus::Ok)
        m_ui.show(priorPathNotSavedMessage(m_language, iniFile));
    if (!m_source || !hasPriorData(prior, *m_source)) {
        m_ui.show(noDataAvailableMessage(m_language));
        return false;
    }
    // Stored only once all checks have passed. transferOldWinData unpacks the options from this
    // value.
    const int runMode = packRunMode(m_options);
    m_globals.update([&](shell::GlobalValues& v) { v.runMode = runMode; });
    return true;
}

void transferOldWinData(shell::Globals& globals, ui::Ui& ui, const fs::path& settingsDir,
                        const RunPriorImportWindow& runWindow)
{
    PriorImportSession session(globals, ui, settingsDir);
    if (!runWindow(session))
        return;
    // Read after the window has closed: values taken earlier would lack the directory and the mode
    // that continueStep has just stored.
    const auto g = globals.get();
    PriorImportRequest request;
    request.fromDir = g.priorDataPath;
    // Without a source in the session, the request keeps its default source.
    if (session.source())
        request.source = *session.source();
    request.toParent = g.fileParent;
    request.toChild = g.fileChild;
    request.programDir = g.programDir;
    request.lookupName = g.lookupName;
    request.options = unpackRunMode(g.runMode);
    request.currentYear = g.currentTaxYear.number();
    const Language language = session.language();
    TransferOutcome outcome;
    // The job fills outcome by reference and it is read right below, so the job has to be finished
    // when runJob returns.
    ui.runJob(session.texts().progressTitle, [&](ui::Progress& progress) {
        progress.setCancelText(session.texts().progressCancel);
        outcome = importPriorYear(request, &progress);
    });
    // The mode is left holding the year option.
    globals.update([&](shell::GlobalValues& v) { v.runMode = request.options.year ? 1 : 0; });
    // A failure comes first: a run that was cancelled and then failed in its last commit still has
    // the end Cancelled, but the user is shown the failure and not the closing message.
    if (!outcome.failure)
        ui.show(shell::recordMessage(shell::messageTable(language), outcome.failure.message(),
                                     outcome.failure.failure().values));
    else
        ui.show(transferEndMessage(session.texts().title, outcome, true, language));
}

}  // namespace nr4::transfer
