/*
 * Turns a CSV file of recipients into records of one payer, with a list of problems for the user.
 * Pass drives a run: it reads the headings, settles the column mapping, gathers the payer and the
 * identifiers on file, then hands the rows in turn to RowConverter, which fills a record and
 * reports what it refuses. importRecipients runs a check that stores nothing, shows its problems,
 * and then stores the kept rows inside one transaction. An error in a row refuses the whole file.
 * openPayer must come before the converter is built.
 */
#include "interchange/recipient_import.h"

#include "interchange/csv_reader.h"
#include "interchange/lookup_index.h"
#include "store/payer_counts.h"
#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "platform/text/decimal.h"
#include "platform/text/windows1252.h"
#include "platform/ui/ui.h"
#include "store/field_checks.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/recipient_rules.h"
#include "store/recipient_file.h"
#include "store/payer_file.h"
#include "store/year_records.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <unordered_map>
#include <optional>

namespace nr4::interchange {
namespace {

using records::Record;
using records::Result;
using shell::Text;
using store::FileId;
namespace topic = store::topic;

// The messages give English first, then French. A word after a percent sign is a placeholder,
// filled by the entry of the same name in the problem's values: %Max in tooLongText by {"Max",
// ...}. Renaming one means changing the places that report the message.
constexpr Text cannotReadText{"The file cannot be read.", "Le fichier ne peut être lu."};
constexpr Text notTextText{
    "The file is not text: it holds bytes no spreadsheet writes in a CSV file.",
    "Le fichier n'est pas du texte : il contient des octets qu'aucun tableur n'écrit dans un fichier CSV."};
constexpr Text noRowsText{"The file has no rows below its headings.",
                          "Le fichier n'a aucune rangée sous ses en-têtes."};
constexpr Text noPayerText{"The payer %Value is not on file.", "Le payeur %Value n'est pas au dossier."};
constexpr Text badBytesText{
    "The row holds bytes that are not text in the file's encoding (%Encoding).",
    "La rangée contient des octets qui ne sont pas du texte dans le codage du fichier (%Encoding)."};
constexpr Text badHeadingsText{
    "The headings hold bytes that are not text in the file's encoding (%Encoding).",
    "Les en-têtes contiennent des octets qui ne sont pas du texte dans le codage du fichier (%Encoding)."};
constexpr Text utf8Name{"UTF-8"};
constexpr Text utf8BomName{"UTF-8 with a byte order mark", "UTF-8 avec marque d'ordre des octets"};
constexpr Text mixedName{"UTF-8, though some rows hold bytes that are not UTF-8",
                         "UTF-8, bien que des rangées contiennent des octets qui ne sont pas de l'UTF-8"};
constexpr Text windowsName{"Windows-1252"};
constexpr Text utf16LeName{"UTF-16 (little-endian)", "UTF-16 (petit-boutiste)"};
constexpr Text utf16BeName{"UTF-16 (big-endian)", "UTF-16 (gros-boutiste)"};
constexpr Text controlText{store::controlCharacterText.en, store::controlCharacterText.fr};
constexpr Text unterminatedText{"The file ends inside a quoted field.",
                                "Le fichier se termine dans un champ entre guillemets."};
constexpr Text columnCountText{"The row has %Count columns, the headings %Expected.",
                               "La rangée a %Count colonnes, les en-têtes %Expected."};
constexpr Text leftOutColumnText{"Column not imported: no field is matched to it.",
                                 "Colonne non importée : aucun champ ne lui correspond."};
constexpr Text tooLongText{"Too long: at most %Max characters.", "Trop long : au plus %Max caractères."};
constexpr Text foreignText{"The character \"%Char\" cannot be filed (Windows-1252 has no such character).",
                           "Le caractère « %Char » ne peut être produit (Windows-1252 n'a pas ce caractère)."};
constexpr Text signText{"An amount takes no sign.", "Un montant ne prend pas de signe."};
constexpr Text decimalsText{"An amount has at most two decimals.", "Un montant a au plus deux décimales."};
constexpr Text notAmountText{"Not an amount.", "Pas un montant."};
constexpr Text tooLargeText{"Too large for the box.", "Trop grand pour la case."};
constexpr Text countryText{"Unknown country: neither a code nor a name of the country list.",
                           "Pays inconnu : ni un code ni un nom de la liste des pays."};
constexpr Text provinceText{"Unknown province or state.", "Province ou État inconnu."};
constexpr Text typeText{
    "Unknown recipient type: 1 to 5, or Individual, Joint account, Corporation, Trust / other, Government.",
    "Genre de bénéficiaire inconnu : 1 à 5, ou Particulier, Compte en commun, Société, Fiducie/autre, Gouvernement."};
constexpr Text languageText{"Unknown language: English or French (E or F).",
                            "Langue inconnue : anglais ou français (E ou F)."};
constexpr Text exemptionText{"Unknown exemption code.", "Code d'exemption inconnu."};
constexpr Text initialText{"An initial is one letter.", "Une initiale est une seule lettre."};
constexpr Text mismatchText{"Mismatched province and country", "Le province n'existe pas dans ce pays."};
constexpr Text onFileText{"Identifier already on file for this payer (recipient %Id).",
                          "Code de tri déjà au dossier pour ce payeur (bénéficiaire %Id)."};
constexpr Text ambiguousText{
    "Several recipients of this payer have this identifier: which one to change is not known.",
    "Plusieurs bénéficiaires de ce payeur ont ce code de tri : lequel changer n'est pas connu."};
constexpr Text twiceText{"The identifier is also on row %Row.", "Le code de tri est aussi à la rangée %Row."};
constexpr Text titleText{"Title \"%Title\" left out of the name.", "Titre « %Title » retiré du nom."};
constexpr Text zerosText{"Leading zeros restored: %Value.", "Zéros de tête rétablis : %Value."};
constexpr Text secondPersonText{"Only a joint account has a second person: left out.",
                                "Seul un compte en commun a une deuxième personne : retirée."};
constexpr Text firstPersonText{"A corporation, trust or government has no person's name: left out.",
                               "Une société, une fiducie ou un gouvernement n'a pas de nom de personne : retiré."};
constexpr Text noColumnText{
    "No column of the file is matched to a field of the recipient: match the columns first.",
    "Aucune colonne du fichier ne correspond à un champ du bénéficiaire : faites d'abord correspondre les colonnes."};
constexpr Text noNameText{"The recipient has no name: neither a surname nor a name line.",
                          "Le bénéficiaire n'a pas de nom : ni nom de famille ni ligne de nom."};
constexpr Text personNameText{
    "An individual or a joint account is named by the Surname, Given name and Initial columns, which make its "
    "name line: fill the Surname column, or give the row the type of a corporation, a trust or a government to "
    "keep this name line.",
    "Un particulier ou un compte en commun est nommé par les colonnes Nom de famille, Prénom et Initiale, qui font "
    "sa ligne de nom : remplissez la colonne Nom de famille, ou donnez à la rangée le genre d'une société, d'une "
    "fiducie ou d'un gouvernement pour garder cette ligne de nom."};
constexpr Text scientificText{
    "A spreadsheet wrote this number in scientific notation and lost its digits: format the column as text in the "
    "spreadsheet, type the number again and save the file again.",
    "Un tableur a écrit ce nombre en notation scientifique et en a perdu les chiffres : mettez la colonne au "
    "format texte dans le tableur, retapez le nombre et enregistrez de nouveau le fichier."};
constexpr Text changedSinceText{
    "The payer's recipients changed since the file was checked: import it again.",
    "Les bénéficiaires du payeur ont changé depuis la vérification du fichier : importez-le de nouveau."};
constexpr Text otherPayerText{
    "The row is for another payer on file (%Payer), not for the payer imported into: import it into that payer.",
    "La rangée est pour un autre payeur au dossier (%Payer), pas pour le payeur où l'on importe : importez-la dans ce "
    "payeur."};
constexpr Text unknownPayerText{"No payer on file has this identifier or NR account number.",
                                "Aucun payeur au dossier n'a ce code de tri ni ce numéro de compte NR."};
constexpr Text taxYearText{"The row is of another tax year: the payer imported into files %Year.",
                           "La rangée est d'une autre année d'imposition : le payeur où l'on importe produit %Year."};
constexpr Text slipStatusText{"Unknown slip status: Original, Amended or Cancelled (O, A or C).",
                              "État du feuillet inconnu : Original, Modifié ou Annulé (O, A ou C)."};
// The payer's data type, which all its slips share.
constexpr Text payerStatusTexts[]{
    {"The payer's data is original: every slip imported into it is original.",
     "Les données du payeur sont originales : tout feuillet importé chez lui est original."},
    {"The payer's data is amended: every slip imported into it is amended.",
     "Les données du payeur sont modifiées : tout feuillet importé chez lui est modifié."},
    {"The payer's data is cancelled: every slip imported into it is cancelled.",
     "Les données du payeur sont annulées : tout feuillet importé chez lui est annulé."},
};
constexpr Text payerCodeText{
    "Not the payer's (%Payer): the records of %Year hold the income code and currency of a line per payer, so "
    "every slip carries its payer's. Import the row into a payer with these codes, or change the payer's.",
    "Pas celui du payeur (%Payer) : les dossiers de %Year tiennent le code de revenu et la devise d'une ligne par "
    "payeur, et tout feuillet porte ceux de son payeur. Importez la rangée dans un payeur qui a ces codes, ou "
    "changez ceux du payeur."};
constexpr Text notInYearText{"Column not imported: the records of %Year do not hold this field.",
                             "Colonne non importée : les dossiers de %Year ne contiennent pas ce champ."};
constexpr Text importedMessage{"%Count recipients imported, %Updated of them changed.",
                               "%Count bénéficiaires importés, dont %Updated changés."};

Text encodingName(const CsvReader& reader)
{
    // A mix of encodings is told apart only for UTF-8 without a byte order mark. This name goes
    // with the problem list as a whole, while shortEncodingName fills %Encoding inside a message.
    switch (reader.encoding()) {
    case CsvEncoding::Utf8: return reader.mixedEncoding() ? mixedName : utf8Name;
    case CsvEncoding::Utf8WithBom: return utf8BomName;
    case CsvEncoding::Windows1252: return windowsName;
    case CsvEncoding::Utf16LE: return utf16LeName;
    case CsvEncoding::Utf16BE: return utf16BeName;
    }
    return utf8Name;
}

// The same in both languages.
std::string shortEncodingName(CsvEncoding encoding)
{
    // Placeholder values are plain strings without a language, hence a name that needs no
    // translation. The two byte orders of UTF-16 share one, as do UTF-8 with and without its mark.
    switch (encoding) {
    case CsvEncoding::Windows1252: return "Windows-1252";
    case CsvEncoding::Utf16LE:
    case CsvEncoding::Utf16BE: return "UTF-16";
    default: return "UTF-8";
    }
}

// Spellings with and without the full stop are both listed. Their order does not matter, because
// withoutTitle wants a blank after the title: "Mr" does not match "Mr. Smith", nor "Miss" a name
// like "Missy".
constexpr std::string_view titles[]
    = {"Mr.", "Mr", "Mrs.", "Mrs", "Ms.", "Ms", "Miss", "Dr.", "Dr", "M.", "Mme", "Mlle", "Me"};

// The result is a view into the argument, so it must not outlive it. Blanks and tabs go, but a
// no-break space stays.
std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// An empty string is not a number, which the callers count on for missing parts.
bool allDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), text::isAsciiDigit); }

