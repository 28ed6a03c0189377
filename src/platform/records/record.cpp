/*
 * Checks, converts and stores the values of one record buffer. Typed input goes through
 * setFromInput() to setText() or setNumber(), which ask checkText() or checkNumber() first and
 * assign only what passes. Texts lie one after another in a shared string where a slot holds place
 * and length; assignText() counts the bytes that no slot names any more and packs the string when
 * they pile up. Defaults and copies between equal layouts are assigned without the checks.
 */
#include "platform/records/record.h"

#include "platform/text/date.h"
#include "platform/text/decimal.h"
#include "platform/text/windows1252.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace nr4::records {
namespace {

// Both ends belong to the range.
struct Range {
    std::int64_t low;
    std::int64_t high;
};

// A decimal's size is its number of digits, counted in units: size 3 gives -999 to 999 whatever
// the scale. From 19 digits on the power of ten no longer fits, and the full 64-bit range stands
// in for it. Text and date fields get the full range too, which says nothing about them;
// numberBounds() leaves them out.
Range rangeOf(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Long: return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    case FieldType::Short: return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
    case FieldType::UShort: return {0, std::numeric_limits<std::uint16_t>::max()};
    case FieldType::Byte: return {0, 255};
    case FieldType::Decimal: {
        // Fewer than 10^precision units either way.
        if (f.size <= 0)
            return {0, 0};
        std::int64_t limit = 1;
        for (int i = 0; i < f.size; ++i) {
            // Tested before multiplying, since an overflow of a signed number is undefined.
            if (limit > std::numeric_limits<std::int64_t>::max() / 10)
                return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
            limit *= 10;
        }
        return {1 - limit, limit - 1};
    }
    default: return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    }
}

Result refused(const FileDef& def, int field, int message, std::string detail)
{
    return Result::failure(Status::Invalid, message, fieldPlaceholders(def, field, std::move(detail)));
}

// Digits before the decimal point in %Message, after it in %Decimals.
Result tooManyDigits(const FileDef& def, int field)
{
    const FieldDef& f = def.field(field);
    // A field of size 7 and scale 2 reports 5 digits before the point and 2 after it (message
    // 105); with scale 0 the other wording (108) needs no decimals.
    auto values = fieldPlaceholders(def, field, std::to_string(f.size - f.scale));
    if (f.scale == 0)
        return Result::failure(Status::Invalid, 108, std::move(values));
    values["Decimals"] = std::to_string(f.scale);
    return Result::failure(Status::Invalid, 105, std::move(values));
}

}  // namespace

// Where the answer is false, low and high keep what the caller put in them.
bool numberBounds(const FieldDef& field, std::int64_t& low, std::int64_t& high)
{
    if (field.type == FieldType::Text || field.type == FieldType::Date)
        return false;
    const Range r = rangeOf(field);
    low = r.low;
    high = r.high;
    return true;
}

text::Placeholders fieldPlaceholders(const FileDef& def, int field, std::string message)
{
    return {{"Field", def.qualifiedName(field)}, {"Message", std::move(message)}, {"File", def.label()}};
}

Record::Record(const FileDef& def)
    : m_def(&def)
    , m_slots(static_cast<std::size_t>(def.fieldCount()))
{
}

int Record::checked(std::string_view name) const { return m_def->requiredFieldIndex(name); }

