/*
 * Holds the table of spreadsheet columns and finds which of them a heading means. A heading is
 * folded to lower-case letters and digits, then compared with the folded names, keys and aliases
 * of the table. mappingFromHeadings runs this over a whole heading row and gives one entry per
 * heading; for the one-row-a-slip layout it asks that layout's own list first. From a column,
 * columnInfo leads back to its table entry and so to the record field it fills.
 */
#include "interchange/recipient_columns.h"
#include "store/recipient_file.h"

#include <algorithm>
#include <cctype>

namespace nr4::interchange {

// The entries stand in the order of the Column enumerators, because columnInfo uses the enumerator
// as the index. A new column goes at the same place in both, or later columns would get their
// neighbour's field. The table is built on the first call and lives until the program ends, so
// references to its entries stay valid. A new alias must not fold to a name of an earlier entry,
// since the search stops at the first match.
const std::vector<ColumnInfo>& recipientColumns()
{
    static const std::vector<ColumnInfo> columns{
        {Column::Identifier,
         "identifier",
         store::emp("USER_ID"),
         "Identifier",
         "Code de tri",
         {"Identifiant", "ID", "Recipient identifier"}},
        {Column::Type,
         "type",
         store::emp("RCPTTYPE"),
         "Type",
         "Genre",
         {"Recipient type", "Type de bénéficiaire", "Genre de bénéficiaire", "Box 23", "Case 23"}},
        {Column::Surname,
         "surname",
         store::emp("SURNAME_1"),
         "Surname",
         "Nom de famille",
         {"Last name", "Family name"}},
        {Column::GivenName, "given-name", store::emp("GIVEN_1"), "Given name", "Prénom", {"First name"}},
        {Column::Initial, "initial", store::emp("INITIAL_1"), "Initial", "Initiale", {"Middle initial"}},
        {Column::SecondSurname,
         "second-surname",
         store::emp("SURNAME_2"),
         "Second surname",
         "Nom de famille 2",
         {"Surname 2", "Second last name", "Deuxième nom de famille"}},
        {Column::SecondGivenName,
         "second-given-name",
         store::emp("GIVEN_2"),
         "Second given name",
         "Prénom 2",
         {"Given name 2", "Second first name", "Deuxième prénom"}},
        {Column::SecondInitial,
         "second-initial",
         store::emp("INITIAL_2"),
         "Second initial",
         "Initiale 2",
         {"Initial 2", "Deuxième initiale"}},
        {Column::NameLine1,
         "name-line-1",
         store::emp("NAME_01"),
         "Name line 1",
         "Nom ligne 1",
         {"Name 1", "Name", "Nom 1"}},
        {Column::NameLine2, "name-line-2", store::emp("NAME_02"), "Name line 2", "Nom ligne 2", {"Name 2", "Nom 2"}},
        {Column::AddressLine1,
         "address-line-1",
         store::emp("ADDR_01"),
         "Address line 1",
         "Adresse ligne 1",
         {"Address 1", "Address", "Adresse", "Adresse 1"}},
        {Column::AddressLine2,
         "address-line-2",
         store::emp("ADDR_02"),
         "Address line 2",
         "Adresse ligne 2",
         {"Address 2", "Adresse 2"}},
        {Column::City, "city", store::emp("CITY"), "City", "Ville", {"Town"}},
        {Column::Province,
         "province",
         store::emp("PROV"),
         "Province",
         "Province",
         {"Prov/State", "Province or state", "Province ou État", "State", "Prov/État", "État"}},
        {Column::PostalCode,
         "postal-code",
         store::emp("PCODE"),
         "Postal code",
         "Code postal",
         {"Zip", "Zip code", "Postcode"}},
        {Column::Country, "country", store::emp("COUNTRY_CODE"), "Country", "Pays", {"Country code", "Code de pays"}},
        {Column::TaxCountry,
         "tax-country",
         store::emp("TAXCOUNTRYCODE"),
         "Tax country",
         "Pays de résidence aux fins de l'impôt",
         {"Country of residence", "Pays de résidence", "Tax country code", "Pays de résidence fiscale"}},
        {Column::TaxNumber,
         "tax-number",
         store::emp("FOREIGNSIN"),
         "Tax identification number",
         "Numéro d'identification aux fins de l'impôt",
         {"TIN", "Foreign tax number", "Tax number", "NIF", "Numéro d'identification fiscale", "Box 22", "Case 22"}},
        {Column::Language,
         "language",
         store::emp("LANGUAGEISFRENCH"),
         "Language",
         "Langue",
         {"Correspondence", "Correspondance"}},
        {Column::Gross16,
         "box-16",
         store::emp("BOX16_GROSS"),
         "16 Gross income",
         "16 Revenu brut",
         {"Box 16", "Case 16"}},
        {Column::Withheld17,
         "box-17",
         store::emp("BOX17_WITHHELD"),
         "17 Tax withheld",
         "17 Impôt retenu",
         {"Box 17", "Case 17"}},
        {Column::Exemption18,
         "box-18",
         store::emp("BOX18_EXEMPTCODE"),
         "18 Exemption code",
         "18 Code d'exemption",
         {"Box 18", "Case 18"}},
        {Column::Gross26,
         "box-26",
         store::emp("BOX26_GROSS"),
         "26 Gross income",
         "26 Revenu brut",
         {"Box 26", "Case 26"}},
        {Column::Withheld27,
         "box-27",
         store::emp("BOX27_WITHHELD"),
         "27 Tax withheld",
         "27 Impôt retenu",
         {"Box 27", "Case 27"}},
        {Column::Exemption28,
         "box-28",
         store::emp("BOX28_EXEMPTCODE"),
         "28 Exemption code",
         "28 Code d'exemption",
         {"Box 28", "Case 28"}},
        {Column::PayerName, "payer", {}, "Payer", "Payeur", {}},
        {Column::PayerAccount, "payer-account", {}, "Payer NR account number", "Numéro de compte NR du payeur", {}},
        {Column::PayerIdentifier,
         "payer-identifier",
         {},
         "Payer identifier or NR account number",
         "Code de tri ou numéro de compte NR du payeur",
         {},
         true},
        {Column::SlipStatus, "slip-status", {}, "Slip status", "État du feuillet", {}, true},
        {Column::TaxYear, "tax-year", {}, "Tax year", "Année d'imposition", {}, true},
        {Column::IncomeCode1, "income-code-1", {}, "Income code 1", "Code de revenu 1", {}, true},
        {Column::Currency1, "currency-1", {}, "Currency code 1", "Code de devise 1", {}, true},
        {Column::IncomeCode2, "income-code-2", {}, "Income code 2", "Code de revenu 2", {}, true},
        {Column::Currency2, "currency-2", {}, "Currency code 2", "Code de devise 2", {}, true},
        {Column::SlipIncomeCode1,
         "slip-income-code-1",
         store::empLater("SLIPINCCODE01"),
         "Income line 1 code",
         "Code de la ligne de revenu 1",
         {"Slip income code 1", "Code de revenu du feuillet 1"}},
        {Column::SlipCurrency1,
         "slip-currency-1",
         store::empLater("SLIPCURRENCY01"),
         "Income line 1 currency",
         "Devise de la ligne de revenu 1",
         {"Slip currency 1", "Devise du feuillet 1"}},
        {Column::SlipIncomeCode2,
         "slip-income-code-2",
         store::empLater("SLIPINCCODE02"),
         "Income line 2 code",
         "Code de la ligne de revenu 2",
         {"Slip income code 2", "Code de revenu du feuillet 2"}},
        {Column::SlipCurrency2,
         "slip-currency-2",
         store::empLater("SLIPCURRENCY02"),
         "Income line 2 currency",
         "Devise de la ligne de revenu 2",
         {"Slip currency 2", "Devise du feuillet 2"}},
        {Column::CanadianNumberKind,
         "canadian-number-kind",
         store::empLater("CINKIND"),
         "Kind of Canadian number",
         "Genre de numéro canadien",
         {"CIN kind", "Canadian number kind"}},
        {Column::CanadianNumber,
         "canadian-number",
         store::empLater("CIN"),
         "Canadian identification number",
         "Numéro d'identification canadien",
         {"CIN", "Canadian number", "Numéro canadien"}},
    };
    return columns;
}

// A column checked against the payer counts in whatever layout, since it needs no field. A column
// with neither a field nor that check, such as PayerName, gives false here and also in
// notInLayout.
bool importable(const ColumnInfo& c, const records::FileDef& layout)
{
    return c.checkedAgainstPayer || (!c.field.empty() && layout.fieldIndex(c.field) >= 0);
}

// The test for an empty field comes first, so that a payer's column is not reported as lacking
// from the year's records.
bool notInLayout(const ColumnInfo& c, const records::FileDef& layout)
{
    return !c.field.empty() && layout.fieldIndex(c.field) < 0;
}

// There is no range check: the column must be one of the enumerators that the table covers.
const ColumnInfo& columnInfo(Column column) { return recipientColumns()[static_cast<std::size_t>(column)]; }

// Keys are compared exactly, without folding, so "City" does not find the key "city".
std::optional<Column> columnByKey(std::string_view key)
{
    for (const auto& c : recipientColumns())
        if (c.key == key)
            return c.column;
    return std::nullopt;
}

// Works byte by byte on UTF-8. ASCII letters and digits are kept in lower case, a letter from
// U+00C0 to U+00FF becomes its base letter, and other bytes are dropped. "Prov/État" gives
// "provetat", and a typographic apostrophe vanishes just as a plain one does. The result can be
// empty, which callers test before they compare. Remembered mappings use folded headings as keys,
// so a change here would orphan the ones already saved.
std::string foldHeading(std::string_view heading)
{
    std::string out;
    for (std::size_t i = 0; i < heading.size(); ++i) {
        const auto c = static_cast<unsigned char>(heading[i]);
        if (c < 0x80) {
            if (std::isalnum(c))
                out.push_back(static_cast<char>(std::tolower(c)));
            continue;
        }
        // Accented Latin letters of two bytes (U+00C0 to U+00FF): their base letter.
        if (c == 0xC3 && i + 1 < heading.size()) {
            // The second byte of the pair, 0x80 to 0xBF, picks one of 64 entries. For "é" it is
            // 0xA9, so the index is 41, the tenth letter of the second half: 'e'. The '/' holds
            // the places of the multiplication and division signs, which have no base letter.
            static constexpr std::string_view bases = "aaaaaaaceeeeiiiidnooooo/ouuuuyts"  // U+00C0..U+00DF
                                                      "aaaaaaaceeeeiiiidnooooo/ouuuuyty";  // U+00E0..U+00FF
            const auto d = static_cast<unsigned char>(heading[i + 1]);
            if (d >= 0x80 && d <= 0xBF) {
                const char base = bases[d - 0x80];
                if (base != '/')
                    out.push_back(base);
                // Steps over the second byte, also when the sign gave no letter. When the byte was
                // out of range it is not skipped, and the next turn looks at it by itself.
                ++i;
            }
        }
    }
    return out;
}

// The whole table is folded anew on each call, which suits a heading row but not a call per data
// cell. Where two entries would match, the earlier one in the table is returned.
std::optional<Column> columnForHeading(std::string_view heading)
{
    const std::string folded = foldHeading(heading);
    // A blank heading, or one of punctuation alone, names no column.
    if (folded.empty())
        return std::nullopt;
    for (const auto& c : recipientColumns()) {
        // The key counts as a heading too: "given-name" folds to "givenname", the same as "Given
        // name".
        if (foldHeading(c.english) == folded || foldHeading(c.french) == folded || foldHeading(c.key) == folded)
            return c.column;
        for (auto alias : c.aliases)
            if (foldHeading(alias) == folded)
                return c.column;
    }
    return std::nullopt;
}

std::string heading(Column column, Language language)
{
    // A language other than French gives the English heading.
    const auto& c = columnInfo(column);
    return std::string(language == Language::French ? c.french : c.english);
}

namespace {

// The headings of the one-row-a-slip layout. Some read as ours do but mean
// otherwise: its COUNTRYCODE is the country of residence for tax purposes.
std::optional<Column> slipLayoutColumn(std::string_view heading)
{
    // The names are written already folded, since they are compared with a folded heading as they
    // stand: an entry such as "last_name1" would not match. "countrycode" is the telling case, as
    // the general table would give Country for it through the alias "Country code".
    static const std::pair<std::string_view, Column> headings[]{
        {"lastname1", Column::Surname},
        {"firstname1", Column::GivenName},
        {"initial1", Column::Initial},
        {"lastname2", Column::SecondSurname},
        {"firstname2", Column::SecondGivenName},
        {"initial2", Column::SecondInitial},
        {"name1", Column::NameLine1},
        {"name2", Column::NameLine2},
        {"address1", Column::AddressLine1},
        {"address2", Column::AddressLine2},
        {"city", Column::City},
        {"prov", Column::Province},
        {"postal", Column::PostalCode},
        {"country", Column::Country},
        {"slipstatus", Column::SlipStatus},
        {"taxyear", Column::TaxYear},
        {"rectype", Column::Type},
        {"countrycode", Column::TaxCountry},
        {"payerid", Column::PayerIdentifier},
        {"sin", Column::TaxNumber},
        {"incomecode1", Column::IncomeCode1},
        {"currencycode1", Column::Currency1},
        {"income1", Column::Gross16},
        {"tax1", Column::Withheld17},
        {"exemptioncode1", Column::Exemption18},
        {"incomecode2", Column::IncomeCode2},
        {"currencycode2", Column::Currency2},
        {"income2", Column::Gross26},
        {"tax2", Column::Withheld27},
        {"exemptioncode2", Column::Exemption28},
    };
    const auto folded = foldHeading(heading);
    for (const auto& [name, column] : headings)
        if (name == folded)
            return column;
    return std::nullopt;
}

}  // namespace

bool oneRowASlipLayout(const std::vector<std::string>& headings)
{
    // The first heading is compared folded, so "nr4" and "NR-4" also mark the layout. An empty
    // heading row does not.
    return !headings.empty() && foldHeading(headings.front()) == "nr4";
}

bool leftOutByLayout(const std::vector<std::string>& headings, std::size_t column)
{
    // The range test comes before the heading is read, so an index past the end gives false.
    // Outside this layout a column headed "NULL" is not left out here and is treated as an
    // ordinary unknown heading.
    return oneRowASlipLayout(headings) && column < headings.size()
        && (column == 0 || foldHeading(headings[column]) == "null");
}

ColumnMapping mappingFromHeadings(const std::vector<std::string>& headings)
{
    // Gets exactly one entry per heading, empty ones included, because callers use the same index
    // for the heading, its mapping and the cell of a row.
    ColumnMapping mapping;
    const bool slipLayout = oneRowASlipLayout(headings);
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const auto& h = headings[i];
        std::optional<Column> c;
        if (!leftOutByLayout(headings, i)) {
            // The layout's own meaning goes first and the general table fills in for headings it
            // does not list. In the other order COUNTRYCODE would land in the mailing address
            // instead of the tax country.
            c = slipLayout ? slipLayoutColumn(h) : std::nullopt;
            if (!c)
                c = columnForHeading(h);
        }
        // A column named twice is taken once, from its first place.
        if (c && std::find(mapping.begin(), mapping.end(), c) != mapping.end())
            c.reset();
        // With the headings "Address" and "Address 1", both mean AddressLine1: the first keeps it
        // and the second is pushed empty. Empty entries do not count as repeats, since the search
        // runs only when c holds a column.
        mapping.push_back(c);
    }
    return mapping;
}

}  // namespace nr4::interchange
