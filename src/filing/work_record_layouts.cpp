/*
 * Builds and reads fixed-width records by means of field tables. A layout pairs a record size with
 * its tables of fields and groups, and layoutFault checks that such a table covers the record
 * without gaps or overlaps. A WorkRecord starts as blanks and is then overwritten field by field,
 * so its length stays constant. Text goes through setBytes and numbers go through setZeroFilled; a
 * refused value comes back as a FieldFault and leaves the bytes as they were.
 */
#include "filing/work_record_layouts.h"

#include "platform/text/windows1252.h"

#include <algorithm>
#include <vector>

namespace nr4::filing {
namespace {

// Scans the table in order and returns a reference to the entry itself, so the result lives only
// as long as the table does.
const WorkField& byName(std::span<const WorkField> table, std::string_view prefix, std::string_view name)
{
    for (const auto& f : table)
        if (f.name == name)
            return f;
    throw std::out_of_range(std::string(prefix) + ":" + std::string(name) + " is not a work field");
}

// Bytes that must not reach a record: C0 controls, DEL, and the five
// positions Windows-1252 leaves unassigned.
bool unfit(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Expects a value of zero or more: a negative one skips the loop and counts as one digit, which is
// why setZeroFilled tests the sign first. Zero also counts as one digit.
int digitCount(std::int64_t value)
{
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

}  // namespace

const WorkField& WorkLayout::field(std::string_view name) const { return byName(fields, prefix, name); }
const WorkField& WorkLayout::group(std::string_view name) const { return byName(groups, prefix, name); }

// The layout is a function-local static because each WorkRecord keeps only a pointer to it, so it
// has to outlive them.
const WorkLayout& transmitterLayout()
{
    static const WorkLayout layout{"RCT", workRecordSize, layouts::transmitterFields, layouts::transmitterGroups};
    return layout;
}

const WorkLayout& slipLayout()
{
    static const WorkLayout layout{"SLIP", workRecordSize, layouts::slipFields, layouts::slipGroups};
    return layout;
}

const WorkLayout& summaryLayout()
{
    static const WorkLayout layout{"SUMS", summaryRecordSize, layouts::summaryFields, layouts::summaryGroups};
    return layout;
}

const WorkLayout& noteLayout()
{
    // Without groups, group() throws for every name on this layout.
    static const WorkLayout layout{"NOTE", workRecordSize, layouts::noteFields, {}};
    return layout;
}

// Walks the fields by position and returns the first fault found, worded for a person to read.
std::string layoutFault(const WorkLayout& layout)
{
    const std::string prefix(layout.prefix);
    std::vector<const WorkField*> sorted;
    for (const auto& f : layout.fields)
        sorted.push_back(&f);
    // Pointers are sorted, not the fields, so the table may list them in any order and stays
    // untouched.
    std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->start < b->start; });
    // The first byte not yet covered. In the transmitter table RCTTYPE takes bytes 1-3, which
    // makes it 4, where FEDDATATYPE has to start.
    int next = 1;
    for (const auto* f : sorted) {
        const std::string name = prefix + ":" + std::string(f->name);
        if (f->length <= 0)
            return name + " has no length";
        if (f->start > next)
            return "bytes " + std::to_string(next) + "-" + std::to_string(f->start - 1) + " belong to no field";
        if (f->start < next)
            return name + " overlaps the field before it";
        next = f->end() + 1;
    }
    // Catches both a table that stops short and a last field that runs past the record. A full
    // 452-byte record ends with 453 here.
    if (next != layout.recordSize + 1)
        return "the fields cover " + std::to_string(next - 1) + " bytes of " + std::to_string(layout.recordSize);
    for (const auto& g : layout.groups) {
        if (g.start < 1 || g.end() > layout.recordSize)
            return prefix + ":" + std::string(g.name) + " lies outside the record";
        // A group is a run of whole fields.
        const bool startsOnField
            = std::any_of(sorted.begin(), sorted.end(), [&](auto f) { return f->start == g.start; });
        // For example, TRANSMITTERID covers bytes 5-12: TRANSMITTERALPHA starts at 5 and
        // TRANSMITTERNUMERIC ends at 12.
        const bool endsOnField = std::any_of(sorted.begin(), sorted.end(), [&](auto f) { return f->end() == g.end(); });
        if (!startsOnField || !endsOnField)
            return prefix + ":" + std::string(g.name) + " cuts through a field";
    }
    return {};
}

WorkRecord::WorkRecord(const WorkLayout& layout)
    : m_layout(&layout)
    , m_bytes(static_cast<std::size_t>(layout.recordSize), ' ')
{
}

WorkRecord::WorkRecord(const WorkLayout& layout, std::string_view bytes)
    : WorkRecord(layout)
{
    // Replaces as many bytes as it inserts, so longer input is cut and the record keeps its size.
    m_bytes.replace(0, std::min(bytes.size(), m_bytes.size()), bytes.substr(0, m_bytes.size()));
}

void WorkRecord::setBytes(const WorkField& field, std::string_view windows1252)
{
    const auto length = static_cast<std::size_t>(field.length);
    const auto value = windows1252.substr(0, length);
    char* out = m_bytes.data() + field.offset();
    std::size_t i = 0;
    for (; i < value.size(); ++i)
        out[i] = unfit(static_cast<unsigned char>(value[i])) ? ' ' : value[i];
    // Blanking the rest also clears what a longer earlier value left behind.
    for (; i < length; ++i)
        out[i] = ' ';
}

FieldFault WorkRecord::setText(const WorkField& field, std::string_view utf8)
{
    // Plain ASCII is the same in Windows-1252.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        setBytes(field, utf8);
        return FieldFault::None;
    }
    // Conversion comes before the cut in setBytes, so the field length counts Windows-1252 bytes
    // and no UTF-8 sequence is split.
    const auto bytes = text::toWindows1252(utf8);
    if (!bytes)
        return FieldFault::NotWindows1252;
    setBytes(field, *bytes);
    return FieldFault::None;
}

