#pragma once

#include "platform/text/language.h"

#include <optional>
#include <string>
#include <string_view>

// Dates are stored as the integer yyyymmdd, 0 meaning none.
namespace nr4::text {

// February has 29 days: every fourth year, but of the centuries only every fourth.
constexpr bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// True for 0 (no date) and for a real calendar date from year 1801 to 9999
// (leap years included); false for 20160230, 20161301, 123 and the like.
bool isValidDate(long yyyymmdd);

// yyyymmdd from year, month and day, or nothing when that day does not exist.
std::optional<long> makeDate(int year, int month, int day);

// "2016-12-31" for 20161231; empty for 0.
std::string formatIsoDate(long yyyymmdd);

// Accepts "2016-12-31", "20161231" and "2016/12/31"; empty text gives 0.
std::optional<long> parseDate(std::string_view text);

}  // namespace nr4::text

namespace nr4::text {

// A date in words: day without a leading zero, the month's abbreviation, the
// four-digit year ("5 Mar 2016", "5 Mars 2016"); empty for 0.
std::string dateInWords(long yyyymmdd, Language language);
// Today's date (the machine's local day) as yyyymmdd.
long today();
// The local time of day in seconds since midnight.
long secondsSinceMidnight();
// A time of day as the reports print it: "14:05:09".
std::string timeOfDayText(long secondsOfDay);

}  // namespace nr4::text
