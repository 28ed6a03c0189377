/*
 * Checks the data of an electronic return before it is filed and gives back a list of errors and
 * warnings, each tied to the payer and recipient it concerns. checkBeforeFiling builds a Checker
 * whose run reads the code lists first, then checks the transmitter, the selected payers with
 * their slips, the payers that file on paper, the recipients without a payer and at last the
 * return as a whole. Faults in the data become problems in the list, while a file that cannot be
 * read ends the run through a Result. The current payer and recipient are kept as members that
 * each new problem copies, so they must be set before a record is checked and cleared after it. A
 * caller may pass a CheckedRecords object that is handed the same records during the pass and can
 * stop it.
 */
#include "filing/filing_check.h"

#include "filing/filing_texts.h"
#include "filing/work_file_writer.h"
#include "platform/text/windows1252.h"
#include "store/field_checks.h"
#include "store/field_captions.h"
#include "store/payer_rules.h"
#include "store/recipient_file.h"
#include "store/recipient_rules.h"
#include "store/users_file.h"
#include "store/transmitter_file.h"
#include "store/payer_file.h"
#include "store/year_records.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <vector>
#include <system_error>
#include <unordered_map>

namespace nr4::filing {
namespace {

using records::Record;
using records::Result;
using records::Status;
using shell::Text;
using store::FileId;

// Fields.
constexpr Text transmitterNumberField{"Transmitter number", "Numéro de transmetteur"};
constexpr Text transmitterTypeField{"Transmitter type", "Genre de transmetteur"};
constexpr Text dataTypeField{"Data type", "Type de données"};
constexpr Text loginKindField{"Filing account kind", "Genre de compte de transmission"};
constexpr Text loginAccountField{"Filing account number", "Numéro de compte de transmission"};
constexpr Text repIdField{"RepID", "ID de représentant"};
constexpr Text transmitterCountryField{"Transmitter country", "Pays du transmetteur"};
constexpr Text nameLine1Field{"Name, line 1", "Nom, ligne 1"};
constexpr Text technicalContactField{"Technical contact", "Personne-ressource technique"};
constexpr Text technicalPhoneField{"Technical contact telephone", "Téléphone de la personne-ressource technique"};
constexpr Text emailField{"E-mail", "Courriel"};
constexpr Text accountField{"NR account number", "Numéro de compte de non-résident"};
constexpr Text contactField{"Summary contact", "Personne-ressource du sommaire"};
constexpr Text contactPhoneField{"Summary contact telephone", "Téléphone de la personne-ressource du sommaire"};
// In the order of the loop in Checker::payer: index 0 is the gross income, index 1 the tax.
constexpr Text nr601Fields[2] = {{"Gross income on NR601 and NR602", "Revenu brut des NR601 et NR602"},
                                 {"Tax on NR601 and NR602", "Impôt des NR601 et NR602"}};
constexpr Text selectionField{"Selection", "Sélection"};
constexpr Text xmlFileField{"XML file", "Fichier XML"};

struct Box {
    records::FieldRef field;
    Text label;
};
constexpr Box boxes[4] = {
    {store::emp("BOX16_GROSS"), {"Box 16, gross income", "Case 16, revenu brut"}},
    {store::emp("BOX17_WITHHELD"), {"Box 17, tax withheld", "Case 17, impôt retenu"}},
    {store::emp("BOX26_GROSS"), {"Box 26, gross income", "Case 26, revenu brut"}},
    {store::emp("BOX27_WITHHELD"), {"Box 27, tax withheld", "Case 27, impôt retenu"}},
};

// What is wrong.
constexpr Text blankText{"Required, but blank.", "Obligatoire, mais vide."};
// The text brings the MM itself, so the value passed in must be the digits alone.
constexpr Text transmitterNumberText{"Must be MM and six digits other than MM000000 (now MM%Value).",
                                     "Doit être MM suivi de six chiffres autres que MM000000 (actuellement MM%Value)."};
constexpr Text loginKindText{
    "Must be an NR4 account, a trust account or a business number of 15 or 9 characters (now \"%Value\").",
    "Doit être un compte NR4, un compte de fiducie ou un numéro d'entreprise de 15 ou 9 caractères (actuellement « %Value »)."};
// Unlike most texts here, %Value is the expected pattern of the account kind and not what the user
// entered.
constexpr Text loginAccountText{"Must have the form %Value of its kind of account (A a letter, 9 a digit).",
                                "Doit avoir la forme %Value de son genre de compte (A une lettre, 9 un chiffre)."};
constexpr Text repIdText{"Must be seven letters or digits (now \"%Value\").",
                         "Doit compter sept lettres ou chiffres (actuellement « %Value »)."};
constexpr Text countryLettersText{"Must be a country code of three letters (now \"%Value\").",
                                  "Doit être un code de pays de trois lettres (actuellement « %Value »)."};
constexpr Text transmitterTypeText{"Must be 1 to 4 (now \"%Value\").", "Doit être de 1 à 4 (actuellement « %Value »)."};
constexpr Text dataTypeText{"Must be Original, Amended or Cancelled (now \"%Value\").",
                            "Doit être Original, Modifié ou Annulé (actuellement « %Value »)."};
constexpr Text phoneText{"Must be ten digits, area code included (now %Value).",
                         "Doit compter dix chiffres, indicatif régional compris (actuellement %Value)."};
constexpr Text emailText{"\"%Value\" does not look like an e-mail address.",
                         "« %Value » ne semble pas être une adresse de courriel."};
constexpr Text accountText{"Must be three letters and six digits (now \"%Value\").",
                           "Doit compter trois lettres et six chiffres (actuellement « %Value »)."};
constexpr Text zeroAccountText{
    "Its six digits cannot all be zero: no account has that number (now \"%Value\").",
    "Ses six chiffres ne peuvent être tous des zéros : aucun compte ne porte ce numéro (actuellement « %Value »)."};
constexpr Text negativeText{"Negative amount (%Value): it cannot be filed.",
                            "Montant négatif (%Value) : il ne peut être produit."};
constexpr Text otherYearText{"Left out: its tax year is not this return's.",
                             "Exclu : son année d'imposition n'est pas celle de cette déclaration."};
constexpr Text otherKindText{"Left out: its kind of return is not this return's.",
                             "Exclu : son genre de déclaration n'est pas celui de cette déclaration."};
constexpr Text onPaperText{"Left out: it files on paper (filing method %Value).",
                           "Exclu : il produit sur papier (mode de production %Value)."};
constexpr Text noSlipText{"Left out: no recipient has NR4 data.", "Exclu : aucun bénéficiaire n'a de données NR4."};
constexpr Text nothingText{"No selected payer has a slip for this return.",
                           "Aucun payeur choisi n'a de feuillet pour cette déclaration."};
constexpr Text xmlSizeText{
    "The XML file may reach about %Value MB, more than the 150 MB the Internet filing service accepts: file the payers in several returns.",
    "Le fichier XML pourrait atteindre environ %Value Mo, plus que les 150 Mo qu'accepte le service de transmission par Internet : produisez les payeurs en plusieurs déclarations."};

constexpr Text controlText{store::controlCharacterText.en, store::controlCharacterText.fr};
constexpr Text tooLongText{"Longer than the %Value characters the field holds.",
                           "Plus long que les %Value caractères que contient le champ."};
constexpr Text orphanText{
    "Its payer (id %Value) is not on file: the recipient is left out of every return.",
    "Son payeur (numéro %Value) n'est pas au fichier : le bénéficiaire est exclu de toute déclaration."};
constexpr Text recipientField{"Recipient", "Bénéficiaire"};
constexpr Text postalCharactersText{
    "The return of this tax year takes only letters, digits, blanks and hyphens here (now \"%Value\").",
    "La déclaration de cette année d'imposition n'accepte ici que des lettres, des chiffres, des espaces et des traits d'union (actuellement « %Value »)."};
// Needs four values. Checker::add fills in Value alone; paperThreshold puts Limit, Year and
// Penalty into the problem afterwards.
constexpr Text paperThresholdText{
    "Files on paper with %Value slips, more than the %Limit a payer may file on paper for %Year: file electronically, or the penalty is $%Penalty.",
    "Produit sur papier avec %Value feuillets, plus que les %Limit qu'un payeur peut produire sur papier pour %Year : produisez par voie électronique, sinon la pénalité est de %Penalty $."};

constexpr Text slipIncomeCodeText{
    "The slip has amounts on this line, but its own income code is \"%Value\".",
    "Le feuillet a des montants à cette ligne, mais son propre code de revenu est « %Value »."};
constexpr Text slipCurrencyText{
    "The slip's own currency must be a code of three capital letters (now \"%Value\").",
    "La devise propre au feuillet doit être un code de trois lettres majuscules (actuellement « %Value »)."};

constexpr Text errorWord{"Error", "Erreur"};
constexpr Text warningWord{"Warning", "Avertissement"};

// A field as the forms caption it.
Text captionAt(const records::FileDef& def, int field)
{
    // A field without a caption is shown under its name in the layout, so a problem can be
    // reported on any field.
    const auto* caption = store::findFieldCaption(def.qualifiedName(field));
    return caption ? Text{caption->english, caption->french} : Text{def.field(field).name};
}
Text captionOf(const records::FileDef& def, records::FieldRef field)
{
    return captionAt(def, def.requiredFieldIndex(field));
}

// Whether a payer's code of a slip line is filed: by a slip with amounts on
// the line that has no code of its own.
struct LineUse {
    // Both flags start false and are only ever raised, so a single slip without its own code is
    // enough to have the payer's code checked. Checker::payer starts a new pair for each payer.
    bool payerCode = false;
    bool payerCurrency = false;
};

// The number is stored as an integer, so ten digits means a range: 4165550123 passes, while
// 5550123 without its area code and 0 for a blank field do not.
bool tenDigits(std::int64_t phone) { return phone >= 1'000'000'000 && phone <= 9'999'999'999; }

class Checker {
public:
    // The run, the transmitter record and the file set are held by reference and must outlive the
    // checker. Rules given in the run take the place of those of its filing tax year.
    Checker(const CheckRun& run, const Record& transmitter, store::FileSet& files, CheckedRecords* alongside)
        : m_run(run)
        , m_transmitter(transmitter)
        , m_files(files)
        , m_year(run.rules ? *run.rules : run.filingTaxYear.description())
        , m_postalCharacters(m_year.has(store::EditionRule::PostalCodeCharacters))
        , m_alongside(alongside)
    {
    }

