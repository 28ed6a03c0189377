/*
 * Writes the two work files of a return. The return file takes the transmitter's record, then a
 * payer's slips, any amendment note and a summary; the summary file takes the summaries in full. A
 * pass either reads payers and recipients itself, through run(), or is fed by another reader
 * through payer(), takeSlip(), payerDone() and gone(), with keep() to finish. Both ways share the
 * filling steps and the running totals of the current payer. A Filler keeps the first refused
 * value of a record, which becomes the message that stops the pass. end() commits both files or
 * neither.
 */
#include "filing/work_file_writer.h"

#include "filing/filing_texts.h"
#include "filing/work_record_layouts.h"
#include "platform/files/safe_file.h"
#include "platform/text/windows1252.h"
#include "shell/messages.h"
#include "store/field_captions.h"
#include "store/file_names.h"
#include "store/payer_rules.h"
#include "store/users_file.h"
#include "store/transmitter_file.h"
#include "store/payer_file.h"
#include "store/lookup_file.h"
#include "store/recipient_file.h"
#include "store/recipient_rules.h"
#include "store/year_records.h"

#include <cerrno>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;
using records::Record;
using records::RecordFile;
using records::Result;
using records::Status;
using shell::Text;
using store::FileId;
using text::Money;

// The four lookups are consteval, so a field name is resolved against its layout while compiling
// and filling a slip costs no search by name in the work layouts.
consteval WorkField rct(std::string_view name) { return workField(layouts::transmitterFields, name); }
consteval WorkField slip(std::string_view name) { return workField(layouts::slipFields, name); }
consteval WorkField sums(std::string_view name) { return workField(layouts::summaryFields, name); }
consteval WorkField note(std::string_view name) { return workField(layouts::noteFields, name); }

// These become the %Where of the messages below, so they are worded to follow "for" or "pour"
// inside a sentence. Their own %Payer and %Recipient are replaced before that.
constexpr Text whereTransmitter{"the transmitter", "le transmetteur"};
constexpr Text wherePayer{"payer %Payer", "le payeur %Payer"};
constexpr Text whereRecipient{"recipient %Recipient of payer %Payer", "le bénéficiaire %Recipient du payeur %Payer"};

constexpr Text negativeText{
    "The amount of %Field for %Where is negative (%Value). A negative amount cannot be filed: correct it, then make the return again.",
    "Le montant de %Field pour %Where est négatif (%Value). Un montant négatif ne peut être produit : corrigez-le, puis refaites la déclaration."};
constexpr Text tooLargeText{
    "The value of %Field for %Where (%Value) is too large for the return, which holds at most %Digits digits.",
    "La valeur de %Field pour %Where (%Value) est trop grande pour la déclaration, qui admet au plus %Digits chiffres."};
constexpr Text notANumberText{"The value of %Field for %Where (\"%Value\") is not a whole number.",
                              "La valeur de %Field pour %Where (« %Value ») n'est pas un nombre entier."};
constexpr Text foreignCharacterText{"The text of %Field for %Where holds a character that cannot be filed.",
                                    "Le texte de %Field pour %Where contient un caractère qui ne peut être produit."};
constexpr Text fileErrorText{"The work file %File could not be written (%ErrorText).",
                             "Le fichier de travail %File n'a pu être écrit (%ErrorText)."};
// stopped() joins this to the messages about values and work files; the record messages of
// recordFailure() go out without it.
constexpr Text stoppedTail{"|The return was stopped; no work file was kept.",
                           "|La déclaration a été arrêtée; aucun fichier de travail n'a été conservé."};

// A label is found by prefix and name together, since one name can stand in several records:
// BOX16_GROSS is box 16 under SLIP but the payer's total of box 16 under SUMS.
struct FieldLabel {
    std::string_view prefix;
    std::string_view name;
    Text label;
};

// The fields a value can be refused in, as the user knows them.
constexpr FieldLabel fieldLabels[] = {
    {"RCT", "TRANSMITTERNUMERIC", {"the transmitter number", "le numéro de transmetteur"}},
    {"RCT", "FEDTRANSMITTERTYPE", {"the transmitter type", "le genre de transmetteur"}},
    {"RCT", "SUMMARYCOUNT", {"the number of summaries", "le nombre de sommaires"}},
    {"RCT", "TECHPHONE", {"the technical contact's telephone", "le téléphone de la personne-ressource technique"}},
    {"SLIP",
     "PAYERNR_ACCTNUMBERNUM",
     {"the payer's NR account number", "le numéro de compte de non-résident du payeur"}},
    {"SLIP", "INCCODE01", {"the payer's income code of line 1", "le code de revenu de la ligne 1 du payeur"}},
    {"SLIP", "INCCODE02", {"the payer's income code of line 2", "le code de revenu de la ligne 2 du payeur"}},
    {"NOTE", "NOTE", {"the amendment note", "la note de modification"}},
    {"SLIP", "BOX16_GROSS", {"box 16 (gross income, line 1)", "la case 16 (revenu brut, ligne 1)"}},
    {"SLIP", "BOX17_WITHHELD", {"box 17 (tax withheld, line 1)", "la case 17 (impôt retenu, ligne 1)"}},
    {"SLIP", "BOX26_GROSS", {"box 26 (gross income, line 2)", "la case 26 (revenu brut, ligne 2)"}},
    {"SLIP", "BOX27_WITHHELD", {"box 27 (tax withheld, line 2)", "la case 27 (impôt retenu, ligne 2)"}},
    {"SUMS", "NR_ACCTNUMBERNUM", {"the NR account number", "le numéro de compte de non-résident"}},
    {"SUMS", "CONTACTPHONE", {"the contact's telephone", "le téléphone de la personne-ressource"}},
    {"SUMS", "YEAR", {"the tax year", "l'année d'imposition"}},
    {"SUMS", "NUMBERSLIPS", {"the number of slips", "le nombre de feuillets"}},
    {"SUMS", "REMITTERTYPE", {"the remitter type", "le genre de remettant"}},
    {"SUMS", "BOX16_GROSS", {"the total of box 16", "le total de la case 16"}},
    {"SUMS", "BOX17_WITHHELD", {"the total of box 17", "le total de la case 17"}},
    {"SUMS", "BOX26_GROSS", {"the total of box 26", "le total de la case 26"}},
    {"SUMS", "BOX27_WITHHELD", {"the total of box 27", "le total de la case 27"}},
    {"SUMS",
     "GROSSNR601_602",
     {"the gross income reported on NR601 and NR602", "le revenu brut déclaré sur les NR601 et NR602"}},
    {"SUMS", "TAXNR601_602", {"the tax reported on NR601 and NR602", "l'impôt déclaré sur les NR601 et NR602"}},
    // Fields filled from a record field of another name.
    {"SLIP", "STATE", {"Province", "Province"}},
    {"SLIP", "PAYERREMITTERIDENT", {"Identifier", "Code de tri"}},
    {"SLIP", "COUNTRYCODE01", {"the payer's currency of line 1", "la devise de la ligne 1 du payeur"}},
    {"SLIP", "COUNTRYCODE02", {"the payer's currency of line 2", "la devise de la ligne 2 du payeur"}},
    {"RCT", "COUNTRY_CODE", {"Country", "Pays"}},
    {"RCT", "LANGCODE", {"Language", "Langue"}},
};

