/*
 * Edits one payer record apart from any window: it opens the files, primes or reads the record,
 * checks and completes it before a save, and then makes that payer current in the globals and on
 * the status bar. The work is shared with a form session, which is handed callbacks by steps().
 * Typed inputs and lookup entries end up in the same record buffer of the payer file, where a
 * lookup value is kept as a code and a row id. open() has to succeed first, because it fills the
 * record, loads the choices and settles whether the lookup file can be used.
 */
#include "maintenance/payer_form.h"

#include "platform/text/date.h"
#include "platform/text/decimal.h"
#include "platform/text/placeholders.h"
#include "platform/text/windows1252.h"
#include "shell/texts.h"
#include "store/field_checks.h"
#include "store/file_names.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/recipient_rules.h"
#include "store/tax_year.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <exception>

namespace nr4::maintenance {
namespace {

using shell::Text;

constexpr Text mismatchTitle{"ERROR requiring correction", "ERREUR - Correction requise"};
constexpr Text mismatchText{"Mismatched province and country", "La province n'existe pas dans ce pays."};
// The prompt and the tip of the account number entry.
constexpr Text accountTitle{"NR account number", "Numéro de compte NR"};
constexpr Text accountText{"Format: 3 letters, 6 numbers", "Format : 3 lettres, 6 chiffres"};
constexpr Text zeroAccountText{"The 6 numbers cannot all be zero: no account has that number.",
                               "Les 6 chiffres ne peuvent être tous des zéros : aucun compte ne porte ce numéro."};
// The window's own items, kept when the lookup file gives none.
constexpr Text ownSummaryTypes = shell::ourFrench("Original|Additional|Amended", "Original|Supplémentaire|Modifié");
// The bar separates the items, and their order decides what is stored: loadChoices numbers these
// from 1, so Magnetic is stored as 2. Both languages need the same items in the same order.
constexpr Text ownFilingMethods = shell::ourFrench("Paper|Magnetic|Done", "Papier|Magnétique|Terminé");
constexpr Text ownLanguages{"English|French", "Anglais|Français"};
constexpr Text checkTitle = shell::ourFrench("Check before saving", "Vérification avant l'enregistrement");
// complete() fills %Value here, and %Value and %Payer in the next text. Both languages must keep
// the same placeholder names.
constexpr Text postalCodeWarning
    = shell::ourFrench("A Canadian postal code has the form A9A 9A9 (now \"%Value\").|Save all the same?",
                       "Un code postal canadien a la forme A9A 9A9 (actuellement « %Value »).|Enregistrer quand même?");
constexpr Text identifierWarning = shell::ourFrench(
    "The internal identifier \"%Value\" is already used by the payer %Payer.|Save all the same?",
    "L'identifiant interne « %Value » est déjà utilisé par le payeur %Payer.|Enregistrer quand même?");
constexpr Text remitterItems = shell::ourFrench("Payer|Disbursing agent", "Payeur|Agent payeur");

// A stored row id that names no lookup row is replaced by these on save.
struct Fallback {
    records::FieldRef idField;
    records::FieldRef codeField;
    std::string_view code;
    std::int64_t rowId;
};
// Each row pairs an id field with its code field, then gives the code and the row id that belong
// together. The id comes first here, while setLine takes the code field first. The province has no
// row, so complete() leaves its code as it stands.
constexpr std::array<Fallback, 5> fallbacks{{
    {store::pyr("PDL_SLIPCOUNTRY"), store::pyr("SLIPCOUNTRY_CODE"), "CAN", store::lookupRow::countryCAN},
    {store::pyr("PDL_CURRENCY01"), store::pyr("CURRENCYCODE01"), "CAD", store::lookupRow::currencyCAD},
    {store::pyr("PDL_CURRENCY02"), store::pyr("CURRENCYCODE02"), "CAD", store::lookupRow::currencyCAD},
    {store::pyr("PDL_INCCODE01"), store::pyr("INCCODE01"), "00", store::lookupRow::incomeCode00},
    {store::pyr("PDL_INCCODE02"), store::pyr("INCCODE02"), "00", store::lookupRow::incomeCode00},
}};

// Trailing blanks do not count, so "CAN  " and "CAN" are the same code.
bool sameCode(std::string_view a, std::string_view b) { return text::trimRight(a) == text::trimRight(b); }

bool isOutside(std::string_view province)
{
    return text::compareFolded(text::trimRight(province), store::outsideCode) == 0;
}

// Cuts a list at its bars. "A|B" gives two items and "A|" gives "A" and an empty one, but an empty
// list gives no items at all, which is how loadChoices knows that it must use the window's own.
std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> items;
    if (list.empty())
        return items;
    std::size_t from = 0;
    for (;;) {
        const auto bar = list.find('|', from);
        items.push_back(list.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos)
            return items;
        from = bar + 1;
    }
}

// Item i stores first + i.
PayerChoices numbered(std::vector<std::string> items, int first)
{
    PayerChoices choices;
    choices.items = std::move(items);
    for (std::size_t i = 0; i < choices.items.size(); ++i)
        choices.codes.push_back(std::to_string(first + static_cast<int>(i)));
    return choices;
}

}  // namespace

