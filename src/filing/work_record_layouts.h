#pragma once

#include "platform/text/decimal.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// The fixed-width work records of the electronic return. Each layout is one
// table; the filing pass writes through it and the XML writer reads through
// it, so a field can never be placed differently on the two sides.
namespace nr4::filing {

enum class FieldFormat {
    Text,  // left-aligned, blank-padded
    Digits,  // whole number, right-aligned, zero-filled, no sign
    Cents,  // amount in cents, zero-filled, no decimal point, no sign
};

struct WorkField {
    std::string_view name;
    int start = 1;  // first byte, counted from 1 as in the record's documentation
    int length = 0;
    FieldFormat format = FieldFormat::Text;

    constexpr std::size_t offset() const { return static_cast<std::size_t>(start - 1); }
    constexpr int end() const { return start + length - 1; }
};

struct WorkLayout {
    std::string_view prefix;  // "RCT", "SLIP", "SUMS"
    int recordSize = 0;
    std::span<const WorkField> fields;
    std::span<const WorkField> groups;  // named runs of consecutive bytes

    // By name without prefix; throws std::out_of_range for an unknown name.
    const WorkField& field(std::string_view name) const;
    const WorkField& group(std::string_view name) const;
};

inline constexpr std::string_view transmitterRecordType = "916";
inline constexpr std::string_view slipRecordType = "220";
inline constexpr std::string_view summaryRecordType = "421";
// The program's own: a payer's amendment note, in as many records as it
// takes, between its slips and its summary.
inline constexpr std::string_view noteRecordType = "423";
inline constexpr int workRecordSize = 452;  // records of "NR4RCTTAX.001"
inline constexpr int summaryRecordSize = 552;  // records of "RCSumsNR4"

namespace layouts {

using F = FieldFormat;

// Transmitter record "916".
inline constexpr WorkField transmitterFields[] = {
    {"RCTTYPE", 1, 3, F::Digits},
    {"FEDDATATYPE", 4, 1, F::Text},
    {"TRANSMITTERALPHA", 5, 2, F::Text},
    {"TRANSMITTERNUMERIC", 7, 6, F::Digits},
    {"FEDTRANSMITTERTYPE", 13, 1, F::Digits},
    {"SUMMARYCOUNT", 14, 6, F::Digits},
    {"NAME01", 20, 30, F::Text},
    {"NAME02", 50, 30, F::Text},
    {"ADDR01", 80, 30, F::Text},
    {"ADDR02", 110, 30, F::Text},
    {"CITY", 140, 28, F::Text},
    {"PROV", 168, 2, F::Text},
    {"COUNTRY_CODE", 170, 3, F::Text},
    {"POSTCODE", 173, 10, F::Text},
    {"TECHNAME", 183, 22, F::Text},
    {"TECHPHONE", 205, 10, F::Digits},
    {"LANGCODE", 215, 1, F::Text},
    {"TECHEMAIL", 216, 60, F::Text},
    {"FILLER", 276, 77, F::Text},
    {"FILLER02", 353, 100, F::Text},
};
inline constexpr WorkField transmitterGroups[] = {
    {"TRANSMITTERID", 5, 8, F::Text},
};

// Slip record "220".
inline constexpr WorkField slipFields[] = {
    {"RCTTYPE", 1, 3, F::Digits},
    {"SURNAME_1", 4, 20, F::Text},
    {"GIVEN_1", 24, 12, F::Text},
    {"INITIAL_1", 36, 1, F::Text},
    {"SURNAME_2", 37, 20, F::Text},
    {"GIVEN_2", 57, 12, F::Text},
    {"INITIAL_2", 69, 1, F::Text},
    {"NAME_01", 70, 30, F::Text},
    {"NAME_02", 100, 30, F::Text},
    {"ADDR_01", 130, 30, F::Text},
    {"ADDR_02", 160, 30, F::Text},
    {"CITY", 190, 28, F::Text},
    {"STATE", 218, 2, F::Text},
    {"COUNTRY_CODE", 220, 3, F::Text},
    {"PCODE", 223, 10, F::Text},
    {"TAXCOUNTRYCODE", 233, 3, F::Text},
    {"FOREIGNSIN", 236, 20, F::Text},
    {"PAYERNR_ACCTNUMBERALPHA", 256, 3, F::Text},
    {"PAYERNR_ACCTNUMBERNUM", 259, 6, F::Digits},
    {"PAYERNR_ACCTNUMBERBLANKS", 265, 6, F::Text},
    {"RCPTTYPE", 271, 1, F::Text},
    {"PAYERREMITTERIDENT", 272, 20, F::Text},
    {"INCCODE01", 292, 2, F::Digits},
    {"COUNTRYCODE01", 294, 3, F::Text},
    {"BOX16_GROSS", 297, 11, F::Cents},
    {"BOX17_WITHHELD", 308, 11, F::Cents},
    {"BOX18_EXEMPTCODE", 319, 1, F::Text},
    {"INCCODE02", 320, 2, F::Digits},
    {"COUNTRYCODE02", 322, 3, F::Text},
    {"BOX26_GROSS", 325, 11, F::Cents},
    {"BOX27_WITHHELD", 336, 11, F::Cents},
    {"BOX28_EXEMPTCODE", 347, 1, F::Text},
    {"REPORTCODE", 348, 1, F::Text},
    {"FILLER", 349, 4, F::Text},
    // The recipient's Canadian number of a year whose slips carry it: its
    // kind (EMP:CINKIND) and number, blank in the other years.
    {"CINKIND", 353, 5, F::Text},
    {"CIN", 358, 15, F::Text},
    {"FILLER02", 373, 80, F::Text},
};
inline constexpr WorkField slipGroups[] = {
    {"PAYERNR_ACCTNUMBER", 256, 15, F::Text},
};

// Amendment note record "423": up to 449 bytes of the note each, the last
// padded with blanks.
inline constexpr WorkField noteFields[] = {
    {"RCTTYPE", 1, 3, F::Digits},
    {"NOTE", 4, 449, F::Text},
};

// Summary record "421"; "NR4RCTTAX.001" takes its first 452 bytes.
inline constexpr WorkField summaryFields[] = {
    {"RCTTYPE", 1, 3, F::Digits},
    {"NR_ACCTNUMBERALPHA", 4, 3, F::Text},
    {"NR_ACCTNUMBERNUM", 7, 6, F::Digits},
    {"NR_ACCTNUMBERBLANKS", 13, 6, F::Text},
    {"SLIPNAME_01", 19, 30, F::Text},
    {"SLIPNAME_02", 49, 30, F::Text},
    {"FILERNAME_03", 79, 30, F::Text},
    {"SLIPADDR_01", 109, 30, F::Text},
    {"SLIPADDR_02", 139, 30, F::Text},
    {"SLIPCITY", 169, 28, F::Text},
    {"SLIPPROV", 197, 2, F::Text},
    {"SLIPCOUNTRY_CODE", 199, 3, F::Text},
    {"SLIPPCODE", 202, 10, F::Text},
    {"CONTACTNAME", 212, 22, F::Text},
    {"CONTACTPHONE", 234, 10, F::Digits},
    {"YEAR", 244, 4, F::Digits},
    {"NUMBERSLIPS", 248, 7, F::Digits},
    {"REMITTERTYPE", 255, 1, F::Digits},
    {"BOX16_GROSS", 256, 13, F::Cents},
    {"BOX17_WITHHELD", 269, 13, F::Cents},
    {"BOX26_GROSS", 282, 13, F::Cents},
    {"BOX27_WITHHELD", 295, 13, F::Cents},
    {"GROSSNR601_602", 308, 13, F::Cents},
    {"TAXNR601_602", 321, 13, F::Cents},
    {"FILLER", 334, 19, F::Text},
    {"FILLER02", 353, 100, F::Text},
    {"KESTRINFILLER", 453, 79, F::Text},
    {"INCCODE01", 532, 2, F::Text},
    {"INCCODE02", 534, 2, F::Text},
    {"CURRENCYCODE01", 536, 3, F::Text},
    {"CURRENCYCODE02", 539, 3, F::Text},
    {"KESTRINPAYERUSER_ID", 542, 8, F::Text},
    {"KESTRINRCTDISKNUMBER", 550, 3, F::Digits},
};
inline constexpr WorkField summaryGroups[] = {
    {"NR_ACCTNUMBER", 4, 15, F::Text},
    {"KESTRINGROUP", 453, 100, F::Text},
};

}  // namespace layouts

// A field of a table by name, resolved while compiling: a misspelt name does not build.
consteval WorkField workField(std::span<const WorkField> table, std::string_view name)
{
    for (const auto& f : table)
        if (f.name == name)
            return f;
    throw std::out_of_range("no such work field");
}

const WorkLayout& transmitterLayout();
const WorkLayout& slipLayout();
const WorkLayout& summaryLayout();
const WorkLayout& noteLayout();

// What is wrong with a layout's cover of its record (a gap, an overlap, a
// field or group outside it); empty when every byte belongs to exactly one field.
std::string layoutFault(const WorkLayout& layout);

// Why a value could not be stored in its field.
enum class FieldFault {
    None,
    Negative,  // a number or amount below zero
    TooLarge,  // more digits than the field holds
    NotANumber,  // text for a digits field that is not a whole number
    NotWindows1252,
};

// One work record: the fixed-width Windows-1252 bytes of its layout, all
// blanks to begin with.
class WorkRecord {
public:
    explicit WorkRecord(const WorkLayout& layout);
    // Bytes read from a file; shorter input reads as blanks at the end.
    WorkRecord(const WorkLayout& layout, std::string_view bytes);

