#pragma once

#include <optional>
#include <string_view>

// The shapes of the transmitter section (T619) that opens a Submission. A tax
// year's description names the shape its returns take; the writer and the
// check before filing hold a return to the shape chosen.
namespace nr4::filing {

enum class Transmittal {
    // Sent until 2024: report type, MM transmitter number and type, the
    // transmitter's name lines and address, and the schema location.
    Original,
    // Sent from 2025, for any tax year: the account the sender logs in with,
    // a RepID, one name line and a country; no address, no schema location.
    LoginAccount,
};

// The value that names a shape in a year's description.
constexpr std::string_view transmittalName(Transmittal shape)
{
    return shape == Transmittal::LoginAccount ? "t619-2025" : "t619-2017";
}

constexpr std::optional<Transmittal> transmittalNamed(std::string_view name)
{
    for (const auto shape : {Transmittal::Original, Transmittal::LoginAccount})
        if (transmittalName(shape) == name)
            return shape;
    return std::nullopt;
}

// The shape the tax authority's upload takes now, whatever the tax year.
inline constexpr Transmittal uploadTakesNow = Transmittal::LoginAccount;

}  // namespace nr4::filing