void showCurrentPayer(Language language, std::string_view name, std::string_view dataType, const PayerStatusBar& status)
{
    // Calling an empty std::function throws, so each zone is tested before it is written.
    if (status.zone3)
        status.zone3(payerStatusText(language, name));
    if (status.zone2)
        status.zone2(payerTypeStatusText(language, dataType));
}

void setCurrentPayer(shell::Globals& globals, const records::Record& payer, Language language,
                     const PayerStatusBar& status)
{
    // Id and name are copied out of the record first and then set in one update, so that the two
    // globals describe the same payer.
    const std::int64_t id = payer.number(store::pyr("AUTOINC"));
    const std::string name(payer.text(store::pyr("SLIPNAME_01")));
    globals.update([&](shell::GlobalValues& g) {
        g.currentPayer = id;
        g.currentPayerName = name;
    });
    showCurrentPayer(language, name, payer.text(store::pyr("DATAORGAMCXL")), status);
}

void clearCurrentPayer(shell::Globals& globals, Language language, const PayerStatusBar& status)
{
    globals.update([](shell::GlobalValues& g) {
        // Id 0 stands for no current payer.
        g.currentPayer = 0;
        g.currentPayerName.clear();
    });
    if (status.zone3)
        status.zone3(payerStatusText(language, {}));
    if (status.zone2)
        status.zone2({});
}

bool accountNumberComplete(std::string_view number)
{
    return text::trimRight(number).empty() || store::accountNumberWellFormed(number);
}

// Only trailing blanks of the stored value are dropped, so "1 " selects the item with code "1". A
// blank value gives -1, because numbered() makes no blank code.
int PayerChoices::indexOf(std::string_view code) const
{
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == text::trimRight(code))
            return static_cast<int>(i);
    return -1;
}

// steps() runs while m_session is being built, before the choices and flags declared after it have
// their values. It may therefore capture this for later, but must not read those members itself.
PayerForm::PayerForm(store::FileSet& files, windows::FormMode mode, windows::WindowServices services,
                     shell::Globals& globals, PayerStatusBar status)
    : m_files(files)
    , m_globals(globals)
    , m_status(std::move(status))
    , m_session(files.file(store::FileId::Payer), mode, std::move(services), steps())
{
}

