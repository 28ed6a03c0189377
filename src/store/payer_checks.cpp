/*
 * Tests a whole account number after dropping trailing blanks; letters of either case pass, so
 * abc123456 counts.
 */
#include "store/payer_checks.h"

#include "platform/text/windows1252.h"

#include <algorithm>

namespace nr4::store {

bool validAccountNumber(std::string_view account)
{
    account = text::trimRight(account);
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The size test comes first, so begin() + 3 stays within the text.
    return account.size() == 9 && std::all_of(account.begin(), account.begin() + 3, letter)
        && std::all_of(account.begin() + 3, account.end(), digit);
}

}  // namespace nr4::store