// A long number as a spreadsheet shows it when the column is not text:
// "1.23457E+10", "1,23457E+10", "1E+12". Its digits are gone.
bool scientificNotation(std::string_view s)
{
    // An E with a sign after it is required, so identifiers such as "1E5" or "E+1" are left alone.
    // The bound on e keeps the sign inside the string, and allDigits refuses "1E+" for want of an
    // exponent.
    const auto e = s.find_first_of("eE");
    if (e == std::string_view::npos || e == 0 || e + 2 > s.size() || (s[e + 1] != '+' && s[e + 1] != '-'))
        return false;
    // One digit, then its decimals, as "0.00E+00" shows them.
    const auto mantissa = s.substr(0, e);
    // One digit may stand alone, as in "1E+12"; otherwise the second character must be the decimal
    // mark with digits after it. "12E+5" has a mantissa of two characters and is kept as ordinary
    // text.
    if (mantissa.size() == 2 || (mantissa.size() > 2 && mantissa[1] != '.' && mantissa[1] != ','))
        return false;
    return allDigits(mantissa.substr(0, 1)) && (mantissa.size() == 1 || allDigits(mantissa.substr(2)))
        && allDigits(s.substr(e + 2));
}

// Cleared cells: a line of separators and blanks holds no row.
bool blankRow(const CsvRow& row)
{
    // A row that could not be decoded, or that ends inside quotes, is not blank even if its cells
    // look so: skipping it would hide the problem from wholeRow.
    return !row.badText && !row.unterminatedQuote
        && std::all_of(row.fields.begin(), row.fields.end(), [](const std::string& f) { return trimmed(f).empty(); });
}

// Amounts as spreadsheets write them: "1,234.56", "1 234,56", "1234,5", "$12".
enum class AmountError { None, Sign, Decimals, NotANumber, TooLarge };
// Strips the blanks and the dollar sign, decides which mark is the decimal one, and gives
// parseDecimal a string with a point at most where that mark stood. cents is set only when None is
// returned. Marks between groups are removed without checking that the groups have three digits.
AmountError parseAmount(std::string_view input, std::int64_t& cents)
{
    std::string s;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        // Blanks, no-break and narrow no-break spaces between digit groups.
        if (c == ' ' || c == '$')
            continue;
        if (input.substr(i, 2) == "\xC2\xA0") {
            ++i;
            continue;
        }
        if (input.substr(i, 3) == "\xE2\x80\xAF") {
            i += 2;
            continue;
        }
        s.push_back(c);
    }
    // An empty cell is an amount of zero, not an error.
    if (s.empty()) {
        cents = 0;
        return AmountError::None;
    }
    // Refused here so that the user gets the message on signs instead of "Not an amount." A
    // trailing minus and parentheses count too. The blanks and the dollar sign are gone by now, so
    // "-$12" and "$-12" are both caught.
    if (s.front() == '-' || s.front() == '+' || s.back() == '-' || (s.front() == '(' && s.back() == ')'))
        return AmountError::Sign;
    const auto dot = s.rfind('.');
    const auto comma = s.rfind(',');
    bool decimalComma = false;
    // The last mark in the string is the decimal one. In "1.234,56" the comma comes after the
    // point and is decimal; in "1,234.56" the point is last, so this block is skipped and the
    // comma drops out as a separator.
    if (comma != std::string::npos && (dot == std::string::npos || comma > dot)) {
        // "1,234" is a thousand; "1,5", "1,25" and "1.234,56" have a decimal comma.
        decimalComma = dot != std::string::npos || s.size() - comma - 1 != 3 || s.find(',') != comma;
        // Several commas and no point can only separate groups. For "1,234,567" the line above
        // says decimal, because the first comma is not the last, and this turns it back, giving
        // 1234567.
        if (dot == std::string::npos && s.find(',') != comma)
            decimalComma = false;
    }
    std::string plain;
    // Drops the grouping mark and writes the decimal one as a point: "1234,5" becomes "1234.5". A
    // lone point is not taken for grouping, so "1.234" goes on with three decimals, one more than
    // the two allowed below.
    for (char c : s) {
        if (c == (decimalComma ? '.' : ','))
            continue;
        plain.push_back(c == ',' ? '.' : c);
    }
    const auto parsed = text::parseDecimal(plain, 11, 2, false);
    switch (parsed.error) {
    case text::DecimalError::None: cents = parsed.units; return AmountError::None;
    case text::DecimalError::TooManyDecimals: return AmountError::Decimals;
    case text::DecimalError::TooManyDigits: return AmountError::TooLarge;
    default: return AmountError::NotANumber;
    }
}

// Gives the code '1' to '5' as text, or nothing for a value it does not know. An empty cell means
// an individual.
std::optional<std::string> recipientType(std::string_view v)
{
    if (v.empty())
        return std::string("1");
    std::string digits(v);
    // Removes padding, so "03" is read as "3". The last digit stays, and "00" ends as "0", which
    // is out of range and matches no name either.
    while (digits.size() > 1 && digits.front() == '0')
        digits.erase(0, 1);
    if (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '5')
        return digits;
    static const std::vector<std::pair<std::string_view, char>> names{
        {"Individual", '1'},    {"Particulier", '1'}, {"Joint account", '2'}, {"Compte en commun", '2'},
        {"Corporation", '3'},   {"Société", '3'},     {"Trust / other", '4'}, {"Trust", '4'},
        {"Fiducie/autre", '4'}, {"Fiducie", '4'},     {"Government", '5'},    {"Gouvernement", '5'}};
    // Both sides are folded, so "trust/other" finds "Trust / other" and "Societe" finds its
    // accented form.
    const auto folded = foldHeading(v);
    for (const auto& [name, code] : names)
        if (foldHeading(name) == folded)
            return std::string(1, code);
    return std::nullopt;
}

std::optional<int> language(std::string_view v)
{
    // 0 is English and 1 French, the value stored in LANGUAGEISFRENCH. That is why a yes or no is
    // also understood, as an answer to whether the language is French. A blank cell gives English.
    const auto folded = foldHeading(v);
    if (folded.empty() || folded == "e" || folded == "en" || folded == "0" || folded == "english" || folded == "anglais"
        || folded == "no" || folded == "non")
        return 0;
    if (folded == "f" || folded == "fr" || folded == "1" || folded == "french" || folded == "francais"
        || folded == "yes" || folded == "oui")
        return 1;
    return std::nullopt;
}

// A payer's identifier or NR account number as a row may give it: upper
// case, no blanks.
std::string payerKey(std::string_view v)
{
    // Used on the row's value and on the payer's own data, so both sides lose the same characters.
    // Hyphens are kept and therefore count in the comparison.
    std::string out;
    for (char c : upperAscii(v))
        if (c != ' ')
            out.push_back(c);
    return out;
}

// A slip status as the payer's data type holds it: '1' Original, '2' Amended, '3' Cancelled.
std::optional<char> slipStatus(std::string_view v)
{
    // The codes agree with PayerFacts::dataType, and payerStatusTexts is indexed by them. "M"
    // stands beside "A" for the French word. A blank value finds nothing, so the caller has to let
    // blank cells pass before asking.
    static const std::vector<std::pair<std::string_view, char>> names{
        {"O", '1'},         {"1", '1'},        {"Original", '1'}, {"A", '2'}, {"2", '2'},
        {"Amended", '2'},   {"Modifié", '2'},  {"M", '2'},        {"C", '3'}, {"3", '3'},
        {"Cancelled", '3'}, {"Canceled", '3'}, {"Annulé", '3'},
    };
    const auto folded = foldHeading(v);
    for (const auto& [name, code] : names)
        if (foldHeading(name) == folded)
            return code;
    return std::nullopt;
}

// What the rows are held against: the payer imported into, and the other
// payers on file by identifier and NR account number.
struct PayerFacts {
    // Tells otherPayers which payer to leave out while it walks the file.
    std::int64_t id = 0;
    std::string identifier;  // payerKey
    std::string account;  // payerKey
    std::string year;
    char dataType = '1';
    // Index 0 is for the first income line and 1 for the second, in both arrays. A row's code is
    // compared with them exactly, after the upper case and leading zero that the row's value gets.
    std::string incomeCode[2];
    std::string currency[2];
    // Other payers: key, "name (identifier)".
    std::multimap<std::string, std::string> others;
};