windows::FormSteps PayerForm::steps()
{
    windows::FormSteps s;
    // The lookup entries commit into the record; the inputs hold the rest.
    s.recordHoldsEdits = true;
    // Moves one input into the record or returns the failure. The comma flag follows the language
    // and goes to both readings of an amount, so that they agree on the decimal sign.
    s.take = [this](records::Record& into, const windows::FieldInput& input) {
        const auto& f = into.def().field(input.field);
        const bool comma = language() == Language::French;
        // These amounts are parsed once beforehand only to refuse a negative one. Text that does
        // not parse is not refused here: it goes on to setFromInput, whose result is returned.
        if (std::find(std::begin(store::payerSummaryAmounts), std::end(store::payerSummaryAmounts), f.name)
            != std::end(store::payerSummaryAmounts)) {
            const auto parsed = text::parseDecimal(input.text, f.size, f.scale, comma);
            if (parsed.ok() && parsed.units < 0)
                return records::Result::failure(records::Status::Invalid, store::negativeAmountMessage,
                                                records::fieldPlaceholders(into.def(), input.field, {}));
        }
        return into.setFromInput(input.field, input.text, comma);
    };
    s.beforeSave = [this](records::Record&) { return complete(); };
    // A refused save names its field under "Field"; this turns the name into the index of the
    // entry to return to.
    s.storeFocus = [this](const records::Result& r) { return record().def().fieldIndex(r.value("Field")); };
    // Made current once it is on file: a refused save leaves the current payer alone.
    s.afterSave = [this] { setCurrentPayer(m_globals, record(), language(), m_status); };
    // The reloaded record may hold another province, so the lock is worked out again, and a red
    // mark set for the earlier values is dropped.
    s.afterReload = [this] {
        m_countryLocked = !isOutside(record().text(store::pyr("SLIPPROV")));
        m_flagged = false;
    };
    return s;
}

records::RecordFile& PayerForm::file() { return m_files.file(store::FileId::Payer); }
const store::TaxYearDescription& PayerForm::year() const { return store::yearOfFiles(m_files.names()); }
// A negative field index means that the payer file of this year has no such field.
bool PayerForm::amendmentNote() { return record().field(store::pyrLater("AMENDMENTNOTE")) >= 0; }

// The smaller of the field's size and the edition's limit: a field of 200 with a limit of 150
// gives 150. A limit of 0 or less sets no limit and gives 200, and a file without the field gives
// 0.
int PayerForm::amendmentNoteLength()
{
    const int note = record().field(store::pyrLater("AMENDMENTNOTE"));
    if (note < 0)
        return 0;
    const int size = record().def().field(note).size;
    const int edition = year().amendmentNoteLength;
    return edition > 0 ? std::min(size, edition) : size;
}
records::RecordFile& PayerForm::lookup() { return m_files.file(store::FileId::Lookup); }
records::Record& PayerForm::record() { return file().record(); }
// Both tests are needed: the first remembers that open() succeeded with the lookup file, the
// second that it is still open now.
bool PayerForm::lookupOpen() { return m_lookupOpen && lookup().isOpen(); }

// Without the payer file the form ends here, while a failed lookup file is only shown and
// remembered. The later steps depend on this order, since the defaults and the choices ask
// lookupOpen().
bool PayerForm::open(std::int64_t id)
{
    // The payer file opens with its recipients, so that a delete reaches them.
    const records::Result opened = m_files.open(store::FileId::Payer);
    // An opening that succeeded can still carry a notice, which is shown before the form goes on.
    if (!opened || opened.hasNotice())
        services().show(opened.failure());
    if (!opened) {
        m_session.finish();
        return false;
    }
    const records::Result lookupOpened = m_files.open(store::FileId::Lookup);
    if (!lookupOpened || lookupOpened.hasNotice())
        services().show(lookupOpened.failure());
    m_lookupOpen = lookupOpened.ok();

    auto& rec = record();
    if (mode() == windows::FormMode::Insert) {
        // Primes the new payer; a failure has been shown.
        if (!m_session.open())
            return false;
        applyNewPayerDefaults();
    } else {
        // Cleared first, so that values of an earlier payer do not stay in the buffer when the
        // read fails.
        rec.clear();
        if (records::Result read = store::fetchPayer(file(), id); !read) {
            services().show(read.failure());
            m_session.finish();
            return false;
        }
        // Only the lock is set for a stored payer. Calling provinceImpliesCountry() here could
        // overwrite the stored country merely because the form was opened.
        m_countryLocked = !isOutside(rec.text(store::pyr("SLIPPROV")));
    }
    loadChoices();
    // Taken last, so that the defaults of a new payer belong to the values shown at opening and
    // are not counted as changes by the user.
    m_session.takeShownValues();
    return true;
}