// The record each work record is filled from, whose fields mostly share their names.
constexpr std::pair<std::string_view, std::string_view> filledFrom[]
    = {{"SLIP", "EMP"}, {"SUMS", "PYR"}, {"RCT", "TRA"}};

// Three sources in turn: the table above, then the caption of the record field the value came
// from, then the bare name. CITY of a slip is not in the table, so the caption of EMP:CITY is
// asked for; if that is empty the user reads SLIP:CITY. The table comes first, so an entry there
// overrides a caption of the same name.
std::string fieldLabel(std::string_view prefix, const WorkField& field, Language language)
{
    for (const auto& l : fieldLabels)
        if (l.prefix == prefix && l.name == field.name)
            return l.label.in(language);
    for (const auto& [work, record] : filledFrom)
        if (work == prefix)
            if (auto caption = store::fieldCaption(std::string(record) + ":" + std::string(field.name), language);
                !caption.empty())
                return caption;
    return std::string(prefix) + ":" + std::string(field.name);
}

// Why the pass stops: the message without its tail.
struct Stop {
    // Points at one of the constant texts above, which outlive any Stop. stopped() reads it
    // without a check, so it must be set before a Stop is handed on.
    const Text* text = nullptr;
    text::Placeholders values;
};

// Fills one work record and remembers the first value refused.
class Filler {
public:
    Filler(WorkRecord& record, Language language)
        : m_record(record)
        , m_language(language)
    {
    }

    // text() takes UTF-8 and can be refused. bytes() passes on no refusal, so what is given to it
    // must already be Windows-1252.
    void text(const WorkField& f, std::string_view utf8) { note(m_record.setText(f, utf8), f, utf8); }
    void bytes(const WorkField& f, std::string_view windows1252) { m_record.setBytes(f, windows1252); }
    // A value refused is put in words only then: most are taken.
    void digits(const WorkField& f, std::int64_t value)
    {
        if (const auto fault = m_record.setDigits(f, value); fault != FieldFault::None)
            note(fault, f, std::to_string(value));
    }
    void digits(const WorkField& f, std::string_view textValue)
    {
        note(m_record.setDigits(f, textValue), f, textValue);
    }
    void cents(const WorkField& f, Money amount)
    {
        if (const auto fault = m_record.setCents(f, amount); fault != FieldFault::None)
            note(fault, f, amount.format(true, m_language));
    }

    // A cheap question to ask before stop(), whose caller must first put together the text of the
    // place.
    bool failed() const { return m_fault.has_value(); }

    // The refusal as a message naming the field and where it belongs.
    std::optional<Stop> stop(const std::string& where) const
    {
        if (!m_fault)
            return std::nullopt;
        Stop s;
        switch (m_fault->fault) {
        case FieldFault::Negative: s.text = &negativeText; break;
        case FieldFault::TooLarge: s.text = &tooLargeText; break;
        case FieldFault::NotANumber: s.text = &notANumberText; break;
        // Whatever is not one of the three faults above is told as a character that cannot be
        // filed; a new kind of fault needs its own case or it will be worded so.
        default: s.text = &foreignCharacterText; break;
        }
        // All four values are given whichever text was chosen; only the text for a value too large
        // uses %Digits, the width of the field.
        s.values = {{"Field", fieldLabel(m_record.layout().prefix, m_fault->field, m_language)},
                    {"Where", where},
                    {"Value", m_fault->value},
                    {"Digits", std::to_string(m_fault->field.length)}};
        return s;
    }

private:
    // Holds copies, since the field passed in is often a temporary and the value a view into a
    // record buffer that is soon read over.
    struct Fault {
        WorkField field;
        FieldFault fault;
        std::string value;
    };
    // Filling goes on after a refusal, but later ones are dropped: when SURNAME_1 and CITY of a
    // slip are both refused, the user is told of SURNAME_1, which is filled first.
    void note(FieldFault fault, const WorkField& f, std::string_view value)
    {
        if (fault != FieldFault::None && !m_fault)
            m_fault = Fault{f, fault, std::string(value)};
    }

    WorkRecord& m_record;
    Language m_language;
    std::optional<Fault> m_fault;
};

std::string textOf(const Record& r, records::FieldRef field) { return std::string(r.text(field)); }

// A postal code with a blank as its fourth character loses that blank (A1A 1A1 gives A1A1A1).
std::string closedUp(std::string_view windows1252)
{
    // Just one blank at that very place goes: "A1A  1A1" keeps its second blank, and "A1 A1A1" is
    // left as it is. The length test guards the look at the fourth character of a short code.
    std::string code(windows1252);
    if (code.size() >= 4 && code[3] == ' ')
        code.erase(3, 1);
    return code;
}

// With closeUp, the form given by filedCanadianPostalCode() is tried first. A code it does not
// take is still filed, converted and with its blank closed up, so this method itself judges no
// postal code; a refusal can come only from characters outside Windows-1252.
void postalCode(Filler& fill, const WorkField& f, std::string_view utf8, bool closeUp)
{
    // A Canadian code is filed as the check before filing reads it.
    if (closeUp)
        if (const auto filed = store::filedCanadianPostalCode(utf8)) {
            fill.bytes(f, *filed);
            return;
        }
    const auto bytes = text::toWindows1252(utf8);
    if (!bytes)
        fill.text(f, utf8);  // refused there
    else
        fill.bytes(f, closeUp ? closedUp(*bytes) : *bytes);
}

// The first three characters of a code field ("CAN " gives "CAN").
std::string_view code3(std::string_view code) { return text::firstCharacters(code, 3); }
std::string_view code3(const Record& r, records::FieldRef field) { return code3(r.text(field)); }
std::string_view code3(const Record& r, int field) { return code3(r.text(field)); }

