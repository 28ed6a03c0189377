#pragma once

#include <optional>
#include <string>
#include <string_view>

// Windows paper-bin numbers, the values the printer settings keep, and the
// named paper sources of printers that name theirs.
namespace nr4::pages {

namespace bin {
inline constexpr int upper = 1;
inline constexpr int lower = 2;
inline constexpr int middle = 3;
inline constexpr int manual = 4;
inline constexpr int envelope = 5;
inline constexpr int envelopeManual = 6;
inline constexpr int automatic = 7;
inline constexpr int tractor = 8;
inline constexpr int smallFormat = 9;
inline constexpr int largeFormat = 10;
inline constexpr int largeCapacity = 11;
inline constexpr int cassette = 14;
inline constexpr int formSource = 15;
inline constexpr int autoSelect = 265;
}  // namespace bin

// The bin of a source name such as "Tray1", "Lower", "Manual Feed", "Auto";
// nothing for a name of no known bin.
std::optional<int> binForSourceName(std::string_view name);
// The usual source name of a bin, the way back; empty for an unknown bin.
std::string sourceNameForBin(int bin);

}  // namespace nr4::pages