void PayerForm::loadChoices()
{
    const Language l = language();
    // The lookup topic wins when it has items. A closed lookup file and an empty topic both lead
    // to the window's own list.
    auto topicItems = [&](std::int64_t t, const Text& own) {
        auto items = lookupOpen() ? split(store::loadTopicList(lookup(), t)) : std::vector<std::string>{};
        return items.empty() ? split(own.in(l)) : items;
    };
    // The last argument is the code of the first item. The second summary type is stored as 1, but
    // the second filing method as 2, so changing a start or an order changes the meaning of stored
    // values.
    m_summaryTypes = numbered(topicItems(store::topic::summaryType, ownSummaryTypes), 0);
    m_filingMethods = numbered(topicItems(store::topic::filingMethod, ownFilingMethods), 1);
    m_languages = numbered(topicItems(store::topic::language, ownLanguages), 0);
    m_remitterTypes = numbered(split(remitterItems.in(l)), 1);
}

// Code and row id must be written together. For the pairs in fallbacks, complete() rewrites the
// code from the id, so a new code beside an old id would be lost on save.
void PayerForm::setLine(records::FieldRef codeField, records::FieldRef idField, std::string_view code,
                        std::int64_t rowId)
{
    auto& rec = record();
    rec.setText(codeField, code);
    rec.setNumber(idField, rowId);
}

// Outside the two countries the present country stays and the user may change it. Otherwise the
// entry is locked and the country is taken from the lookup file; when that is closed or has no row
// for the province, the country stays as it was, still locked.
void PayerForm::provinceImpliesCountry()
{
    const auto province = record().text(store::pyr("SLIPPROV"));
    if (isOutside(province)) {
        m_countryLocked = false;
    } else {
        m_countryLocked = true;
        if (lookupOpen())
            if (const auto country = store::impliedCountryRow(lookup(), province))
                setLine(store::pyr("SLIPCOUNTRY_CODE"), store::pyr("PDL_SLIPCOUNTRY"), country->code, country->id);
    }
    m_flagged = false;
}

void PayerForm::applyNewPayerDefaults()
{
    const auto values = m_globals.get();
    setLine(store::pyr("SLIPPROV"), store::pyr("PDL_SLIPPROV"), values.defaultProv, values.defaultProvPDL);
    setLine(store::pyr("SLIPCOUNTRY_CODE"), store::pyr("PDL_SLIPCOUNTRY"), values.defaultCountry,
            values.defaultCountryPDL);
    // Must follow both default lines: it reads the province just set, and the country that
    // province implies replaces the default country.
    provinceImpliesCountry();
    if (lookupOpen()) {
        // Found by code, so the row id is the one this lookup file really has. When no row is
        // found the fields stay as primed, and complete() puts in the fallback.
        if (const auto income = store::findByCode(lookup(), store::topic::incomeNR4, "00")) {
            setLine(store::pyr("INCCODE01"), store::pyr("PDL_INCCODE01"), income->code, income->id);
            setLine(store::pyr("INCCODE02"), store::pyr("PDL_INCCODE02"), income->code, income->id);
        }
        if (const auto currency = store::findByCode(lookup(), store::topic::currency, "CAD")) {
            setLine(store::pyr("CURRENCYCODE01"), store::pyr("PDL_CURRENCY01"), currency->code, currency->id);
            setLine(store::pyr("CURRENCYCODE02"), store::pyr("PDL_CURRENCY02"), currency->code, currency->id);
        }
    }
    auto& rec = record();
    rec.setText(store::pyr("YEAR"), values.currentTaxYear.text());
    // Stored as a number with the year in front, so complete() gets the same tax year back from it
    // unless the user changes the period end.
    if (const auto end = text::makeDate(values.currentTaxYear.number(), 12, 31))
        rec.setNumber(store::pyr("PERIODENDDATE"), *end);
    // Code "1" is shown as "Original" in the payer list.
    rec.setText(store::pyr("DATAORGAMCXL"), "1");
}

void PayerForm::provinceChanged(std::string_view code, std::int64_t rowId)
{
    setLine(store::pyr("SLIPPROV"), store::pyr("PDL_SLIPPROV"), code, rowId);
    provinceImpliesCountry();
}