// The recipient fields a slip is made of.
struct RecipientFields {
    // Field numbers are looked up once from the file definition, so that filling thousands of
    // slips does not search by name for each value. The fields of later layouts go through
    // fieldIndex(), whose result may be negative.
    explicit RecipientFields(const records::FileDef& d)
        : surname1(d.requiredFieldIndex(store::emp("SURNAME_1")))
        , given1(d.requiredFieldIndex(store::emp("GIVEN_1")))
        , initial1(d.requiredFieldIndex(store::emp("INITIAL_1")))
        , surname2(d.requiredFieldIndex(store::emp("SURNAME_2")))
        , given2(d.requiredFieldIndex(store::emp("GIVEN_2")))
        , initial2(d.requiredFieldIndex(store::emp("INITIAL_2")))
        , rcptType(d.requiredFieldIndex(store::emp("RCPTTYPE")))
        , name01(d.requiredFieldIndex(store::emp("NAME_01")))
        , name02(d.requiredFieldIndex(store::emp("NAME_02")))
        , addr01(d.requiredFieldIndex(store::emp("ADDR_01")))
        , addr02(d.requiredFieldIndex(store::emp("ADDR_02")))
        , city(d.requiredFieldIndex(store::emp("CITY")))
        , country(d.requiredFieldIndex(store::emp("COUNTRY_CODE")))
        , prov(d.requiredFieldIndex(store::emp("PROV")))
        , pcode(d.requiredFieldIndex(store::emp("PCODE")))
        , taxCountry(d.requiredFieldIndex(store::emp("TAXCOUNTRYCODE")))
        , foreignSin(d.requiredFieldIndex(store::emp("FOREIGNSIN")))
        , userId(d.requiredFieldIndex(store::emp("USER_ID")))
        , box16(d.requiredFieldIndex(store::emp("BOX16_GROSS")))
        , box17(d.requiredFieldIndex(store::emp("BOX17_WITHHELD")))
        , box18(d.requiredFieldIndex(store::emp("BOX18_EXEMPTCODE")))
        , box26(d.requiredFieldIndex(store::emp("BOX26_GROSS")))
        , box27(d.requiredFieldIndex(store::emp("BOX27_WITHHELD")))
        , box28(d.requiredFieldIndex(store::emp("BOX28_EXEMPTCODE")))
        , printNr(d.requiredFieldIndex(store::emp("PRINT_NR")))
        , ownCodes(d.fieldIndex(store::empLater("SLIPINCCODE01")) >= 0)
        , cinKind(d.fieldIndex(store::empLater("CINKIND")))
        , cin(d.fieldIndex(store::empLater("CIN")))
    {
    }
    int surname1, given1, initial1, surname2, given2, initial2, rcptType, name01, name02, addr01, addr02, city, country,
        prov, pcode, taxCountry, foreignSin, userId, box16, box17, box18, box26, box27, box28, printNr;
    // What a later year's layout adds: the slip's own codes, the Canadian number (-1 without).
    bool ownCodes;
    // A negative number must not be used to read a record; fillSlip() tests for it and files an
    // empty value instead.
    int cinKind, cin;
};

// The payer fields every slip of the payer repeats.
struct PayerSlipFields {
    // The account is read once for each payer taken, in payer(). The codes and currencies are read
    // from here only where the recipient layout has none of its own.
    explicit PayerSlipFields(const records::FileDef& d)
        : account(d.requiredFieldIndex(store::pyr("NR_ACCTNUMBER")))
        , incCode01(d.requiredFieldIndex(store::pyr("INCCODE01")))
        , incCode02(d.requiredFieldIndex(store::pyr("INCCODE02")))
        , currency01(d.requiredFieldIndex(store::pyr("CURRENCYCODE01")))
        , currency02(d.requiredFieldIndex(store::pyr("CURRENCYCODE02")))
    {
    }
    int account, incCode01, incCode02, currency01, currency02;
};

// A recipient type or similar one-character number; blank or anything else reads 0.
int smallNumber(std::string_view value)
{
    // Blanks at the end are dropped before the length is tested: "3 " reads 3, while "12", " 3",
    // "x" and an empty text read 0.
    value = text::trimRight(value);
    if (value.size() != 1 || value[0] < '0' || value[0] > '9')
        return 0;
    return value[0] - '0';
}

// The account number's three parts: three letters, six digits, six more
// characters. Letters go blank when the digits read as zero.
std::string accountBytes(std::string_view account)
{
    // An account that cannot be converted turns into fifteen blanks and is not refused here. The
    // fixed length lets accountNumber() cut at 3 and 9 without looking at the size: "ABC12" is
    // padded and a longer text is cut off.
    auto bytes = text::toWindows1252(account).value_or(std::string());
    bytes.resize(15, ' ');
    return bytes;
}

// The record must be the one that fill writes to, because the digit part is read back from it
// after it is filled.
void accountNumber(Filler& fill, WorkRecord& record, std::string_view bytes, const WorkField& alpha,
                   const WorkField& digits, const WorkField& rest)
{
    fill.bytes(alpha, bytes.substr(0, 3));
    // A blank digit part stays blank, as stored (zeros would pass for a
    // number), and reads as zero: the letters go with it.
    const auto stored = bytes.substr(3, 6);
    const bool blankDigits = stored.find_first_not_of(' ') == std::string_view::npos;
    if (blankDigits)
        fill.bytes(digits, stored);
    else
        fill.digits(digits, stored);
    fill.bytes(rest, bytes.substr(9, 6));
    // For "ABC000000" the digits read back as 0 and the letters already filled are overwritten
    // with blanks; "ABC000123" keeps them. Digits that give no number count as 1 here, so the
    // letters stay and only the refusal noted above matters.
    if (blankDigits || record.number(digits).value_or(1) == 0)
        fill.bytes(alpha, "");
}

struct Contact {
    std::string name;
    std::int64_t phone = 0;
};

// The operator's contact: given name clipped, one blank, surname; blank and
// 0 when there is no such operator.
std::optional<Contact> operatorContact(RecordFile& users, std::int64_t user, Result& failure)
{
    // The two kinds of "nothing" differ: an operator who is not set or not found gives a blank
    // Contact and the pass goes on, while a failed read gives no value at all and leaves its
    // reason in failure.
    if (user <= 0)
        return Contact{};
    // The key value is put into a cleared buffer, where fetch() takes it from; the found record
    // then replaces it in the same buffer.
    users.record().clear();
    users.record().setNumber(store::usr("AUTOINC"), user);
    const auto found = users.fetch("KeyAutoInc");
    if (found.status() == Status::NotFound)
        return Contact{};
    if (!found) {
        failure = found;
        return std::nullopt;
    }
    const auto& r = users.record();
    // The given name loses its padding so that just one blank parts the names: "ANNA      " and
    // "ROY" give "ANNA ROY".
    const std::string given(text::trimRight(r.text(store::usr("CONTACTGIVENNAME"))));
    const std::string surname(r.text(store::usr("CONTACTSURNAME")));
    // Without a given name the surname stands alone, not behind a blank.
    return Contact{given.empty() ? surname : given + " " + surname, r.number(store::usr("CONTACTPHONE"))};
}

}  // namespace

// CAN stands in when no row is set, when the lookup file is missing and when the row is not found.
// Any other trouble gives no value and fills failure, so the caller must test the result before
// reading it.
std::optional<std::string> transmitterCountryCode(store::FileSet& files, std::int64_t row, Result& failure)
{
    if (row <= 0)
        return std::string("CAN");
    const auto opened = files.open(FileId::Lookup);
    if (!opened) {
        if (opened.status() == Status::FileMissing)
            return std::string("CAN");
        failure = opened;
        return std::nullopt;
    }
    auto& lookup = files.file(FileId::Lookup);
    lookup.record().clear();
    lookup.record().setNumber(store::loo("AUTOINC"), row);
    const auto found = lookup.fetch("KeyAutoInc");
    std::optional<std::string> country;
    // Copied out of the record buffer, since the file is closed below before the value is
    // returned.
    if (found)
        country = std::string(code3(lookup.record(), store::loo("ABBREVIATION")));
    else if (found.status() == Status::NotFound)
        country = "CAN";
    else
        failure = found;
    // Found, not found and failed all pass here, so once opened the lookup file is closed on each
    // of these ways out.
    files.close(FileId::Lookup);
    return country;
}

namespace {

// A work file written under a temporary name; removed unless it is committed.
class PendingFile {
public:
    explicit PendingFile(fs::path target)
        : m_file(std::move(target))
    {
    }