// Everything one pass over the file needs: the mapping, the lookup rows, the
// identifiers on file, and the rules.
class RowConverter {
public:
    // The request, the lookup rows, the headings and the payer's facts are kept by reference and
    // must outlive the converter. The mapping and the identifiers on file become its own. The
    // mapping needs one entry per heading.
    RowConverter(const RecipientImportRequest& request, const LookupIndex& lookup,
                 const std::vector<std::string>& headings, ColumnMapping mapping,
                 std::multimap<std::string, std::int64_t> onFile, const PayerFacts& payer, const records::FileDef& def,
                 const store::TaxYearDescription& year)
        : m_request(request)
        , m_lookup(lookup)
        , m_f(def)
        , m_headings(headings)
        , m_mapping(std::move(mapping))
        , m_onFile(std::move(onFile))
        , m_payer(payer)
        , m_rules(def, lookup.codes())
        , m_year(year)
    {
        // Where the year's records hold the codes per slip, the columns held
        // against the payer fill the recipient's own, blank for the payer's.
        const records::FieldRef ownCodes[] = {store::empLater("SLIPINCCODE01"), store::empLater("SLIPCURRENCY01"),
                                              store::empLater("SLIPINCCODE02"), store::empLater("SLIPCURRENCY02")};
        // Works out the record field of each column once, with -1 for a column that is left out,
        // has no field, or whose field this year's layout does not hold. Both vectors filled here
        // run parallel to the mapping.
        for (const auto& m : m_mapping) {
            int field = m && !columnInfo(*m).field.empty() ? def.fieldIndex(columnInfo(*m).field) : -1;
            // Relies on IncomeCode1, Currency1, IncomeCode2 and Currency2 standing together in the
            // enum in the order of ownCodes. Currency2 is three past IncomeCode1 and so takes
            // SLIPCURRENCY02. If the layout has no such field the index is -1, and the cell is
            // compared with the payer's code instead of stored.
            const bool payerCode = m && *m >= Column::IncomeCode1 && *m <= Column::Currency2;
            if (payerCode)
                field = def.fieldIndex(ownCodes[static_cast<int>(*m) - static_cast<int>(Column::IncomeCode1)]);
            m_fieldOf.push_back(field);
            m_blankWhenPayers.push_back(payerCode && field >= 0);
        }
        // Kept for settlePlace, which needs the row's id each time it files an address outside
        // Canada and the United States.
        m_zz = lookup.byCode(topic::provState, store::outsideCode);
        // This one field stands for the whole group: with it in the layout, checkRules also
        // applies the checks of the year's own fields.
        m_yearFields = def.fieldIndex(store::empLater("SLIPINCCODE01")) >= 0;
    }

    // Fills rec (cleared, with the file's defaults) from the row; false when
    // the row has an error. target is the recipient it changes, 0 for a new one.
    bool convert(const CsvRow& row, long number, Record& rec, ProblemList& problems, std::int64_t& target);
    // The encoding the rows were read in, as the rows holding bytes that are not text in it name it.
    void readAs(std::string encoding) { m_encoding = std::move(encoding); }

private:
    // Adds a problem at the current row and line. column is an index into the headings, or -1 for
    // a problem of the row as a whole. An error also marks the row as failed, which makes convert
    // return false; a warning leaves it importable.
    void problem(ProblemList& problems, Severity s, int column, std::string value, Text what, text::Placeholders v = {})
    {
        ImportProblem p;
        p.severity = s;
        p.row = m_row;
        p.line = m_line;
        p.column = column >= 0 && static_cast<std::size_t>(column) < m_headings.size()
            ? m_headings[static_cast<std::size_t>(column)]
            : std::string();
        p.value = std::move(value);
        p.what = what;
        p.values = std::move(v);
        if (s == Severity::Error)
            m_failed = true;
        problems.add(std::move(p));
    }
    bool setText(Record& rec, int field, int column, std::string_view value, ProblemList& problems);
    void checkAgainstPayer(Column column, int col, const std::string& v, Record& rec, ProblemList& problems);
    std::string withoutTitle(std::string_view value, int column, ProblemList& problems);
    // What one row's cells tell the steps after them.
    struct RowFacts {
        // Both flags are set only when the cell matched a lookup row. A blank or refused cell
        // leaves its flag false, as a lacking column does.
        bool haveProvince = false;
        bool haveCountry = false;
        std::string identifier;
        // The cell as the file gave it, because settleNames may overwrite the field with a line
        // made from the person's name and still has to quote what the user wrote.
        std::string nameLine;
    };
    bool wholeRow(const CsvRow& row, ProblemList& problems);
    void convertCell(std::size_t i, std::string v, Record& rec, ProblemList& problems, RowFacts& facts);
    void storeAmount(int field, int col, const std::string& v, Record& rec, ProblemList& problems);
    void storeExemption(int field, int col, const std::string& v, Record& rec, ProblemList& problems);
    void storeInitial(int field, int col, std::string v, Record& rec, ProblemList& problems);
    void storePlace(Column column, int field, int col, const std::string& v, Record& rec, ProblemList& problems,
                    RowFacts& facts);
    void storeSlipCode(std::size_t i, const std::string& v, Record& rec, ProblemList& problems);
    void storeCanadianNumber(int field, int col, const std::string& v, Record& rec, ProblemList& problems);
    void settlePlace(Record& rec, const RowFacts& facts, ProblemList& problems);
    void restorePostalCode(Record& rec, ProblemList& problems);
    void settleNames(Record& rec, const std::string& nameLine, ProblemList& problems);
    void checkRules(Record& rec, ProblemList& problems);
    void matchIdentifier(const std::string& identifier, long number, ProblemList& problems, std::int64_t& target);
    // The rules' findings as problems of the row, at the column of their field.
    void addFindings(const std::vector<store::Finding>& findings, const Record& rec, ProblemList& problems);
    int columnOfField(int field) const
    {
        // Unmapped columns hold -1 in m_fieldOf, so without this test a lacking field would be
        // reported under the first such column.
        if (field < 0)
            return -1;
        for (std::size_t i = 0; i < m_fieldOf.size(); ++i)
            if (m_fieldOf[i] == field)
                return static_cast<int>(i);
        return -1;
    }

    // Fields used on every row, found once.
    struct Fields {
        // The names are looked up with requiredFieldIndex because each row relies on them. Columns
        // whose field may be missing go through m_fieldOf instead.
        explicit Fields(const records::FileDef& d)
            : payer(d.requiredFieldIndex(store::emp("PAYERAUTOINC")))
            , pdlProv(d.requiredFieldIndex(store::emp("PDL_PROV")))
            , prov(d.requiredFieldIndex(store::emp("PROV")))
            , country(d.requiredFieldIndex(store::emp("COUNTRY_CODE")))
            , pdlCountry(d.requiredFieldIndex(store::emp("PDL_COUNTRY")))
            , pcode(d.requiredFieldIndex(store::emp("PCODE")))
            , type(d.requiredFieldIndex(store::emp("RCPTTYPE")))
            , name1(d.requiredFieldIndex(store::emp("NAME_01")))
            , name2(d.requiredFieldIndex(store::emp("NAME_02")))
            , printNr(d.requiredFieldIndex(store::emp("PRINT_NR")))
            , surname1(d.requiredFieldIndex(store::emp("SURNAME_1")))
            , userId(d.requiredFieldIndex(store::emp("USER_ID")))
            , pdlTaxCountry(d.requiredFieldIndex(store::emp("PDL_TAXCOUNTRY")))
            , reportCode(d.requiredFieldIndex(store::emp("REPORTCODE")))
            , person1{d.requiredFieldIndex(store::emp("SURNAME_1")), d.requiredFieldIndex(store::emp("GIVEN_1")),
                      d.requiredFieldIndex(store::emp("INITIAL_1"))}
            , person2{d.requiredFieldIndex(store::emp("SURNAME_2")), d.requiredFieldIndex(store::emp("GIVEN_2")),
                      d.requiredFieldIndex(store::emp("INITIAL_2"))}
        {
        }
        int payer, pdlProv, prov, country, pdlCountry, pcode, type, name1, name2, printNr, surname1, userId;
        int pdlTaxCountry, reportCode;
        int person1[3];  // surname, given name, initial
        int person2[3];
    };

    const RecipientImportRequest& m_request;
    const LookupIndex& m_lookup;
    Fields m_f;
    const std::vector<std::string>& m_headings;
    ColumnMapping m_mapping;
    // Parallel to m_mapping: the index of the record field, or -1.
    std::vector<int> m_fieldOf;
    std::vector<bool> m_blankWhenPayers;  // a code equal to the payer's is stored blank
    std::multimap<std::string, std::int64_t> m_onFile;  // folded identifier, recipient id
    const PayerFacts& m_payer;
    std::unordered_map<std::string, long> m_seen;  // folded identifier, first row
    store::RecipientRules m_rules;
    const store::TaxYearDescription& m_year;
    bool m_yearFields = false;  // the layout holds fields of a later year
    std::optional<CodeRow> m_zz;
    long m_row = 0;
    long m_line = 0;
    // Cleared at the start of convert and set by problem and addFindings. Later steps read it to
    // hold back checks that would merely repeat the consequences of an earlier error.
    bool m_failed = false;
    std::string m_encoding;
};

// Stores the value, or reports why it does not go in. The callers ignore the result, since the
// error has already marked the row as failed.
bool RowConverter::setText(Record& rec, int field, int column, std::string_view value, ProblemList& problems)
{
    // The record refuses what does not fit; why is found only then.
    if (rec.setText(field, value))
        return true;
    const auto& f = rec.def().field(field);
    // Length is measured in characters and not in bytes, as an accented letter takes two bytes in
    // UTF-8. It is tested first, so a value that is too long and also holds a foreign character
    // gets the message on length.
    if (static_cast<int>(text::characterCount(value)) > f.size) {
        problem(problems, Severity::Error, column, std::string(value), tooLongText, {{"Max", std::to_string(f.size)}});
        return false;
    }
    if (const auto c = text::firstForeignCharacter(value); !c.empty()) {
        problem(problems, Severity::Error, column, std::string(value), foreignText, {{"Char", c}});
        return false;
    }
    // Neither cause was found although the record refused the value. It must still be reported, or
    // the row would go through with the field unset.
    problem(problems, Severity::Error, column, std::string(value), tooLongText, {{"Max", std::to_string(f.size)}});
    return false;
}

