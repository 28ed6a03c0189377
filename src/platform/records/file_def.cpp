/*
 * Turns a declared record layout into tables of field indexes, once, in the constructor, and then
 * answers lookups by name from them. Fields are checked first, then groups and keys are resolved
 * to indexes, the row id is picked from the keys, and the signatures are built last from all of
 * these. A contradiction found on the way throws std::logic_error, so no layout object results
 * from it.
 */
#include "platform/records/file_def.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace nr4::records {
namespace {

bool equalNoCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts are needed since toupper is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// "PYR:NAME" or "NAME" -> "NAME" when the prefix is this layout's.
std::string_view withoutPrefix(std::string_view name, std::string_view prefix)
{
    const auto colon = name.find(':');
    if (colon == std::string_view::npos)
        return name;
    // A foreign prefix gives an empty name rather than the bare one: with prefix PYR,
    // "pyr:NAME_01" becomes "NAME_01", but "EMP:NAME_01" becomes empty.
    if (!equalNoCase(name.substr(0, colon), prefix))
        return {};
    return name.substr(colon + 1);
}

// These words become part of the layout signature stored in files, so changing one changes the
// signature of every layout that uses the type.
const char* typeCode(FieldType t)
{
    switch (t) {
    case FieldType::Long: return "long";
    case FieldType::Short: return "short";
    case FieldType::UShort: return "ushort";
    case FieldType::Byte: return "byte";
    case FieldType::Text: return "text";
    case FieldType::Decimal: return "decimal";
    case FieldType::Date: return "date";
    }
    return "?";
}

bool isWholeNumber(FieldType t)
{
    return t == FieldType::Long || t == FieldType::Short || t == FieldType::UShort || t == FieldType::Byte;
}

}  // namespace

// The fields are copied, but m_table and m_extends keep the addresses of the declared tables,
// because a FieldRef is recognised by its table's address. The field names are views too, so the
// declared text must outlive the layout.
FileDef::FileDef(FileDeclaration declaration)
    : m_label(declaration.label)
    , m_prefix(declaration.prefix)
    , m_fields(declaration.fields.begin(), declaration.fields.end())
    , m_table(declaration.fields.data())
    , m_extends(declaration.extends.empty() ? nullptr : declaration.extends.data())
    , m_extendsCount(static_cast<int>(declaration.extends.size()))
    , m_recordSize(declaration.recordSize)
    , m_checks(std::move(declaration.checks))
{
    checkFieldNames(declaration);
    // Names are resolved here before m_fieldByName is filled; fieldIndex then finds them by its
    // scan of m_fields.
    readGroupsAndKeys(declaration);
    findRowId();
    for (const auto& d : declaration.defaults)
        m_defaults.emplace_back(requiredFieldIndex(d.field), d);

    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const std::string bare(m_fields[i].name);
        m_fieldByName.emplace(bare, static_cast<int>(i));
        m_fieldByName.emplace(m_prefix + ":" + bare, static_cast<int>(i));
    }
    checkAddedFields();
    // Needs the keys and the count of added fields from the steps above. With 10 fields of which 2
    // are added, the full signature covers 10 and the earlier one the first 8, both with the same
    // keys.
    m_signature = signatureOf(fieldCount());
    if (m_addedFields > 0)
        m_earlierSignature = signatureOf(fieldCount() - m_addedFields);
}

// The fields begin with those the layout extends, and no name stands twice.
void FileDef::checkFieldNames(const FileDeclaration& declaration) const
{
    // The size test comes first so that std::equal cannot run past the end of m_fields.
    if (declaration.extends.size() > m_fields.size()
        || !std::equal(declaration.extends.begin(), declaration.extends.end(), m_fields.begin(),
                       [](const FieldDef& a, const FieldDef& b) {
                           return a.name == b.name && a.type == b.type && a.size == b.size && a.scale == b.scale
                               && a.added == b.added;
                       }))
        throw std::logic_error("record layout " + m_label + " does not begin with the fields it extends");
    for (const auto& f : m_fields) {
        // The count includes the field itself, so 1 is the normal result. Letter case is ignored
        // because lookups ignore it too.
        if (std::count_if(m_fields.begin(), m_fields.end(),
                          [&](const FieldDef& o) { return equalNoCase(o.name, f.name); })
            != 1)
            throw std::logic_error("record layout " + m_label + " declares " + std::string(f.name) + " twice");
    }
}