// Stores a text without check or trimming, so callers hand over a value already judged. A value no
// longer than the old one is written over it; a longer one goes to the end and the old bytes count
// as unused.
void Record::assignText(int field, std::string_view utf8)
{
    Slot& s = m_slots[idx(field)];
    if (utf8.size() <= s.size) {
        // In place; the value may be part of this buffer.
        if (!utf8.empty())
            std::memmove(m_texts.data() + s.at, utf8.data(), utf8.size());
        // The tail of the old value is lost to the buffer: 4 bytes over 10 leave 6 unused. An
        // empty text frees the whole place.
        m_unused += s.size - utf8.size();
        s.size = static_cast<std::uint32_t>(utf8.size());
        return;
    }
    m_unused += s.size;
    // The slot must be empty before the buffer is packed, or the old value would be carried along
    // and no longer be counted as unused.
    s.size = 0;
    // Packing copies every text, so it waits until the waste is both above 4096 bytes and more
    // than half of the buffer. The new value is copied out first because it may point into the
    // string that is swapped away.
    if (m_unused > 4096 && m_unused > m_texts.size() / 2) {
        // Many values replaced by longer ones: the buffer is laid out anew.
        std::string kept = std::string(utf8);
        std::string texts;
        texts.reserve(m_texts.size() - m_unused + kept.size());
        for (auto& other : m_slots) {
            const std::uint32_t at = other.size ? static_cast<std::uint32_t>(texts.size()) : 0;
            texts.append(m_texts.data() + (other.size ? other.at : 0), other.size);
            other.at = at;
        }
        m_texts.swap(texts);
        m_unused = 0;
        appendText(field, kept);
        return;
    }
    appendText(field, utf8);
}

void Record::copyField(const Record& from, int field)
{
    assignNumber(field, from.number(field));
    assignText(field, from.text(field));
}

// Each byte of m_texts is either named by one slot or counted in m_unused. If the given fields and
// the unused bytes account for the whole length, no other slot holds text. A field listed twice
// would be counted twice and spoil the sum.
bool Record::textsOnlyIn(const std::vector<int>& fields) const
{
    std::size_t inFields = 0;
    for (const int f : fields)
        inFields += m_slots[idx(f)].size;
    return inFields + m_unused == m_texts.size();
}

// The size limits characters, not bytes, after trailing blanks are cut: "éclat" fits a field of
// size 5 though it takes 6 bytes. Asking about a field of another type is a programming error and
// throws.
Result Record::checkText(int field, std::string_view utf8) const
{
    const FieldDef& f = m_def->field(field);
    if (f.type != FieldType::Text)
        throw std::logic_error(m_def->qualifiedName(field) + " is not a text field");
    const auto value = text::trimRight(utf8);
    if (!text::isWindows1252(value)) {
        const auto bad = text::firstForeignCharacter(value);
        return refused(*m_def, field, 102, bad.empty() ? std::string("?") : "'" + bad + "'");
    }
    if (text::characterCount(value) > static_cast<std::size_t>(f.size))
        return refused(*m_def, field, 101, std::to_string(f.size));
    return Result::success();
}

Result Record::checkNumber(int field, std::int64_t value) const
{
    const FieldDef& f = m_def->field(field);
    switch (f.type) {
    case FieldType::Text: throw std::logic_error(m_def->qualifiedName(field) + " is a text field");
    case FieldType::Decimal: {
        const Range r = rangeOf(f);
        if (value < r.low || value > r.high)
            return tooManyDigits(*m_def, field);
        return Result::success();
    }
    case FieldType::Date:
        if (!text::isValidDate(static_cast<long>(value)))
            return refused(*m_def, field, 106, std::to_string(value));
        return Result::success();
    default: {
        const Range r = rangeOf(f);
        if (value < r.low || value > r.high)
            return refused(*m_def, field, 18, std::to_string(r.low) + " .. " + std::to_string(r.high));
        return Result::success();
    }
    }
}

Result Record::setText(int field, std::string_view utf8)
{
    Result r = checkText(field, utf8);
    if (r)
        assignText(field, text::trimRight(utf8));
    return r;
}

Result Record::setNumber(int field, std::int64_t value)
{
    Result r = checkNumber(field, value);
    if (r)
        assignNumber(field, value);
    return r;
}