// Takes at most one title off the front and warns about it. "MR. John" gives "John", the letters
// being compared without case; a value without a title comes back as it is.
std::string RowConverter::withoutTitle(std::string_view value, int column, ProblemList& problems)
{
    const auto sameLetters = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
                return false;
        return true;
    };
    for (auto t : titles) {
        // A title stands first, followed by a blank; one ending in a full stop may stand alone.
        if (value.size() < t.size() || !sameLetters(value.substr(0, t.size()), t))
            continue;
        // A cell that is nothing but "Dr." becomes empty, while "Dr" without the full stop is
        // kept, as it may be a name. A lone "M." is kept as well, though "M. Jean" loses it. When
        // the cell is longer than the title there is a character at t.size() to test.
        const bool alone = value.size() == t.size();
        if (alone ? t.back() != '.' || t == "M." : value[t.size()] != ' ')
            continue;
        problem(problems, Severity::Warning, column, std::string(value), titleText, {{"Title", std::string(t)}});
        return std::string(trimmed(value.substr(t.size())));
    }
    return std::string(value);
}

// A blank cell says nothing against the payer.
void RowConverter::checkAgainstPayer(Column column, int col, const std::string& v, Record& rec, ProblemList& problems)
{
    // Runs for cells without a record field, so what it does is compare. The one thing it writes
    // to the record is the report code that follows from a matching slip status.
    if (v.empty())
        return;
    switch (column) {
    case Column::PayerIdentifier: {
        // A cell that gets here holds more than blanks, so its key is not empty and cannot match a
        // payer whose identifier or account is blank.
        const auto key = payerKey(v);
        if (key == m_payer.identifier || key == m_payer.account)
            return;
        // Tells a row meant for another payer from one that names nobody on file. Several payers
        // may share a key; the message names one of them. The map is filled only when the file has
        // this column.
        if (const auto other = m_payer.others.find(key); other != m_payer.others.end())
            problem(problems, Severity::Error, col, v, otherPayerText, {{"Payer", other->second}});
        else
            problem(problems, Severity::Error, col, v, unknownPayerText);
        return;
    }
    case Column::TaxYear:
        // Compared as text: the cell must be written just as the payer's year is.
        if (v != m_payer.year)
            problem(problems, Severity::Error, col, v, taxYearText, {{"Year", m_payer.year}});
        return;
    case Column::SlipStatus: {
        const auto status = slipStatus(v);
        if (!status) {
            problem(problems, Severity::Error, col, v, slipStatusText);
            return;
        }
        // A status that agrees with the payer also sets the slip's report code, "0" for original
        // and "1" for amended. A cancelled one leaves the code as the record's defaults have it.
        if (*status != m_payer.dataType) {
            // Brings '1' to '3' down to the index 0 to 2 of payerStatusTexts. Another data type
            // takes 0, which keeps the index inside the array.
            const int type = m_payer.dataType >= '1' && m_payer.dataType <= '3' ? m_payer.dataType - '1' : 0;
            problem(problems, Severity::Error, col, v, payerStatusTexts[type]);
            return;
        }
        // The slip's report code: the first item of its list is original, the second amended.
        if (*status != '3')
            rec.setText(m_f.reportCode, *status == '1' ? "0" : "1");
        return;
    }
    case Column::IncomeCode1:
    case Column::IncomeCode2:
    case Column::Currency1:
    case Column::Currency2: {
        // The records of these years hold the codes per payer: a row's must be
        // its payer's. Records holding them per slip would store them here.
        const bool income = column == Column::IncomeCode1 || column == Column::IncomeCode2;
        const int line = column == Column::IncomeCode1 || column == Column::Currency1 ? 0 : 1;
        // Brought to the form the payer's code has before comparing: the cell "6" becomes "06".
        // Currencies get the upper case only.
        std::string code = upperAscii(v);
        if (income && code.size() == 1 && allDigits(code))
            code.insert(0, 1, '0');  // the leading zero a spreadsheet drops
        const auto& payers = income ? m_payer.incomeCode[line] : m_payer.currency[line];
        if (code != payers)
            problem(problems, Severity::Error, col, v, payerCodeText, {{"Payer", payers}, {"Year", m_payer.year}});
        return;
    }
    default: return;
    }
}

void RowConverter::addFindings(const std::vector<store::Finding>& findings, const Record& rec, ProblemList& problems)
{
    // Built by hand instead of through problem, because a rule may concern a field that no column
    // of the file fills. Such a finding is shown by the field's label in place of a heading.
    for (const auto& f : findings) {
        const int col = columnOfField(f.field);
        ImportProblem p;
        p.severity = f.warning ? Severity::Warning : Severity::Error;
        p.row = m_row;
        p.line = m_line;
        if (col >= 0)
            p.column = m_headings[static_cast<std::size_t>(col)];
        else
            p.field = Text{f.label.en, f.label.fr};
        // Shows what the record now holds, which may differ from the cell: an upper-case code, a
        // restored postal code or a name line made from the surname. Decimal fields are formatted
        // as money. The value for %Value comes from the finding itself.
        p.value = f.field >= 0 ? std::string(rec.text(f.field)) : std::string();
        if (f.field >= 0 && rec.def().field(f.field).type == records::FieldType::Decimal)
            p.value = rec.money(f.field).format();
        p.what = Text{f.what.en, f.what.fr};
        p.values = {{"Value", f.value}};
        if (!f.warning)
            m_failed = true;
        problems.add(std::move(p));
    }
}

// Runs the steps in an order they depend on. Cells come first. The place is settled before the
// postal code, whose repair depends on the country. The names are settled before the rules,
// because they also set PRINT_NR, which decides whether the filing rules apply. The identifier
// comes last and also runs for a row that has failed, so that repeats are still found.
bool RowConverter::convert(const CsvRow& row, long number, Record& rec, ProblemList& problems, std::int64_t& target)
{
    m_row = number;
    m_line = row.line;
    m_failed = false;
    target = 0;
    // The same record serves row after row, so what the previous row left has to go before this
    // one is read.
    rec.clear();
    rec.applyDefaults();
    rec.setNumber(m_f.payer, m_request.payerId);
    // A row with missing or extra cells may have its values under the wrong headings. It ends
    // here, before its identifier is remembered, with a target of 0.
    if (!wholeRow(row, problems))
        return false;

    RowFacts facts;
    // Skips columns without a mapping, those written only for the reader such as PayerName, and
    // fields this year's records lack. Columns checked against the payer go on although they have
    // no field.
    for (std::size_t i = 0; i < m_mapping.size() && i < row.fields.size(); ++i) {
        if (!m_mapping[i] || (m_fieldOf[i] < 0 && !columnInfo(*m_mapping[i]).checkedAgainstPayer))
            continue;
        convertCell(i, std::string(trimmed(row.fields[i])), rec, problems, facts);
    }
    settlePlace(rec, facts, problems);
    restorePostalCode(rec, problems);
    settleNames(rec, facts.nameLine, problems);
    checkRules(rec, problems);
    matchIdentifier(facts.identifier, number, problems, target);
    return !m_failed;
}

// Reports each of the three faults it finds rather than stopping at the first. The count is held
// against all headings, those left out included.
bool RowConverter::wholeRow(const CsvRow& row, ProblemList& problems)
{
    if (row.badText)
        problem(problems, Severity::Error, -1, {}, badBytesText, {{"Encoding", m_encoding}});
    if (row.unterminatedQuote)
        problem(problems, Severity::Error, -1, {}, unterminatedText);
    if (row.fields.size() != m_headings.size())
        problem(problems, Severity::Error, -1, {}, columnCountText,
                {{"Count", std::to_string(row.fields.size())}, {"Expected", std::to_string(m_headings.size())}});
    return !m_failed;
}

// Takes the trimmed cell through the tests common to all columns, then to the step for its kind.
// An apostrophe in front of =, +, - or @ is removed from cells that fill a field: "'-5" is read as
// "-5", while "'Neil" keeps its own.
void RowConverter::convertCell(std::size_t i, std::string v, Record& rec, ProblemList& problems, RowFacts& facts)
{
    const int col = static_cast<int>(i);
    const int field = m_fieldOf[i];
    const Column column = *m_mapping[i];
    // Comes before the payer's check too, so a hidden character is named as such instead of
    // showing up as a value that looks right but does not match.
    if (const auto c = store::controlCharacter(v)) {
        problem(problems, Severity::Error, col, v, controlText, {{"Value", std::to_string(*c)}});
        return;
    }
    // No field to fill: such a column gets here only because it is checked against the payer.
    if (field < 0) {
        checkAgainstPayer(column, col, v, rec, problems);
        return;
    }
    // What export wrote so that a spreadsheet keeps it as text.
    if (v.size() >= 2 && v[0] == '\'' && std::string_view("=+-@").find(v[1]) != std::string_view::npos)
        v.erase(0, 1);
    switch (column) {
    case Column::Type:
        if (auto t = recipientType(v))
            rec.setText(field, *t);
        else
            problem(problems, Severity::Error, col, v, typeText);
        break;
    case Column::Language:
        if (auto l = language(v))
            rec.setNumber(field, *l);
        else
            problem(problems, Severity::Error, col, v, languageText);
        break;
    case Column::Gross16:
    case Column::Withheld17:
    case Column::Gross26:
    case Column::Withheld27: storeAmount(field, col, v, rec, problems); break;
    case Column::Exemption18:
    case Column::Exemption28: storeExemption(field, col, v, rec, problems); break;
    case Column::Country:
    case Column::TaxCountry:
    case Column::Province: storePlace(column, field, col, v, rec, problems, facts); break;
    // Titles are looked for in surnames as well as given names, as a sheet may have them in either
    // column.
    case Column::GivenName:
    case Column::SecondGivenName:
    case Column::Surname:
    case Column::SecondSurname: setText(rec, field, col, withoutTitle(v, col, problems), problems); break;
    case Column::Initial:
    case Column::SecondInitial: storeInitial(field, col, std::move(v), rec, problems); break;
    case Column::Identifier:
    case Column::TaxNumber:
        // The identifier is not passed on from here. Different numbers can show the same shortened
        // form, and matchIdentifier would then call the rows repeats of each other.
        if (scientificNotation(v)) {
            problem(problems, Severity::Error, col, v, scientificText);
            break;
        }
        if (column == Column::Identifier)
            facts.identifier = v;
        setText(rec, field, col, v, problems);
        break;
    case Column::NameLine1:
        facts.nameLine = v;
        setText(rec, field, col, v, problems);
        break;
    // The four payer's codes come this way only where the year's records hold a code per slip;
    // otherwise they had no field and went to checkAgainstPayer.
    case Column::IncomeCode1:
    case Column::IncomeCode2:
    case Column::SlipIncomeCode1:
    case Column::SlipIncomeCode2:
    case Column::Currency1:
    case Column::Currency2:
    case Column::SlipCurrency1:
    case Column::SlipCurrency2: storeSlipCode(i, v, rec, problems); break;
    case Column::CanadianNumberKind: setText(rec, field, col, lowerAscii(v), problems); break;
    case Column::CanadianNumber: storeCanadianNumber(field, col, v, rec, problems); break;
    default: setText(rec, field, col, v, problems); break;
    }
}