void FileDef::readGroupsAndKeys(const FileDeclaration& declaration)
{
    for (const auto& g : declaration.groups) {
        Group group{std::string(g.name), requiredFieldIndex(g.first), requiredFieldIndex(g.last)};
        // Both ends belong to the group: indexes 3 and 5 span three fields, and equal indexes make
        // a group of one.
        if (group.last < group.first)
            throw std::logic_error("group " + group.name + " runs backwards");
        m_groups.push_back(std::move(group));
    }
    for (const auto& k : declaration.keys) {
        Key key;
        key.name = std::string(k.name);
        for (auto c : k.components)
            key.components.push_back(requiredFieldIndex(c));
        key.unique = k.unique;
        key.primary = k.primary;
        key.autoNumber = k.autoNumber;
        // Without a description, messages show prefix and name, such as "PYR:KeySumName".
        key.description = k.description.empty() ? m_prefix + ":" + key.name : std::string(k.description);
        if (key.primary && !key.unique)
            throw std::logic_error("primary key " + key.name + " must be unique");
        if (key.autoNumber) {
            // Numbering is the storage's row id: highest plus one, unique by nature.
            if (key.components.size() != 1 || !isWholeNumber(field(key.components[0]).type))
                throw std::logic_error("auto-numbered key " + key.name + " must be one whole-number field");
            if (!key.unique)
                throw std::logic_error("auto-numbered key " + key.name + " must be unique");
            if (m_autoNumberKey >= 0)
                throw std::logic_error("record layout " + m_label + " numbers two keys");
            // The key is pushed only below, so the present size is the index it will get.
            m_autoNumberKey = static_cast<int>(m_keys.size());
        }
        m_keys.push_back(std::move(key));
    }
}

void FileDef::findRowId()
{
    // A primary key of one whole-number field is the table's row id: fetching by
    // id and numbering "highest plus one" then come from the storage itself. An
    // auto-numbered key is the row id whether or not it is declared primary.
    if (m_autoNumberKey >= 0)
        m_rowIdField = m_keys[static_cast<std::size_t>(m_autoNumberKey)].components[0];
    // A primary key of several fields, or of one that is no whole number, is passed over; if no
    // key qualifies, m_rowIdField stays -1. A primary key on the auto-numbered field itself is
    // accepted, one on a different whole-number field throws.
    for (const auto& key : m_keys) {
        if (!key.primary || key.components.size() != 1 || !isWholeNumber(field(key.components[0]).type))
            continue;
        if (m_rowIdField >= 0 && m_rowIdField != key.components[0])
            throw std::logic_error("record layout " + m_label + " has two row ids (" + key.name + ")");
        m_rowIdField = key.components[0];
    }
}

// Fields a later year adds come last, and no key holds one.
void FileDef::checkAddedFields()
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // Once one added field has been counted, a plain field after it throws, so the added ones
        // form an unbroken tail that a count alone describes.
        if (m_fields[i].added)
            ++m_addedFields;
        else if (m_addedFields > 0)
            throw std::logic_error("record layout " + m_label + " declares " + std::string(m_fields[i].name)
                                   + " after a field added later");
    }
    // With 10 fields and 2 added, keys may hold indexes 0 to 7. This lets signatureOf write the
    // same keys for the earlier layout.
    const int earlierCount = fieldCount() - m_addedFields;
    for (const auto& k : m_keys)
        for (int c : k.components)
            if (c >= earlierCount)
                throw std::logic_error("key " + k.name + " of " + m_label + " holds a field added later");
}

// A text field NAME_01 of length 30 gives "NAME_01 text 30 0;", and a non-unique key on it adds
// "|KeySumName dup NAME_01". Order counts, while groups, defaults, checks and the added flag leave
// the signature unchanged.
std::string FileDef::signatureOf(int fields) const
{
    std::string signature;
    for (int i = 0; i < fields; ++i) {
        const auto& f = field(i);
        signature += std::string(f.name) + ' ' + typeCode(f.type) + ' ' + std::to_string(f.size) + ' '
            + std::to_string(f.scale) + ';';
    }
    for (const auto& k : m_keys) {
        signature += '|' + k.name + (k.unique ? " unique" : " dup") + (k.primary ? " primary" : "")
            + (k.autoNumber ? " auto" : "");
        for (int c : k.components)
            signature += ' ' + std::string(field(c).name);
    }
    return signature;
}

int FileDef::fieldIndex(std::string_view name) const
{
    // Names are nearly always given as declared ("NAME_01", "EMP:NAME_01").
    if (auto it = m_fieldByName.find(name); it != m_fieldByName.end())
        return it->second;
    // Other spellings, such as "pyr:name_01", miss the map and are found by this slower scan.
    const auto bare = withoutPrefix(name, m_prefix);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (equalNoCase(m_fields[i].name, bare))
            return static_cast<int>(i);
    }
    return -1;
}

int FileDef::requiredFieldIndex(std::string_view name) const
{
    const int i = fieldIndex(name);
    // Turns the -1 of fieldIndex into an exception, so callers can use the result as an index
    // unchecked.
    if (i < 0)
        throw std::logic_error("record layout " + m_label + " has no field " + std::string(name));
    return i;
}

int FileDef::keyIndex(std::string_view name) const
{
    // Accepts the same forms as a field name, with or without the prefix and in either letter
    // case, but always scans the keys.
    const auto bare = withoutPrefix(name, m_prefix);
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (equalNoCase(m_keys[i].name, bare))
            return static_cast<int>(i);
    }
    return -1;
}

int FileDef::groupIndex(std::string_view name) const
{
    const auto bare = withoutPrefix(name, m_prefix);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (equalNoCase(m_groups[i].name, bare))
            return static_cast<int>(i);
    }
    return -1;
}

// The index must be a valid one: field() does not check its range, so a -1 from fieldIndex must
// not reach it.
std::string FileDef::qualifiedName(int index) const { return m_prefix + ":" + std::string(field(index).name); }

}  // namespace nr4::records