    const fs::path& target() const { return m_file.target(); }
    bool open() { return m_file.open(); }
    bool write(std::string_view bytes) { return m_file.write(bytes); }
    // Overwrites bytes already written; the last write before closing.
    bool rewrite(std::streamoff at, std::string_view bytes)
    {
        // The position is cast to an unsigned type, so it must not be negative; end() passes 0.
        return m_file.writeAt(static_cast<std::uint64_t>(at), bytes);
    }
    bool close() { return m_file.good(); }
    bool commit() { return m_file.commit(); }
    // Takes back a committed file when a later one cannot follow it.
    void withdraw()
    {
        // The error code keeps remove() from throwing, and its value is dropped: the caller is
        // already about to report why the other file could not be committed. A file that is still
        // uncommitted is left alone here.
        std::error_code ec;
        if (m_file.committed())
            fs::remove(m_file.target(), ec);
    }
    const std::string& error() const { return m_file.error(); }

private:
    files::SafeFile m_file;
};

}  // namespace

// One run of the pass: on its own, or alongside the check before filing.
class WorkFilePass {
public:
    // Nothing is opened yet; begin() does that, where a failure can be told and returned as a
    // result.
    WorkFilePass(const FilingRun& run, const Record& transmitter, store::FileSet& files, ui::Ui& ui)
        : m_run(run)
        , m_transmitter(transmitter)
        , m_files(files)
        , m_ui(ui)
        , m_language(run.language)
        , m_data(returnWorkFilePath(run.workDirectory))
        , m_sums(summaryWorkFilePath(run.workDirectory))
    {
    }

    // Closes the files on the ways out that did not pass through finish(), such as an exception or
    // a pass fed from outside that is dropped before keep(). The end already recorded is handed
    // back in, so the result is not changed.
    ~WorkFilePass() { finish(m_result.end); }

    MakeFileResult run();

    // Alongside the check: what stops the pass is held, and told by keep().
    void holdWhatStops() { m_holding = true; }
    // The work files' records as the check reads them.
    std::vector<int> recipientFields(const records::FileDef& d) const;
    // For one payer the calls come in the order payer(), takeSlip() for its recipients,
    // payerDone(). The totals, the slip count and the account number belong to one payer at a
    // time, so payers cannot be interleaved.
    void payer(const Record& payer);
    bool takeSlip(const Record& payer, const Record& recipient);
    void payerDone(const Record& payer);
    bool gone(long long done, long long total);
    bool cancelled() const { return m_cancelled; }
    // The progress closes at the end of the read, before the problems are shown.
    void endRead() { m_progress.reset(); }
    MakeFileResult keep();
    // No value means go on; a value is the result of a pass that has already been told and
    // finished, and is to be returned as it is. The private steps that return the same type follow
    // this rule.
    std::optional<MakeFileResult> begin();

private:
    MakeFileResult stopped(const Stop& stop)
    {
        const std::string en = std::string(stop.text->en) + std::string(stoppedTail.en);
        const std::string fr = std::string(stop.text->fr) + std::string(stoppedTail.fr);
        tell(ui::notice(returnTitle.in(m_language), text::replacePlaceholders(Text{en, fr}.in(m_language), stop.values),
                        ui::Beep::Exclamation));
        return finish(ui::RunEnd::Failed);
    }
    // Used for trouble in reading the program's records, where the message comes from the failure
    // itself and not from the texts above.
    MakeFileResult recordFailure(const Result& failure)
    {
        tell(shell::recordMessage(failure.message(), failure.failure().values));
        return finish(ui::RunEnd::Failed);
    }
    MakeFileResult fileFailure(const PendingFile& file)
    {
        return stopped({&fileErrorText, {{"File", file.target().filename().string()}, {"ErrorText", file.error()}}});
    }
    MakeFileResult finish(ui::RunEnd end)
    {
        // The end may be set again by a later call, but the files are closed only once. They are
        // the two that begin() opens; the recipient file is used by the pass without being opened
        // or closed by it.
        m_result.end = end;
        if (!m_finished) {
            m_finished = true;
            m_files.close(FileId::Payer);
            m_files.close(FileId::Users);
        }
        return m_result;
    }
    void tell(ui::Message message)
    {
        // While holding, the first message wins: it names the cause, and those that follow from it
        // are dropped.
        if (!m_holding)
            m_ui.show(message);
        else if (!m_held)
            m_held = std::move(message);
    }
    // Once stopped, the records that follow are passed by.
    bool halt(const std::optional<MakeFileResult>& stop)
    {
        // The mark is not taken back during the pass. payer() looks at it, so after a stop no
        // further payer is taken, while the reader that feeds the pass can carry on with its own
        // work.
        if (stop)
            m_halted = true;
        return m_halted;
    }

    // Trimmed, because the callers compare it with one-character values and a padded "1 " would
    // match none of them.
    std::string dataType() const { return std::string(text::trimRight(m_transmitter.text(store::tra("FEDDATATYPE")))); }
    std::string_view reportCode() const
    {
        // The view returned points at a literal and not at the local type, so m_slipReportCode can
        // hold it for the whole pass. A type other than 1, 2 or 3 gives an empty code.
        const auto type = dataType();
        return type == "1" ? "O" : type == "2" ? "A" : type == "3" ? "C" : "";
    }
    std::optional<MakeFileResult> removeEarlierFiles();
    std::optional<MakeFileResult> writeSlip(const Record& payer, const Record& recipient);
    std::optional<MakeFileResult> endPayer(const Record& payer);
    MakeFileResult end();
    std::optional<Stop> fillTransmitter(WorkRecord& record, const std::string& country);
    std::optional<Stop> fillSlip(WorkRecord& record, const Record& payer, const Record& recipient,
                                 const RecipientFields& f, const PayerSlipFields& pf, std::string_view account,
                                 std::string_view reportCode);
    std::optional<Stop> fillSummary(WorkRecord& record, const Record& payer, const Contact& operatorDefaults);
    std::optional<MakeFileResult> writeNote(const Record& payer);
    std::string payerWhere(const Record& payer) const
    {
        return text::replacePlaceholders(wherePayer.in(m_language), {{"Payer", payerLabel(payer)}});
    }

    // The run, the transmitter, the files and the user interface are held by reference and must
    // outlive the pass. This matters most for WorkFilesAlongside, whose pass lives on after its
    // constructor returns.
    const FilingRun& m_run;
    const Record& m_transmitter;
    store::FileSet& m_files;
    ui::Ui& m_ui;
    Language m_language;
    // Takes the transmitter's record, the slips, the notes and the first workRecordSize bytes of
    // each summary; m_sums below takes the summaries whole.
    PendingFile m_data;
    PendingFile m_sums;
    // While payers are read, the slip count in here is that of the current payer. end() replaces
    // it with m_allSlips, the count over all payers whose summary was written.
    MakeFileResult m_result;
    // Running totals of the current payer, checked against their fields when the summary is written.
    Money m_box16, m_box17, m_box26, m_box27;
    std::int64_t m_allSlips = 0;
    // Set by begin().
    std::optional<Contact> m_contact;
    // Kept after it is first written, because end() fills in the number of summaries and writes
    // the same record again.
    std::optional<WorkRecord> m_header;
    std::optional<WorkRecord> m_slipRecord;
    std::optional<RecipientFields> m_fields;
    std::optional<PayerSlipFields> m_payerFields;
    std::unique_ptr<StepProgress> m_progress;
    std::string m_kind;
    std::string_view m_slipReportCode;
    std::string m_account;  // of the current payer
    // Also guards m_account, which still holds the number of an earlier payer when the present one
    // is not taken.
    bool m_payerTaken = false;
    bool m_holding = false;
    bool m_halted = false;
    bool m_cancelled = false;
    bool m_finished = false;
    std::optional<ui::Message> m_held;
};

