#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nr4::records {

class Record;
struct Failure;

enum class FieldType { Long, Short, UShort, Byte, Text, Decimal, Date };

// One field of a record layout, in storage order. size is the length of a text
// and the precision of a decimal; scale the decimals of a decimal.
struct FieldDef {
    std::string_view name;
    FieldType type = FieldType::Long;
    int size = 0;
    int scale = 0;
    // A field that files laid out before it was declared do not hold: opening
    // such a file adds its column (see addedLater).
    bool added = false;
};

constexpr FieldDef longField(std::string_view name) { return {name, FieldType::Long}; }
constexpr FieldDef shortField(std::string_view name) { return {name, FieldType::Short}; }
constexpr FieldDef ushortField(std::string_view name) { return {name, FieldType::UShort}; }
constexpr FieldDef byteField(std::string_view name) { return {name, FieldType::Byte}; }
constexpr FieldDef textField(std::string_view name, int length) { return {name, FieldType::Text, length}; }
constexpr FieldDef decimalField(std::string_view name, int precision, int scale)
{
    return {name, FieldType::Decimal, precision, scale};
}
constexpr FieldDef dateField(std::string_view name) { return {name, FieldType::Date}; }
// A field appended to a layout that files already exist in. Added fields come
// last and are in no key; a file of the layout without them gains them, with
// their defaults, when it is opened for writing.
constexpr FieldDef addedLater(FieldDef field)
{
    field.added = true;
    return field;
}

// A layout of a later year: the fields of an earlier one followed by those
// its files gained, declared once, so that the earlier table's references
// keep their indexes (see FileDeclaration::extends).
template <std::size_t N, std::size_t M>
consteval std::array<FieldDef, N + M> followedBy(const FieldDef (&earlier)[N], const std::array<FieldDef, M>& later)
{
    std::array<FieldDef, N + M> all{};
    for (std::size_t i = 0; i < N; ++i)
        all[i] = earlier[i];
    for (std::size_t i = 0; i < M; ++i)
        all[N + i] = later[i];
    return all;
}

// A field of a declared layout, found while compiling: the code names it by
// fieldOf(), so a misspelt name does not build. Its index holds for records
// of the declaring table; a record of another layout finds it by name.
struct FieldRef {
    const FieldDef* table = nullptr;  // the declaring table's first field
    int index = -1;
    std::string_view name;

    // No field at all: a default FieldRef.
    constexpr bool empty() const { return table == nullptr; }
};

consteval FieldRef fieldOf(std::span<const FieldDef> table, std::string_view name)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return {table.data(), static_cast<int>(i), name};
    throw "the layout declares no field of this name";
}

// A named run of consecutive fields, copied or cleared as a unit.
struct GroupDef {
    std::string_view name;
    std::string_view first;
    std::string_view last;
};

struct KeyDeclaration {
    std::string_view name;  // "KeySumName"
    std::vector<std::string_view> components;  // field names, all ascending
    bool unique = false;
    bool primary = false;
    bool autoNumber = false;
    std::string_view description = {};  // shown in messages; default prefix + name
};

// A default of a new record: text for text fields, number for the others.
struct DefaultValue {
    std::string_view field;
    std::string_view text = {};
    std::int64_t number = 0;
};

struct Key {
    std::string name;
    std::vector<int> components;
    bool unique = false;
    bool primary = false;
    bool autoNumber = false;
    std::string description;
};

struct Group {
    std::string name;
    int first = 0;
    int last = 0;
};

// A file check run when a whole record is validated: returns a failure or nothing.
using RecordCheck = std::function<bool(const Record&, Failure&)>;

struct FileDeclaration {
    std::string_view label;  // "Payer"
    std::string_view prefix;  // "PYR"
    std::span<const FieldDef> fields;
    // A declared table that fields begins with, field for field: a field named
    // through that table finds its index at once in this layout too.
    std::span<const FieldDef> extends = {};
    std::vector<GroupDef> groups;
    std::vector<KeyDeclaration> keys;
    int recordSize = 0;  // bytes of the layout, as documented
    std::vector<DefaultValue> defaults;
    std::vector<RecordCheck> checks;
};