Result Record::setFromInput(int field, std::string_view input, bool decimalComma)
{
    const FieldDef& f = m_def->field(field);
    switch (f.type) {
    case FieldType::Text: return setText(field, input);
    case FieldType::Decimal: {
        // A blank entry means 0 here, not a malformed number.
        auto blank = text::trimRight(input);
        if (blank.find_first_not_of(' ') == std::string_view::npos)
            return setNumber(field, 0);
        const auto parsed = text::parseDecimal(input, f.size, f.scale, decimalComma);
        switch (parsed.error) {
        case text::DecimalError::None: return setNumber(field, parsed.units);
        case text::DecimalError::TooManyDecimals: return refused(*m_def, field, 104, std::to_string(f.scale));
        case text::DecimalError::TooManyDigits: return tooManyDigits(*m_def, field);
        default: return refused(*m_def, field, 103, std::string(input));
        }
    }
    case FieldType::Date: {
        const auto d = text::parseDate(input);
        if (!d)
            return refused(*m_def, field, 106, std::string(input));
        return setNumber(field, *d);
    }
    default: {
        auto s = input;
        // from_chars takes neither leading blanks nor a plus sign, so both are removed beforehand.
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        s = text::trimRight(s);
        if (s.empty())
            return setNumber(field, 0);
        if (s.front() == '+')
            s.remove_prefix(1);
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // Too large even for 64 bits: answered with the field's own range, the same message a
        // smaller number outside that range gets from checkNumber().
        if (ec == std::errc::result_out_of_range) {
            const Range r = rangeOf(f);
            return refused(*m_def, field, 18, std::to_string(r.low) + " .. " + std::to_string(r.high));
        }
        // from_chars stops at the first character it can't use; without the comparison of end,
        // "12a" would pass as 12.
        if (ec != std::errc() || end != s.data() + s.size())
            return refused(*m_def, field, 103, std::string(input));
        return setNumber(field, v);
    }
    }
}

void Record::clear()
{
    for (auto& s : m_slots)
        s = Slot{};
    m_texts.clear();
    m_unused = 0;
    m_rowId = 0;
    m_revision = 0;
    m_reserved = false;
}

void Record::clearGroup(std::string_view group)
{
    const int g = m_def->groupIndex(group);
    if (g < 0)
        throw std::logic_error("record layout " + m_def->label() + " has no group " + std::string(group));
    const auto& grp = m_def->groups()[static_cast<std::size_t>(g)];
    // The group's last field is included. Number and text are both reset, so the field's type need
    // not be asked.
    for (int i = grp.first; i <= grp.last; ++i) {
        m_slots[idx(i)].number = 0;
        assignText(i, {});
    }
}

// Fields without a default keep their value, so a new record is cleared first, as
// RecordFile::prime() does.
void Record::applyDefaults()
{
    for (const auto& [field, value] : m_def->defaults()) {
        if (m_def->field(field).type == FieldType::Text)
            assignText(field, value.text);
        else
            assignNumber(field, value.number);
    }
}

void Record::copyFieldsFrom(const Record& other)
{
    // With equal layouts the slots can be taken as they are, since the places they name are in the
    // text buffer copied with them. Row id and revision stay this buffer's own in either case.
    if (&other.def() == m_def || other.def().layoutSignature() == m_def->layoutSignature()) {
        m_slots = other.m_slots;
        m_texts = other.m_texts;
        m_unused = other.m_unused;
        return;
    }
    for (int i = 0; i < other.def().fieldCount(); ++i) {
        const int mine = m_def->fieldIndex(other.def().field(i).name);
        if (mine < 0)
            continue;
        const bool myText = m_def->field(mine).type == FieldType::Text;
        const bool theirText = other.def().field(i).type == FieldType::Text;
        // Between different layouts the setters judge the value: one that is too long or out of
        // range for this layout is refused and the field here keeps what it had.
        if (myText && theirText)
            setText(mine, other.text(i));
        else if (!myText && !theirText)
            setNumber(mine, other.number(i));
    }
}

bool Record::sameValues(const Record& other) const
{
    if (other.m_slots.size() != m_slots.size())
        return false;
    // Compares the contents, not the slots, because equal texts may lie at different places in the
    // two buffers. Row id and revision don't count.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const int f = static_cast<int>(i);
        if (m_slots[i].number != other.m_slots[i].number || text(f) != other.text(f))
            return false;
    }
    return true;
}

Result Record::validate() const
{
    for (const auto& check : m_def->checks()) {
        Failure failure;
        if (!check(*this, failure))
            return Result::failure(Status::Invalid, failure.message, failure.values);
    }
    return Result::success();
}

}  // namespace nr4::records
