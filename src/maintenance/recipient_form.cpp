/*
 * Edits one recipient in the record buffer of the recipient file, on its own or as part of a form
 * session. open() reads or primes the record, derives the name lines, the income lines and the
 * country lock, and loads the code lists; the setters and accept() then change the buffer and
 * refresh what depends on it. At OK the session calls back through the steps: take() for the
 * inputs, complete() for the checks across fields and store() for the write. store() also recounts
 * the payer's recipients in the same transaction. The lookup file is optional, and what needs it
 * is skipped when it is not open.
 */
#include "maintenance/recipient_form.h"

#include "platform/records/owner.h"
#include "platform/text/decimal.h"
#include "platform/text/placeholders.h"
#include "platform/text/windows1252.h"
#include "shell/texts.h"
#include "store/field_captions.h"
#include "store/file_names.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/lookup_rows.h"
#include "store/payer_counts.h"
#include "store/payer_file.h"
#include "store/payer_rules.h"
#include "store/recipient_file.h"
#include "store/recipient_rules.h"
#include "store/tax_year.h"
#include "store/year_records.h"

#include <algorithm>
#include <iterator>
#include <cctype>

namespace nr4::maintenance {
namespace {

using records::Record;
using records::RecordFile;
using records::Result;
using records::Status;
using shell::Text;
using store::FileId;

constexpr Text sinPrompt{"SIN", "NAS"};
constexpr Text businessNumberPrompt{"Business number", "Numéro d'entreprise"};
constexpr Text line1Title = shell::ourFrench("Line 1", "Ligne 1");
constexpr Text line2Title = shell::ourFrench("Line 2", "Ligne 2");
constexpr Text exemptionError = shell::ourFrench("Error", "Erreur");
constexpr Text valueErrorTitle{"Field Value Error", "Erreur de valeur de champ"};
constexpr Text negativeAmount{
    "The amount of %Field cannot be negative: the NR4 slip has no sign, and the tax authority refuses negative amounts.",
    "Le montant de %Field ne peut pas être négatif : le feuillet NR4 n'a pas de signe et l'administration fiscale "
    "refuse les montants négatifs."};
constexpr Text mismatchTitle{"ERROR requiring correction", "ERREUR - Correction requise"};
constexpr Text mismatchText{"Mismatched province and country", "La province n'existe pas dans ce pays."};

constexpr records::FieldRef amountFields[] = {store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"),
                                              store::emp("BOX26_GROSS"), store::emp("BOX27_WITHHELD")};
// The boxes of one income line are locked together; boxLocked() finds a field's line through these
// two lists.
constexpr records::FieldRef line1Boxes[]
    = {store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"), store::emp("BOX18_EXEMPTCODE")};
constexpr records::FieldRef line2Boxes[]
    = {store::emp("BOX26_GROSS"), store::emp("BOX27_WITHHELD"), store::emp("BOX28_EXEMPTCODE")};
constexpr records::FieldRef person1[] = {store::emp("GIVEN_1"), store::emp("INITIAL_1"), store::emp("SURNAME_1")};
constexpr records::FieldRef person2[] = {store::emp("GIVEN_2"), store::emp("INITIAL_2"), store::emp("SURNAME_2")};
constexpr std::string_view noIncomeCode = "00";
// A refusal of the form's own: an amount below zero.
constexpr int negativeAmountRefusal = -1;
// take() puts these two numbers into the Result as its message, and showRefusal() tells the form's
// own refusals from the file's by them.
constexpr int initialRefusal = -2;
constexpr Text initialRefused{"%Field: an initial is one letter.", "%Field : une initiale est une seule lettre."};
constexpr Text foreignPrompt{"Foreign tax number", "Numéro fiscal étranger"};
constexpr Text foreignTip{"Box 30 - the recipient's tax number in its country of residence",
                          "Case 30 - numéro fiscal du bénéficiaire dans son pays de résidence"};
constexpr Text canadianNumberKindItems[] = {{"None", "Aucun"},
                                            {"SIN, ITN or TTN", "NAS, NII ou NIT"},
                                            {"Business number", "Numéro d'entreprise"},
                                            {"Trust number", "Numéro de fiducie"}};
// A kind is passed around as an index into both tables, so they must have the same length and the
// same order.
static_assert(std::size(canadianNumberKindItems) == std::size(store::canadianNumberKindCodes));
// These fields are not in every record layout. A negative field index means they are absent, which
// is what slipCodes() tests.
constexpr records::FieldRef slipCodeFields[2] = {store::empLater("SLIPINCCODE01"), store::empLater("SLIPINCCODE02")};
constexpr records::FieldRef slipCurrencyFields[2]
    = {store::empLater("SLIPCURRENCY01"), store::empLater("SLIPCURRENCY02")};

std::string clipped(std::string_view s) { return std::string(text::trimRight(s)); }

// Surname, a comma and a blank, the given name, a blank and the initial; a
// line of fewer than two characters is blank. The line is cut to what the
// name field holds.
bool isAmount(const Record& r, int field)
{
    for (auto name : amountFields)
        if (r.field(name) == field)
            return true;
    return false;
}

bool isExemption(const Record& r, int field)
{
    return field == r.field(store::emp("BOX18_EXEMPTCODE")) || field == r.field(store::emp("BOX28_EXEMPTCODE"));
}

// Reads a record into the file's own buffer by its row id, overwriting what was there. An id of
// zero or less, or one the field cannot hold, is answered as not found without a read.
Result readById(RecordFile& file, std::int64_t id)
{
    auto& r = file.record();
    r.clear();
    if (id <= 0 || !r.setNumber(r.def().rowIdField(), id))
        return Result::failure(Status::NotFound, 9,
                               {{"File", file.displayName()}, {"ErrorText", "record not found"}, {"ErrorCode", "35"}});
    return file.fetch("KeyAutoInc");
}

}  // namespace

// Type "1" shows one person and type "2" both; their name lines are locked because they are built
// from the persons. A type such as "3", or a blank one, shows neither and leaves the name lines
// open.
RecipientLayout recipientLayout(std::string_view type, Language language)
{
    RecipientLayout layout;
    const auto t = text::trimRight(type);
    if (t == "1" || t == "2") {
        layout.firstPerson = true;
        layout.secondPerson = t == "2";
        layout.nameLinesLocked = true;
        layout.sinPrompt = sinPrompt.in(language);
    } else {
        // Corporations, trusts and governments, and any type not (yet) known:
        // the name lines are typed.
        layout.firstPerson = false;
        layout.secondPerson = false;
        layout.nameLinesLocked = false;
        layout.sinPrompt = businessNumberPrompt.in(language);
    }
    return layout;
}

// No value means that the name lines are not made from the persons, and the caller must then leave
// the typed lines alone.
std::optional<NameLines> nameLinesFromPersons(const Record& r)
{
    const auto lines = store::recipientNameLines(r);
    if (!lines)
        return std::nullopt;
    return NameLines{lines->first, lines->second};
}

std::string foreignNumberPrompt(Language language) { return foreignPrompt.in(language); }
std::string foreignNumberTip(Language language) { return foreignTip.in(language); }

ui::Message mismatchedProvinceMessage(Language language)
{
    return ui::notice(mismatchTitle.in(language), mismatchText.in(language));
}

// Inserts, changes or removes the record in the recipient file's buffer and recounts the payer's
// recipients in one transaction. The return value tells whether the record was stored. counted
// tells separately how the recount went, and stays a success when the recount was not reached.
Result storeRecipient(store::FileSet& files, RecipientStore how, std::int64_t payerId, Result& counted)
{
    counted = Result::success();
    auto& recipients = files.file(FileId::Recipient);
    // The count reads and writes through the second handles; opened here (the
    // opens are counted) so that the transaction can lock them up front.
    if (Result r = files.open(FileId::Payer2); !r)
        return r;
    // The first handle is closed again when the second fails to open, so that the counted opens
    // stay balanced.
    if (Result r = files.open(FileId::Recipient2); !r) {
        files.close(FileId::Payer2);
        return r;
    }
    // The inner block ends the transaction before the two second handles are closed below.
    Result result;
    {
        records::Transaction tx(files.owner(),
                                {&recipients, &files.file(FileId::Payer2), &files.file(FileId::Recipient2)});
        result = tx.begun();
        if (result) {
            result = how == RecipientStore::Insert ? recipients.insert()
                : how == RecipientStore::Change    ? recipients.change()
                                                   : recipients.remove();
        }
        if (result) {
            // The record is kept whatever else the count does: the buffer
            // already took the new revision. A payer whose count is full takes
            // no more recipients.
            counted = store::refreshPayerCounts(files, payerId);
            // An insert that goes over the payer's limit returns the count's failure and leaves
            // the block without a commit. After any other failed count the record is still
            // committed, and the caller learns of the failure through counted.
            result = how == RecipientStore::Insert && store::tooManyRecipients(counted) ? counted : tx.commit();
        }
    }
    files.close(FileId::Recipient2);
    files.close(FileId::Payer2);
    return result;
}

// steps() can be called while the form is still being built, because it merely packs lambdas that
// use the form when the session calls them.
RecipientForm::RecipientForm(store::FileSet& files, windows::FormMode mode, windows::WindowServices services,
                             shell::GlobalValues globals, std::int64_t payerId)
    : m_files(files)
    , m_globals(std::move(globals))
    , m_payerId(payerId)
    , m_session(files.file(FileId::Recipient), mode, std::move(services), steps())
{
    m_lines[0].title = line1Title.in(language());
    m_lines[1].title = line2Title.in(language());
}

RecordFile& RecipientForm::file() { return m_files.file(FileId::Recipient); }
const Record& RecipientForm::record() const { return m_files.file(FileId::Recipient).record(); }
RecordFile& RecipientForm::lookup() { return m_files.file(FileId::Lookup); }
// Both tests are needed: open() must have succeeded for this form, and the file must still be open
// now.
bool RecipientForm::lookupOpen() { return m_lookupOpen && lookup().isOpen(); }

windows::FormSteps RecipientForm::steps()
{
    windows::FormSteps s;
    s.take = [this](Record& into, const windows::FieldInput& input) { return take(into, input.field, input.text); };
    s.showRefusal = [this](const Result& refusal) { showRefusal(refusal); };
    // Every input first: a refusal leaves the record as it was.
    s.allInputsOrNone = true;
    // The pickers and the type option commit into the record.
    s.recordHoldsEdits = true;
    s.beforeSave = [this](Record& r) { return complete(r); };
    s.store = [this](windows::FormMode mode) { return store(mode); };
    s.storeFocus = [](const Result&) { return -1; };
    // A reloaded record can hold other persons, codes and provinces, so everything derived is
    // worked out again. The country lock is renewed without calling impliedCountry(), which would
    // overwrite the country just read.
    s.afterReload = [this] {
        auto& r = record();
        rebuildNameLines(r);
        refreshIncomeLines();
        m_countryLocked
            = lookupOpen() && store::provinceImpliesCountry(lookup(), r.text(store::emp("PROV"))).has_value();
    };
    return s;
}

// Returns false, with the failure shown, when the form cannot be used. The recipient and payer
// files are required, and the session is finished when one of them does not open.
bool RecipientForm::open(std::int64_t id)
{
    for (auto fileId : {FileId::Recipient, FileId::Payer}) {
        const Result opened = m_files.open(fileId);
        if (!opened || opened.hasNotice())
            services().show(opened.failure());
        if (!opened) {
            m_session.finish();
            return false;
        }
    }
    // Without the lookup file the form still opens: codes stay as stored.
    const Result lookupOpened = m_files.open(FileId::Lookup);
    if (!lookupOpened || lookupOpened.hasNotice())
        services().show(lookupOpened.failure());
    m_lookupOpen = static_cast<bool>(lookupOpened);

    auto& r = record();
    if (mode() == windows::FormMode::Insert) {
        // Primes the new recipient; a failure has been shown.
        if (!m_session.open())
            return false;
        // The defaults are set after the session has primed the record, so they replace the file's
        // own. impliedCountry() comes after the default country because a country that follows
        // from the province takes precedence over it.
        r.setNumber(store::emp("PAYERAUTOINC"), m_payerId);
        // The preferences' province and country; a value the field cannot hold
        // leaves the file's own default.
        r.setText(store::emp("PROV"), m_globals.defaultProv);
        r.setNumber(store::emp("PDL_PROV"), m_globals.defaultProvPDL);
        r.setText(store::emp("COUNTRY_CODE"), m_globals.defaultCountry);
        r.setNumber(store::emp("PDL_COUNTRY"), m_globals.defaultCountryPDL);
        impliedCountry();
        r.setText(store::emp("TAXCOUNTRYCODE"), "USA");
        r.setNumber(store::emp("PDL_TAXCOUNTRY"), store::lookupRow::countryUSA);
    } else {
        if (Result read = readById(file(), id); !read) {
            services().show(read.failure());
            m_session.finish();
            return false;
        }
        // The payer stored in the record takes precedence over the one passed in; the latter
        // remains when the record holds no positive id.
        if (r.number(store::emp("PAYERAUTOINC")) > 0)
            m_payerId = r.number(store::emp("PAYERAUTOINC"));
        // For a stored record the country is locked if its province implies one, but its value is
        // not replaced.
        m_countryLocked
            = lookupOpen() && store::provinceImpliesCountry(lookup(), r.text(store::emp("PROV"))).has_value();
    }
    // The name lines and the payer's values must be in place before takeShownValues() below, so
    // that what open() derives is not taken for an edit by the user.
    rebuildNameLines(r);
    readIncomeLines();
    // The recipient's own codes are held against the lists; without them only its Canadian number is.
    m_codes.reset();
    // An empty m_codes means that the lists could not be read, and yearFault() then leaves codes
    // unjudged.
    if (slipCodes() && lookupOpen())
        if (auto codes = store::readCodeLists(lookup()))
            m_codes = std::move(*codes);

    m_reportCodes.clear();
    std::string items = lookupOpen() ? store::loadTopicList(lookup(), store::topic::reportCode) : std::string();
    // The window's own items, when the lookup file gives none.
    if (items.empty())
        items = "Original|Amended";
    // Splits the list at the bars. For "Original|Amended" the first pass finds the bar at 8,
    // stores "Original" and goes on from 9; the second finds none, stores "Amended" and stops. The
    // items get the indexes 0 and 1, which reportCodeIndex() matches against the stored digit.
    for (std::size_t from = 0;;) {
        const auto bar = items.find('|', from);
        m_reportCodes.push_back(clipped(items.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
        if (bar == std::string::npos)
            break;
        from = bar + 1;
    }

    // Taken last, when the record holds all that the form shows at the start.
    m_session.takeShownValues();
    return true;
}

// Brings the country into line with the province and drops the flag of an earlier mismatch.
// Without the lookup file the country is unlocked and left as it is; it is also left when no row
// is implied.
void RecipientForm::impliedCountry()
{
    auto& r = record();
    m_provinceFlagged = false;
    if (!lookupOpen()) {
        m_countryLocked = false;
        return;
    }
    m_countryLocked = store::provinceImpliesCountry(lookup(), r.text(store::emp("PROV"))).has_value();
    if (const auto country = store::impliedCountryRow(lookup(), r.text(store::emp("PROV")))) {
        r.setText(store::emp("COUNTRY_CODE"), country->code);
        r.setNumber(store::emp("PDL_COUNTRY"), country->id);
    }
}

// Keeps a copy of the payer, so later refreshes need no read. If the payer cannot be read, a blank
// record of the same layout stands in for it and the lines can still be built.
void RecipientForm::readIncomeLines()
{
    auto& payers = m_files.file(FileId::Payer);
    if (readById(payers, m_payerId))
        m_payer = payers.record();
    else
        m_payer = Record(payers.def());
    refreshIncomeLines();
}

// Works out title, currency and lock of both lines from the payer and the recipient's own codes.
// It has to run again after a change to either, and does nothing until a payer has been taken.
void RecipientForm::refreshIncomeLines()
{
    if (!m_payer)
        return;
    const auto& p = *m_payer;
    const auto& r = record();
    records::FieldRef codes[] = {store::pyr("INCCODE01"), store::pyr("INCCODE02")};
    records::FieldRef currencies[] = {store::pyr("CURRENCYCODE01"), store::pyr("CURRENCYCODE02")};
    for (int i = 0; i < 2; ++i) {
        auto& line = m_lines[i];
        // The plain title is set first and stays when the lookup file is closed or has no row for
        // the code.
        line.title = (i == 0 ? line1Title : line2Title).in(language());
        // The payer's own code and currency are kept beside the effective ones, which
        // slipIncomeCode() and slipCurrency() determine from both records.
        line.payerCode = clipped(p.text(codes[i]));
        line.payerCurrency = clipped(p.text(currencies[i]));
        // The store functions number the lines from 1, while m_lines counts from 0.
        const auto code = clipped(store::slipIncomeCode(p, r, i + 1));
        line.currency = clipped(store::slipCurrency(p, r, i + 1));
        if (lookupOpen()) {
            if (const auto row = store::findByCode(lookup(), store::topic::incomeNR4, code))
                line.title = clipped(row->code) + " - " + clipped(row->description);
        }
        // No income code means no amounts on the line, whether or not the
        // lookup file can describe the code.
        line.locked = code == noIncomeCode;
    }
}

const store::TaxYearDescription& RecipientForm::year() const { return store::yearOfFiles(m_files.names()); }

// One of the slip fields is enough to tell whether this file's layout has the recipient's own
// codes.
bool RecipientForm::slipCodes() const { return record().field(slipCodeFields[0]) >= 0; }

bool RecipientForm::canadianNumber() const { return record().field(store::empLater("CIN")) >= 0; }

void RecipientForm::setSlipIncomeCode(int line, std::string_view code)
{
    if (!slipCodes() || !record().setText(slipCodeFields[line == 2 ? 1 : 0], code))
        return;
    refreshIncomeLines();
}

void RecipientForm::setSlipCurrency(int line, std::string_view code)
{
    if (!slipCodes() || !record().setText(slipCurrencyFields[line == 2 ? 1 : 0], code))
        return;
    refreshIncomeLines();
}

std::vector<std::string> RecipientForm::canadianNumberKinds() const
{
    std::vector<std::string> items;
    for (const auto& item : canadianNumberKindItems)
        items.push_back(item.in(language()));
    return items;
}

// Gives -1 when the layout has no kind field or the stored code is not in the table, so the caller
// can show no choice.
int RecipientForm::canadianNumberKindIndex(const Record& from) const
{
    const int kind = from.field(store::empLater("CINKIND"));
    if (kind < 0)
        return -1;
    const auto code = text::trimBlanks(from.text(kind));
    const auto* found
        = std::find(std::begin(store::canadianNumberKindCodes), std::end(store::canadianNumberKindCodes), code);
    return found == std::end(store::canadianNumberKindCodes)
        ? -1
        : static_cast<int>(found - std::begin(store::canadianNumberKindCodes));
}

// An index outside the table, such as the -1 of an empty choice, leaves the stored kind unchanged.
void RecipientForm::setCanadianNumberKind(int index)
{
    if (!canadianNumber() || index < 0 || index >= static_cast<int>(std::size(store::canadianNumberKindCodes)))
        return;
    record().setText(store::empLater("CINKIND"), store::canadianNumberKindCodes[index]);
}

// Returns the first finding that must stop the user, or none. A negative field asks about the
// whole record, any other about that field alone, and warnings are passed over.
std::optional<store::Finding> RecipientForm::yearFault(const Record& r, int field) const
{
    if (!slipCodes())
        return std::nullopt;
    std::vector<store::Finding> findings;
    // Empty lists stand in when none were read; findings on codes made against them are dropped in
    // the loop below, while those on the Canadian number and its kind still count.
    store::checkYearFields(year(), m_codes ? *m_codes : store::CodeLists{}, r, findings);
    const int kind = r.field(store::empLater("CINKIND"));
    const int number = r.field(store::empLater("CIN"));
    for (auto& f : findings) {
        if (f.warning || (field >= 0 && f.field != field))
            continue;
        // Without the lookup lists a code cannot be judged, and stays as it is.
        if (!m_codes && f.field != kind && f.field != number)
            continue;
        return std::move(f);
    }
    return std::nullopt;
}

void RecipientForm::showFault(const store::Finding& fault) const
{
    const Language l = language();
    const auto what = text::replacePlaceholders(Text{fault.what.en, fault.what.fr}.in(l), {{"Value", fault.value}});
    // French puts a blank before the colon, English does not.
    services().ui.show(
        ui::notice(valueErrorTitle.in(l), caption(fault.field) + (l == Language::French ? " : " : ": ") + what));
}

bool RecipientForm::personField(int field) const
{
    const auto& r = m_files.file(FileId::Recipient).record();
    for (auto name : person1)
        if (r.field(name) == field)
            return true;
    for (auto name : person2)
        if (r.field(name) == field)
            return true;
    return false;
}

// When the persons give no name lines, those in the record stay as typed.
void RecipientForm::rebuildNameLines(Record& into) const
{
    if (const auto lines = nameLinesFromPersons(into)) {
        into.setText(store::emp("NAME_01"), lines->line1);
        into.setText(store::emp("NAME_02"), lines->line2);
    }
}

RecipientLayout RecipientForm::layout() const
{
    auto layout = recipientLayout(record().text(store::emp("RCPTTYPE")), language());
    // Where the record has a separate Canadian number, the FOREIGNSIN field holds the foreign one,
    // and its prompt no longer depends on the type.
    if (canadianNumber())
        layout.sinPrompt = foreignNumberPrompt(language());
    return layout;
}

// The persons' fields are not blanked here but in complete(), so trying another type and going
// back loses no names.
void RecipientForm::setType(std::string_view type)
{
    auto& r = record();
    if (!r.setText(store::emp("RCPTTYPE"), type))
        return;
    rebuildNameLines(r);
}

// The caption of FOREIGNSIN changes with type and layout and is therefore taken from layout().
// Other fields use the store's caption, or their qualified name when there is none, so a message
// can always name its field.
std::string RecipientForm::caption(int field) const
{
    const auto& def = record().def();
    if (field == def.fieldIndex(store::emp("FOREIGNSIN")))
        return layout().sinPrompt;
    if (auto caption = store::fieldCaption(def, field, language()); !caption.empty())
        return caption;
    return def.qualifiedName(field);
}

// Puts one typed value into the given record, not necessarily the form's own, so that accept() can
// try it on a copy. Capitals come first, then the form's own refusals, then the checks of the
// field itself.
Result RecipientForm::take(Record& into, int field, std::string_view input) const
{
    std::string value(input);
    if (isExemption(into, field) || field == into.field(store::empLater("CIN"))) {
        // The slip's codes and the letters of a Canadian number are capitals.
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    if ((field == into.field(store::emp("INITIAL_1")) || field == into.field(store::emp("INITIAL_2")))
        && !store::validInitial(value))
        return Result::failure(Status::Invalid, initialRefusal, {{"Field", caption(field)}});
    Result r;
    if (isAmount(into, field)) {
        const auto& f = into.def().field(field);
        // This parse serves to catch a negative amount such as -5. Text that is no number passes
        // on to setFromInput(), which refuses it in its own way.
        const auto parsed = text::parseDecimal(value, f.size, f.scale, language() == Language::French);
        if (parsed.ok() && parsed.units < 0) {
            return Result::failure(Status::Invalid, negativeAmountRefusal, {{"Field", caption(field)}});
        }
    }
    r = into.setFromInput(field, value, language() == Language::French);
    if (!r) {
        auto values = r.failure().values;
        // The failure is given the form's caption for the field, while its status and message
        // number stay the same.
        values["Field"] = caption(field);
        return Result::failure(r.status(), r.message(), std::move(values));
    }
    return r;
}

void RecipientForm::showRefusal(const Result& refusal) const
{
    // Message numbers of the form's own are not passed to the general display; their texts are
    // filled in here.
    if (refusal.message() == negativeAmountRefusal || refusal.message() == initialRefusal) {
        const Text& text = refusal.message() == initialRefusal ? initialRefused : negativeAmount;
        services().ui.show(ui::notice(valueErrorTitle.in(language()),
                                      text::replacePlaceholders(text.in(language()), refusal.failure().values)));
        return;
    }
    // The form's captions, also for the file's own checks.
    auto failure = refusal.failure();
    // A value that names a field is replaced by its caption. One that names none, such as a
    // caption take() has already put in, stays as it is.
    if (const int field = record().def().fieldIndex(refusal.value("Field")); field >= 0)
        failure.values["Field"] = caption(field);
    services().show(failure);
}

// Checks a single entry as the user leaves it. The value is tried on a copy, so a refusal leaves
// the form's record untouched.
bool RecipientForm::accept(int field, std::string_view input)
{
    auto& r = record();
    Record scratch = r;
    const Result taken = take(scratch, field, input);
    if (!taken) {
        showRefusal(taken);
        return false;
    }
    // A Canadian number of the wrong shape is refused as it is typed; a blank
    // one, or one without its kind, is told at OK.
    if (field == r.field(store::empLater("CIN")) && !text::trimBlanks(input).empty())
        if (const auto fault = yearFault(scratch, field)) {
            showFault(*fault);
            return false;
        }
    // The copy becomes the record after all checks have passed. A changed given name, initial or
    // surname then changes the name lines too.
    r = scratch;
    if (personField(field))
        rebuildNameLines(r);
    return true;
}

// Code and row id belong together: if the field refuses the code, the id is not set either. The
// country is adjusted last because it is derived from the new code.
void RecipientForm::setProvince(std::int64_t rowId, std::string_view code)
{
    auto& r = record();
    if (!r.setText(store::emp("PROV"), code))
        return;
    r.setNumber(store::emp("PDL_PROV"), rowId);
    impliedCountry();
}

// codesFromRowIds() later takes the code from the row id, so a code set without its id would be
// replaced at OK.
void RecipientForm::setCountry(std::int64_t rowId, std::string_view code)
{
    auto& r = record();
    if (!r.setText(store::emp("COUNTRY_CODE"), code))
        return;
    r.setNumber(store::emp("PDL_COUNTRY"), rowId);
}

void RecipientForm::setTaxCountry(std::int64_t rowId, std::string_view code)
{
    auto& r = record();
    if (!r.setText(store::emp("TAXCOUNTRYCODE"), code))
        return;
    r.setNumber(store::emp("PDL_TAXCOUNTRY"), rowId);
}

// Fields outside the two income lines are never locked here.
bool RecipientForm::boxLocked(int field) const
{
    const auto& def = record().def();
    for (auto name : line1Boxes)
        if (def.fieldIndex(name) == field)
            return m_lines[0].locked;
    for (auto name : line2Boxes)
        if (def.fieldIndex(name) == field)
            return m_lines[1].locked;
    return false;
}

// The second member is true when the code is not in the table, and the text is then the word for
// an error.
Exemption RecipientForm::exemptionOf(std::string_view code) const
{
    // The table is the program's own: a code is judged with or without the lookup file.
    if (const auto description = store::exemptionDescription(clipped(code)))
        return {std::string(*description), false};
    return {exemptionError.in(language()), true};
}

Exemption RecipientForm::exemption(int field) const
{
    return exemptionOf(m_files.file(FileId::Recipient).record().text(field));
}

int RecipientForm::reportCodeIndex() const { return reportCodeIndex(m_files.file(FileId::Recipient).record()); }

// Gives the place in the list for the stored digit, or -1 when there is none. With the two
// built-in items "1" gives 1, while "5" is past the end and "A" is no digit, so both give -1.
int RecipientForm::reportCodeIndex(const Record& from) const
{
    const auto code = clipped(from.text(store::emp("REPORTCODE")));
    // A blank code shows the first item, as a new recipient's list does.
    if (code.empty())
        return m_reportCodes.empty() ? -1 : 0;
    if (code.size() != 1 || !std::isdigit(static_cast<unsigned char>(code[0])))
        return -1;
    const int index = code[0] - '0';
    return index < static_cast<int>(m_reportCodes.size()) ? index : -1;
}

bool RecipientForm::changed(const std::vector<windows::FieldInput>& inputs) const { return m_session.changed(inputs); }

// The row ids decide: each code is rewritten from the row its id points to. An id without a row
// turns both id and code into those of Canada, so the two agree in what is stored.
void RecipientForm::codesFromRowIds(Record& r)
{
    if (!lookupOpen())
        return;  // a missing lookup file is no reason to replace codes
    const struct {
        records::FieldRef id;
        records::FieldRef code;
    } pairs[] = {{store::emp("PDL_COUNTRY"), store::emp("COUNTRY_CODE")},
                 {store::emp("PDL_TAXCOUNTRY"), store::emp("TAXCOUNTRYCODE")}};
    for (const auto& p : pairs) {
        if (const auto row = store::findById(lookup(), r.number(p.id))) {
            r.setText(p.code, row->code);
        } else {
            r.setText(p.code, "CAN");
            r.setNumber(p.id, store::lookupRow::countryCAN);
        }
    }
}

// The last work on the record before it is stored. No value lets the save go on; an outcome stops
// it and names the field to return to.
std::optional<windows::OkOutcome> RecipientForm::complete(Record& r)
{
    // The name lines of individuals and joint accounts follow their persons.
    rebuildNameLines(r);

    const auto prov = clipped(r.text(store::emp("PROV")));
    const auto country = clipped(r.text(store::emp("COUNTRY_CODE")));
    // A province code for outside both countries contradicts CAN or USA. The persons' fields are
    // not blanked in this case, so nothing typed is lost while the user corrects the entry.
    const bool mismatch = prov == store::outsideCode && (country == "CAN" || country == "USA");
    if (mismatch) {
        m_provinceFlagged = true;
        services().ui.show(mismatchedProvinceMessage(language()));
    } else {
        const auto type = clipped(r.text(store::emp("RCPTTYPE")));
        // Persons that do not belong to the type are blanked: type "1" loses the second, type "3"
        // loses both and type "2" keeps both. A blank type sorts before "2" and loses just the
        // second.
        if (type != "2")
            for (auto name : person2)
                r.setText(name, "");
        if (type > "2")
            for (auto name : person1)
                r.setText(name, "");
    }
    store::setSlipFlag(r);
    codesFromRowIds(r);
    if (mismatch) {
        // Tells a refusal for the mismatch from the others; ok() clears it before each try.
        m_mismatchRefused = true;
        return windows::OkOutcome{false, r.field(store::emp("PROV"))};
    }
    // Checked after codesFromRowIds(), so that the codes judged are those that would be stored.
    if (const auto fault = yearFault(r)) {
        showFault(*fault);
        return windows::OkOutcome{false, fault->field};
    }
    return std::nullopt;
}

// Called by the session once complete() has let the record through. An insert refused for too many
// recipients comes back as stored, so its failure is not shown a second time as a count failure.
Result RecipientForm::store(windows::FormMode mode)
{
    const RecipientStore how = mode == windows::FormMode::Insert ? RecipientStore::Insert
        : mode == windows::FormMode::Change                      ? RecipientStore::Change
                                                                 : RecipientStore::Remove;
    Result counted;
    const Result stored = storeRecipient(m_files, how, m_payerId, counted);
    // The record is kept even when its payer's counts could not be stored.
    if (stored && !counted)
        services().show(counted.failure());
    return stored;
}

windows::OkOutcome RecipientForm::ok(const std::vector<windows::FieldInput>& inputs)
{
    m_mismatchRefused = false;
    return m_session.ok(inputs);
}

bool RecipientForm::cancel(const std::vector<windows::FieldInput>& inputs) { return m_session.cancel(inputs); }

void RecipientForm::abandon() { m_session.abandon(); }

}  // namespace nr4::maintenance