// Fills everything but SUMMARYCOUNT, which is not known until the last payer is done and is added
// by end().
std::optional<Stop> WorkFilePass::fillTransmitter(WorkRecord& record, const std::string& country)
{
    const auto& t = m_transmitter;
    Filler fill(record, m_language);
    fill.digits(rct("RCTTYPE"), 916);
    const auto type = dataType();
    // Types 2 and 3 both go as A in this record; only the slips tell them apart, as A and C,
    // through reportCode().
    fill.text(rct("FEDDATATYPE"), type == "1" ? "O" : (type == "2" || type == "3") ? "A" : "");
    fill.text(rct("TRANSMITTERALPHA"), "MM");
    fill.digits(rct("TRANSMITTERNUMERIC"), t.number(store::tra("FEDMMNUMBER")));
    fill.digits(rct("FEDTRANSMITTERTYPE"), t.text(store::tra("FEDTRANSMITTERTYPE")));
    fill.text(rct("NAME01"), t.text(store::tra("NAME01")));
    fill.text(rct("NAME02"), t.text(store::tra("NAME02")));
    fill.text(rct("ADDR01"), t.text(store::tra("ADDR01")));
    fill.text(rct("ADDR02"), t.text(store::tra("ADDR02")));
    fill.text(rct("CITY"), t.text(store::tra("CITY")));
    fill.text(rct("PROV"), t.text(store::tra("PROV")));
    fill.text(rct("COUNTRY_CODE"), country);
    postalCode(fill, rct("POSTCODE"), t.text(store::tra("POSTCODE")), true);
    fill.text(rct("TECHNAME"), t.text(store::tra("TECHNAME")));
    fill.digits(rct("TECHPHONE"), t.number(store::tra("TECHPHONE")));
    fill.text(rct("LANGCODE"), text::trimRight(t.text(store::tra("LANGUAGEISFRENCH"))) == "1" ? "F" : "E");
    fill.text(rct("TECHEMAIL"), t.text(store::tra("TECHEMAIL")));
    // The label is built whether or not something was refused; with one transmitter to a return
    // this costs nothing, unlike in fillSlip().
    return fill.stop(whereTransmitter.in(m_language));
}

// The one slip record is used again for all recipients, so each field must be written on every
// call, with an empty value where there is none. A field filled only under a condition would carry
// the last recipient's value into the next slip.
std::optional<Stop> WorkFilePass::fillSlip(WorkRecord& record, const Record& payer, const Record& recipient,
                                           const RecipientFields& f, const PayerSlipFields& pf,
                                           std::string_view account, std::string_view reportCode)
{
    const auto& e = recipient;
    Filler fill(record, m_language);
    fill.digits(slip("RCTTYPE"), 220);
    fill.text(slip("SURNAME_1"), e.text(f.surname1));
    fill.text(slip("GIVEN_1"), e.text(f.given1));
    fill.text(slip("INITIAL_1"), e.text(f.initial1));
    fill.text(slip("SURNAME_2"), e.text(f.surname2));
    fill.text(slip("GIVEN_2"), e.text(f.given2));
    fill.text(slip("INITIAL_2"), e.text(f.initial2));
    // Individuals and joint accounts are named by their persons.
    const bool organisation = smallNumber(e.text(f.rcptType)) >= 3;
    // For a type below 3 the names are filed empty even if the recipient record holds some. Type
    // 0, the reading of a blank or odd type, is handled like a person too.
    fill.text(slip("NAME_01"), organisation ? e.text(f.name01) : "");
    fill.text(slip("NAME_02"), organisation ? e.text(f.name02) : "");
    fill.text(slip("ADDR_01"), e.text(f.addr01));
    fill.text(slip("ADDR_02"), e.text(f.addr02));
    fill.text(slip("CITY"), e.text(f.city));
    // Cut to three characters before it is compared, so that a stored "CAN " counts as CAN. The
    // state, the country filed and the handling of the postal code all rest on this one value; a
    // country other than USA and CAN gets ZZ as its state.
    const std::string_view country = code3(e, f.country);
    // A Canadian address keeps its province as a United States one keeps its state.
    fill.text(slip("STATE"), country == "USA" || country == "CAN" ? e.text(f.prov) : "ZZ");
    fill.text(slip("COUNTRY_CODE"), country);
    // Only a Canadian code is closed up. In a foreign code the blank may belong there: "SW1 1AA"
    // has one as its fourth character and keeps it.
    postalCode(fill, slip("PCODE"), e.text(f.pcode), country == "CAN");
    fill.text(slip("TAXCOUNTRYCODE"), code3(e, f.taxCountry));
    const auto sin = text::trimRight(e.text(f.foreignSin));
    fill.text(slip("FOREIGNSIN"), sin.empty() ? std::string_view("00000000000000000000") : e.text(f.foreignSin));
    // The account comes ready as fifteen bytes from payer(), which converts it once for all the
    // payer's slips.
    accountNumber(fill, record, account, slip("PAYERNR_ACCTNUMBERALPHA"), slip("PAYERNR_ACCTNUMBERNUM"),
                  slip("PAYERNR_ACCTNUMBERBLANKS"));
    fill.text(slip("RCPTTYPE"), e.text(f.rcptType));
    fill.text(slip("PAYERREMITTERIDENT"), e.text(f.userId));
    // A slip of a year with codes per slip takes the recipient's own where set.
    fill.digits(slip("INCCODE01"), f.ownCodes ? store::slipIncomeCode(payer, e, 1) : payer.text(pf.incCode01));
    // The one mark ownCodes decides for the codes and the currencies of both lines. With it set,
    // the choice between the recipient's value and the payer's is left to the store functions;
    // without it the payer's fields are read directly.
    fill.text(slip("COUNTRYCODE01"), code3(f.ownCodes ? store::slipCurrency(payer, e, 1) : payer.text(pf.currency01)));
    fill.cents(slip("BOX16_GROSS"), e.money(f.box16));
    fill.cents(slip("BOX17_WITHHELD"), e.money(f.box17));
    fill.text(slip("BOX18_EXEMPTCODE"), e.text(f.box18));
    fill.digits(slip("INCCODE02"), f.ownCodes ? store::slipIncomeCode(payer, e, 2) : payer.text(pf.incCode02));
    fill.text(slip("COUNTRYCODE02"), code3(f.ownCodes ? store::slipCurrency(payer, e, 2) : payer.text(pf.currency02)));
    fill.cents(slip("BOX26_GROSS"), e.money(f.box26));
    fill.cents(slip("BOX27_WITHHELD"), e.money(f.box27));
    fill.text(slip("BOX28_EXEMPTCODE"), e.text(f.box28));
    fill.text(slip("REPORTCODE"), reportCode);
    // Older layouts lack these two fields and give a negative number, so an empty value is filed
    // for them.
    fill.text(slip("CINKIND"), f.cinKind >= 0 ? text::trimBlanks(e.text(f.cinKind)) : std::string_view());
    fill.text(slip("CIN"), f.cin >= 0 ? text::trimBlanks(e.text(f.cin)) : std::string_view());
    // Asked first, so that the labels of payer and recipient are not put together for slips that
    // are in order.
    if (!fill.failed())
        return std::nullopt;
    return fill.stop(text::replacePlaceholders(
        whereRecipient.in(m_language), {{"Payer", payerLabel(payer)}, {"Recipient", recipientLabel(recipient)}}));
}