void PayerForm::countryChanged(std::string_view code, std::int64_t rowId)
{
    setLine(store::pyr("SLIPCOUNTRY_CODE"), store::pyr("PDL_SLIPCOUNTRY"), code, rowId);
}

void PayerForm::incomeCodeChanged(int line, std::string_view code, std::int64_t rowId)
{
    if (line == 1)
        setLine(store::pyr("INCCODE01"), store::pyr("PDL_INCCODE01"), code, rowId);
    else
        setLine(store::pyr("INCCODE02"), store::pyr("PDL_INCCODE02"), code, rowId);
}

void PayerForm::currencyChanged(int line, std::string_view code, std::int64_t rowId)
{
    if (line == 1)
        setLine(store::pyr("CURRENCYCODE01"), store::pyr("PDL_CURRENCY01"), code, rowId);
    else
        setLine(store::pyr("CURRENCYCODE02"), store::pyr("PDL_CURRENCY02"), code, rowId);
}

ui::Message PayerForm::mismatchMessage() const
{
    auto m = ui::notice(mismatchTitle.in(language()), mismatchText.in(language()), ui::Beep::Exclamation);
    m.icon = ui::Icon::Exclamation;
    return m;
}

ui::Message PayerForm::accountNumberMessage(std::string_view number) const
{
    // The number has already been refused when this is called. One that still has the right shape,
    // such as ABC000000, gets the text about zeros; AB12 gets the text about the format.
    const bool zeros = store::accountNumberShaped(number);
    auto m = ui::notice(accountTitle.in(language()), (zeros ? zeroAccountText : accountText).in(language()),
                        ui::Beep::Exclamation);
    m.icon = ui::Icon::Exclamation;
    return m;
}

// Runs before the save, in three stages: the record is completed, then errors refuse the save,
// then doubtful values are put to the user. Each refusal names the field to return to, and an
// empty result lets the save go on.
std::optional<windows::OkOutcome> PayerForm::complete()
{
    auto& rec = record();
    // A province outside Canada and the United States in one of them.
    const auto country = rec.text(store::pyr("SLIPCOUNTRY_CODE"));
    // Worked out before the fallbacks run, so it judges the country the user chose. The mark is
    // set at once, but the message waits until the record is complete.
    const bool mismatch
        = isOutside(rec.text(store::pyr("SLIPPROV"))) && (sameCode(country, "CAN") || sameCode(country, "USA"));
    if (mismatch)
        m_flagged = true;

    // The year of the period end; without a period end the year stays.
    if (const auto end = rec.number(store::pyr("PERIODENDDATE")); end > 0) {
        char year[16];
        // Dividing by 10000 drops month and day: 20241231 gives 2024.
        std::snprintf(year, sizeof year, "%04d", static_cast<int>(end / 10000));
        rec.setText(store::pyr("YEAR"), year);
    }

    // The codes behind the row ids, or the fallbacks for ids that name no row.
    if (lookupOpen()) {
        // With the lookup file closed the whole loop is skipped. Otherwise no id could be found,
        // and every code would be replaced by its fallback.
        for (const auto& f : fallbacks) {
            if (const auto row = store::findById(lookup(), rec.number(f.idField)))
                rec.setText(f.codeField, row->code);
            else
                setLine(f.codeField, f.idField, f.code, f.rowId);
        }
    }

    if (mismatch) {
        services().ui.show(mismatchMessage());
        return windows::OkOutcome{false, rec.field(store::pyr("SLIPPROV"))};
    }
    if (!accountNumberComplete(rec.text(store::pyr("NR_ACCTNUMBER")))) {
        services().ui.show(accountNumberMessage(rec.text(store::pyr("NR_ACCTNUMBER"))));
        return windows::OkOutcome{false, rec.field(store::pyr("NR_ACCTNUMBER"))};
    }
    // A note longer than the year's edition takes; one of data not amended is kept, and not filed.
    std::vector<store::Finding> findings;
    store::checkAmendmentNote(year(), rec, findings);
    // The first finding that is not a warning stops the save; warnings are passed over without a
    // message.
    for (const auto& f : findings) {
        if (f.warning)
            continue;
        const Language l = language();
        const auto what = text::replacePlaceholders(Text{f.what.en, f.what.fr}.in(l), {{"Value", f.value}});
        services().ui.show(ui::notice(
            mismatchTitle.in(l), Text{f.label.en, f.label.fr}.in(l) + (l == Language::French ? " : " : ": ") + what));
        return windows::OkOutcome{false, f.field};
    }
    // What the check before filing would refuse later: said now, saved if the user wants.
    const Language l = language();
    // True means that the user wants to save all the same. A no sends the user back to the field
    // in question.
    auto goOn = [&](const Text& text, const text::Placeholders& values) {
        return services().ui.ask(ui::question(checkTitle.in(l), text::replacePlaceholders(text.in(l), values),
                                              ui::Button::Yes, ui::Beep::Exclamation));
    };
    // A code not yet known is left to the check before filing; one mistyped is said now.
    const bool postalCodeTyped = rec.text(store::pyr("SLIPPCODE")).find_first_not_of(' ') != std::string_view::npos;
    // The order of the tests matters: the question is asked last, and only for a Canadian payer
    // whose postal code is typed but does not have the form.
    if (sameCode(country, "CAN") && postalCodeTyped
        && !store::validCanadianPostalCode(rec.text(store::pyr("SLIPPCODE")))
        && !goOn(postalCodeWarning, {{"Value", std::string(text::trimRight(rec.text(store::pyr("SLIPPCODE"))))}}))
        return windows::OkOutcome{false, rec.field(store::pyr("SLIPPCODE"))};
    // The payer's own id is passed along, since its stored record would otherwise match its own
    // identifier.
    if (const auto other = payerWithIdentifier(rec.text(store::pyr("USER_ID")), rec.number(store::pyr("AUTOINC")));
        !other.empty()
        && !goOn(identifierWarning,
                 {{"Value", std::string(text::trimRight(rec.text(store::pyr("USER_ID"))))}, {"Payer", other}}))
        return windows::OkOutcome{false, rec.field(store::pyr("USER_ID"))};
    return std::nullopt;
}

