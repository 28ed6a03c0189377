/*
 * Builds the process-wide values at start-up from the settings file, the tax year descriptions and
 * the operator file, and keeps the parts that depend on the language in step with it. startUp runs
 * in a fixed order: working year, data directory and file paths, defaults, language, then the
 * notices, which need the language. Trouble on the way becomes a notice in the outcome and does
 * not stop the start. Commands pick their operator through chooseOperator, which shares with
 * startUp the rule that a missing operator file can be counted as holding nobody.
 */
#include "shell/startup.h"

#include "platform/settings/ini_file.h"
#include "platform/ui/console_ui.h"
#include "shell/messages.h"
#include "shell/texts.h"
#include "shell/working_year.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/tax_years.h"
#include "store/users_file.h"

#include <ostream>
#include <system_error>

namespace nr4::shell {
namespace {

constexpr Text unreadableTitle{"Settings Not Read", "Paramètres non lus"};
constexpr Text unreadableText{
    "The settings file %File could not be read.|The program starts with its default settings.",
    "Le fichier de paramètres %File n'a pu être lu.|Le logiciel démarre avec ses paramètres par défaut."};

constexpr Text yearFaultTitle = ourFrench("Tax Years Refused", "Années d'imposition refusées");
constexpr Text yearFaultIntro = ourFrench(
    "These tax year descriptions were refused; the other years are offered as before:",
    "Ces descriptions d'années d'imposition ont été refusées; les autres années sont offertes comme avant :");
constexpr Text yearFaultPlace = ourFrench("%File, line %Line: ", "%File, ligne %Line : ");
constexpr Text yearFaultFile = ourFrench("%File: ", "%File : ");

// Gives the sentence for one kind of fault, with its placeholders still in it; yearFaultText fills
// them. The texts are static so that the returned reference stays valid after the call.
const Text& yearFaultTextOf(store::DescriptionFaultKind kind)
{
    using K = store::DescriptionFaultKind;
    static constexpr Text unreadable = ourFrench("the file could not be read.", "le fichier n'a pu être lu.");
    static constexpr Text notKeyValue
        = ourFrench("\"%Key\" is neither a comment, a [section] nor key = value.",
                    "« %Key » n'est ni un commentaire, ni une [section], ni clé = valeur.");
    static constexpr Text unknownSection
        = ourFrench("the section [%Key] does not belong here.", "la section [%Key] n'a pas sa place ici.");
    static constexpr Text unknownKey
        = ourFrench("the key \"%Key\" is not known here.", "la clé « %Key » est inconnue ici.");
    static constexpr Text duplicateKey = ourFrench("\"%Key\" is given twice.", "« %Key » est donné deux fois.");
    static constexpr Text missingKey = ourFrench("\"%Key\" is missing.", "« %Key » manque.");
    static constexpr Text badValue
        = ourFrench("\"%Value\" is not a value that %Key takes.", "« %Value » n'est pas une valeur que %Key accepte.");
    static constexpr Text unknownShape = ourFrench("the program knows no transmittal shape \"%Key\".",
                                                   "le logiciel ne connaît aucune forme d'envoi « %Key ».");
    static constexpr Text unknownRule = ourFrench("the program knows no edition rule \"%Key\".",
                                                  "le logiciel ne connaît aucune règle d'édition « %Key ».");
    static constexpr Text otherYear = ourFrench("the file describes tax year %Key, not the year of its name.",
                                                "le fichier décrit l'année %Key, non celle de son nom.");
    static constexpr Text duplicateYear
        = ourFrench("the year is already described by %Key.", "l'année est déjà décrite par %Key.");
    static constexpr Text sharedFile
        = ourFrench("the record file %Key is already that of %Value.", "le fichier %Key est déjà celui de %Value.");
    static constexpr Text nextMissing
        = ourFrench("its next year %Key is not described: the year is offered without it.",
                    "son année suivante %Key n'est pas décrite : l'année est offerte sans elle.");
    // There is no default case, so a new kind needs both a text above and a case here; a kind
    // matching no case falls through to the badValue text.
    switch (kind) {
    case K::Unreadable: return unreadable;
    case K::NotKeyValue: return notKeyValue;
    case K::UnknownSection: return unknownSection;
    case K::UnknownKey: return unknownKey;
    case K::DuplicateKey: return duplicateKey;
    case K::MissingKey: return missingKey;
    case K::BadValue: return badValue;
    case K::UnknownShape: return unknownShape;
    case K::UnknownRule: return unknownRule;
    case K::OtherYearsFile: return otherYear;
    case K::DuplicateYear: return duplicateYear;
    case K::SharedFileName: return sharedFile;
    case K::NextNotDescribed: return nextMissing;
    }
    return badValue;
}

// Only the number 1 counts as set: 0, 2 or -1 read from the file all give false. The fallback is a
// number too, so 1 makes a flag default to on.
bool flag(const settings::IniFile& ini, const char* key, long fallback)
{
    return ini.readInt("Global", key, fallback) == 1;
}

// Opens the operator file only when it is there: nothing when it is missing.
records::Result openExistingOperators(store::FileSet& files, bool& missing)
{
    const auto opened = files.open(store::FileId::Users, records::OpenMode::MustExist, records::KeyRepair::Rebuild);
    // A missing file is turned into success with missing set, so callers must test missing before
    // they read from the file. Other failures are passed on unchanged.
    missing = opened.status() == records::Status::FileMissing;
    return missing ? records::Result::success() : opened;
}

}  // namespace

records::ValueOr<store::OperatorsOnFile> operatorsOnFile(const store::FileNames& names, bool createWhenMissing)
{
    // This file set lives for this call only and holds its own copy of the names.
    store::FileSet files([names] { return names; });
    // Opening with MustExist first settles the missing case before store::operatorsOnFile is
    // reached, which is how the count of a missing file stays empty without the file being
    // created.
    if (!createWhenMissing) {
        bool missing = false;
        if (auto opened = openExistingOperators(files, missing); !opened)
            return opened;
        if (missing)
            return store::OperatorsOnFile{};
    }
    return store::operatorsOnFile(files);
}

// The operator file is opened once here and closed again before returning, so the caller's file
// set is left without it. With an empty name the operators are counted and a sole one is taken;
// with three on file, say, nothing is chosen and the message gives the count.
std::optional<std::int64_t> chooseOperator(store::FileSet& files, const std::string& name, std::ostream& err)
{
    bool missing = false;
    if (auto opened = openExistingOperators(files, missing); !opened) {
        err << "nr4: " << ui::messageLine(recordMessage(opened.message(), opened.failure().values)) << "\n";
        return std::nullopt;
    }
    auto& users = files.file(store::FileId::Users);
    std::optional<std::int64_t> chosen;
    if (name.empty()) {
        // A missing file goes on as an empty count, so it ends in the "0 operators on file"
        // message and not in a read failure.
        const auto operators = missing ? records::ValueOr<store::OperatorsOnFile>(store::OperatorsOnFile{})
                                       : store::operatorsOnFile(files);
        if (!operators) {
            const auto& failed = operators.result();
            err << "nr4: " << ui::messageLine(recordMessage(failed.message(), failed.failure().values)) << "\n";
        } else if (operators->only) {
            chosen = operators->only;
        } else {
            err << "nr4: name the operator with --operator (" << operators->count << " operators on file)\n";
        }
    } else {
        // The name is put into the record first because fetch is told only which key to use and
        // takes the value to look for from the record.
        users.record().setText(store::usr("USERNAME"), name);
        if (!missing && users.fetch("KeyUserName"))
            chosen = users.record().number(store::usr("AUTOINC"));
        else
            err << "nr4: no operator is named " << name << "\n";
    }
    // Nothing was opened when the file was missing, so there is nothing to close. The chosen
    // number has been copied out of the record by now.
    if (!missing) {
        users.pause();
        files.close(store::FileId::Users);
    }
    return chosen;
}

std::string yearFaultText(const store::DescriptionFault& fault, Language language)
{
    const text::Placeholders values{
        {"File", fault.file}, {"Line", std::to_string(fault.line)}, {"Key", fault.subject}, {"Value", fault.value}};
    const Text& place = fault.line > 0 ? yearFaultPlace : yearFaultFile;
    return text::replacePlaceholders(place.in(language) + yearFaultTextOf(fault.kind).in(language), values);
}

ui::Message yearFaultNotice(const std::vector<store::DescriptionFault>& faults, Language language)
{
    std::string text = yearFaultIntro.in(language);
    // Each fault is put after its own bar, so two faults give the introduction, a bar, the first,
    // a bar and the second.
    for (const auto& fault : faults)
        text += "|" + yearFaultText(fault, language);
    return ui::notice(yearFaultTitle.in(language), text);
}

// Call this after every change of v.language, as startUp and switchLanguage do; otherwise the
// lookup file, help file and installed messages stay in the previous language.
void applyLanguage(GlobalValues& v)
{
    v.lookupName
        = std::string(v.language == Language::French ? store::frenchLookupFileName : store::englishLookupFileName);
    v.helpFile = v.language == Language::French ? "NR4Aide08.chm" : "NR4Help08.chm";
    installMessageTable(v.language);
}

StartupOutcome startUp(const StartupOptions& options)
{
    StartupOutcome out;
    GlobalValues& v = out.values;
    v.programDir = options.programDir;

    settings::IniFile kestrin(options.settingsDir / "Kestrin.ini");
    // The value read is dropped: this first read is there so that status() can tell whether the
    // file was readable. The answer is kept in a variable because it steers the write below and
    // the notice near the end.
    kestrin.read("Global", "Language");
    const bool unreadable = kestrin.status() == settings::IniStatus::Unreadable;
    out.settingsUnreadable = unreadable;

    // The working year, kept beside the data directory; a run whose command
    // line gave one keeps it.
    std::string refusedYear;
    // The choice has to come before TaxYear::current() is read below, since the payer and
    // recipient paths are built from that year. A refused year is only remembered here, because
    // its notice needs the language, which is not known yet.
    if (!workingYearFixed()) {
        const SavedYear saved = savedWorkingYear(options.settingsDir);
        if (saved.year)
            store::TaxYear::choose(saved.year->number());
        refusedYear = saved.refused;
    }
    v.currentTaxYear = store::TaxYear::current();

    // Data directory, always with its separator, written back.
    v.dataPath
        = store::withTrailingSeparator(kestrin.read("Initialization", "DataPathVANTRO", options.programDir.string()));
    // When the file could not be read, dataPath holds the default, and writing it could replace a
    // setting that is still in the file.
    if (!unreadable)
        kestrin.write("Initialization", "DataPathVANTRO", v.dataPath);
    v.fileParent = store::payerFilePath(v.dataPath, v.currentTaxYear);
    v.fileChild = store::recipientFilePath(v.dataPath, v.currentTaxYear);

    v.ravikBrand = flag(kestrin, "Ravik", 0);
    const std::string prov = kestrin.read("Global", "DefaultProv", "**");
    v.defaultProvPDL = kestrin.readInt("Global", "DefaultProvPDL", 183);
    // "**" stands for a province that is not set, whether the key is absent or holds that text.
    // The brand case replaces both the province and its number; the "BC" case sets the province
    // alone and keeps the number read above, 183 when that key is absent.
    if (prov == "**") {
        if (options.brandDefaultProvince && v.ravikBrand) {
            v.defaultProv = "QC";
            v.defaultProvPDL = store::lookupRow::provinceQC;
        } else {
            v.defaultProv = "BC";
        }
    } else {
        v.defaultProv = prov;
    }
    v.defaultCountry = kestrin.read("Global", "DefaultCountry", "CAN");
    v.defaultCountryPDL = kestrin.readInt("Global", "DefaultCountryPDL", 4);

    v.language = options.honourSavedLanguage && flag(kestrin, "Language", 0) ? Language::French : Language::English;
    v.previewForms = flag(kestrin, "PreviewFormsNR4", 1);
    v.previewReports = flag(kestrin, "PreviewRprtsNR4", 1);
    v.greenBar = flag(kestrin, "GreenBar", 1);
    v.schemaFolder = kestrin.read("Global", schemaFolderKey);
    // Has to follow the language and precede the notices, so that the names in v and the installed
    // messages agree with the texts shown.
    applyLanguage(v);

    if (unreadable) {
        auto m = ui::notice(unreadableTitle.in(v.language), unreadableText.in(v.language));
        // Both languages of the text contain "%File", so the search finds it; 5 is the length of
        // that mark.
        const auto at = m.text.find("%File");
        m.text.replace(at, 5, kestrin.path().string());
        out.notices.push_back(m);
    }

    if (!refusedYear.empty())
        out.notices.push_back(savedYearRefusedNotice(refusedYear, v.currentTaxYear, v.language));

    if (const auto& faults = store::taxYears().faults(); !faults.empty())
        out.notices.push_back(yearFaultNotice(faults, v.language));

    // A failed count leaves out.operatorsOnFile empty, which differs from 0: 0 means the count
    // succeeded and found nobody. The current operator is set only when a single one is on file.
    if (auto operators = operatorsOnFile(v.fileNames(), options.createOperatorFile)) {
        out.operatorsOnFile = operators->count;
        if (operators->only)
            v.user = *operators->only;
    } else {
        const auto& failed = operators.result();
        out.notices.push_back(recordMessage(messageTable(v.language), failed.message(), failed.failure().values));
    }
    return out;
}

void switchLanguage(Globals& globals, const std::filesystem::path& settingsDir)
{
    Language language = Language::English;
    // The new language is carried out of the update in a local variable, so the settings file is
    // written after the update has returned.
    globals.update([&](GlobalValues& v) {
        v.language = v.language == Language::French ? Language::English : Language::French;
        applyLanguage(v);
        language = v.language;
    });
    // "1" is French, matching flag(), which takes only 1 as set when startUp reads the key again.
    settings::IniFile(settingsDir / "Kestrin.ini")
        .write("Global", "Language", language == Language::French ? "1" : "0");
}

std::string dataDirectoryStatus(const GlobalValues& v)
{
    std::string dir = v.dataPath;
    // The size test keeps a lone "/" as it is, while "/data/" is shown as "/data".
    if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return (v.language == Language::French ? "Répertoire = " : "Data Dir = ") + dir;
}

}  // namespace nr4::shell