    std::vector<Problem> run(Result& failure);

private:
    // Stamps the problem with whatever payer and recipient are current, so callers pass the field
    // and the fault and nothing about whose record it is. The problem becomes the last of the
    // list, which paperThreshold relies on.
    void add(Severity severity, const Text& field, const Text& what, std::string value = {})
    {
        Problem p;
        p.severity = severity;
        p.payerId = m_payerId;
        p.recipientId = m_recipientId;
        p.payer = m_payerName;
        // The label is built at the first problem of a recipient and kept for its later ones. It
        // stays right because payer() empties the name before each slip; without that, a slip
        // would be reported under the name of an earlier one.
        if (m_recipient && m_recipientName.empty())
            m_recipientName = recipientLabel(*m_recipient);
        p.recipient = m_recipientName;
        p.field = field;
        p.what = what;
        // A blank value is shown blank, never as its placeholder.
        p.values["Value"] = std::move(value);
        m_problems.push_back(std::move(p));
    }
    void error(const Text& field, const Text& what, std::string value = {})
    {
        add(Severity::Error, field, what, std::move(value));
    }
    // A value made up of blanks alone counts as missing.
    void required(const Text& field, std::string_view value)
    {
        if (text::trimBlanks(value).empty())
            error(field, blankText);
    }
    void address(std::string_view country, std::string_view province, std::string_view postalCode);
    void storedTexts(const Record& record);
    void orphans(Result& failure);
    std::optional<std::int64_t> recipientsOfPayersOnFile(Result& failure);
    void transmitter(const std::string& country);
    void loginAccount(const std::string& country);
    bool payer(const Record& payer, Result& failure);
    void recipient(const Record& recipient, const store::RecipientRules& rules, LineUse use[2]);
    void slipLineCodes(const Record& recipient, int line, LineUse& use);
    void payerLineCodes(const Record& payer, int line, const LineUse& use);
    void report(const std::vector<store::Finding>& found);
    void postalCode(const records::FileDef& def, records::FieldRef field, std::string_view value);
    void paperThreshold(const Record& payer);
    void paperPayers(Result& failure);