// Both checks come before the first write. With a length of 6, 75 is stored as "000075", while
// 1234567 is refused as TooLarge rather than cut.
FieldFault WorkRecord::setZeroFilled(const WorkField& field, std::int64_t value)
{
    if (value < 0)
        return FieldFault::Negative;
    if (digitCount(value) > field.length)
        return FieldFault::TooLarge;
    // Right-aligned digits, zeros in front.
    char* out = m_bytes.data() + field.offset();
    for (int i = field.length - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return FieldFault::None;
}

FieldFault WorkRecord::setDigits(const WorkField& field, std::int64_t value) { return setZeroFilled(field, value); }

FieldFault WorkRecord::setDigits(const WorkField& field, std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return setZeroFilled(field, 0);
    // Only blanks at the two ends are dropped; one between digits ends up as NotANumber.
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // Tells "-5", which is Negative, from a lone "-" or "-5x", which are NotANumber.
    if (text.front() == '-' && text.size() > 1
        && std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return FieldFault::Negative;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return FieldFault::NotANumber;
    // Leading zeros do not count towards the length, so "0012" fits a field of 2.
    const auto significant = text.find_first_not_of('0');
    if (significant == std::string_view::npos)
        return setZeroFilled(field, 0);
    // Has to come before std::stoll, which throws on a number too long for its type; the digits
    // fields of these tables hold at most 10.
    if (text.size() - significant > static_cast<std::size_t>(field.length))
        return FieldFault::TooLarge;
    return setZeroFilled(field, std::stoll(std::string(text.substr(significant))));
}

FieldFault WorkRecord::setCents(const WorkField& field, text::Money amount)
{
    return setZeroFilled(field, amount.cents());
}

std::string_view WorkRecord::raw(const WorkField& field) const
{
    // A view into the record's own bytes: a later write to the field shows through it, and it must
    // not outlive the record.
    return std::string_view(m_bytes).substr(field.offset(), static_cast<std::size_t>(field.length));
}

std::optional<std::int64_t> WorkRecord::number(const WorkField& field) const
{
    auto digits = raw(field);
    const auto first = digits.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return 0;
    digits = digits.substr(first, digits.find_last_not_of(' ') - first + 1);
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace nr4::filing
