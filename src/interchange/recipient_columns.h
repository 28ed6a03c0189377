#pragma once

#include "platform/records/file_def.h"

#include "platform/ui/language.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The columns of a recipients spreadsheet: each names the recipient field it
// fills, its heading in both languages (what export writes) and the other
// headings it is known by.
namespace nr4::interchange {

enum class Column {
    Identifier,
    Type,
    Surname,
    GivenName,
    Initial,
    SecondSurname,
    SecondGivenName,
    SecondInitial,
    NameLine1,
    NameLine2,
    AddressLine1,
    AddressLine2,
    City,
    Province,
    PostalCode,
    Country,
    TaxCountry,
    TaxNumber,
    Language,
    Gross16,
    Withheld17,
    Exemption18,
    Gross26,
    Withheld27,
    Exemption28,
    // Written by export beside the recipient's own columns; import passes over them.
    PayerName,
    PayerAccount,
};

struct ColumnInfo {
    Column column;
    std::string_view key;  // stable name, kept in the remembered mappings and on the command line
    records::FieldRef field;  // EMP: field, empty for the payer's columns
    std::string_view english;
    std::string_view french;
    std::vector<std::string_view> aliases;
};

const std::vector<ColumnInfo>& recipientColumns();
const ColumnInfo& columnInfo(Column column);
std::optional<Column> columnByKey(std::string_view key);
// The column a heading names, in either language, letter case, accents,
// blanks and punctuation aside.
std::optional<Column> columnForHeading(std::string_view heading);
std::string heading(Column column, Language language);
// A heading folded for comparison and for remembering: lower case, no
// accents, letters and digits only.
std::string foldHeading(std::string_view heading);

// Which column each column of the file fills; nothing for a column left out.
using ColumnMapping = std::vector<std::optional<Column>>;
ColumnMapping mappingFromHeadings(const std::vector<std::string>& headings);

}  // namespace nr4::interchange