// Must run while the count and the box totals are still those of this payer, that is before the
// next call of payer().
std::optional<Stop> WorkFilePass::fillSummary(WorkRecord& record, const Record& payer, const Contact& operatorDefaults)
{
    const auto& p = payer;
    Filler fill(record, m_language);
    fill.digits(sums("RCTTYPE"), 421);
    accountNumber(fill, record, accountBytes(payer.text(store::pyr("NR_ACCTNUMBER"))), sums("NR_ACCTNUMBERALPHA"),
                  sums("NR_ACCTNUMBERNUM"), sums("NR_ACCTNUMBERBLANKS"));
    fill.text(sums("SLIPNAME_01"), p.text(store::pyr("SLIPNAME_01")));
    fill.text(sums("SLIPNAME_02"), p.text(store::pyr("SLIPNAME_02")));
    fill.text(sums("FILERNAME_03"), p.text(store::pyr("FILERNAME_03")));
    fill.text(sums("SLIPADDR_01"), p.text(store::pyr("SLIPADDR_01")));
    fill.text(sums("SLIPADDR_02"), p.text(store::pyr("SLIPADDR_02")));
    fill.text(sums("SLIPCITY"), p.text(store::pyr("SLIPCITY")));
    fill.text(sums("SLIPPROV"), p.text(store::pyr("SLIPPROV")));
    fill.text(sums("SLIPCOUNTRY_CODE"), code3(p, store::pyr("SLIPCOUNTRY_CODE")));
    postalCode(fill, sums("SLIPPCODE"), p.text(store::pyr("SLIPPCODE")), true);
    // A zero means that the payer has a contact of its own. Otherwise the name and telephone of
    // the operator are filed, read once in begin().
    const bool own = p.number(store::pyr("CONTACTDEFAULT")) == 0;
    // Both choices are strings of their own, so the view passed on stays good until the call is
    // over, and a refused value is copied by the Filler.
    fill.text(sums("CONTACTNAME"), own ? textOf(p, store::pyr("CONTACTNAME")) : operatorDefaults.name);
    fill.digits(sums("CONTACTPHONE"), own ? p.number(store::pyr("CONTACTPHONE")) : operatorDefaults.phone);
    fill.digits(sums("YEAR"), p.text(store::pyr("YEAR")));
    // Still this payer's count at this point, not that of the whole return.
    fill.digits(sums("NUMBERSLIPS"), m_result.slips);
    fill.digits(sums("REMITTERTYPE"), p.text(store::pyr("REMITTERTYPE")));
    // A total can be refused although all its slips were taken, for the sum may outgrow a field
    // that each single amount fits.
    fill.cents(sums("BOX16_GROSS"), m_box16);
    fill.cents(sums("BOX17_WITHHELD"), m_box17);
    fill.cents(sums("BOX26_GROSS"), m_box26);
    fill.cents(sums("BOX27_WITHHELD"), m_box27);
    fill.cents(sums("GROSSNR601_602"), p.money(p.field(store::pyr("GROSSNR601_602"))));
    fill.cents(sums("TAXNR601_602"), p.money(p.field(store::pyr("TAXNR601_602"))));
    fill.text(sums("INCCODE01"), p.text(store::pyr("INCCODE01")));
    fill.text(sums("INCCODE02"), p.text(store::pyr("INCCODE02")));
    fill.text(sums("CURRENCYCODE01"), code3(p, store::pyr("CURRENCYCODE01")));
    fill.text(sums("CURRENCYCODE02"), code3(p, store::pyr("CURRENCYCODE02")));
    fill.text(sums("KESTRINPAYERUSER_ID"), p.text(store::pyr("USER_ID")));
    fill.digits(sums("KESTRINRCTDISKNUMBER"), 1);
    return fill.stop(payerWhere(payer));
}

// The note an amended payer's summary carries, cut into note records: a
// note of 2,000 characters outgrows any one record.
std::optional<MakeFileResult> WorkFilePass::writeNote(const Record& payer)
{
    const auto text = store::filedAmendmentNote(payer);
    // No note text means no note record at all, and the summary follows the slips directly.
    if (text.empty())
        return std::nullopt;
    WorkRecord record(noteLayout());
    Filler fill(record, m_language);
    fill.digits(note("RCTTYPE"), 423);
    // The whole note is converted before it is cut. In Windows-1252 a character is one byte, so a
    // cut at any place cannot split one, as it could in UTF-8.
    const auto bytes = text::toWindows1252(text);
    if (!bytes) {
        fill.text(note("NOTE"), text);  // refused there, named
        // The stop is read without a test: this rests on setText() refusing the same text that
        // toWindows1252() has just turned down.
        return stopped(*fill.stop(payerWhere(payer)));
    }
    const auto size = static_cast<std::size_t>(note("NOTE").length);
    // Were the field 200 wide, a note of 450 characters would give three records with 200, 200 and
    // 50 of them. The same record serves for all pieces, so the last, shorter one counts on
    // setBytes() clearing the rest of the field.
    for (std::size_t at = 0; at < bytes->size(); at += size) {
        fill.bytes(note("NOTE"), std::string_view(*bytes).substr(at, size));
        if (!m_data.write(record.bytes()))
            return fileFailure(m_data);
    }
    return std::nullopt;
}

std::optional<MakeFileResult> WorkFilePass::removeEarlierFiles()
{
    // Nothing of an earlier run may remain to be mistaken for this one.
    const auto dir = m_run.workDirectory;
    // The slip work file is removed as well, though this pass does not write one: left over, it
    // would not belong to the new return.
    for (const auto& name : {store::returnWorkFileName, store::summaryWorkFileName, store::slipWorkFileName}) {
        const fs::path path = dir / std::string(name);
        std::error_code ec;
        // The error code keeps remove() from throwing, and a file that was not there is no error.
        // Whether the file is still there afterwards is what decides, not the code.
        fs::remove(path, ec);
        files::removeStaleTemporaries(path);
        if (fs::exists(path)) {
            // The system's own reason is told if there is one; a file that remains although
            // remove() reported nothing is described as in use.
            return stopped(
                {&fileErrorText, {{"File", std::string(name)}, {"ErrorText", ec ? ec.message() : "in use"}}});
        }
    }
    return std::nullopt;
}