void RowConverter::storeAmount(int field, int col, const std::string& v, Record& rec, ProblemList& problems)
{
    // parseAmount gives hundredths, which is how the decimal field takes the number: "1 234,5" is
    // stored as 123450. A refused amount leaves the field alone.
    std::int64_t cents = 0;
    switch (parseAmount(v, cents)) {
    case AmountError::None: rec.setNumber(field, cents); break;
    case AmountError::Sign: problem(problems, Severity::Error, col, v, signText); break;
    case AmountError::Decimals: problem(problems, Severity::Error, col, v, decimalsText); break;
    case AmountError::TooLarge: problem(problems, Severity::Error, col, v, tooLargeText); break;
    case AmountError::NotANumber: problem(problems, Severity::Error, col, v, notAmountText); break;
    }
}

void RowConverter::storeExemption(int field, int col, const std::string& v, Record& rec, ProblemList& problems)
{
    // A blank cell is stored blank, as a box without an exemption. Only the code is accepted here,
    // not the description that match would also find.
    const auto code = upperAscii(v);
    if (code.empty() || m_lookup.byCode(topic::exemptionCode, code))
        setText(rec, field, col, code, problems);
    else
        problem(problems, Severity::Error, col, v, exemptionText);
}

void RowConverter::storeInitial(int field, int col, std::string v, Record& rec, ProblemList& problems)
{
    // "J." is a common way to write an initial, so the full stop goes before the test and the
    // field gets "J".
    if (v.size() == 2 && v[1] == '.')
        v.pop_back();
    if (store::validInitial(v))
        setText(rec, field, col, upperAscii(v), problems);
    else
        problem(problems, Severity::Error, col, v, initialText);
}

void RowConverter::storePlace(Column column, int field, int col, const std::string& v, Record& rec,
                              ProblemList& problems, RowFacts& facts)
{
    // Nothing is written for a blank cell and the flags stay false, which lets settlePlace derive
    // the province or the country from the other.
    if (v.empty())
        return;
    if (column == Column::Province) {
        // Accepts a code or a name in either language and files the row's code, with its id beside
        // it in PDL_PROV. The two must be set together, or they would point at different rows.
        if (auto p = m_lookup.match(topic::provState, v)) {
            rec.setText(field, p->code);
            rec.setNumber(m_f.pdlProv, p->id);
            facts.haveProvince = true;
        } else {
            problem(problems, Severity::Error, col, v, provinceText);
        }
        return;
    }
    if (auto c = m_lookup.match(topic::country, v)) {
        rec.setText(field, c->code);
        rec.setNumber(column == Column::Country ? m_f.pdlCountry : m_f.pdlTaxCountry, c->id);
        // The tax country does not count as the country of the address, but it must not undo a
        // flag that the Country column has set either.
        facts.haveCountry = facts.haveCountry || column == Column::Country;
    } else {
        problem(problems, Severity::Error, col, v, countryText);
    }
}

void RowConverter::storeSlipCode(std::size_t i, const std::string& v, Record& rec, ProblemList& problems)
{
    const Column c = *m_mapping[i];
    const bool income = c == Column::IncomeCode1 || c == Column::IncomeCode2 || c == Column::SlipIncomeCode1
        || c == Column::SlipIncomeCode2;
    // Upper case and the leading zero come before the comparison below. With "06" as the payer's
    // code, the cell "6" first becomes "06", is then found equal, and is stored blank.
    std::string code = upperAscii(v);
    if (income && code.size() == 1 && allDigits(code))
        code.insert(0, 1, '0');  // the leading zero a spreadsheet drops
    // Only columns named after the payer's codes are blanked this way. The slip's own columns,
    // such as SlipIncomeCode1, keep a code that equals the payer's.
    if (m_blankWhenPayers[i]) {
        const int line = c == Column::IncomeCode1 || c == Column::Currency1 ? 0 : 1;
        if (code == (income ? m_payer.incomeCode[line] : m_payer.currency[line]))
            code.clear();
    }
    setText(rec, m_fieldOf[i], static_cast<int>(i), code, problems);
}

void RowConverter::storeCanadianNumber(int field, int col, const std::string& v, Record& rec, ProblemList& problems)
{
    if (scientificNotation(v)) {
        problem(problems, Severity::Error, col, v, scientificText);
        return;
    }
    // Blanks and hyphens between digit groups, as numbers are written.
    std::string compact;
    // "123-456 789" is stored as "123456789". What the number must look like is left to the later
    // checks.
    for (char c : upperAscii(v))
        if (c != ' ' && c != '-')
            compact.push_back(c);
    setText(rec, field, col, compact, problems);
}

// Province and country settle each other as on the form.
void RowConverter::settlePlace(Record& rec, const RowFacts& facts, ProblemList& problems)
{
    // A province without a country decides the country. The code for places outside Canada and the
    // United States is left out, as it says nothing about which country it is.
    const std::string prov(rec.text(m_f.prov));
    if (!facts.haveCountry && facts.haveProvince && !prov.empty() && prov != store::outsideCode) {
        // A code found among the Canadian provinces gives CAN, and one that is not gives USA.
        const bool canadian = m_lookup.byCode(topic::canadianProvince, prov).has_value();
        const auto c = m_lookup.byCode(topic::country, canadian ? "CAN" : "USA");
        rec.setText(m_f.country, canadian ? "CAN" : "USA");
        rec.setNumber(m_f.pdlCountry, c ? c->id : 0);
    }
    // Read again here because the step above may just have set it; the mismatch test at the end
    // must see the settled country.
    const std::string country(rec.text(m_f.country));
    // A country without a province: elsewhere in the world the province becomes the outside code,
    // while for CAN and USA it is cleared, whatever the defaults held. The missing province is
    // then for the rules to judge.
    if (facts.haveCountry && !facts.haveProvince) {
        if (country != "CAN" && country != "USA") {
            rec.setText(m_f.prov, store::outsideCode);
            rec.setNumber(m_f.pdlProv, m_zz ? m_zz->id : 0);
        } else {
            rec.setText(m_f.prov, "");
            rec.setNumber(m_f.pdlProv, 0);
        }
    }
    // The reverse mismatch: the outside code together with Canada or the United States. The
    // derivation above does not produce this pair, since it clears the province for these two
    // countries.
    if (rec.text(m_f.prov) == store::outsideCode && (country == "CAN" || country == "USA"))
        problem(problems, Severity::Error, columnOfField(m_f.prov), std::string(rec.text(m_f.prov)), mismatchText);
}

// Postal codes as spreadsheets break them.
void RowConverter::restorePostalCode(Record& rec, ProblemList& problems)
{
    // Uses the country as settled, which may have come from the province, so a file without a
    // Country column gets the repair too.
    const std::string country(rec.text(m_f.country));
    const int pcodeField = m_f.pcode;
    std::string pcode(rec.text(pcodeField));
    if (country == "CAN") {
        // "a1a1a1" is raised to "A1A1A1", recognised as a postal code without its blank, and
        // stored as "A1A 1A1". A code of another shape gets the upper case alone and is left for
        // the rules.
        std::string upper = upperAscii(pcode);
        if (upper.size() == 6 && store::validCanadianPostalCode(upper))
            upper = upper.substr(0, 3) + std::string(1, ' ') + upper.substr(3);
        if (upper != pcode)
            rec.setText(pcodeField, upper);
    } else if (country == "USA") {
        const auto dash = pcode.find('-');
        // The part before the hyphen, or the whole code when there is none, as substr then takes
        // everything.
        const std::string zip = pcode.substr(0, dash);
        // Three or four digits are a five-digit code that lost one or two zeros: "501" becomes
        // "00501" and "2134-1000" becomes "02134-1000". Shorter ones are not guessed at. The user
        // gets a warning, because the value stored differs from the file.
        if (allDigits(zip) && zip.size() >= 3 && zip.size() < 5) {
            const std::string restored = std::string(5 - zip.size(), '0') + pcode;
            problem(problems, Severity::Warning, columnOfField(pcodeField), pcode, zerosText, {{"Value", restored}});
            rec.setText(pcodeField, restored);
        }
    }
}

