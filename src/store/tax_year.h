#pragma once

#include <cstdint>

namespace nr4::store {

// The tax year the system works on (G:CurrentTaxYear), and the previous one
// whose files the import reads.
inline constexpr const char* currentTaxYear = "2016";
inline constexpr int currentTaxYearNumber = 2016;

// Rows of the shipped lookup files that the system names by id.
namespace lookupRow {
inline constexpr std::int64_t countryUSA = 1;
inline constexpr std::int64_t countryCAN = 4;
inline constexpr std::int64_t currencyCAD = 155;
inline constexpr std::int64_t provinceBC = 183;
inline constexpr std::int64_t incomeCode00 = 429;
}  // namespace lookupRow

}  // namespace nr4::store