std::optional<MakeFileResult> WorkFilePass::begin()
{
    Result failure;
    // Opened here together with the users file; both are closed again by finish(), which each way
    // of stopping passes through.
    if (auto r = m_files.open(FileId::Payer); !r)
        return recordFailure(r);
    if (auto r = m_files.open(FileId::Users); !r)
        return recordFailure(r);
    m_contact = operatorContact(m_files.file(FileId::Users), m_run.user, failure);
    if (!m_contact)
        return recordFailure(failure);
    const auto country = transmitterCountryCode(m_files, m_transmitter.number(store::tra("PDL_COUNTRY")), failure);
    if (!country)
        return recordFailure(failure);

    // Both files are opened before a byte is written, so a folder that cannot be written to stops
    // the pass before any slip is filled.
    if (!m_data.open())
        return fileFailure(m_data);
    if (!m_sums.open())
        return fileFailure(m_sums);

    m_header.emplace(transmitterLayout());
    if (auto stop = fillTransmitter(*m_header, *country))
        return stopped(*stop);
    // Written now, without its count, to take the first place in the file; end() writes over it at
    // position 0.
    if (!m_data.write(m_header->bytes()))
        return fileFailure(m_data);

    // The recipient file is not opened by this pass, so whoever starts the pass must have it
    // ready. Its layout decides whether the fields of later years are filled.
    m_fields.emplace(m_files.file(FileId::Recipient).def());
    m_payerFields.emplace(m_files.file(FileId::Payer).def());
    m_kind = dataType();
    m_slipReportCode = reportCode();
    m_slipRecord.emplace(slipLayout());
    // Made last, after every step that can stop the start, so run() may use it without a test once
    // begin() has given no result.
    m_progress = std::make_unique<StepProgress>(m_ui, m_language);
    return std::nullopt;
}

std::vector<int> WorkFilePass::recipientFields(const records::FileDef& d) const
{
    // Without a finished begin() the numbers are worked out afresh from d; that temporary object
    // lives as long as the reference it is bound to.
    const RecipientFields& f = m_fields ? *m_fields : RecipientFields(d);
    // Names the fields that a slip is made of, plus the one that says whether a recipient gets a
    // slip. A field that fillSlip() newly reads belongs in this list too, or a reader that goes by
    // it may not supply the value.
    std::vector<int> fields{f.surname1, f.given1,     f.initial1,   f.surname2, f.given2, f.initial2, f.rcptType,
                            f.name01,   f.name02,     f.addr01,     f.addr02,   f.city,   f.country,  f.prov,
                            f.pcode,    f.taxCountry, f.foreignSin, f.userId,   f.box16,  f.box17,    f.box18,
                            f.box26,    f.box27,      f.box28,      f.printNr};
    // The codes and currencies of the slip's own are looked up here because RecipientFields only
    // remembers whether they exist. Those missing from the layout are negative and left out.
    for (const int later :
         {f.cinKind, f.cin, d.fieldIndex(store::empLater("SLIPINCCODE01")),
          d.fieldIndex(store::empLater("SLIPINCCODE02")), d.fieldIndex(store::empLater("SLIPCURRENCY01")),
          d.fieldIndex(store::empLater("SLIPCURRENCY02"))})
        if (later >= 0)
            fields.push_back(later);
    return fields;
}

void WorkFilePass::payer(const Record& payer)
{
    // The same choice as the pass on its own makes, by its own reading of the kind.
    m_payerTaken = !m_halted && store::takenByReturn(payer, m_run.filingTaxYear, m_kind);
    // The count and totals start afresh with each payer. Nothing is lost by it, as endPayer() has
    // already added the last payer's slips to m_allSlips.
    m_result.slips = 0;
    m_box16 = m_box17 = m_box26 = m_box27 = Money();
    if (m_payerTaken)
        m_account = accountBytes(payer.text(m_payerFields->account));
}

std::optional<MakeFileResult> WorkFilePass::writeSlip(const Record& payer, const Record& recipient)
{
    const RecipientFields& fields = *m_fields;
    // Every field of the slip is written again, so one buffer serves all slips.
    if (auto stop = fillSlip(*m_slipRecord, payer, recipient, fields, *m_payerFields, m_account, m_slipReportCode))
        return stopped(*stop);
    // Added from the same fields the slip was just filled with, and only after none was refused,
    // so the summary agrees with the slips above it in the file.
    m_box16 += recipient.money(fields.box16);
    m_box17 += recipient.money(fields.box17);
    m_box26 += recipient.money(fields.box26);
    m_box27 += recipient.money(fields.box27);
    ++m_result.slips;
    if (!m_data.write(m_slipRecord->bytes()))
        return fileFailure(m_data);
    return std::nullopt;
}

bool WorkFilePass::takeSlip(const Record& payer, const Record& recipient)
{
    // The progress is asked only after a slip has gone through, and it is tested first because
    // endRead() may have removed it. Only a cancel gives false: a stop in the work files does not
    // end the reading of the check that feeds them.
    if (m_payerTaken && !halt(writeSlip(payer, recipient)) && m_progress && m_progress->cancelled())
        m_cancelled = true;
    return !m_cancelled;
}

std::optional<MakeFileResult> WorkFilePass::endPayer(const Record& payer)
{
    // A payer without slips leaves no trace in either file: no note, no summary and nothing in the
    // number of summaries.
    if (m_result.slips == 0)
        return std::nullopt;
    // The order within the return file is fixed by these calls: the payer's slips are already
    // there, the note records come next and the summary closes the payer.
    if (auto failed = writeNote(payer))
        return *failed;
    WorkRecord summary(summaryLayout());
    if (auto stop = fillSummary(summary, payer, *m_contact))
        return stopped(*stop);
    // The summary file gets the record at its full length, the return file only its first
    // workRecordSize bytes.
    if (!m_sums.write(summary.bytes()))
        return fileFailure(m_sums);
    if (!m_data.write(summary.prefix(workRecordSize)))
        return fileFailure(m_data);
    // Counted only when both files have the summary, as this is the number the first record will
    // state.
    ++m_result.summaries;
    m_allSlips += m_result.slips;
    return std::nullopt;
}

void WorkFilePass::payerDone(const Record& payer)
{
    if (m_payerTaken)
        halt(endPayer(payer));
    // Cleared so that a recipient handed over before the next call of payer() is not written.
    m_payerTaken = false;
}

bool WorkFilePass::gone(long long done, long long total)
{
    // Recorded even when there is no progress to show, so a cancelled result can tell how far the
    // reading came.
    m_result.payersDone = done;
    if (m_progress) {
        m_progress->update(done, total);
        if (m_progress->cancelled())
            m_cancelled = true;
    }
    return !m_cancelled;
}