// Walks the payers in id order until one matches, ignoring case and trailing blanks: "AB12 " and
// "ab12" are the same. If the file cannot be opened the answer is empty, so the save is not held
// up.
std::string PayerForm::payerWithIdentifier(std::string_view identifier, std::int64_t self)
{
    identifier = text::trimRight(identifier);
    // Blank is not an identifier, so payers without one do not count as duplicates of each other.
    if (identifier.find_first_not_of(' ') == std::string_view::npos)
        return {};
    // A handle of its own: the form's buffer holds the record being saved.
    store::FileSet files(m_globals.fileNamesSource());
    if (!files.open(store::FileId::Payer))
        return {};
    auto& payers = files.file(store::FileId::Payer);
    payers.set(payers.def().keyIndex("KeyAutoInc"));
    while (payers.next()) {
        const auto& r = payers.record();
        const auto theirs = text::trimRight(r.text(store::pyr("USER_ID")));
        // The sizes are compared first because std::equal reads as many characters from the second
        // text as the first one has.
        const bool same
            = theirs.size() == identifier.size()
            && std::equal(theirs.begin(), theirs.end(), identifier.begin(), [](char a, char b) {
                   // The cast is needed because std::tolower is undefined for a negative char,
                   // which an accented letter can be.
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
        if (r.number(store::pyr("AUTOINC")) != self && same)
            return std::string(text::trimRight(r.text(store::pyr("SLIPNAME_01"))));
    }
    return {};
}

bool PayerForm::changed(const std::vector<windows::FieldInput>& inputs) const { return m_session.changed(inputs); }

// The callbacks from steps() run inside this call, so complete() may show messages before it
// returns.
windows::OkOutcome PayerForm::ok(const std::vector<windows::FieldInput>& inputs)
{
    // In delete mode the recipients go with the payer, in one transaction.
    return m_session.ok(inputs);
}

bool PayerForm::cancel(const std::vector<windows::FieldInput>& inputs) { return m_session.cancel(inputs); }

void PayerForm::abandon() { m_session.abandon(); }

}  // namespace nr4::maintenance