// The persons and name lines, as completing the form leaves them.
void RowConverter::settleNames(Record& rec, const std::string& nameLine, ProblemList& problems)
{
    // Types are single digits, so comparing them as text follows their number: up to "2" are
    // persons, above it are organisations.
    const std::string type(rec.text(m_f.type));
    // Empties the three fields of a person and warns once, at the surname's column, if one of them
    // held something. Filling in a second person for an individual thus costs the user a warning
    // and not the row.
    const auto clearPerson = [&](const int(&fields)[3], Text why) {
        bool had = false;
        for (int f : fields) {
            had = had || !rec.text(f).empty();
            rec.setText(f, "");
        }
        if (had)
            problem(problems, Severity::Warning, columnOfField(fields[0]), {}, why);
    };
    if (type != "2")
        clearPerson(m_f.person2, secondPersonText);
    if (type > "2")
        clearPerson(m_f.person1, firstPersonText);
    // Comes after the clearing, so a person just removed does not return in the name lines. When
    // lines are made they replace those of the file; the joined text can be too long for its
    // field, and setText then reports it.
    if (const auto lines = store::recipientNameLines(rec)) {
        setText(rec, m_f.name1, columnOfField(m_f.name1), lines->first, problems);
        setText(rec, m_f.name2, columnOfField(m_f.name2), lines->second, problems);
    }
    // Set from the record's data and not from the file. It must be in place before checkRules,
    // which holds recipients without a slip to fewer rules.
    rec.setNumber(m_f.printNr, store::hasSlipData(rec) ? 1 : 0);
    // A person given only by a name line gets advice of its own. As it marks the row as failed,
    // the plainer message on a missing name below is not added to it.
    if (!m_failed && type <= "2" && trimmed(rec.text(m_f.surname1)).empty() && !nameLine.empty())
        problem(problems, Severity::Error, columnOfField(m_f.name1), nameLine, personNameText);
    // The problem is put at the column that should have been filled: the surname for persons, the
    // first name line for organisations.
    if (!m_failed && trimmed(rec.text(m_f.name1)).empty() && trimmed(rec.text(m_f.surname1)).empty())
        problem(problems, Severity::Error,
                columnOfField(rec.field(type <= "2" ? store::emp("SURNAME_1") : store::emp("NAME_01"))), {},
                noNameText);
}

void RowConverter::checkRules(Record& rec, ProblemList& problems)
{
    // The fields of the year's records, as saving refuses them.
    if (!m_failed && m_yearFields) {
        // Three checks follow, and an error in one keeps the next from running. Warnings do not: a
        // row with nothing else against it goes through all that apply to it.
        std::vector<store::Finding> findings;
        store::checkYearFields(m_year, m_lookup.codes(), rec, findings);
        addFindings(findings, rec, problems);
    }
    // The check before filing holds a recipient with a slip against the tax
    // authority's rules; a row already refused is not held against them too.
    if (rec.number(m_f.printNr) != 0 && !m_failed) {
        std::vector<store::Finding> findings;
        m_rules.check(rec, findings);
        addFindings(findings, rec, problems);
    }
    // Only on a row not refused yet: a value refused above leaves fields blank
    // that the record's own checks would then report a second time.
    if (!m_failed)
        if (auto r = rec.validate(); !r)
            problem(problems, Severity::Error, -1, {},
                    Text{"The record's own check refused it.", "La vérification du dossier l'a refusé."});
}

// Identifiers: one already on file is changed only when asked for.
void RowConverter::matchIdentifier(const std::string& identifier, long number, ProblemList& problems,
                                   std::int64_t& target)
{
    // Finds whether the row adds a recipient or changes one. target is set only when changes are
    // asked for and a single recipient has the identifier; otherwise it stays 0.
    const int idColumn = columnOfField(m_f.userId);
    // Must be folded as in identifiersOnFile, that is by upper case alone, or a match would be
    // missed. A row without an identifier is a new recipient and is not compared with other rows.
    const std::string folded = upperAscii(identifier);
    if (folded.empty())
        return;
    const auto [first, last] = m_onFile.equal_range(folded);
    const auto held = std::distance(first, last);
    if (held > 0 && !m_request.updateExisting)
        problem(problems, Severity::Error, idColumn, identifier, onFileText, {{"Id", std::to_string(first->second)}});
    else if (held > 1)
        problem(problems, Severity::Error, idColumn, identifier, ambiguousText);
    else if (held == 1)
        target = first->second;
    // emplace leaves an earlier entry in place, so the message names the first row with this
    // identifier. Among new recipients a repeat is a warning and both rows are imported. With the
    // identifier on file it is an error, as both rows would change the same recipient.
    const auto seen = m_seen.emplace(folded, number);
    if (!seen.second)
        problem(problems, held > 0 ? Severity::Error : Severity::Warning, idColumn, identifier, twiceText,
                {{"Row", std::to_string(seen.first->second)}});
}

// One pass over the file: every row converted and checked, and stored when store is set.
class Pass {
public:
    // A Pass is good for one run: the outcome and its counts start empty here and are not reset.
    // The functions below make a new one each time.
    Pass(store::FileSet& files, const RecipientImportRequest& request, ui::Progress* progress)
        : m_files(files)
        , m_request(request)
        , m_progress(progress)
    {
    }
    RecipientImportOutcome run(bool store, bool keepRows = false);
    RecipientImportOutcome storeKept(const CheckedRows& rows);

private:
    bool openPayer();
    // Inserts the buffer as a new recipient, or carries it over onto the recipient target.
    bool storeRow(Record& rec, Record& spare, std::int64_t target);
    void fileProblem(Text what, std::string value = {}, text::Placeholders values = {})
    {
        ImportProblem p;
        p.what = what;
        p.value = std::move(value);
        p.values = std::move(values);
        // Lets a message use %Value for the value shown beside it, as the one on a missing payer
        // does.
        p.values["Value"] = p.value;
        m_outcome.problems.add(std::move(p));
    }
    // Returns false in each case, so that a step can record the failure and end with a single
    // return.
    bool fail(const Result& r)
    {
        m_outcome.failure = r;
        m_outcome.endFailed();
        return false;
    }
    bool identifiersOnFile(std::multimap<std::string, std::int64_t>& onFile);
    bool otherPayers();
    // The file opened and its headings read; false when it is refused.
    bool readHeadings(CsvReader& reader, std::vector<std::string>& headings);
    // The column of each heading, warning of those left out; false when no column is left to read.
    bool mapColumns(const std::vector<std::string>& headings, ColumnMapping& mapping);
    // Converts, and keeps or stores, every row; false when the run ends here.
    bool convertRows(CsvReader& reader, RowConverter& converter, bool storeRows, std::shared_ptr<CheckedRows>& kept);

    store::FileSet& m_files;
    PayerFacts m_payer;
    const RecipientImportRequest& m_request;
    ui::Progress* m_progress;
    RecipientImportOutcome m_outcome;
};

bool Pass::identifiersOnFile(std::multimap<std::string, std::int64_t>& onFile)
{
    // Collects the identifiers of the payer's recipients with their ids. A multimap is needed
    // because several recipients can have the same one, which matchIdentifier has to notice.
    auto& recipients = m_files.file(FileId::Recipient);
    const auto& def = recipients.def();
    const int userId = def.requiredFieldIndex(store::emp("USER_ID")),
              autoInc = def.requiredFieldIndex(store::emp("AUTOINC"));
    // Reads two fields per record to make the walk cheaper. The full set is restored after the
    // loop; storeRow later reads whole recipients from this same file, and would otherwise carry
    // over incomplete ones.
    recipients.setReadFields({userId, autoInc});
    recipients.record().clear();
    recipients.record().setNumber(store::emp("PAYERAUTOINC"), m_request.payerId);
    // The payer put in the buffer limits the walk. The loop itself does not compare the payer, so
    // the buffer has to be filled first.
    Result r = recipients.set(def.keyIndex("KeyPayer"), records::Position::AtBuffer, 1);
    while (r && (r = recipients.next())) {
        const auto id = upperAscii(recipients.record().text(userId));
        // Identifiers without letters or digits, blank ones among them, are not collected and so
        // do not count as on file.
        if (!foldHeading(id).empty())
            onFile.emplace(id, recipients.record().number(autoInc));
    }
    recipients.pause();
    recipients.setReadFields({});
    if (r.status() != records::Status::EndOfFile)
        return fail(r);
    return true;
}

bool Pass::openPayer()
{
    // Both files are opened here, for the run and for the storing of kept rows, so this comes
    // before the first use of the recipient file.
    for (auto id : {FileId::Payer, FileId::Recipient})
        if (auto r = m_files.open(id); !r)
            return fail(r);
    auto& payers = m_files.file(FileId::Payer);
    payers.record().clear();
    // A payer that is not there is a refusal with a message for the user. Another error is a
    // failure of the files and is passed on as such.
    if (auto r = store::fetchPayer(payers, m_request.payerId); !r) {
        if (r.status() != records::Status::NotFound)
            return fail(r);
        fileProblem(noPayerText, std::to_string(m_request.payerId));
        m_outcome.endRefused();
        return false;
    }
    const auto& p = payers.record();
    // Copies the values out as strings without trailing blanks. The payer file has one buffer, and
    // otherPayers reads other records into it later.
    const auto text = [&p](records::FieldRef f) { return std::string(text::trimRight(p.text(f))); };
    m_payer.id = m_request.payerId;
    m_payer.identifier = payerKey(text(store::pyr("USER_ID")));
    m_payer.account = payerKey(text(store::pyr("NR_ACCTNUMBER")));
    m_payer.year = text(store::pyr("YEAR"));
    const auto type = text(store::pyr("DATAORGAMCXL"));
    // A blank data type counts as original.
    m_payer.dataType = type.empty() ? '1' : type[0];
    m_payer.incomeCode[0] = text(store::pyr("INCCODE01"));
    m_payer.incomeCode[1] = text(store::pyr("INCCODE02"));
    m_payer.currency[0] = text(store::pyr("CURRENCYCODE01"));
    m_payer.currency[1] = text(store::pyr("CURRENCYCODE02"));
    return true;
}

// The other payers, by what a row may name its payer with.
bool Pass::otherPayers()
{
    auto& payers = m_files.file(FileId::Payer);
    // Walks the whole payer file, which is why run calls this only for a file that has a payer
    // identifier column.
    Result r = payers.set(payers.def().keyIndex("KeyAutoInc"));
    while (r && (r = payers.next())) {
        const auto& p = payers.record();
        if (p.number(store::pyr("AUTOINC")) == m_payer.id)
            continue;
        const std::string identifier(text::trimRight(p.text(store::pyr("USER_ID"))));
        const std::string name = std::string(text::trimRight(p.text(store::pyr("SLIPNAME_01"))))
            + (identifier.empty() ? std::string() : " (" + identifier + ")");
        // Files each payer under its identifier and under its account, since a row may give
        // either. Blank ones are left out.
        for (auto key : {payerKey(identifier), payerKey(text::trimRight(p.text(store::pyr("NR_ACCTNUMBER"))))})
            if (!key.empty())
                m_payer.others.emplace(key, name);
    }
    payers.pause();
    if (r.status() != records::Status::EndOfFile)
        return fail(r);
    return true;
}