// A record layout with its keys, resolved once; shared by every handle on files
// of that layout. Declaration faults (an unknown field name) throw at start-up.
class FileDef {
public:
    explicit FileDef(FileDeclaration declaration);

    const std::string& label() const { return m_label; }
    const std::string& prefix() const { return m_prefix; }
    const std::vector<FieldDef>& fields() const { return m_fields; }
    const FieldDef& field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const std::vector<Group>& groups() const { return m_groups; }
    const std::vector<Key>& keys() const { return m_keys; }
    const Key& key(int index) const { return m_keys[static_cast<std::size_t>(index)]; }
    int recordSize() const { return m_recordSize; }
    const std::vector<std::pair<int, DefaultValue>>& defaults() const { return m_defaults; }
    const std::vector<RecordCheck>& checks() const { return m_checks; }

    // Index of a field by "NAME" or "PFX:NAME" (letter case ignored), -1 when none.
    int fieldIndex(std::string_view name) const;
    int fieldIndex(FieldRef field) const { return indexes(field) ? field.index : fieldIndex(field.name); }
    // The same, for names the code itself declares: an unknown one is a fault of the program and throws.
    int requiredFieldIndex(std::string_view name) const;
    // A field the code names: its index at once for this layout's own table.
    int requiredFieldIndex(FieldRef field) const
    {
        return indexes(field) ? field.index : requiredFieldIndex(field.name);
    }
    int keyIndex(std::string_view name) const;
    int groupIndex(std::string_view name) const;
    // The key numbered automatically, or -1.
    int autoNumberKey() const { return m_autoNumberKey; }
    // The field that is the record id stored as the table's row id, or -1.
    int rowIdField() const { return m_rowIdField; }
    // "PYR:SLIPNAME_01"
    std::string qualifiedName(int field) const;
    // A signature of fields and keys, stored in each file to recognise its layout.
    const std::string& layoutSignature() const { return m_signature; }
    // The signature of the layout without its added fields; empty when it has none.
    const std::string& earlierSignature() const { return m_earlierSignature; }
    // The fields declared as added later, in storage order (the last ones).
    int addedFieldCount() const { return m_addedFields; }

private:
    // The steps of building the layout, in the order they check its declaration.
    void checkFieldNames(const FileDeclaration& declaration) const;
    void readGroupsAndKeys(const FileDeclaration& declaration);
    void findRowId();
    void checkAddedFields();
    // The signature of the first fields and of the keys.
    std::string signatureOf(int fields) const;

    bool indexes(FieldRef field) const
    {
        return field.table == m_table || (field.table == m_extends && field.index < m_extendsCount);
    }

    std::string m_label;
    std::string m_prefix;
    std::vector<FieldDef> m_fields;
    const FieldDef* m_table = nullptr;  // the declared table the fields come from
    const FieldDef* m_extends = nullptr;  // the table they begin with, if any
    int m_extendsCount = 0;
    std::vector<Group> m_groups;
    std::vector<Key> m_keys;
    int m_recordSize = 0;
    std::vector<std::pair<int, DefaultValue>> m_defaults;
    std::vector<RecordCheck> m_checks;
    int m_autoNumberKey = -1;
    int m_rowIdField = -1;
    std::string m_signature;
    std::string m_earlierSignature;
    int m_addedFields = 0;
    // Field names as written and with the prefix, for lookups by name in hot loops.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> m_fieldByName;
};

enum class RelationAction { None, Cascade };

// A declared link between two layouts: the many side's records whose linking
// fields equal the one side's.
struct RelationDef {
    const FileDef* one = nullptr;
    const FileDef* many = nullptr;
    std::string manyKey;
    std::vector<std::pair<std::string, std::string>> links;  // one field = many field
    RelationAction onUpdate = RelationAction::None;
    RelationAction onDelete = RelationAction::None;
};

}  // namespace nr4::records
