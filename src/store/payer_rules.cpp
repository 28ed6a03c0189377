/*
 * Checks a payer's codes, account number and amendment note, decides whether the electronic return
 * takes the payer, and stores its counts. The check functions append findings to the caller's list
 * and leave the payer unchanged, so several can run over one record and fill one list.
 * checkPayerCodes combines the country, province and line checks and lets blanks pass; a caller
 * that files a line calls checkPayerLineCodes with filed set. Checking and filing the amendment
 * note share one test for amended data, so they agree on it. Only setPayerCounts writes to a
 * record.
 */
#include "store/payer_rules.h"

#include "platform/text/decimal.h"
#include "platform/text/windows1252.h"
#include "store/field_captions.h"
#include "store/payer_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace nr4::store {
namespace {

constexpr Bilingual countryField{"Country", "Pays"};
constexpr Bilingual incomeCodeFields[2]
    = {{"Income code, line 1", "Code de revenu, ligne 1"}, {"Income code, line 2", "Code de revenu, ligne 2"}};
constexpr Bilingual currencyFields[2]
    = {{"Currency, line 1", "Devise, ligne 1"}, {"Currency, line 2", "Devise, ligne 2"}};
constexpr Bilingual incomeCodeText{
    "Slips of this payer have amounts on this line, but its income code is \"%Value\".",
    "Des feuillets de ce payeur ont des montants à cette ligne, mais son code de revenu est « %Value »."};
constexpr Bilingual unlistedIncomeCodeText{"\"%Value\" is not an income code of the lookup list.",
                                           "« %Value » n'est pas un code de revenu de la liste de consultation."};
constexpr Bilingual unlistedCurrencyText{"\"%Value\" is not a currency code of the lookup list.",
                                         "« %Value » n'est pas un code de devise de la liste de consultation."};
constexpr Bilingual unlistedCountryText{"\"%Value\" is not a country code of the lookup list.",
                                        "« %Value » n'est pas un code de pays de la liste de consultation."};
constexpr Bilingual currencyText{
    "Slips of this payer have amounts on this line, but it has no currency code (now \"%Value\").",
    "Des feuillets de ce payeur ont des montants à cette ligne, mais il n'a pas de code de devise (actuellement « %Value »)."};

// The leading false marks a refusal; checkAmendmentNote passes true for a note that is merely left
// out.
void add(std::vector<Finding>& findings, int field, Bilingual label, Bilingual what, std::string_view value)
{
    findings.push_back({false, field, label, what, std::string(value)});
}

// Ties the limit to the type of both count fields: changing either field or the constant alone
// stops the build.
static_assert(payerFields[pyr("NUMBERONFILE").index].type == records::FieldType::Short
              && payerFields[pyr("NUMBERSLIPSNR").index].type == records::FieldType::Short
              && mostRecipientsOfPayer == std::numeric_limits<std::int16_t>::max());

}  // namespace

// Tests each character by its position, so unfinished input passes: "", "AB" and "ABC12" do, "A1"
// fails at its second character. Blanks are not trimmed here and count as wrong characters.
bool accountNumberBeginning(std::string_view number)
{
    if (number.size() > 9)
        return false;
    for (std::size_t i = 0; i < number.size(); ++i)
        if (i < 3 ? !text::isAsciiUpper(number[i]) : !text::isAsciiDigit(number[i]))
            return false;
    return true;
}

bool accountNumberShaped(std::string_view number)
{
    number = text::trimRight(number);
    // The size test rejects beginnings that are still too short; with nine characters the other
    // test covers every position.
    return number.size() == 9 && accountNumberBeginning(number);
}

bool accountNumberWellFormed(std::string_view number)
{
    // The shape is tested first, so substr(3) has six digits to return; on a text shorter than
    // three characters it would throw. "ABC000000" is shaped correctly but refused here.
    return accountNumberShaped(number) && text::trimRight(number).substr(3) != "000000";
}

