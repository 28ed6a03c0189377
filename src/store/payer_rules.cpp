#include "store/payer_rules.h"

#include "platform/text/decimal.h"
#include "platform/text/windows1252.h"
#include "store/payer_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace nr4::store {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

static_assert(payerFields[pyr("NUMBERONFILE").index].type == records::FieldType::Short
              && payerFields[pyr("NUMBERSLIPSNR").index].type == records::FieldType::Short
              && mostRecipientsOfPayer == std::numeric_limits<std::int16_t>::max());

}  // namespace

bool accountNumberBeginning(std::string_view number)
{
    if (number.size() > 9)
        return false;
    for (std::size_t i = 0; i < number.size(); ++i)
        if (i < 3 ? !isUpper(number[i]) : !isDigit(number[i]))
            return false;
    return true;
}

bool accountNumberShaped(std::string_view number)
{
    number = text::trimRight(number);
    return number.size() == 9 && accountNumberBeginning(number);
}

bool accountNumberWellFormed(std::string_view number)
{
    return accountNumberShaped(number) && text::trimRight(number).substr(3) != "000000";
}

bool filesOnPaper(const records::Record& payer)
{
    const auto method = text::trimRight(payer.text(store::pyr("FILINGMETHOD")));
    return method.size() != 1 || method[0] < '3' || method[0] > '9';
}

ReturnExclusion returnExclusion(const records::Record& payer, TaxYear filingYear, std::string_view dataType)
{
    if (text::trimRight(payer.text(store::pyr("YEAR"))) != filingYear.text())
        return ReturnExclusion::OtherYear;
    const auto kind = text::trimRight(payer.text(store::pyr("DATAORGAMCXL")));
    if (dataType.empty() || kind != text::trimRight(dataType))
        return ReturnExclusion::OtherKind;
    if (filesOnPaper(payer))
        return ReturnExclusion::OnPaper;
    if (payer.number(store::pyr("NUMBERSLIPSNR")) < 1)
        return ReturnExclusion::NoSlip;
    return ReturnExclusion::None;
}

records::Result setPayerCounts(records::Record& payer, std::int64_t onFile, std::int64_t slips)
{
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

bool tooManyRecipients(const records::Result& r) { return !r && r.failure().message == tooManyRecipientsMessage; }

}  // namespace nr4::store
