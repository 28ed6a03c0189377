#pragma once

#include "platform/records/file_def.h"

#include "platform/text/language.h"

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
    // Held by the payer in these records: a row's value is checked against
    // the payer it is imported into, never stored with the recipient.
    PayerIdentifier,
    SlipStatus,
    TaxYear,
    IncomeCode1,
    Currency1,
    IncomeCode2,
    Currency2,
    // Held by the recipient only in the years whose records add them.
    SlipIncomeCode1,
    SlipCurrency1,
    SlipIncomeCode2,
    SlipCurrency2,
    CanadianNumberKind,
    CanadianNumber,
};

struct ColumnInfo {
    Column column;
    std::string_view key;  // stable name, kept in the remembered mappings and on the command line
    records::FieldRef field;  // EMP: field, empty for the payer's columns
    std::string_view english;
    std::string_view french;
    std::vector<std::string_view> aliases;
    bool checkedAgainstPayer = false;
};

// A column the import reads into the layout: a recipient field it holds, or
// a value held against the payer.
bool importable(const ColumnInfo& c, const records::FileDef& layout);
// A column of a recipient field that the layout does not hold.
bool notInLayout(const ColumnInfo& c, const records::FileDef& layout);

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
// The headings name the columns; a file in the one-row-a-slip layout, whose
// first heading reads "NR4", names them by that layout's own headings first.
ColumnMapping mappingFromHeadings(const std::vector<std::string>& headings);
// Whether the headings are of the one-row-a-slip layout.
bool oneRowASlipLayout(const std::vector<std::string>& headings);
// A column that layout leaves out by its heading: its first ("NR4") and
// those headed "NULL". The import passes over them without a word.
bool leftOutByLayout(const std::vector<std::string>& headings, std::size_t column);

}  // namespace nr4::interchange