void checkPayerCountry(const CodeLists& codes, const records::Record& payer, std::vector<Finding>& findings)
{
    const int field = payer.field(pyr("SLIPCOUNTRY_CODE"));
    const std::string_view country = leadingCode(payer.text(field));
    if (!country.empty() && !codes.listed(topic::country, country))
        add(findings, field, countryField, unlistedCountryText, country);
}

void checkPayerLineCodes(const CodeLists& codes, const records::Record& payer, int line, bool filed,
                         std::vector<Finding>& findings)
{
    const int incomeField = payer.field(line == 0 ? pyr("INCCODE01") : pyr("INCCODE02"));
    const std::string_view code = text::trimBlanks(payer.text(incomeField));
    // The size is tested before the characters are indexed. "00", the default of a new payer,
    // counts as no code once the line is filed. The list is consulted only if this test finds
    // nothing, so a line gets at most one finding for its income code: a filed "7" gets
    // incomeCodeText, an unfiled "7" can only be reported as unlisted, and an unfiled blank
    // passes.
    if (filed && (code.size() != 2 || !text::isAsciiDigit(code[0]) || !text::isAsciiDigit(code[1]) || code == "00"))
        add(findings, incomeField, incomeCodeFields[line], incomeCodeText, code);
    else if ((filed || !code.empty()) && !codes.listed(topic::incomeNR4, code))
        add(findings, incomeField, incomeCodeFields[line], unlistedIncomeCodeText, code);
    const int currencyField = payer.field(line == 0 ? pyr("CURRENCYCODE01") : pyr("CURRENCYCODE02"));
    const std::string_view currency = leadingCode(payer.text(currencyField));
    // all_of is true for an empty text, so it is the size test that catches a missing currency on
    // a filed line.
    if (filed && (currency.size() != 3 || !std::all_of(currency.begin(), currency.end(), text::isAsciiUpper)))
        add(findings, currencyField, currencyFields[line], currencyText, currency);
    else if ((filed || !currency.empty()) && !codes.listed(topic::currency, currency))
        add(findings, currencyField, currencyFields[line], unlistedCurrencyText, currency);
}

void checkPayerCodes(const CodeLists& codes, const records::Record& payer, std::vector<Finding>& findings)
{
    // A finding does not stop the later checks, so one call can report the country, the province
    // and both lines.
    checkPayerCountry(codes, payer, findings);
    checkProvince(codes, leadingCode(payer.text(pyr("SLIPCOUNTRY_CODE"))), payer.text(pyr("SLIPPROV")),
                  payer.field(pyr("SLIPPROV")), findings);
    for (int line = 0; line < 2; ++line)
        checkPayerLineCodes(codes, payer, line, false, findings);
}

bool filesOnPaper(const records::Record& payer)
{
    const auto method = text::trimRight(payer.text(store::pyr("FILINGMETHOD")));
    // Only a single character from '3' to '9' is electronic. A blank, a letter or '0' counts as
    // paper too, so a payer without a usable method stays out of the electronic return.
    return method.size() != 1 || method[0] < '3' || method[0] > '9';
}

namespace {

// New payers start with "1" in DATAORGAMCXL, so their data does not count as amended.
constexpr std::string_view amendedData = "2";
constexpr Bilingual noteTooLongText{
    "The amendment note has more characters than the return takes (%Value).",
    "La note de modification a plus de caractères que la déclaration n'en prend (%Value)."};
constexpr Bilingual noteNotAmendedText{
    "The amendment note is filed only with amended data: it is left out.",
    "La note de modification n'est produite qu'avec des données modifiées : elle est omise."};

}  // namespace

bool carriesAmendmentNote(std::string_view dataType) { return text::trimRight(dataType) == amendedData; }

