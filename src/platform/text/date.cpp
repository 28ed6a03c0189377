/*
 * Checks, builds, parses and formats calendar dates held as one integer yyyymmdd, and reads the
 * local clock. isRealDay is the shared calendar check: isValidDate and makeDate call it, and
 * parseDate reaches it by handing its three parts to makeDate. Zero, the missing date, does not
 * pass isRealDay, so the functions that accept it deal with it beforehand.
 */
#include "platform/text/date.h"

#include <cstdio>
#include <ctime>

namespace nr4::text {

namespace {

constexpr int kFirstYear = 1801;
constexpr int kLastYear = 9999;

// month must already lie in 1 to 12, because it indexes the table as month - 1. isRealDay tests
// that before it calls here.
constexpr int daysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

constexpr bool isRealDay(int year, int month, int day)
{
    return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1
        && day <= daysInMonth(year, month);
}

// The value of count digits at text[from], or -1 when one of them is not a digit.
int digitsAt(std::string_view text, std::size_t from, std::size_t count)
{
    // No bounds check is made: from + count must not pass the end of text. parseDate tests the
    // size first.
    int value = 0;
    for (std::size_t k = from; k < from + count; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return -1;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

}  // namespace

bool isValidDate(long yyyymmdd)
{
    if (yyyymmdd == 0)
        return true;
    if (yyyymmdd < 0)
        return false;
    const long year = yyyymmdd / 10000;
    // Compared while still a long, so the cast to int below cannot cut off a large value.
    if (year > kLastYear)
        return false;
    return isRealDay(static_cast<int>(year), static_cast<int>(yyyymmdd / 100 % 100), static_cast<int>(yyyymmdd % 100));
}

std::optional<long> makeDate(int year, int month, int day)
{
    if (!isRealDay(year, month, day))
        return std::nullopt;
    // 2016, 3, 5 gives 20160000 + 300 + 5 = 20160305.
    return static_cast<long>(year) * 10000 + month * 100 + day;
}

std::string formatIsoDate(long yyyymmdd)
{
    if (yyyymmdd == 0)
        return {};
    // A stored value that is no date is shown as it is rather than hidden.
    if (!isValidDate(yyyymmdd))
        return std::to_string(yyyymmdd);
    std::string out = "0000-00-00";
    long rest = yyyymmdd;
    // Filled from the right, the last digit of rest first, stepping over the dashes at 4 and 7.
    // The check above leaves exactly eight digits, one for each remaining place.
    for (int k = 9; k >= 0; --k) {
        if (k == 4 || k == 7)
            continue;
        out[static_cast<std::size_t>(k)] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return out;
}

std::optional<long> parseDate(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return 0;
    text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);

    // These stay -1 when the text has neither shape, and digitsAt gives -1 for a part that is not
    // all digits. makeDate refuses both, so no separate error path is needed.
    int year = -1;
    int month = -1;
    int day = -1;
    if (text.size() == 8) {
        year = digitsAt(text, 0, 4);
        month = digitsAt(text, 4, 2);
        day = digitsAt(text, 6, 2);
    } else if (text.size() == 10 && (text[4] == '-' || text[4] == '/') && text[7] == text[4]) {
        year = digitsAt(text, 0, 4);
        month = digitsAt(text, 5, 2);
        day = digitsAt(text, 8, 2);
    }
    return makeDate(year, month, day);
}

}  // namespace nr4::text

namespace nr4::text {

std::string dateInWords(long yyyymmdd, Language language)
{
    static constexpr const char* english[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr const char* frenchMonths[]
        = {"Jan", "Fév", "Mars", "Avr", "Mai", "Juin", "Jul", "Août", "Sep", "Oct", "Nov", "Déc"};
    // The month indexes the tables below, so it has to be in range before they are read.
    const long month = yyyymmdd / 100 % 100;
    if (yyyymmdd == 0 || month < 1 || month > 12)
        return {};
    return std::to_string(yyyymmdd % 100) + " " + (language == Language::French ? frenchMonths : english)[month - 1]
        + " " + std::to_string(yyyymmdd / 10000);
}

namespace {

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

}  // namespace

long today()
{
    const std::tm local = localNow();
    // tm_year counts from 1900 and tm_mon from 0.
    return (local.tm_year + 1900L) * 10000 + (local.tm_mon + 1L) * 100 + local.tm_mday;
}

long secondsSinceMidnight()
{
    const std::tm local = localNow();
    return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
}

std::string timeOfDayText(long secondsOfDay)
{
    char buffer[16];
    // Hours wrap at 24: 50709 gives "14:05:09" and 86400 gives "00:00:00".
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", secondsOfDay / 3600 % 24, secondsOfDay / 60 % 60,
                  secondsOfDay % 60);
    return buffer;
}

}  // namespace nr4::text