    const CheckRun& m_run;
    const Record& m_transmitter;
    store::FileSet& m_files;
    // The year's rules, looked up once for the run.
    const store::TaxYearDescription& m_year;
    // Initialised from m_year, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    const bool m_postalCharacters;
    // May be null; each use tests it first.
    CheckedRecords* m_alongside;
    // A stop is not a failure: run then returns the problems found so far and leaves its Result
    // ok.
    bool m_stopped = false;  // by m_alongside
    store::CodeLists m_codes;
    // Optional because it needs the code lists and the recipient layout, which run has to obtain
    // first. payer() dereferences it without a test, so it must be filled before the first payer
    // is checked.
    std::optional<store::RecipientRules> m_rules;
    std::vector<Problem> m_problems;
    // Zero while no payer is being checked, as for problems of the transmitter or of the whole
    // return.
    std::int64_t m_payerId = 0;
    std::int64_t m_recipientId = 0;
    std::string m_payerName;
    std::string m_recipientName;
    // Points at the recipient file's own record buffer, whose content changes with each read;
    // payer() sets it back to null when its loop ends.
    const Record* m_recipient = nullptr;  // the recipient checked, named when a problem is added
    // Name and telephone of the user the run is made for. They stay empty and 0 when there is no
    // such user, and a payer that relies on them is then reported for a missing contact.
    std::string m_operatorName;
    std::int64_t m_operatorPhone = 0;
    // Slips of all the payers read to their end; zero after the last one means there is nothing to
    // file.
    std::int64_t m_slips = 0;
    // Positions in the recipient layout, in the order of boxes. payer() looks them up before its
    // slips are read, which spares recipient() a search by name for each slip.
    int m_amountFields[4] = {-1, -1, -1, -1};
    int m_pcodeField = -1;
    // The recipient's own codes of each line, where the year's layout holds them; -1 without.
    int m_ownCode[2] = {-1, -1};
    int m_ownCurrency[2] = {-1, -1};
    bool m_yearFields = false;  // the layout holds fields a later year adds
    // The text fields of the layout whose stored texts were held last.
    const records::FileDef* m_textsOf = nullptr;
    std::vector<int> m_texts;
    // An entry is made only once a payer's recipients were read to the end;
    // recipientsOfPayersOnFile takes these counts as exact.
    std::unordered_map<std::int64_t, std::int64_t> m_recipientsRead;  // by payer id, each payer read whole
};

void Checker::address(std::string_view country, std::string_view province, std::string_view postalCode)
{
    std::vector<store::Finding> found;
    store::checkAddress(m_codes, country, province, postalCode, -1, -1, found);
    report(found);
}

void Checker::postalCode(const records::FileDef& def, records::FieldRef field, std::string_view value)
{
    // The trimmed code is both tested and shown. In a year without the character rule this check
    // finds nothing, whatever the code holds.
    const std::string code(text::trimBlanks(value));
    if (m_postalCharacters && !store::postalCodeCharacters(code))
        error(captionOf(def, field), postalCharactersText, code);
}

// A payer that files on paper is not in the electronic return, but past the
// year's threshold it owes a penalty unless it files electronically. Its
// slips are counted as the payer keeps them (PYR:NUMBERSLIPSNR).
void Checker::paperThreshold(const Record& payer)
{
    // A threshold of zero or less means the year has none. The threshold itself is still allowed:
    // if it were 50, a payer with 50 slips would get no warning and one with 51 would. The caller
    // must have set the current payer's id and name.
    const auto slips = payer.number(store::pyr("NUMBERSLIPSNR"));
    if (m_year.electronicFilingAbove <= 0 || slips <= m_year.electronicFilingAbove)
        return;
    add(Severity::Warning, captionOf(payer.def(), store::pyr("FILINGMETHOD")), paperThresholdText,
        std::to_string(slips));
    // The problem just added is the last one, so nothing may be added between the call above and
    // these lines, or the values would go to another problem.
    auto& values = m_problems.back().values;
    values["Limit"] = std::to_string(m_year.electronicFilingAbove);
    values["Year"] = std::to_string(m_year.year);
    values["Penalty"] = text::formatDecimal(m_year.paperPenalty(static_cast<int>(slips)), 0, false);
}

// The payers of the return's year that file on paper, selected or not: the
// electronic return never selects them, so here they are told the penalty.
void Checker::paperPayers(Result& failure)
{
    // Goes through the whole payer file, which run must still have open.
    auto& payers = m_files.file(FileId::Payer);
    const std::string year = m_run.filingTaxYear.text();
    Result r = payers.set(payers.def().keyIndex("KeySumName"));
    while (r) {
        r = payers.next();
        if (!r)
            break;
        const Record& p = payers.record();
        const auto id = p.number(store::pyr("AUTOINC"));
        // Selected payers are passed over because run has already held them to the threshold;
        // without this test they would be warned twice. The stored year is trimmed before the
        // comparison since trailing blanks would make it differ.
        if (text::trimRight(p.text(store::pyr("YEAR"))) != year || !store::filesOnPaper(p)
            || std::find(m_run.payerIds.begin(), m_run.payerIds.end(), id) != m_run.payerIds.end())
            continue;
        m_payerId = id;
        m_payerName = payerLabel(p);
        paperThreshold(p);
    }
    payers.pause();
    // Cleared so that the problems added afterwards, on orphans or on the whole return, do not
    // carry the last payer's name.
    m_payerId = 0;
    m_payerName.clear();
    // The loop ends whenever a read gives no record. Reaching the end of the file is the normal
    // way out; any other status, a failed set included, is passed on as a failure.
    if (r.status() != Status::EndOfFile)
        failure = r;
}

void Checker::report(const std::vector<store::Finding>& found)
{
    // Findings of the store's checks become problems here, in the order found, and take on the
    // current payer and recipient like those added directly.
    for (const auto& f : found)
        add(f.warning ? Severity::Warning : Severity::Error, Text{f.label.en, f.label.fr}, Text{f.what.en, f.what.fr},
            f.value);
}

// Texts another program wrote: a control character or more characters than
// the field holds would be changed on the way to the work files.
void Checker::storedTexts(const Record& record)
{
    const auto& def = record.def();
    // The text fields depend on the layout alone, so they are collected once and reused for as
    // long as records of the same layout follow.
    if (&def != m_textsOf) {
        m_textsOf = &def;
        m_texts.clear();
        for (int i = 0; i < def.fieldCount(); ++i)
            if (def.field(i).type == records::FieldType::Text)
                m_texts.push_back(i);
    }
    for (const int i : m_texts) {
        const std::string_view value = record.text(i);
        std::size_t characters = 0;
        bool plain = true;  // printable ASCII only, as most texts are
        for (const unsigned char c : value) {
            // Counts UTF-8 characters by leaving out continuation bytes, those of the form
            // 10xxxxxx. "Montréal" takes nine bytes, as é is C3 A9, but counts as eight characters
            // and fits a field of eight.
            if ((c & 0xC0) != 0x80)
                ++characters;
            if (c < 0x20 || c >= 0x7F)
                plain = false;
        }
        // Captioned only when found at fault: most texts are fine.
        if (!plain)
            if (const auto c = store::controlCharacter(value))
                error(captionAt(def, i), controlText, std::to_string(*c));
        // Tested apart from the control characters, so one field can be reported for both. A text
        // of exactly the field's size passes.
        if (characters > static_cast<std::size_t>(def.field(i).size))
            error(captionAt(def, i), tooLongText, std::to_string(def.field(i).size));
    }
}

// How many recipients the payers on file hold, counted on the key without
// reading a recipient.
std::optional<std::int64_t> Checker::recipientsOfPayersOnFile(Result& failure)
{
    auto& recipients = m_files.file(FileId::Recipient);
    auto& payers = m_files.file(FileId::Payer);
    const int keyPayer = recipients.def().keyIndex("KeyPayer");
    const int idField = payers.def().requiredFieldIndex(store::pyr("AUTOINC"));
    // Just the id is read from each payer, as nothing else is needed for counting. The restriction
    // belongs to the file and not to this loop, so it is lifted below before either return.
    payers.setReadFields({idField});
    std::int64_t held = 0;
    Result r = payers.set(payers.def().keyIndex("KeyAutoInc"));
    while (r) {
        r = payers.next();
        if (!r)
            break;
        const auto id = payers.record().number(idField);
        // A payer whose recipients the check read has them counted.
        if (const auto known = m_recipientsRead.find(id); known != m_recipientsRead.end()) {
            // Spares a count on the key for each payer whose recipients were just read by payer().
            held += known->second;
            continue;
        }
        // The count works from the record buffer: it is cleared first so that nothing from an
        // earlier read mixes with the payer id set next.
        recipients.record().clear();
        recipients.record().setNumber(store::emp("PAYERAUTOINC"), id);
        const auto counted = recipients.countRange(keyPayer, 1);
        if (!counted) {
            // A failed count leaves the loop through the same result as a failed read, so the test
            // after the loop handles both.
            r = counted.result();
            break;
        }
        held += *counted;
    }
    payers.pause();
    payers.setReadFields({});
    if (r.status() != Status::EndOfFile) {
        failure = r;
        return std::nullopt;
    }
    return held;
}

// Recipients whose payer is gone are in no payer's return; they are named
// once, whatever the selection.
void Checker::orphans(Result& failure)
{
    auto& recipients = m_files.file(FileId::Recipient);
    auto& payers = m_files.file(FileId::Payer);
    const auto& d = recipients.def();
    // Most files have none: when the payers on file hold every recipient, no recipient is read.
    const auto held = recipientsOfPayersOnFile(failure);
    if (!failure.ok())
        return;
    const auto all = recipients.count();
    if (!all) {
        failure = all.result();
        return;
    }
    // Each recipient holds one payer id and so is counted under one payer at most. Equal totals
    // therefore leave none over: with 40 recipients on file and 38 held by payers, two are orphans
    // and the reading goes on.
    if (held && *held == *all)
        return;
    const int payerField = d.requiredFieldIndex(store::emp("PAYERAUTOINC"));
    const int idField = d.requiredFieldIndex(store::emp("AUTOINC"));
    const int nameField = d.requiredFieldIndex(store::emp("NAME_01"));
    const int userField = d.requiredFieldIndex(store::emp("USER_ID"));
    // recipientLabel below works on this partly read record, so any field it uses must be in this
    // list or it would be blank.
    recipients.setReadFields({payerField, idField, nameField, userField});
    std::int64_t lastPayer = -1;
    bool payerFound = true;
    Result r = recipients.set(d.keyIndex("KeyPayer"));
    while (r) {
        r = recipients.next();
        if (!r)
            break;
        const auto payer = recipients.record().number(payerField);
        // The key keeps the recipients of one payer together, so the payer is looked up when the
        // id changes and the answer serves the whole group.
        if (payer != lastPayer) {
            lastPayer = payer;
            payers.record().clear();
            const Result fetched = store::fetchPayer(payers, payer);
            // A payer not found is the very case looked for and goes on; any other error ends the
            // pass, since it does not tell whether the payer exists.
            if (!fetched && fetched.status() != Status::NotFound) {
                r = fetched;
                break;
            }
            payerFound = fetched.ok();
        }
        if (payerFound)
            continue;
        m_recipientId = recipients.record().number(idField);
        // Here the name is set outright, because m_recipient is null outside payer() and add would
        // not build it. It is emptied again after each orphan.
        m_recipientName = recipientLabel(recipients.record());
        add(Severity::Warning, recipientField, orphanText, std::to_string(payer));
        m_recipientName.clear();
    }
    recipients.pause();
    // Lets later reads of recipients fetch whole records again.
    recipients.setReadFields({});
    m_recipientId = 0;
    if (r.status() != Status::EndOfFile)
        failure = r;
}

void Checker::transmitter(const std::string& country)
{
    const auto& t = m_transmitter;
    // The sender is identified either by a login account or by a transmitter number with a type;
    // the fields of the form not in use are not checked.
    if (m_run.transmittal == Transmittal::LoginAccount) {
        loginAccount(country);
    } else {
        const auto number = t.number(store::tra("FEDMMNUMBER"));
        if (number <= 0 || number > 999'999) {
            std::string digits = std::to_string(number);
            // Pads the number to six digits as it is written after MM: 123 is shown as 000123. A
            // negative or longer number is shown unchanged, so that the user sees what is stored.
            if (number >= 0 && digits.size() < 6)
                digits.insert(0, 6 - digits.size(), '0');
            error(transmitterNumberField, transmitterNumberText, digits);
        }
        const std::string type(text::trimBlanks(t.text(store::tra("FEDTRANSMITTERTYPE"))));
        if (type.size() != 1 || type[0] < '1' || type[0] > '4')
            error(transmitterTypeField, transmitterTypeText, type);
    }
    // Checked whatever the transmitter section. run reads the same field to tell which payers
    // belong to this kind of return.
    const std::string kind(text::trimBlanks(t.text(store::tra("FEDDATATYPE"))));
    if (kind != "1" && kind != "2" && kind != "3")
        error(dataTypeField, dataTypeText, kind);
    required(nameLine1Field, t.text(store::tra("NAME01")));
    required(technicalContactField, t.text(store::tra("TECHNAME")));
    if (!tenDigits(t.number(store::tra("TECHPHONE"))))
        error(technicalPhoneField, phoneText, std::to_string(t.number(store::tra("TECHPHONE"))));
    const std::string email(text::trimBlanks(t.text(store::tra("TECHEMAIL"))));
    // A blank address is an error, but one of doubtful form gives just a warning. The test is a
    // loose one: there must be an @ that is neither first nor last, so "a@b" passes and "@b" does
    // not.
    if (email.empty())
        error(emailField, blankText);
    else if (email.find('@') == std::string::npos || email.front() == '@' || email.back() == '@')
        add(Severity::Warning, emailField, emailText, email);
    address(country, t.text(store::tra("PROV")), t.text(store::tra("POSTCODE")));
}

// The transmitter section of today names the sender by the account it logs
// in with, and its country by three letters.
void Checker::loginAccount(const std::string& country)
{
    const auto& t = m_transmitter;
    const std::string kindCode(text::trimBlanks(t.text(store::tra("LOGINKIND"))));
    // Written as stored, but for trailing blanks: a leading one does not fit the shape.
    const std::string account(text::trimRight(t.text(store::tra("LOGINACCOUNT"))));
    // Null when the code stands for no known kind; the tests below then report the kind and leave
    // the form of the account alone, as there is no pattern to hold it to.
    const auto* kind = store::accountKindOf(kindCode);
    if (kindCode.empty())
        error(loginKindField, blankText);
    else if (!kind)
        error(loginKindField, loginKindText, kindCode);
    if (account.empty())
        error(loginAccountField, blankText);
    else if (kind && !text::fitsShape(account, kind->pattern))
        error(loginAccountField, loginAccountText, std::string(kind->pattern));
    const std::string repId(text::trimRight(t.text(store::tra("REPID"))));
    // This identifier is optional: blank is accepted, and a value is checked only when there is
    // one.
    if (!repId.empty() && !store::isRepId(repId))
        error(repIdField, repIdText, repId);
    if (!text::fitsShape(country, "AAA"))
        error(transmitterCountryField, countryLettersText, country);
}

void Checker::recipient(const Record& e, const store::RecipientRules& rules, LineUse use[2])
{
    // The findings of the general rules and of the year's added fields are gathered in one list,
    // then reported together.
    std::vector<store::Finding> found;
    rules.check(e, found);
    if (m_yearFields)
        store::checkYearFields(m_year, m_codes, e, found);
    report(found);
    postalCode(e.def(), store::emp("PCODE"), e.text(m_pcodeField));
    // A line takes part as soon as either its gross income or its tax is not zero, negative
    // amounts included. A line with neither asks for no code, so the payer's code for it may go
    // unchecked.
    for (int line = 0; line < 2; ++line)
        if (e.number(m_amountFields[2 * line]) != 0 || e.number(m_amountFields[2 * line + 1]) != 0)
            slipLineCodes(e, line, use[line]);
}

// A code of the slip's own is filed as it stands: a code the lists do not
// hold is named by the year's rules of the record; here what a listed one
// cannot be on a line with amounts.
void Checker::slipLineCodes(const Record& e, int line, LineUse& use)
{
    // A layout without the field gives -1, which is handled like a blank code: the slip then takes
    // the payer's. Income code and currency are decided apart, so a slip can have its own code and
    // still use the payer's currency.
    const int codeField = m_ownCode[line];
    const auto code = codeField >= 0 ? text::trimBlanks(e.text(codeField)) : std::string_view();
    if (code.empty())
        use.payerCode = true;
    else if (code == "00")
        error(captionAt(e.def(), codeField), slipIncomeCodeText, std::string(code));
    const int currencyField = m_ownCurrency[line];
    const auto currency = currencyField >= 0 ? store::leadingCode(e.text(currencyField)) : std::string_view();
    if (currency.empty())
        use.payerCurrency = true;
    else if (m_codes.listed(store::topic::currency, currency) && !text::fitsShape(currency, "AAA"))
        error(captionAt(e.def(), currencyField), slipCurrencyText, std::string(currency));
}

// The payer's code and currency of a line, each held as filed where a slip takes it.
void Checker::payerLineCodes(const Record& p, int line, const LineUse& use)
{
    // When every slip with amounts on the line has its own code and currency, the payer's are not
    // filed and may hold anything.
    if (!use.payerCode && !use.payerCurrency)
        return;
    std::vector<store::Finding> codes;
    store::checkPayerLineCodes(m_codes, p, line, true, codes);
    const int codeField = p.field(line == 0 ? store::pyr("INCCODE01") : store::pyr("INCCODE02"));
    // The store checks code and currency together, so findings on the one no slip uses are taken
    // out afterwards. If all slips have their own income code but one lacks a currency, the
    // finding on the payer's code goes and that on its currency stays. Any finding not on the code
    // field is treated as one on the currency.
    std::erase_if(codes,
                  [&](const store::Finding& f) { return f.field == codeField ? !use.payerCode : !use.payerCurrency; });
    report(codes);
}

// Checks the payer's own fields, then reads its recipients once for all slip checks. run must have
// set the payer's id and name and filled m_rules. The record is the payer file's own buffer, so
// that file must not be moved while this runs. False means a read failed, with the reason in
// failure, which is what run tests.
bool Checker::payer(const Record& p, Result& failure)
{
    storedTexts(p);
    // The two texts tell a number of the wrong form from one of the right form whose digits are
    // all zero, such as ABC000000.
    if (const auto account = p.text(store::pyr("NR_ACCTNUMBER")); !store::accountNumberWellFormed(account))
        error(accountField, store::accountNumberShaped(account) ? zeroAccountText : accountText,
              std::string(text::trimRight(account)));
    required(nameLine1Field, p.text(store::pyr("SLIPNAME_01")));
    const std::string_view country = store::leadingCode(p.text(store::pyr("SLIPCOUNTRY_CODE")));
    std::vector<store::Finding> found;
    store::checkPayerCountry(m_codes, p, found);
    report(found);
    address(country, p.text(store::pyr("SLIPPROV")), p.text(store::pyr("SLIPPCODE")));
    postalCode(p.def(), store::pyr("SLIPPCODE"), p.text(store::pyr("SLIPPCODE")));
    // Zero means the payer names its own contact; otherwise the operator's name and telephone,
    // read by run, stand in and are held to the same checks.
    const bool own = p.number(store::pyr("CONTACTDEFAULT")) == 0;
    required(contactField, own ? std::string(p.text(store::pyr("CONTACTNAME"))) : m_operatorName);
    const auto phone = own ? p.number(store::pyr("CONTACTPHONE")) : m_operatorPhone;
    if (!tenDigits(phone))
        error(contactPhoneField, phoneText, std::to_string(phone));
    for (int i = 0; i < 2; ++i) {
        const auto amount = p.money(p.field(i == 0 ? store::pyr("GROSSNR601_602") : store::pyr("TAXNR601_602")));
        // Zero is accepted, since a payer need not have such amounts.
        if (amount.cents() < 0)
            error(nr601Fields[i], negativeText, amount.format());
    }
    std::vector<store::Finding> note;
    store::checkAmendmentNote(m_year, p, note);
    report(note);

    auto& recipients = m_files.file(FileId::Recipient);
    const auto& rules = *m_rules;
    for (int i = 0; i < 4; ++i)
        m_amountFields[i] = recipients.def().requiredFieldIndex(boxes[i].field);
    m_pcodeField = recipients.def().requiredFieldIndex(store::emp("PCODE"));
    const auto& d = recipients.def();
    // These fields exist only in the layouts of later years. fieldIndex gives -1 where they are
    // missing, which slipLineCodes takes to mean that the slip has no code of its own.
    m_ownCode[0] = d.fieldIndex(store::empLater("SLIPINCCODE01"));
    m_ownCode[1] = d.fieldIndex(store::empLater("SLIPINCCODE02"));
    m_ownCurrency[0] = d.fieldIndex(store::empLater("SLIPCURRENCY01"));
    m_ownCurrency[1] = d.fieldIndex(store::empLater("SLIPCURRENCY02"));
    m_yearFields = m_ownCode[0] >= 0 || d.fieldIndex(store::empLater("CIN")) >= 0;
    // Only the fields checked are read; the others stay blank until the reads are whole again.
    auto readFields = rules.fieldsRead();
    // And every text, whose stored form is checked.
    for (int i = 0; i < recipients.def().fieldCount(); ++i)
        if (recipients.def().field(i).type == records::FieldType::Text
            && std::find(readFields.begin(), readFields.end(), i) == readFields.end())
            readFields.push_back(i);
    // The fields wanted by the caller's object must be added before the reads start, or it would
    // be handed slips with those fields blank.
    if (m_alongside)
        for (const int i : m_alongside->recipientFields(recipients.def()))
            if (std::find(readFields.begin(), readFields.end(), i) == readFields.end())
                readFields.push_back(i);
    recipients.setReadFields(readFields);
    // The object hears of a payer first, then of each of its slips, then of its end through
    // payerDone. The last call does not come when the reading was stopped or failed, so it marks a
    // complete payer.
    if (m_alongside)
        m_alongside->payer(p);
    // The range starts from the payer id in the buffer. The loop has no test of its own for the
    // payer: it relies on the range ending after this payer's last recipient.
    recipients.record().clear();
    recipients.record().setNumber(store::emp("PAYERAUTOINC"), m_payerId);
    Result r = recipients.set(recipients.def().keyIndex("KeyPayer"), records::Position::AtBuffer, 1);
    LineUse line[2];
    std::int64_t slips = 0;
    std::int64_t read = 0;
    while (r) {
        r = recipients.next();
        // Counts every recipient, with or without a slip, because orphans compares this figure
        // with the whole file. Of ten recipients of whom seven have a slip, read ends at 10 and
        // slips at 7.
        if (r)
            ++read;
        // Also reached when the read failed or the range ended; the continue then goes to the
        // loop's test, which ends it.
        if (!r || recipients.record().number(rules.printNr()) == 0)
            continue;
        ++slips;
        m_recipientId = recipients.record().number(rules.autoInc());
        // Named only when a problem is found.
        m_recipientName.clear();
        m_recipient = &recipients.record();
        recipient(recipients.record(), rules, line);
        storedTexts(recipients.record());
        // Called after the checks of the slip, so the problems of the slip that stops the run are
        // still in the list.
        if (m_alongside && !m_alongside->slip(p, recipients.record())) {
            m_stopped = true;
            break;
        }
    }
    // Tidied up before any of the returns below, so that neither the limited fields nor the
    // recipient's name carry over to what is checked next.
    recipients.pause();
    recipients.setReadFields({});
    m_recipient = nullptr;
    m_recipientId = 0;
    m_recipientName.clear();
    // Must come before the test of the status: after a stop the last read was successful, not at
    // the end of the file, and would be mistaken for a failure. The slips were not all seen, so
    // the count and the payer's codes are left out.
    if (m_stopped)
        return true;
    if (r.status() != Status::EndOfFile) {
        failure = r;
        return false;
    }
    // Stored after the failure test, so a count cut short never reaches the search for orphans.
    m_recipientsRead[m_payerId] = read;
    if (m_alongside)
        m_alongside->payerDone(p);
    if (slips == 0)
        add(Severity::Warning, selectionField, noSlipText);
    m_slips += slips;
    // The payer's income code and currency of a line are those of its slips without their own.
    for (int i = 0; i < 2; ++i)
        payerLineCodes(p, i, line[i]);
    return true;
}

// Carries out the steps in an order they depend on: the code lists serve all later checks, and the
// operator's contact must be known before the payers. On a failure it returns what it has, and
// checkBeforeFiling then gives the failure in place of the list.
std::vector<Problem> Checker::run(Result& failure)
{
    // Without its lists no address or code could be checked.
    // Held open for the transmitter's country too, which is read from it.
    if (auto r = m_files.open(FileId::Lookup); !r) {
        failure = r;
        return m_problems;
    }
    const auto country = transmitterCountryCode(m_files, m_transmitter.number(store::tra("PDL_COUNTRY")), failure);
    // Read before either result is looked at, so that the lookup file is closed once for all the
    // ways out below.
    auto codes = store::readCodeLists(m_files.file(FileId::Lookup));
    m_files.close(FileId::Lookup);
    if (!country)
        return m_problems;
    if (!codes) {
        failure = codes.result();
        return m_problems;
    }
    m_codes = std::move(*codes);
    // The rules read the fields of the year's layout.
    m_rules.emplace(store::layoutOf(FileId::Recipient, m_files.names()), m_codes);
    transmitter(*country);

    if (auto r = m_files.open(FileId::Users); !r) {
        failure = r;
        return m_problems;
    }
    auto& users = m_files.file(FileId::Users);
    users.record().clear();
    users.record().setNumber(store::usr("AUTOINC"), m_run.user);
    // A run without a user, or with one that cannot be fetched, goes on: the contact stays empty,
    // which matters just for payers that rely on it.
    if (m_run.user > 0 && users.fetch("KeyAutoInc")) {
        const std::string given(text::trimRight(users.record().text(store::usr("CONTACTGIVENNAME"))));
        const std::string surname(users.record().text(store::usr("CONTACTSURNAME")));
        m_operatorName = given.empty() ? surname : given + " " + surname;
        m_operatorPhone = users.record().number(store::usr("CONTACTPHONE"));
    }
    m_files.close(FileId::Users);

    // Left open beyond the loop because paperPayers and orphans read it too.
    if (auto r = m_files.open(FileId::Payer); !r) {
        failure = r;
        return m_problems;
    }
    auto& payers = m_files.file(FileId::Payer);
    const std::string kind(text::trimBlanks(m_transmitter.text(store::tra("FEDDATATYPE"))));
    const auto total = static_cast<long long>(m_run.payerIds.size());
    for (long long done = 0; done < total && !m_stopped; ++done) {
        const auto id = m_run.payerIds[static_cast<std::size_t>(done)];
        payers.record().clear();
        if (auto r = store::fetchPayer(payers, id); !r) {
            // A selected payer no longer on file is passed over without a problem. It still counts
            // towards the progress, so that the figures given to the caller reach the total.
            if (r.status() != Status::NotFound) {
                failure = r;
                break;
            }
            if (m_alongside && !m_alongside->gone(done + 1, total))
                m_stopped = true;
            continue;
        }
        const Record& p = payers.record();
        m_payerId = id;
        m_payerName = payerLabel(p);
        // A payer outside this return gets a warning and none of the further checks. Its
        // recipients are not read, so the search for orphans counts them on the key.
        switch (store::returnExclusion(p, m_run.filingTaxYear, kind)) {
        case store::ReturnExclusion::OtherYear: add(Severity::Warning, selectionField, otherYearText); break;
        case store::ReturnExclusion::OtherKind: add(Severity::Warning, selectionField, otherKindText); break;
        case store::ReturnExclusion::OnPaper:
            add(Severity::Warning, selectionField, onPaperText,
                std::string(text::trimBlanks(p.text(store::pyr("FILINGMETHOD")))));
            // Can add a second warning for the same payer: one that it is left out, and one on the
            // penalty if it has too many slips.
            paperThreshold(p);
            break;
        case store::ReturnExclusion::NoSlip: add(Severity::Warning, selectionField, noSlipText); break;
        case store::ReturnExclusion::None: payer(p, failure); break;
        }
        if (!failure.ok())
            break;
        // Called once the payer is dealt with, excluded or not: with three payers the calls give
        // 1, 2 and 3 of 3. It is left out if a slip has already stopped the run.
        if (m_alongside && !m_stopped && !m_alongside->gone(done + 1, total))
            m_stopped = true;
    }
    m_payerId = 0;
    m_payerName.clear();
    // The checks of the whole return are skipped after a stop: with part of the payers read, they
    // could report that there is nothing to file when there is.
    if (m_stopped) {
        m_files.close(FileId::Payer);
        return m_problems;
    }
    // Both searches need the payer file and run only while nothing has failed; the second uses the
    // counts gathered by the loop above.
    if (failure.ok())
        paperPayers(failure);
    if (failure.ok())
        orphans(failure);
    m_files.close(FileId::Payer);
    if (!failure.ok())
        return m_problems;

    // An error on the return itself, besides any warnings its payers received for being left out.
    if (m_slips == 0)
        error(selectionField, nothingText);
    if (!m_run.workFile.empty()) {
        std::error_code ec;
        // With the error code no exception is thrown: if the size cannot be read, the estimate is
        // 0 and no warning is given.
        const auto size = std::filesystem::file_size(m_run.workFile, ec);
        const auto estimate = ec ? 0 : estimatedXmlBytes(size);
        // Rounded up to whole megabytes of 1,000,000 bytes, so that a size just over the limit
        // does not read as equal to it: 150,000,001 bytes are shown as 151.
        if (estimate > xmlSizeLimit)
            add(Severity::Warning, xmlFileField, xmlSizeText, std::to_string((estimate + 999'999) / 1'000'000));
    }
    return m_problems;
}

}  // namespace

// The values are put in when the text is asked for, so one problem can be shown in either language
// without checking again.
std::string Problem::text(Language language) const { return text::replacePlaceholders(what.in(language), values); }

std::string severityText(Severity severity, Language language)
{
    return (severity == Severity::Error ? errorWord : warningWord).in(language);
}

// Warnings alone do not count, and an empty list has no errors.
bool hasErrors(const std::vector<Problem>& problems)
{
    return std::any_of(problems.begin(), problems.end(),
                       [](const Problem& p) { return p.severity == Severity::Error; });
}

// For the slip record named below, 452 bytes give an estimate of 1,808, above the 1,600 or so it
// really takes. The result serves a warning and does not hold back a return.
std::uintmax_t estimatedXmlBytes(std::uintmax_t workFileBytes)
{
    // A slip record of 452 bytes with every field full gives about 1,600
    // bytes of XML; four times the work file errs on the large side.
    return workFileBytes * 4;
}

// A failure replaces the whole list, so a caller never takes a partial check for a full one. A run
// stopped by the caller's own object is different: it comes back as a success with the problems
// found until then, and the caller has to remember that it asked for the stop.
records::ValueOr<std::vector<Problem>> checkBeforeFiling(const CheckRun& run, const records::Record& transmitter,
                                                         store::FileSet& files, CheckedRecords* alongside)
{
    Result r;
    Checker checker(run, transmitter, files, alongside);
    auto problems = checker.run(r);
    if (!r)
        return r;
    return problems;
}

}  // namespace nr4::filing