std::string_view filedAmendmentNote(const records::Record& payer)
{
    // The index is negative when the payer's layout has no note field, as in years that do not add
    // it. The result is a view, so use it before the record changes.
    const int note = payer.field(pyrLater("AMENDMENTNOTE"));
    if (note < 0 || !carriesAmendmentNote(payer.text(pyr("DATAORGAMCXL"))))
        return {};
    return text::trimBlanks(payer.text(note));
}

void checkAmendmentNote(const TaxYearDescription& year, const records::Record& payer, std::vector<Finding>& findings)
{
    // A layout can hold the field while the year's edition has no such rule; then nothing is
    // reported.
    const int note = payer.field(pyrLater("AMENDMENTNOTE"));
    if (note < 0 || !year.has(EditionRule::AmendmentNote))
        return;
    const auto text = text::trimBlanks(payer.text(note));
    if (text.empty())
        return;
    // The caption is found by the field's qualified name; without one the finding keeps an empty
    // label.
    const auto* caption = findFieldCaption(payer.def().qualifiedName(note));
    const Bilingual label = caption ? Bilingual{caption->english, caption->french} : Bilingual{};
    // There is no return here, so a note on unamended data can also be reported as too long.
    if (!carriesAmendmentNote(payer.text(pyr("DATAORGAMCXL"))))
        findings.push_back({true, note, label, noteNotAmendedText, {}});
    // The limit is in characters, so size() is not used. Surrounding blanks are already gone, as
    // in filedAmendmentNote. A note exactly at the limit passes; with a limit of 1000, one of 1005
    // is reported as "1005 > 1000".
    const auto length = static_cast<int>(text::characterCount(text));
    if (length > year.amendmentNoteLength) {
        // The edition's length is the description's.
        findings.push_back({false, note, label, noteTooLongText,
                            std::to_string(length) + " > " + std::to_string(year.amendmentNoteLength)});
    }
}

ReturnExclusion returnExclusion(const records::Record& payer, TaxYear filingYear, std::string_view dataType)
{
    // The first reason that applies is returned: a paper payer of another year is OtherYear, not
    // OnPaper.
    if (text::trimRight(payer.text(store::pyr("YEAR"))) != filingYear.text())
        return ReturnExclusion::OtherYear;
    const auto kind = text::trimRight(payer.text(store::pyr("DATAORGAMCXL")));
    // An empty dataType takes no payer; without that test it would match payers whose own kind is
    // blank.
    if (dataType.empty() || kind != text::trimRight(dataType))
        return ReturnExclusion::OtherKind;
    if (filesOnPaper(payer))
        return ReturnExclusion::OnPaper;
    // The stored count decides and no recipients are read here, so the counts must have been
    // brought up to date beforehand.
    if (payer.number(store::pyr("NUMBERSLIPSNR")) < 1)
        return ReturnExclusion::NoSlip;
    return ReturnExclusion::None;
}

records::Result setPayerCounts(records::Record& payer, std::int64_t onFile, std::int64_t slips)
{
    // The larger count is tested before either field is written, which is what leaves a refused
    // payer unchanged: 32767 is stored, 32768 is refused.
    if (std::max(onFile, slips) > mostRecipientsOfPayer) {
        std::string name(text::trimRight(payer.text(pyr("SLIPNAME_01"))));
        return records::Result::failure(records::Status::Invalid, tooManyRecipientsMessage,
                                        {{"Payer", name},
                                         {"Count", text::formatDecimal(std::max(onFile, slips), 0)},
                                         {"Message", text::formatDecimal(mostRecipientsOfPayer, 0)},
                                         {"File", payer.def().label()}});
    }
    if (records::Result r = payer.setNumber(pyr("NUMBERONFILE"), onFile); !r)
        return r;
    return payer.setNumber(pyr("NUMBERSLIPSNR"), slips);
}

// Looks at the message number because Status::Invalid alone does not say which rule refused;
// failure() is read only after r is known to have failed.
bool tooManyRecipients(const records::Result& r) { return !r && r.failure().message == tooManyRecipientsMessage; }

}  // namespace nr4::store
