#pragma once

#include "platform/records/file_def.h"
#include "platform/records/result.h"
#include "platform/text/decimal.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::records {

namespace pg {
class Table;
}

// One record buffer of a layout: a value per field, checked when it is set.
// Texts are UTF-8 without trailing blanks; numbers, decimals (in 10^-scale
// units) and dates (yyyymmdd) are integers. A refused value leaves the field as it was.
class Record {
public:
    explicit Record(const FileDef& def);

    const FileDef& def() const { return *m_def; }

    int field(std::string_view name) const { return m_def->fieldIndex(name); }
    int field(FieldRef f) const { return m_def->fieldIndex(f); }

    std::string_view text(int field) const
    {
        const Slot& s = m_slots[idx(field)];
        // A blank is a place in the buffer too: an empty text, never a null one.
        return {m_texts.data() + (s.size ? s.at : 0), s.size};
    }
    std::int64_t number(int field) const { return m_slots[idx(field)].number; }
    text::Money money(int field) const { return text::Money::fromCents(number(field)); }
    // By a name known only when running (a test's own layout, a column read from a file).
    [[deprecated("name a declared field by its layout's reference")]] std::string_view text(std::string_view name) const
    {
        return text(checked(name));
    }
    [[deprecated("name a declared field by its layout's reference")]] std::int64_t number(std::string_view name) const
    {
        return number(checked(name));
    }
    std::string_view text(FieldRef f) const { return text(m_def->requiredFieldIndex(f)); }
    std::int64_t number(FieldRef f) const { return number(m_def->requiredFieldIndex(f)); }
    text::Money money(FieldRef f) const { return money(m_def->requiredFieldIndex(f)); }

    Result setText(int field, std::string_view utf8);
    Result setNumber(int field, std::int64_t value);  // the units of a decimal, yyyymmdd of a date
    Result setMoney(int field, text::Money amount) { return setNumber(field, amount.cents()); }
    [[deprecated("name a declared field by its layout's reference")]] Result setText(std::string_view name,
                                                                                     std::string_view utf8)
    {
        return setText(checked(name), utf8);
    }
    [[deprecated("name a declared field by its layout's reference")]] Result setNumber(std::string_view name,
                                                                                       std::int64_t value)
    {
        return setNumber(checked(name), value);
    }
    Result setText(FieldRef f, std::string_view utf8) { return setText(m_def->requiredFieldIndex(f), utf8); }
    Result setNumber(FieldRef f, std::int64_t value) { return setNumber(m_def->requiredFieldIndex(f), value); }
    Result setMoney(FieldRef f, text::Money amount) { return setNumber(f, amount.cents()); }

    // Takes what a user typed: text as it is, numbers and decimals parsed
    // (decimalComma for French input), dates as "2016-12-31".
    Result setFromInput(int field, std::string_view input, bool decimalComma = false);

    // Would this value be accepted? Same rules as the setters, nothing changed.
    Result checkText(int field, std::string_view utf8) const;
    Result checkNumber(int field, std::int64_t value) const;

    // All blanks and zeros; clears the identity too (the buffer no longer names a stored record).
    void clear();
    void clearGroup(std::string_view group);
    // Sets the layout's defaults.
    void applyDefaults();
    // Copies every field whose name the other layout also has.
    void copyFieldsFrom(const Record& other);
    bool sameValues(const Record& other) const;

    // Runs the layout's file checks; the first failure is returned.
    Result validate() const;

    // Identity of the stored record the buffer was read from (0: none).
    std::int64_t rowId() const { return m_rowId; }
    std::int64_t revision() const { return m_revision; }
    bool reserved() const { return m_reserved; }

private:
    friend class RecordFile;
    friend class pg::Table;
    // A text field's value is its slot's place in m_texts: a row read is one
    // buffer filled in turn, not a string per field.
    struct Slot {
        std::int64_t number = 0;
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    static std::size_t idx(int field) { return static_cast<std::size_t>(field); }
    int checked(std::string_view name) const;
    void assignText(int field, std::string_view utf8);
    void assignNumber(int field, std::int64_t value) { m_slots[idx(field)].number = value; }
    void copyField(const Record& from, int field);
    // A row read: every text set after beginRow() is appended in turn.
    void beginRow()
    {
        m_texts.clear();
        m_unused = 0;
    }
    void appendText(int field, std::string_view utf8)
    {
        Slot& s = m_slots[idx(field)];
        s.at = static_cast<std::uint32_t>(m_texts.size());
        s.size = static_cast<std::uint32_t>(utf8.size());
        m_texts.append(utf8);
    }
    // True when no text field outside those given holds a value.
    bool textsOnlyIn(const std::vector<int>& fields) const;

    const FileDef* m_def;
    std::vector<Slot> m_slots;
    std::string m_texts;
    std::size_t m_unused = 0;  // bytes of m_texts no slot names any more
    std::int64_t m_rowId = 0;
    std::int64_t m_revision = 0;
    bool m_reserved = false;
};

// The message placeholders naming a field, for checks declared beside a layout.
text::Placeholders fieldPlaceholders(const FileDef& def, int field, std::string message = {});

// The whole numbers a number field holds, from low to high; a date field
// holds some of them (0 and calendar dates), and says so with false.
bool numberBounds(const FieldDef& field, std::int64_t& low, std::int64_t& high);

}  // namespace nr4::records
