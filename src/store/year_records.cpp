/*
 * Settles which income code and currency a slip line carries, and checks a recipient's Canadian
 * number and names the element it goes into. The slip functions share one rule, ownOrPayers, which
 * copes with layouts that lack the recipient's field. The Canadian number functions turn the
 * stored kind code into an enum value through kindOf, then take that kind's shape or element from
 * the year's description. They keep no state, and checking and output are separate calls.
 */
#include "store/year_records.h"
#include "platform/text/windows1252.h"

#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace nr4::store {
namespace {

// The recipient's own value of the field where its layout has it and it is set.
std::string_view ownOrPayers(const records::Record& payer, records::FieldRef payerField,
                             const records::Record& recipient, records::FieldRef recipientField)
{
    // A negative index means this year's recipient layout has no such field, and the payer's value
    // is used.
    if (const int own = recipient.field(recipientField); own >= 0) {
        const auto value = recipient.text(own);
        // A field of blanks counts as not set. The trimming serves this test only; the value is
        // returned as stored.
        if (!text::trimBlanks(value).empty())
            return value;
    }
    return payer.text(payerField);
}

std::optional<CanadianNumberKind> kindOf(std::string_view code)
{
    const auto found
        = std::find(std::begin(canadianNumberKindCodes), std::end(canadianNumberKindCodes), text::trimBlanks(code));
    if (found == std::end(canadianNumberKindCodes))
        return std::nullopt;
    // The position in canadianNumberKindCodes is the enum value: "bn" stands at index 2, which is
    // BusinessNumber. The two lists must keep the same order. A blank code matches the empty entry
    // at 0 and gives None, while an unlisted code gives nothing.
    return static_cast<CanadianNumberKind>(found - std::begin(canadianNumberKindCodes));
}

const std::string& shapeOf(const CanadianNumberShape& shape, CanadianNumberKind kind)
{
    // None would fall to the SIN's shape, so callers deal with None before they ask; the same
    // holds for elementOf.
    switch (kind) {
    case CanadianNumberKind::BusinessNumber: return shape.businessNumberShape;
    case CanadianNumberKind::Trust: return shape.trustShape;
    default: return shape.sinShape;
    }
}

const std::string& elementOf(const CanadianNumberShape& shape, CanadianNumberKind kind)
{
    switch (kind) {
    case CanadianNumberKind::BusinessNumber: return shape.businessNumberElement;
    case CanadianNumberKind::Trust: return shape.trustElement;
    default: return shape.sinElement;
    }
}

}  // namespace

const records::FileDef& payerDefOf(const TaxYearDescription& year) { return payerLayout(Handle::First, year); }

const records::FileDef& recipientDefOf(const TaxYearDescription& year) { return recipientLayout(Handle::First, year); }

std::string_view slipIncomeCode(const records::Record& payer, const records::Record& recipient, int line)
{
    // Any line other than 1 is read as the second.
    return line == 1 ? ownOrPayers(payer, pyr("INCCODE01"), recipient, empLater("SLIPINCCODE01"))
                     : ownOrPayers(payer, pyr("INCCODE02"), recipient, empLater("SLIPINCCODE02"));
}

std::string_view slipCurrency(const records::Record& payer, const records::Record& recipient, int line)
{
    return line == 1 ? ownOrPayers(payer, pyr("CURRENCYCODE01"), recipient, empLater("SLIPCURRENCY01"))
                     : ownOrPayers(payer, pyr("CURRENCYCODE02"), recipient, empLater("SLIPCURRENCY02"));
}

CanadianNumberFault checkCanadianNumber(const CanadianNumberShape& shape, std::string_view kind,
                                        std::string_view number)
{
    // The kind is judged first, so an unknown kind is reported whatever the number holds.
    const auto k = kindOf(kind);
    if (!k)
        return CanadianNumberFault::UnknownKind;
    const auto n = text::trimBlanks(number);
    // Blank kind and blank number together are a recipient without a Canadian number, which is no
    // fault.
    if (*k == CanadianNumberKind::None)
        return n.empty() ? CanadianNumberFault::None : CanadianNumberFault::NumberWithoutKind;
    if (n.empty())
        return CanadianNumberFault::KindWithoutNumber;
    return text::fitsShape(n, shapeOf(shape, *k)) ? CanadianNumberFault::None : CanadianNumberFault::WrongShape;
}

CanadianNumberElement canadianNumberElement(const CanadianNumberShape& shape, std::string_view kind,
                                            std::string_view number)
{
    // An unknown kind is treated as None here, so its number is not passed on and the no-number
    // value goes out instead. The shape is not tested either; checkCanadianNumber is the call that
    // reports both.
    const auto k = kindOf(kind).value_or(CanadianNumberKind::None);
    const auto n = text::trimBlanks(number);
    if (k == CanadianNumberKind::None || n.empty())
        return {shape.sinElement, shape.noNumber};
    return {elementOf(shape, k), std::string(n)};
}

}  // namespace nr4::store