MakeFileResult WorkFilePass::end()
{
    // From here on the count means all slips of the return: payers with 3, 0 and 5 slips give 8,
    // with 2 summaries.
    m_result.slips = m_allSlips;
    m_result.payersDone = static_cast<long long>(m_run.payerIds.size());

    // The count of summaries goes back into the first record.
    Filler fill(*m_header, m_language);
    // The refusals of begin() are not carried over, since this is a new Filler on the old record;
    // only the count can be refused here.
    fill.digits(rct("SUMMARYCOUNT"), m_result.summaries);
    if (auto stop = fill.stop(whereTransmitter.in(m_language)))
        return stopped(*stop);
    // The record has the length it was first written with, so it covers just its own bytes and
    // leaves the first slip untouched. It must be written before the file is closed.
    if (!m_data.rewrite(0, m_header->bytes()) || !m_data.close())
        return fileFailure(m_data);
    if (!m_sums.close())
        return fileFailure(m_sums);
    // The last moment to cancel. Neither file has been committed, so both temporary files go with
    // the pass and no work file appears.
    if (m_progress && m_progress->cancelled())
        return finish(ui::RunEnd::Cancelled);

    // The return's own file last: while it is missing, nothing looks complete.
    if (!m_sums.commit())
        return fileFailure(m_sums);
    if (!m_data.commit()) {
        // The summary file was committed just before; without this it would be left behind with no
        // return file to go with it.
        m_sums.withdraw();
        return fileFailure(m_data);
    }
    return finish(ui::RunEnd::Completed);
}

MakeFileResult WorkFilePass::keep()
{
    // From here on messages are shown at once; a trouble met in end() has nobody else to tell it.
    m_holding = false;
    // A cancel comes before a held stop: the held message is not shown, and the files of an
    // earlier run are left as they are.
    if (m_cancelled)
        return finish(ui::RunEnd::Cancelled);
    if (m_held) {
        // As on its own, a pass that stops leaves no work file at all.
        m_holding = true;
        // Its result is not needed. Holding is switched on around it because m_held is already
        // filled, so tell() drops a second message and the user sees only the one that stopped the
        // pass.
        removeEarlierFiles();
        m_holding = false;
        m_ui.show(*m_held);
        return m_result;  // finished when it stopped
    }
    // Earlier files are removed only now, not in begin(): until the check is over and the return
    // is to be kept, those of the last run stay in place.
    if (auto stop = removeEarlierFiles())
        return *stop;
    return end();
}

// Reads the payers of the run in their given order and feeds them through the same steps as a pass
// alongside the check. Unlike that one it removes the earlier files first, so a run cancelled
// later leaves the folder without work files.
MakeFileResult WorkFilePass::run()
{
    if (auto stop = removeEarlierFiles())
        return *stop;
    if (auto stop = begin())
        return *stop;
    auto& payers = m_files.file(FileId::Payer);
    auto& recipients = m_files.file(FileId::Recipient);
    const int keyPayer = recipients.def().keyIndex("KeyPayer");
    const auto total = static_cast<long long>(m_run.payerIds.size());

    for (long long done = 0; done < total; ++done) {
        m_result.payersDone = done;
        // Asked before each payer as well as after each slip, so a run of payers that are skipped
        // can be cancelled too.
        if (m_progress->cancelled())
            return finish(ui::RunEnd::Cancelled);
        payers.record().clear();
        if (auto r = store::fetchPayer(payers, m_run.payerIds[static_cast<std::size_t>(done)]); !r) {
            // Only a payer that is no longer there is passed over; any other failure to read stops
            // the return, which would otherwise lack a payer without a word.
            if (r.status() != Status::NotFound)
                return recordFailure(r);
            m_progress->update(done + 1, total);
            continue;  // removed since it was tagged
        }
        const Record& p = payers.record();
        payer(p);
        if (!m_payerTaken) {
            // The progress also moves for payers that are skipped, so it still reaches the total
            // at the end.
            m_progress->update(done + 1, total);
            continue;
        }
        recipients.record().clear();
        // The payer's number goes into the cleared buffer because the position set below is taken
        // from it.
        recipients.record().setNumber(store::emp("PAYERAUTOINC"), p.number(store::pyr("AUTOINC")));
        // The loop that follows does not compare the payer itself. It relies on this call to limit
        // the reading to the recipients of this one payer, after which next() reports the end of
        // the file.
        if (auto r = recipients.set(keyPayer, records::Position::AtBuffer, 1); !r)
            return recordFailure(r);
        for (;;) {
            const auto r = recipients.next();
            if (!r) {
                if (r.status() == Status::EndOfFile)
                    break;
                // The reading set up above is paused before each return out of this loop, and
                // after it, so the recipient file is not handed back in the middle of a read.
                recipients.pause();
                return recordFailure(r);
            }
            const Record& recipient = recipients.record();
            // A zero here means no slip for this recipient; it is left out of the count and the
            // totals as well.
            if (recipient.number(m_fields->printNr) == 0)
                continue;
            if (auto stop = writeSlip(p, recipient)) {
                recipients.pause();
                return *stop;
            }
            if (m_progress->cancelled()) {
                recipients.pause();
                return finish(ui::RunEnd::Cancelled);
            }
        }
        recipients.pause();
        // Runs after the last recipient because the summary needs the finished totals.
        if (auto stop = endPayer(p))
            return *stop;
        m_payerTaken = false;
        m_progress->update(done + 1, total);
    }
    return end();
}

std::filesystem::path returnWorkFilePath(const std::filesystem::path& workDirectory)
{
    return workDirectory / std::string(store::returnWorkFileName);
}

std::filesystem::path summaryWorkFilePath(const std::filesystem::path& workDirectory)
{
    return workDirectory / std::string(store::summaryWorkFileName);
}

MakeFileResult makeWorkFiles(const FilingRun& run, const records::Record& transmitter, store::FileSet& files,
                             ui::Ui& ui)
{
    // The pass lives for this one call; when it goes, its destructor closes what is still open and
    // unfinished temporary files are removed.
    WorkFilePass pass(run, transmitter, files, ui);
    return pass.run();
}

WorkFilesAlongside::WorkFilesAlongside(const FilingRun& run, const records::Record& transmitter, store::FileSet& files,
                                       ui::Ui& ui)
    : m_pass(std::make_unique<WorkFilePass>(run, transmitter, files, ui))
{
    // Holding must be on before begin(), so that a failure to start is kept back like a later one
    // and shown by keep(), not in the middle of the check.
    m_pass->holdWhatStops();
    m_pass->begin();
}

// Defaulted here, where WorkFilePass is a complete type, as unique_ptr needs in order to delete
// it.
WorkFilesAlongside::~WorkFilesAlongside() = default;

std::vector<int> WorkFilesAlongside::recipientFields(const records::FileDef& recipients) const
{
    return m_pass->recipientFields(recipients);
}
void WorkFilesAlongside::payer(const records::Record& payer) { m_pass->payer(payer); }
// The answer tells the reader whether to go on: false means the user has cancelled, not that the
// slip was refused.
bool WorkFilesAlongside::slip(const records::Record& payer, const records::Record& recipient)
{
    return m_pass->takeSlip(payer, recipient);
}
void WorkFilesAlongside::payerDone(const records::Record& payer) { m_pass->payerDone(payer); }
bool WorkFilesAlongside::gone(long long done, long long total) { return m_pass->gone(done, total); }
bool WorkFilesAlongside::cancelled() const { return m_pass->cancelled(); }
// A cancel is remembered apart from the progress, so cancelled() and keep() still know of it after
// the progress has closed.
void WorkFilesAlongside::endRead() { m_pass->endRead(); }
// Comes after the last payerDone(). Without this call nothing is committed and the work files of
// an earlier run remain.
MakeFileResult WorkFilesAlongside::keep() { return m_pass->keep(); }

}  // namespace nr4::filing