bool Pass::storeRow(Record& rec, Record& spare, std::int64_t target)
{
    // rec must be the recipient file's own buffer, because insert, fetch and change work on that
    // and not on a record handed to them.
    auto& recipients = m_files.file(FileId::Recipient);
    Result stored;
    if (target == 0) {
        stored = recipients.insert();
    } else {
        // The row is in the buffer: keep it, read the recipient it changes, and carry it over.
        const int payerField = rec.def().requiredFieldIndex(store::emp("PAYERAUTOINC"));
        const int idField = rec.def().requiredFieldIndex(store::emp("AUTOINC"));
        // fetch overwrites the buffer with the recipient on file, so the row waits in spare
        // meanwhile.
        spare = rec;
        rec.clear();
        rec.setNumber(idField, target);
        stored = recipients.fetch("KeyAutoInc");
        if (stored) {
            // Takes all fields from the row except the recipient's id and its payer. Those that no
            // column fills are carried over as well, with the defaults convert gave them.
            for (int f = 0; f < rec.def().fieldCount(); ++f) {
                if (f == idField || f == payerField)
                    continue;
                if (rec.def().field(f).type == records::FieldType::Text)
                    rec.setText(f, spare.text(f));
                else
                    rec.setNumber(f, spare.number(f));
            }
            stored = recipients.change();
        }
    }
    return stored ? true : fail(stored);
}

RecipientImportOutcome Pass::storeKept(const CheckedRows& rows)
{
    // Stores rows that a check has kept, without reading the file again. The converter does not
    // run here, so what could have changed since has to be compared again: the payer must exist
    // and the identifiers must lead to the same recipients.
    if (!openPayer())
        return m_outcome;
    auto& recipients = m_files.file(FileId::Recipient);
    records::Transaction transaction(m_files.owner(), {&recipients});
    if (!transaction.begun()) {
        fail(transaction.begun());
        return m_outcome;
    }
    std::multimap<std::string, std::int64_t> onFile;  // under the write lock, as above
    if (!identifiersOnFile(onFile))
        return m_outcome;
    Record& rec = recipients.record();
    // One spare record serves all rows, instead of a new one per change.
    Record spare(recipients.def());
    const int userId = rec.def().requiredFieldIndex(store::emp("USER_ID"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Progress is shown, and a cancel noticed, once in 64 rows, the first included.
        if (m_progress && i % 64 == 0) {
            m_progress->setProgress(static_cast<long long>(i), static_cast<long long>(rows.size()));
            if (m_progress->cancelled()) {
                m_outcome.endCancelled();
                return m_outcome;  // the transaction rolls back
            }
        }
        const std::int64_t target = rows.restore(i, rec);
        // What the check settled about the identifier must still hold.
        std::int64_t now = 0;
        // Repeats the decision of matchIdentifier. No recipient with the identifier gives 0 for a
        // new one, a single one gives its id if changes are allowed, and the rest gives -1, which
        // stands for a conflict. If a row was checked as new and another user has since stored its
        // identifier, now is that id or -1, not the expected 0.
        if (const auto id = upperAscii(rec.text(userId)); !id.empty()) {
            const auto [first, last] = onFile.equal_range(id);
            const auto held = std::distance(first, last);
            now = held == 1 && m_request.updateExisting ? first->second : held == 0 ? 0 : -1;
        }
        // One row that no longer fits ends the whole import. Returning without a commit drops the
        // rows stored before it. onFile is not extended by this loop, so repeats among new rows
        // pass as they did in the check.
        if (now != target) {
            fileProblem(changedSinceText);
            m_outcome.endRefused();
            return m_outcome;
        }
        if (target != 0)
            ++m_outcome.updated;
        else
            ++m_outcome.inserted;
        if (!storeRow(rec, spare, target))
            return m_outcome;
    }
    m_outcome.rows = static_cast<long>(rows.size());
    // Done before the commit, so that a failure here keeps the rows from being committed with
    // outdated counts.
    if (auto r = store::refreshPayerCounts(m_files, m_request.payerId); !r) {
        fail(r);
        return m_outcome;
    }
    if (auto r = transaction.commit(); !r) {
        fail(r);
        return m_outcome;
    }
    m_outcome.endStored();
    return m_outcome;
}

RecipientImportOutcome Pass::run(bool storeRows, bool keepRows)
{
    // Serves the check and the direct import with the same steps, so both judge a row alike. The
    // early returns carry the reason in m_outcome, which is marked refused, failed or cancelled by
    // the step that ended the run.
    CsvReader reader;
    std::vector<std::string> headings;
    ColumnMapping mapping;
    // Headings and mapping come before the payer is read: a file that cannot be used is refused
    // without touching the records.
    if (!readHeadings(reader, headings) || !mapColumns(headings, mapping)) {
        m_outcome.endRefused();
        return m_outcome;
    }
    if (!openPayer())
        return m_outcome;
    if (std::find(mapping.begin(), mapping.end(), Column::PayerIdentifier) != mapping.end() && !otherPayers())
        return m_outcome;
    LookupIndex lookup;
    if (auto r = lookup.load(m_files.owner(), m_request.programDir); !r) {
        fail(r);
        return m_outcome;
    }
    auto& recipients = m_files.file(FileId::Recipient);
    std::optional<records::Transaction> transaction;
    // A check takes no transaction, so others can work while it runs. When storing, it begins
    // before the identifiers are read and is still open at the commit.
    if (storeRows) {
        transaction.emplace(m_files.owner(), std::initializer_list<records::RecordFile*>{&recipients});
        if (!transaction->begun()) {
            fail(transaction->begun());
            return m_outcome;
        }
    }
    // Read under the write lock, so that an import running beside this one
    // cannot store the same identifiers in between.
    std::multimap<std::string, std::int64_t> onFile;
    if (!identifiersOnFile(onFile))
        return m_outcome;
    // headings, lookup and m_payer are lent to the converter and must stay unchanged from here on.
    // mapping and onFile are moved and not to be used again.
    RowConverter converter(m_request, lookup, headings, std::move(mapping), std::move(onFile), m_payer,
                           recipients.def(), store::yearOfFiles(m_files.names()));
    converter.readAs(shortEncodingName(reader.encoding()));
    std::shared_ptr<CheckedRows> kept;
    // Rows are worth keeping only for a later storing; a run that stores them at once has no use
    // for copies.
    if (keepRows && !storeRows)
        kept = std::make_shared<CheckedRows>();
    if (!convertRows(reader, converter, storeRows, kept))
        return m_outcome;
    // Rows stored before the first error may already be in the transaction. Leaving without a
    // commit takes them back, so the file is imported whole or not at all.
    if (m_outcome.problems.hasErrors()) {
        m_outcome.endRefused();
        return m_outcome;
    }
    if (!storeRows) {
        // Null when the caller did not ask to keep the rows.
        m_outcome.checkedRows = std::move(kept);
        m_outcome.endChecked();
        return m_outcome;
    }
    if (auto r = store::refreshPayerCounts(m_files, m_request.payerId); !r) {
        fail(r);
        return m_outcome;
    }
    if (auto r = transaction->commit(); !r) {
        fail(r);
        return m_outcome;
    }
    m_outcome.endStored();
    return m_outcome;
}

bool Pass::readHeadings(CsvReader& reader, std::vector<std::string>& headings)
{
    // The file name goes with the problem as its value, so the user sees which file was refused.
    switch (reader.open(m_request.file)) {
    case CsvReader::Opened::CannotRead: fileProblem(cannotReadText, m_request.file.string()); return false;
    case CsvReader::Opened::NotText: fileProblem(notTextText, m_request.file.string()); return false;
    case CsvReader::Opened::Ok: break;
    }
    // Noted before the first row is read, so that even a refusal over the headings tells which
    // encoding was assumed.
    m_outcome.problems.encoding = encodingName(reader);
    CsvRow headingRow;
    // The first row is taken as the headings. Bytes that cannot be decoded there refuse the file
    // at once, since no column could be matched with certainty; in a later row they are an error
    // of that row.
    if (!reader.next(headingRow) || headingRow.badText) {
        if (headingRow.badText)
            fileProblem(badHeadingsText, {}, {{"Encoding", shortEncodingName(reader.encoding())}});
        else
            fileProblem(noRowsText);
        return false;
    }
    for (const auto& h : headingRow.fields)
        headings.emplace_back(trimmed(h));
    return true;
}

bool Pass::mapColumns(const std::vector<std::string>& headings, ColumnMapping& mapping)
{
    // A mapping chosen by the user replaces the one from the headings entirely and is not merged
    // with it.
    mapping = m_request.mapping.empty() ? mappingFromHeadings(headings) : m_request.mapping;
    // Cuts off entries past the last heading and leaves missing ones empty, since the code below
    // and the converter index both lists alike.
    mapping.resize(headings.size());
    const auto names = m_files.names();
    const auto& year = store::yearOfFiles(names);
    const auto& layout = store::layoutOf(FileId::Recipient, names);
    for (std::size_t i = 0; i < headings.size(); ++i) {
        // Two reasons to leave a column out, with a warning for each: no field is matched to it,
        // or this year's records lack the field. A column without a heading, or one the layout
        // leaves out, is passed over without a warning, and so is a mapped one such as PayerName.
        const bool notHeld = mapping[i] && notInLayout(columnInfo(*mapping[i]), layout);
        if ((!mapping[i] && !headings[i].empty() && !leftOutByLayout(headings, i)) || notHeld) {
            ImportProblem p;
            p.severity = Severity::Warning;
            p.column = headings[i];
            p.what = notHeld ? notInYearText : leftOutColumnText;
            p.values = {{"Year", std::to_string(year.year)}};
            m_outcome.problems.add(std::move(p));
        }
    }
    // Columns that merely name the payer, the year or the status do not count: a file with nothing
    // else would give recipients without data.
    if (std::none_of(mapping.begin(), mapping.end(), [&](const auto& c) {
            return c && !columnInfo(*c).field.empty() && !notInLayout(columnInfo(*c), layout);
        })) {
        fileProblem(noColumnText);
        return false;
    }
    return true;
}

bool Pass::convertRows(CsvReader& reader, RowConverter& converter, bool storeRows, std::shared_ptr<CheckedRows>& kept)
{
    auto& recipients = m_files.file(FileId::Recipient);
    Record converted(recipients.def());
    // When storing, rows are converted straight into the file's buffer, from which storeRow
    // inserts. A check uses a record of its own and leaves that buffer alone.
    Record& rec = storeRows ? recipients.record() : converted;
    Record spare(recipients.def());
    // The record as it is before a row fills it. CheckedRows::add compares with it, so it must be
    // prepared just as CheckedRows::restore starts its own.
    Record blank(recipients.def());
    if (kept) {
        blank.clear();
        blank.applyDefaults();
    }
    CsvRow row;
    long number = 0;
    while (reader.next(row)) {
        // Blank lines, such as a spreadsheet leaves at the end, and cleared cells are no rows.
        if (blankRow(row))
            continue;
        // Counts rows with content, so the first one below the headings is row 1. Where blank
        // lines were skipped this falls behind the line in the file, which problems carry
        // separately.
        ++number;
        if (m_progress && number % 64 == 0) {
            m_progress->setProgress(static_cast<long long>(reader.consumed()), static_cast<long long>(reader.size()));
            if (m_progress->cancelled()) {
                m_outcome.endCancelled();
                return false;  // the transaction rolls back
            }
        }
        std::int64_t target = 0;
        const bool ok = converter.convert(row, number, rec, m_outcome.problems, target);
        // Counts refused rows too; after an error the numbers describe what was read and not what
        // was stored.
        if (target != 0)
            ++m_outcome.updated;
        else
            ++m_outcome.inserted;
        // From the first error on nothing is kept or stored, but the remaining rows are still
        // converted, so the user sees their problems in one go. The kept rows are given up here
        // because a refused file will not be stored.
        if (!ok || m_outcome.problems.hasErrors()) {
            kept.reset();
            continue;
        }
        if (kept)
            kept->add(rec, blank, target);
        if (storeRows && !storeRow(rec, spare, target))
            return false;
    }
    m_outcome.rows = number;
    // A file with headings alone gets its message here. The function still returns true, and run
    // decides from the problem list.
    if (number == 0)
        fileProblem(noRowsText);
    return true;
}

}  // namespace