    const WorkLayout& layout() const { return *m_layout; }
    const std::string& bytes() const { return m_bytes; }
    // The first n bytes (a summary's part of "NR4RCTTAX.001").
    std::string_view prefix(int n) const { return std::string_view(m_bytes).substr(0, static_cast<std::size_t>(n)); }

    // Text in UTF-8: converted, left-aligned and cut to the field. Control
    // characters and bytes that Windows-1252 leaves unassigned become blanks:
    // they have no place in a fixed-width record nor in the XML made from it.
    FieldFault setText(const WorkField& field, std::string_view utf8);
    // Bytes already in Windows-1252, cut to the field; same clean-up.
    void setBytes(const WorkField& field, std::string_view windows1252);
    FieldFault setDigits(const WorkField& field, std::int64_t value);
    // A number kept as text ("05", " 7", blank for zero).
    FieldFault setDigits(const WorkField& field, std::string_view text);
    FieldFault setCents(const WorkField& field, text::Money amount);

    // The field's bytes as stored.
    std::string_view raw(const WorkField& field) const;
    // A digits or cents field as a number; blanks read as zero, nothing for
    // any other character.
    std::optional<std::int64_t> number(const WorkField& field) const;

private:
    FieldFault setZeroFilled(const WorkField& field, std::int64_t value);

    const WorkLayout* m_layout;
    std::string m_bytes;
};

}  // namespace nr4::filing