bool previewCsv(const std::filesystem::path& file, int rows, CsvPreview& preview, ImportProblem& refusal)
{
    // Shows the start of a file and the columns its headings suggest, without looking at the
    // records. refusal is filled only when false is returned.
    CsvReader reader;
    const auto opened = reader.open(file);
    if (opened != CsvReader::Opened::Ok) {
        refusal = {};
        refusal.what = opened == CsvReader::Opened::NotText ? notTextText : cannotReadText;
        refusal.value = file.string();
        return false;
    }
    // Cleared after the file has opened: on a refusal before this point the caller's preview is
    // unchanged, after it the preview holds no headings or rows.
    preview = {};
    preview.separator = reader.separator();
    CsvRow row;
    if (!reader.next(row) || row.badText) {
        refusal = {};
        refusal.what = row.badText ? badHeadingsText : noRowsText;
        refusal.values = {{"Encoding", shortEncodingName(reader.encoding())}};
        return false;
    }
    for (const auto& h : row.fields)
        preview.headings.emplace_back(trimmed(h));
    preview.mapping = mappingFromHeadings(preview.headings);
    // Takes at most the number of rows asked for, with cells as they stand in the file: not
    // trimmed, and blank lines included. The count is tested first, so no row is read beyond the
    // last one needed.
    while (static_cast<int>(preview.rows.size()) < rows && reader.next(row))
        preview.rows.push_back(row.fields);
    return true;
}

RecipientImportOutcome checkRecipientFile(store::FileSet& files, const RecipientImportRequest& request,
                                          ui::Progress* progress, bool keepRows)
{
    // The first argument keeps the run from storing. With keepRows the outcome also carries the
    // converted rows, ready for storeCheckedRows.
    return Pass(files, request, progress).run(false, keepRows);
}

RecipientImportOutcome storeCheckedRows(store::FileSet& files, const RecipientImportRequest& request,
                                        const CheckedRows& rows, ui::Progress* progress)
{
    // The request should be the one the rows were checked with, as they already hold the payer's
    // id and the recipients they change.
    return Pass(files, request, progress).storeKept(rows);
}

void CheckedRows::add(const Record& rec, const Record& blank, std::int64_t target)
{
    // Appends the row to one long byte string and notes where it begins, which avoids a whole
    // record per row in a large file. Only fields that differ from blank are written, each as a
    // two-byte index and its value. The bytes are in the machine's own order and meant for this
    // process alone; restore must read exactly this form.
    m_rows.push_back({m_bytes.size(), target});
    const auto put = [this](const void* p, std::size_t n) { m_bytes.append(static_cast<const char*>(p), n); };
    for (int f = 0; f < rec.def().fieldCount(); ++f) {
        const auto field = static_cast<std::uint16_t>(f);
        if (rec.def().field(f).type == records::FieldType::Text) {
            const auto t = rec.text(f);
            if (t == blank.text(f))
                continue;
            // A text has its length in four bytes before it: "Paris" takes 2 + 4 + 5 = 11 bytes. A
            // number takes 2 + 8 = 10 and needs no length.
            const auto size = static_cast<std::uint32_t>(t.size());
            put(&field, sizeof field);
            put(&size, sizeof size);
            put(t.data(), t.size());
        } else {
            const std::int64_t n = rec.number(f);
            if (n == blank.number(f))
                continue;
            put(&field, sizeof field);
            put(&n, sizeof n);
        }
    }
}

std::int64_t CheckedRows::restore(std::size_t i, Record& rec) const
{
    // Brings back the fields that add left out as equal to the blank record. rec must have the
    // same layout as the record added, as fields are known by index alone.
    rec.clear();
    rec.applyDefaults();
    // A row ends where the next begins; the last one ends with the bytes.
    const std::size_t end = i + 1 < m_rows.size() ? m_rows[i + 1].begin : m_bytes.size();
    const char* p = m_bytes.data() + m_rows[i].begin;
    const char* const stop = m_bytes.data() + end;
    while (p < stop) {
        std::uint16_t field;
        // Values follow each other without padding, so they may lie at odd addresses: memcpy reads
        // them where a cast pointer would not be allowed to.
        std::memcpy(&field, p, sizeof field);
        p += sizeof field;
        if (rec.def().field(field).type == records::FieldType::Text) {
            std::uint32_t size;
            std::memcpy(&size, p, sizeof size);
            p += sizeof size;
            rec.setText(field, std::string_view(p, size));
            p += size;
        } else {
            std::int64_t n;
            std::memcpy(&n, p, sizeof n);
            p += sizeof n;
            rec.setNumber(field, n);
        }
    }
    return m_rows[i].target;
}

RecipientImportOutcome storeRecipientFile(store::FileSet& files, const RecipientImportRequest& request,
                                          ui::Progress* progress)
{
    // Converts and stores in a single run, with the rows under the transaction from the start.
    // Nothing is kept for a second step.
    return Pass(files, request, progress).run(true);
}

RecipientImportOutcome importRecipients(ui::Ui& ui, const store::FileNames& names,
                                        const RecipientImportRequest& request, const ProblemsAnswer& answer)
{
    // Runs the import as two jobs with the user's answer between them. No transaction is open
    // while the question is on screen, so the records can change meanwhile; the second job finds
    // that out. answer is called with true for a refusal and with false to ask whether to go on
    // despite warnings.
    const Text title{"Importing recipients", "Importation des bénéficiaires"};
    RecipientImportOutcome outcome;
    const auto checked = ui.runJob(title.in(request.language), [&](ui::Progress& progress) {
        // Each job has a file set of its own, made and closed inside the job, with the names
        // copied into it.
        store::FileSet files([names] { return names; });
        outcome = checkRecipientFile(files, request, &progress, true);
    });
    // The job and the outcome can each report the cancel, so both are asked.
    if (checked == ui::RunEnd::Cancelled || outcome.isCancelled()) {
        outcome.endCancelled();
        return outcome;
    }
    // Refused or failed. A failure without problems to list is returned without calling answer,
    // and the caller finds it in the outcome.
    if (!outcome.isChecked()) {
        if (!outcome.problems.empty())
            answer(outcome.problems, true);
        return outcome;
    }
    if (!outcome.problems.empty() && !answer(outcome.problems, false)) {
        outcome.endCancelled();
        return outcome;
    }
    // Taken out now, because the second job assigns a new outcome. The shared pointer keeps the
    // rows alive after the old one is gone.
    const auto kept = outcome.checkedRows;
    const auto warnings = outcome.problems;
    const auto stored = ui.runJob(title.in(request.language), [&](ui::Progress& progress) {
        store::FileSet files([names] { return names; });
        outcome
            = kept ? storeCheckedRows(files, request, *kept, &progress) : storeRecipientFile(files, request, &progress);
    });
    // Storing kept rows does not look at the cells again and has no warnings of its own.
    if (kept && outcome.isStored())
        outcome.problems = warnings;  // what the user was shown and went on with
    // A cancel that arrives after the commit changes nothing: the recipients are on file, and the
    // outcome goes on saying so.
    if (stored == ui::RunEnd::Cancelled && !outcome.isStored())
        outcome.endCancelled();
    else if (outcome.isRefused())
        answer(outcome.problems, true);
    return outcome;
}

std::string importedText(const RecipientImportOutcome& outcome, Language language)
{
    // New and changed recipients are counted apart, so the total is their sum: 3 new and 2 changed
    // give "5 recipients imported, 2 of them changed."
    return text::replacePlaceholders(
        importedMessage.in(language),
        {{"Count", std::to_string(outcome.inserted + outcome.updated)}, {"Updated", std::to_string(outcome.updated)}});
}

}  // namespace nr4::interchange
