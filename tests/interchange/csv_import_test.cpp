/*
 * Carries CSV bytes to stored recipients and back: the reader tests check rows, line numbers and
 * encodings, and the import tests check what the payer's records hold afterwards. import() writes
 * its text to a file and checks it, stores it in one pass, or, with checkedFirst set, keeps the
 * checked rows and stores them through a second file set. Refused, failed and cancelled imports
 * have to leave the records as they were. SlipLayoutImport gives the payer codes of its own, and
 * YearImport points the file names at a year before that payer is added.
 */
#include "interchange/csv_reader.h"
#include "store/payer_rules.h"
#include "platform/records/collation.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace nr4::interchange {
namespace {

TEST(CsvReader, ReadsQuotedFieldsSeparatorsAndEncodings)
{
    testing::TempDir dir;
    // The byte order mark must not end up in the heading Id. The quoted field holds a separator,
    // doubled quotes and a line break, and all of these belong to its text.
    testing::writeFile(dir / "a.csv",
                       "\xEF\xBB\xBFId;Name\r\n1;\"Dupont; \"\"Jean\"\"\r\nline 2\"\r\n2;Caf\xC3\xA9\r\n");
    CsvReader reader;
    ASSERT_EQ(reader.open(dir / "a.csv"), CsvReader::Opened::Ok);
    EXPECT_EQ(reader.encoding(), CsvEncoding::Utf8WithBom);
    EXPECT_EQ(reader.separator(), ';');
    CsvRow row;
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.fields, (std::vector<std::string>{"Id", "Name"}));
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.fields, (std::vector<std::string>{"1", "Dupont; \"Jean\"\r\nline 2"}));
    EXPECT_EQ(row.line, 2);
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.line, 4);
    EXPECT_EQ(row.fields[1], "Café");
    EXPECT_FALSE(reader.next(row));

    // The same reader is opened again, so open() has to forget the first file's encoding and
    // separator. A lone 0xE9 before a space is no UTF-8, and 0x80 is the euro sign in Windows-1252
    // but a control character in Latin-1.
    testing::writeFile(dir / "b.csv", "Id\tName\n1\tCaf\xE9 \x80\n");
    ASSERT_EQ(reader.open(dir / "b.csv"), CsvReader::Opened::Ok);
    EXPECT_EQ(reader.encoding(), CsvEncoding::Windows1252);
    EXPECT_EQ(reader.separator(), '\t');
    ASSERT_TRUE(reader.next(row));
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.fields[1], "Café €");

    // Unicode text as spreadsheets save it: UTF-16 with a byte order mark, either byte order.
    const std::u16string unicode = u"Id\tName\r\n1\t\"Caf\u00e9 \U0001F600\"\r\n2\tbad \xD800 x\r\n";
    for (bool little : {true, false}) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char16_t u : unicode) {
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            bytes += little ? std::string{lo, hi} : std::string{hi, lo};
        }
        testing::writeFile(dir / "u16.csv", bytes);
        CsvReader u16;
        ASSERT_EQ(u16.open(dir / "u16.csv"), CsvReader::Opened::Ok) << little;
        EXPECT_EQ(u16.encoding(), little ? CsvEncoding::Utf16LE : CsvEncoding::Utf16BE);
        EXPECT_EQ(u16.separator(), '\t');
        ASSERT_TRUE(u16.next(row));
        EXPECT_EQ(row.fields, (std::vector<std::string>{"Id", "Name"}));
        ASSERT_TRUE(u16.next(row));
        // The emoji is two units in UTF-16 and has to come out as the four UTF-8 bytes of one
        // character, U+1F600.
        EXPECT_EQ(row.fields[1], "Café \xF0\x9F\x98\x80");
        EXPECT_FALSE(row.badText);
        ASSERT_TRUE(u16.next(row));
        EXPECT_TRUE(row.badText);  // a lone surrogate
        EXPECT_FALSE(u16.next(row));
    }

    // The length is given because the bytes include zeros, at which a plain C string would end. A
    // file that opens but is not text is told apart from one that cannot be read.
    testing::writeFile(dir / "c.bin", std::string("PK\x03\x04\0\0binary", 12));
    CsvReader binary;
    EXPECT_EQ(binary.open(dir / "c.bin"), CsvReader::Opened::NotText);
    CsvReader missing;
    EXPECT_EQ(missing.open(dir / "none.csv"), CsvReader::Opened::CannotRead);
}

// One encoding for the whole file, which all its bytes fit; UTF-8 characters
// beside bytes that are not UTF-8 keep it UTF-8 and mark only the rows with
// those bytes, wherever in the file either stands.
TEST(CsvReader, ReadsTheWholeFileInTheOneEncodingItsBytesFit)
{
    const std::size_t chunk = 1 << 20;  // what the reader weighs at a time
    std::string late = "City\nM\xFCnchen\n";
    while (late.size() < chunk + 100)
        late += "Ottawa\n";
    // The literal is split because a hex escape reads on through every hex digit, and the a that
    // follows would become part of it.
    late += "Montr\xC3\xA9"
            "al\n";
    // Filled to one byte short of the chunk, so 0xC3 is its last byte and 0xA9 the first of the
    // next. The filler breaks into rows of seven x, the last of which the é completes; comparing
    // only the end of the field keeps the x out of the table.
    std::string straddled = "City\n";
    while (straddled.size() < chunk - 1)
        straddled += straddled.size() % 8 == 7 ? '\n' : 'x';
    straddled += "\xC3\xA9\n";
    // Plain ASCII fits both encodings, so the whole first chunk decides nothing here and the
    // single 0xE9 beyond it does.
    std::string lateWindows = "City\n";
    while (lateWindows.size() < chunk + 100)
        lateWindows += "Ottawa\n";
    lateWindows += "Qu\xE9"
                   "bec\n";
    std::string stray = "City\nM\xFCnchen\n";
    for (int i = 0; i < 9; ++i)
        stray += "Amsterdam M\xC3\xA9"
                 "dia\n";
    struct Case {
        const char* what;
        std::string bytes;
        CsvEncoding encoding;
        bool mixed;
        std::vector<long> badLines;
        std::string last;  // how the last row's field ends
    };
    const Case cases[] = {
        {"a stray byte before nine UTF-8 rows", stray, CsvEncoding::Utf8, true, {2}, "Amsterdam Média"},
        {"a stray byte and UTF-8 only past the first megabyte", late, CsvEncoding::Utf8, true, {2}, "Montréal"},
        {"a character across the first megabyte", straddled, CsvEncoding::Utf8, false, {}, "é"},
        {"Windows-1252 only past the first megabyte", lateWindows, CsvEncoding::Windows1252, false, {}, "Québec"},
        {"a sequence cut by the end of the file beside UTF-8",
         "City\nMontr\xC3\xA9"
         "al\nQu\xC3",
         CsvEncoding::Utf8,
         true,
         {3},
         "Qu\xC3"},
        {"Windows-1252 in the last byte", "City\nQu\xE9", CsvEncoding::Windows1252, false, {}, "Qué"},
        {"Windows-1252 alone",
         "City\nM\xFCnchen\nQu\xE9"
         "bec\n",
         CsvEncoding::Windows1252,
         false,
         {},
         "Québec"},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(dir / "e.csv", c.bytes);
        CsvReader reader;
        ASSERT_EQ(reader.open(dir / "e.csv"), CsvReader::Opened::Ok);
        EXPECT_EQ(reader.encoding(), c.encoding);
        EXPECT_EQ(reader.mixedEncoding(), c.mixed);
        CsvRow row;
        std::vector<long> bad;
        std::string last;
        while (reader.next(row)) {
            if (row.badText)
                bad.push_back(row.line);
            if (!row.fields.empty() && !row.fields[0].empty())
                last = row.fields[0];
        }
        EXPECT_EQ(bad, c.badLines);
        EXPECT_TRUE(last.ends_with(c.last)) << last;
    }
}

// Unicode text read a megabyte at a time: a pair of units across the first
// chunk's end and a no-break space of zero width at the third chunk's start
// are characters like any; a lone first half at the end of the file and half
// a unit are no text.
TEST(CsvReader, ReadsUtf16AcrossItsChunks)
{
    // Two bytes to a unit make 524,288 units a chunk. The units are counted without the byte order
    // mark, which is added only when the bytes are made.
    const std::size_t unitsPerChunk = (1 << 20) / 2;
    std::u16string units = u"City\n";
    const auto fillTo = [&](std::size_t index) {
        while (units.size() < index)
            units += u'\n';
    };
    fillTo(unitsPerChunk - 1);
    units += u"\U0001F600\n";  // its halves are the last unit of the first chunk and the first of the next
    fillTo(2 * unitsPerChunk - 1);
    // U+FEFF is a byte order mark only at the start of the file. Here it is text, so it comes back
    // as its three UTF-8 bytes in front of the Q.
    units += u"\uFEFFQ\nz";
    // The first half of a pair with nothing after it. It reads as the byte 0xFF, which occurs in
    // no valid UTF-8, and marks the row bad; the z before it is kept.
    units += char16_t{0xD800};
    std::string bytes = "\xFF\xFE";
    for (char16_t u : units)
        bytes += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};

    testing::TempDir dir;
    struct Row {
        std::string field;
        bool bad;
        bool operator==(const Row&) const = default;
    };
    const auto rowsOf = [&](const std::string& fileBytes) {
        testing::writeFile(dir / "u16.csv", fileBytes);
        CsvReader reader;
        EXPECT_EQ(reader.open(dir / "u16.csv"), CsvReader::Opened::Ok);
        std::vector<Row> rows;
        CsvRow row;
        while (reader.next(row))
            if (row.fields.size() != 1 || !row.fields[0].empty())
                rows.push_back({row.fields.empty() ? std::string() : row.fields[0], row.badText});
        return rows;
    };
    EXPECT_EQ(
        rowsOf(bytes),
        (std::vector<Row>{{"City", false}, {"\xF0\x9F\x98\x80", false}, {"\xEF\xBB\xBFQ", false}, {"z\xFF", true}}));
    // Seven bytes are the mark, two whole units and half of a third, so the b comes back as a bad
    // 0xFF. The literal is split after \xFE, as the a would otherwise be read as a hex digit.
    EXPECT_EQ(rowsOf(std::string("\xFF\xFE"
                                 "a\0\n\0b",
                                 7)),
              (std::vector<Row>{{"a", false}, {"\xFF", true}}));
}

}  // namespace
}  // namespace nr4::interchange

#include "interchange/recipient_import.h"
#include "interchange_fixture.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace nr4::interchange {
namespace {

// Gives each test a payer to import into; payer is the number the requests carry, and a test may
// point it at another payer between imports.
class RecipientImport : public testing::InterchangeFixture {
protected:
    std::int64_t payer = 0;
    void SetUp() override { payer = addPayer("Maple Leaf Royalties"); }

    // Runs one import in one of three ways: a check only when store is false, a single pass that
    // checks and stores, or the check and the storing apart when checkedFirst is set. The outcome
    // reads the same for the last two, so tests need not know which was used.
    RecipientImportOutcome import(const std::string& csv, bool store = true, bool update = false)
    {
        nr4::testing::writeFile(startup / "in.csv", csv);
        RecipientImportRequest request;
        request.file = startup / "in.csv";
        request.programDir = startup.path();
        request.payerId = payer;
        request.updateExisting = update;
        store::FileSet set([this] { return names; });
        if (!store)
            return checkRecipientFile(set, request);
        if (!checkedFirst)
            return storeRecipientFile(set, request);
        // As the menu runs it: the rows checked and kept, then the kept rows stored.
        auto checked = checkRecipientFile(set, request, nullptr, true);
        if (!checked.isChecked())
            return checked;
        EXPECT_TRUE(checked.checkedRows);
        if (!checked.checkedRows)
            return checked;
        // The storing gets a file set of its own, so the kept rows have to carry what they need
        // and cannot lean on files the check left open.
        store::FileSet other([this] { return names; });
        auto stored = storeCheckedRows(other, request, *checked.checkedRows);
        EXPECT_TRUE(stored.problems.empty() || !stored.isStored());
        if (stored.isStored())
            stored.problems = checked.problems;  // the warnings were the check's
        return stored;
    }
    bool checkedFirst = false;
};

constexpr const char* header
    = "Identifier,Type,Surname,Given name,Initial,Name line 1,City,Province,Postal code,Country,"
      "Tax country,Tax identification number,Language,16 Gross income,17 Tax withheld,18 Exemption code\r\n";

TEST_F(RecipientImport, RepairsValuesAsSpreadsheetsBreakThem)
{
    struct Case {
        const char* row;  // after the headings
        std::map<std::string, std::string> stored;
    };
    // Amounts are stored in cents: 1,234.56 and 1 234,56 both become 123456, and 12,5 becomes
    // 1250. A1 gets back the zero a spreadsheet took from 02108 and loses the title before Jean.
    // A2 names its country in French and gets ZZ for its empty province. A3 and A4 leave the
    // country empty and get CAN and USA by the rest of the row. A4 has no amount, and its PRINT_NR
    // is 0.
    const std::vector<Case> cases{
        {"A1,1,Dupont,Mr. Jean,J.,,Boston,MA,2108,USA,United States,123,E,\"1,234.56\",0,I",
         {{"SURNAME_1", "Dupont"},
          {"GIVEN_1", "Jean"},
          {"INITIAL_1", "J"},
          {"NAME_01", "Dupont, Jean J"},
          {"PCODE", "02108"},
          {"PROV", "MA"},
          {"TAXCOUNTRYCODE", "USA"},
          {"BOX16_GROSS", "123456"},
          {"BOX18_EXEMPTCODE", "I"},
          {"PRINT_NR", "1"}}},
        {"A2,Particulier,Martin,Zoé,,,Paris,,75008,Allemagne,france,FR-9,Français,\"1 234,56\",\"12,5\",",
         {{"COUNTRY_CODE", "DEU"},
          {"PDL_COUNTRY", "61"},
          {"TAXCOUNTRYCODE", "FRA"},
          {"PDL_TAXCOUNTRY", "77"},
          {"PROV", "ZZ"},
          {"PDL_PROV", "389"},
          {"LANGUAGEISFRENCH", "1"},
          {"BOX16_GROSS", "123456"},
          {"BOX17_WITHHELD", "1250"}}},
        {"A3,3,,,,\"Smith, Jones & Co\"\"s\",Toronto,ontario,m5h2n2,,Japan,99,,100,,",
         {{"NAME_01", "Smith, Jones & Co\"s"},
          {"PROV", "ON"},
          {"COUNTRY_CODE", "CAN"},
          {"PDL_COUNTRY", "4"},
          {"PCODE", "M5H 2N2"},
          {"TAXCOUNTRYCODE", "JPN"},
          {"BOX16_GROSS", "10000"}}},
        {"A4,1,  Lee  ,Ann   ,,,Seattle,WA,98101,,USA,7,,,,",
         {{"SURNAME_1", "Lee"}, {"GIVEN_1", "Ann"}, {"COUNTRY_CODE", "USA"}, {"PRINT_NR", "0"}, {"BOX16_GROSS", "0"}}},
    };
    std::string csv = header;
    for (const auto& c : cases)
        csv += std::string(c.row) + "\r\n";
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "checked first, kept rows stored" : "one pass");
        // The second round runs the check and the storing apart and must give the same records. It
        // imports into a new payer, since A1 to A4 are already on file for the first and would
        // count as duplicates.
        checkedFirst = kept;
        if (kept)
            payer = addPayer("Kept Rows Payer", "NRX654321");
        const auto outcome = import(csv);
        ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English);
        EXPECT_EQ(outcome.inserted, 4);
        const auto stored = recipientsOf(payer);
        ASSERT_EQ(stored.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i)
            for (const auto& [field, value] : cases[i].stored)
                EXPECT_EQ(stored[i].at(field), value) << cases[i].row << " " << field;
        // The pair is the payer's recipients and those with a slip: four rows, of which A4 has no
        // amount, make 4 and 3.
        EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{4}, std::int64_t{3}));
        // The repairs that change what was typed are told.
        const auto text = problemsAsText(outcome.problems, Language::French);
        EXPECT_NE(text.find("Titre « Mr. » retiré du nom."), std::string::npos) << text;
        EXPECT_NE(text.find("Zéros de tête rétablis : 02108."), std::string::npos) << text;
    }
}

TEST_F(RecipientImport, OneBadRowAmongAThousandStoresNothing)
{
    std::string csv = "Identifier;Surname;Country;Tax country;Tax identification number;16 Gross income\n";
    // Row 700 is the only bad one, and the rows before it are valid, so a store that wrote as it
    // went would leave 699 recipients behind.
    for (int i = 1; i <= 1000; ++i)
        csv += std::to_string(i) + ";Name" + std::to_string(i) + ";GBR;GBR;X" + std::to_string(i) + ";"
            + (i == 700 ? "-5.00" : "10,00") + "\n";
    auto outcome = import(csv);
    EXPECT_TRUE(outcome.isRefused());
    ASSERT_EQ(outcome.problems.errors, 1);
    const auto& p = outcome.problems.items.back();
    // Rows are counted without the heading, so the row made with i = 700 is row 700 and not 701.
    EXPECT_EQ(p.row, 700);
    EXPECT_EQ(p.column, "16 Gross income");
    EXPECT_EQ(p.value, "-5.00");
    EXPECT_EQ(p.text(Language::English), "An amount takes no sign.");
    EXPECT_TRUE(recipientsOf(payer).empty());
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{0}, std::int64_t{0}));

    // Only the sign goes; 5.00 with a point is then taken among amounts written with a comma, so
    // the decimal mark is read cell by cell.
    const auto at = csv.find("-5.00");
    csv.replace(at, 5, "5.00");
    outcome = import(csv);
    EXPECT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English);
    EXPECT_EQ(recipientsOf(payer).size(), 1000u);
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{1000}, std::int64_t{1000}));
}

TEST_F(RecipientImport, AProblemOfNoOneColumnNamesTheFieldInTheUsersLanguage)
{
    const auto outcome = import("Identifier;Surname;Country;Tax country;Tax identification number;26 Gross income\n"
                                "1;Name;GBR;GBR;X1;10.00\n",
                                false);
    // Problems of the file as a whole have row 0, so asking for row 1 finds the one that belongs
    // to the row but to no one column.
    const auto p = std::find_if(outcome.problems.items.begin(), outcome.problems.items.end(),
                                [](const ImportProblem& i) { return i.column.empty() && i.row == 1; });
    ASSERT_NE(p, outcome.problems.items.end()) << problemsAsText(outcome.problems, Language::English);
    EXPECT_EQ(p->columnText(Language::English), "Amounts");
    EXPECT_EQ(p->columnText(Language::French), "Montants");
    // The column itself stays empty in the problem; columnText() fills in the field's name, and
    // the tab on either side shows that it takes the column's place in the text told to the user.
    EXPECT_NE(problemsAsText(outcome.problems, Language::French).find("\tMontants\t"), std::string::npos);
}

TEST_F(RecipientImport, APayerPastWhatItsCountHoldsIsRefusedAndKeepsNothing)
{
    std::string csv = "Surname;Country;Tax country;Tax identification number;16 Gross income\n";
    // 32,768 is one more than a signed 16-bit count can hold. The rows are valid in themselves, so
    // the import fails as a whole with its count and is not refused with a problem on a row.
    for (int i = 1; i <= 32768; ++i)
        csv += "Name;GBR;GBR;X" + std::to_string(i) + ";1.00\n";
    auto outcome = import(csv);
    EXPECT_TRUE(outcome.isFailed());
    EXPECT_TRUE(store::tooManyRecipients(outcome.failure)) << outcome.failure.message();
    EXPECT_EQ(outcome.failure.value("Count"), "32,768");
    EXPECT_TRUE(recipientsOf(payer).empty());
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{0}, std::int64_t{0}));

    // One row fewer fits, and the counts are the rows stored.
    csv.erase(csv.rfind("Name;"));
    outcome = import(csv);
    EXPECT_TRUE(outcome.isStored()) << outcome.failure.message();
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{32767}, std::int64_t{32767}));
}

TEST_F(RecipientImport, EachBadValueIsAProblemOnItsRowNeverCutOrChanged)
{
    // Each case puts one value in one column of a row that is otherwise valid, so the problem told
    // can only be that value's.
    struct Case {
        const char* column;
        const char* value;
        const char* problem;
    };
    // The limits sit close to what is let through: 12.345 has one decimal too many, and a plus
    // sign is refused as a minus is. Ω is valid UTF-8 but has no place in Windows-1252, the set a
    // name has to fit to be filed.
    const std::vector<Case> cases{
        {"Surname", "A name far longer than twenty", "Too long: at most 20 characters."},
        {"Surname", "Ωmega", "The character \"Ω\" cannot be filed (Windows-1252 has no such character)."},
        {"16 Gross income", "12.345", "An amount has at most two decimals."},
        {"16 Gross income", "+12", "An amount takes no sign."},
        {"16 Gross income", "twelve", "Not an amount."},
        {"Country", "Atlantis", "Unknown country: neither a code nor a name of the country list."},
        {"18 Exemption code", "K", "Unknown exemption code."},
        {"Initial", "-", "An initial is one letter."},
        {"Initial", "1", "An initial is one letter."},
        {"Type", "7",
         "Unknown recipient type: 1 to 5, or Individual, Joint account, Corporation, Trust / other, Government."},
    };
    for (const auto& c : cases) {
        // A valid row comes first, which makes the tested one row 2 and shows that the good row is
        // turned away along with the bad one.
        const std::string csv = std::string("Surname,Country,Tax country,Tax identification number,16 Gross income,")
            + "18 Exemption code,Type,Initial\n" + "Good,GBR,GBR,1,10,,1,J\n";
        std::string row = "Bad,GBR,GBR,1,10,,1";
        // Put the value in its column.
        std::vector<std::string> cols{
            "Surname",         "Country",           "Tax country", "Tax identification number",
            "16 Gross income", "18 Exemption code", "Type",        "Initial"};
        std::vector<std::string> values{"Bad", "GBR", "GBR", "1", "10", "", "1", "J."};
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i] == c.column)
                values[i] = c.value;
        row.clear();
        for (std::size_t i = 0; i < values.size(); ++i)
            row += (i ? "," : "") + values[i];
        const auto outcome = import(csv + row + "\n");
        EXPECT_TRUE(outcome.isRefused()) << c.value;
        ASSERT_FALSE(outcome.problems.items.empty()) << c.value;
        const auto& p = outcome.problems.items.back();
        EXPECT_EQ(p.row, 2) << c.value;
        EXPECT_EQ(p.column, c.column);
        EXPECT_EQ(p.value, c.value);
        EXPECT_EQ(p.text(Language::English), c.problem);
    }
    EXPECT_TRUE(recipientsOf(payer).empty());

    // Neither heading matches a field of the recipient, so the refusal is about the file's columns
    // and not about a row.
    const auto unmapped = import("Nom complet,Montant\nA,1\n");
    ASSERT_TRUE(unmapped.isRefused());
    EXPECT_EQ(unmapped.problems.items.back().text(Language::English),
              "No column of the file is matched to a field of the recipient: match the columns first.");
    const auto shortRow = import("Surname,Country\nOnly\n");
    ASSERT_TRUE(shortRow.isRefused());
    EXPECT_EQ(shortRow.problems.items.back().text(Language::French), "La rangée a 1 colonnes, les en-têtes 2.");
    nr4::testing::writeFile(startup / "in.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    RecipientImportRequest request;
    request.file = startup / "in.csv";
    request.programDir = startup.path();
    request.payerId = payer;
    store::FileSet set([this] { return names; });
    const auto binary = checkRecipientFile(set, request);
    EXPECT_TRUE(binary.isRefused());
    EXPECT_EQ(binary.problems.items.at(0).what.en,
              std::string_view("The file is not text: it holds bytes no spreadsheet writes in a CSV file."));
}

// What a spreadsheet leaves behind: cleared cells are passed over as blank
// lines are; a name line given to a person and a number the spreadsheet
// rewrote in scientific notation are refused with what to do.
TEST_F(RecipientImport, CellsASpreadsheetClearedOrDestroyed)
{
    const std::string heads
        = "Type,Surname,Name line 1,Country,Tax country,Tax identification number,16 Gross income\r\n";
    // The rows of bare commas, the row of blanks and an empty quoted cell, and the empty line are
    // all passed over: two rows are counted and no warning is given.
    const auto cleared
        = import(heads + "1,Roy,,GBR,GBR,G1,10\r\n,,,,,,\r\n  , ,\"\",,,,\r\n\r\n1,Lee,,GBR,GBR,G2,10\r\n,,,,,,\r\n");
    ASSERT_TRUE(cleared.isStored()) << problemsAsText(cleared.problems, Language::English);
    EXPECT_EQ(cleared.inserted, 2);
    EXPECT_TRUE(cleared.problems.empty()) << problemsAsText(cleared.problems, Language::English);
    EXPECT_EQ(cleared.rows, 2);

    struct Case {
        const char* row;
        const char* column;
        const char* value;
        const char* problem;  // the start of its text
    };
    // The second row has no Type and is treated as a person's, so its name line is refused as
    // well. A decimal comma in the number needs quotes in a comma file, and 1E+12 shows that a
    // number without decimals is caught too.
    const Case refused[] = {
        {"1,,Acme Holdings,GBR,GBR,G3,10", "Name line 1", "Acme Holdings",
         "An individual or a joint account is named by the Surname, Given name and Initial columns"},
        {",,Acme Holdings,GBR,GBR,G3,10", "Name line 1", "Acme Holdings",
         "An individual or a joint account is named by the Surname"},
        {"1,Roy,,GBR,GBR,1.23457E+10,10", "Tax identification number", "1.23457E+10",
         "A spreadsheet wrote this number in scientific notation"},
        {"1,Roy,,GBR,GBR,\"1,23457E+10\",10", "Tax identification number", "1,23457E+10",
         "A spreadsheet wrote this number in scientific notation"},
        {"1,Roy,,GBR,GBR,1E+12,10", "Tax identification number", "1E+12",
         "A spreadsheet wrote this number in scientific notation"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.row);
        const auto outcome = import(heads + c.row + "\r\n");
        EXPECT_TRUE(outcome.isRefused());
        ASSERT_EQ(outcome.problems.errors, 1) << problemsAsText(outcome.problems, Language::English);
        const auto& p = outcome.problems.items.back();
        EXPECT_EQ(p.column, c.column);
        EXPECT_EQ(p.value, c.value);
        EXPECT_EQ(p.text(Language::English).rfind(c.problem, 0), 0u) << p.text(Language::English);
    }
    EXPECT_EQ(recipientsOf(payer).size(), 2u);

    // A corporation keeps its name line; tax numbers that merely hold an E are no spreadsheet's doing.
    const auto kept = import(heads + "3,,Acme Holdings,GBR,GBR,GB12E+3,10\r\n1,Poe,,GBR,GBR,12E+3,10\r\n");
    // In scientific notation a spreadsheet writes one digit before the point, so 12E+3 is a tax
    // number that merely looks like it and is stored untouched, as GB12E+3 is.
    ASSERT_TRUE(kept.isStored()) << problemsAsText(kept.problems, Language::English);
    const auto stored = recipientsOf(payer);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[2].at("NAME_01"), "Acme Holdings");
    EXPECT_EQ(stored[2].at("FOREIGNSIN"), "GB12E+3");
    EXPECT_EQ(stored[3].at("FOREIGNSIN"), "12E+3");
}

// Addresses are held against the lookup file's provinces and states; a file
// that lost them fails the import with the file named, and stores nothing.
TEST_F(RecipientImport, ALookupFileWithoutProvincesFailsTheImport)
{
    const std::string csv
        = "Surname,Country,Province,Postal code,Tax country,Tax identification number,16 Gross income\n"
          "Roy,CAN,ON,K1A 0B1,GBR,1,10\n";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((startup / "English.TPS").c_str(), &db), SQLITE_OK);
    // Collations belong to one SQLite connection, so this one has to register the key order before
    // a statement touches an index that uses it.
    records::registerKeyCollation(db);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM data WHERE TOPIC = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the import opens the same file, so no lock of this connection stands in its
    // way.
    sqlite3_close(db);
    const auto outcome = import(csv);
    // Failed and not refused: the fault is not in the row, which has a Canadian address with its
    // province and postal code, but in a file the check needs.
    EXPECT_TRUE(outcome.isFailed());
    EXPECT_EQ(outcome.failure.message(), 112);
    EXPECT_NE(outcome.failure.value("File").find("English.TPS"), std::string::npos);
    EXPECT_TRUE(recipientsOf(payer).empty());
}

TEST_F(RecipientImport, AnIdentifierOnFileIsADuplicateUnlessAskedToChangeIt)
{
    const std::string first = "Identifier,Surname,Country,Tax country,Tax identification number,16 Gross income\n"
                              "R1,Old,GBR,GBR,1,10\nR2,Other,GBR,GBR,2,20\n";
    ASSERT_TRUE(import(first).isStored());
    // r1 is R1 in another case and must be found on file all the same; R3 is new, so with updating
    // allowed the file changes one recipient and adds one.
    const std::string second = "Identifier,Surname,Country,Tax country,Tax identification number,16 Gross income\n"
                               "r1,New,GBR,GBR,1,0\nR3,Third,GBR,GBR,3,30\n";
    auto outcome = import(second);
    EXPECT_TRUE(outcome.isRefused());
    EXPECT_EQ(outcome.problems.items.at(0).text(Language::English),
              "Identifier already on file for this payer (recipient 1).");
    EXPECT_EQ(recipientsOf(payer).size(), 2u);

    outcome = import(second, true, true);
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English);
    EXPECT_EQ(outcome.updated, 1);
    EXPECT_EQ(outcome.inserted, 1);
    const auto stored = recipientsOf(payer);
    ASSERT_EQ(stored.size(), 3u);
    // The recipient keeps its number and takes the file's values, the identifier's new case
    // included. An amount of 0 takes its slip away, so of three recipients two have one.
    EXPECT_EQ(stored[0].at("AUTOINC"), "1");
    EXPECT_EQ(stored[0].at("SURNAME_1"), "New");
    EXPECT_EQ(stored[0].at("USER_ID"), "r1");
    EXPECT_EQ(stored[0].at("PRINT_NR"), "0");
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{3}, std::int64_t{2}));
}

TEST_F(RecipientImport, TwoImportsOfTheSameRowsAtOnceStoreThemOnce)
{
    std::string csv = "Identifier,Surname,Country,Tax country,Tax identification number,16 Gross income\n";
    for (int i = 1; i <= 500; ++i)
        csv += "T" + std::to_string(i) + ",Name,GBR,GBR,X" + std::to_string(i) + ",1.00\n";
    nr4::testing::writeFile(startup / "same.csv", csv);
    RecipientImportRequest request;
    request.file = startup / "same.csv";
    request.programDir = startup.path();
    request.payerId = payer;

    // The second import starts while the first is storing, each with files of its own.
    struct Starter : ui::Progress {
        std::function<void()> start;
        void setText(const std::string&) override { }
        void setProgress(long long, long long) override
        {
            // std::exchange empties start before the call, so later progress cannot assign a new
            // thread over one still joinable, which would end the program.
            if (auto s = std::exchange(start, nullptr)) {
                s();
                // Give the second import time to read the recipients on file before this one commits.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        bool cancelled() const override { return false; }
    } starter;
    RecipientImportOutcome second;
    std::thread other;
    starter.start = [&] {
        // The thread builds a file set of its own and is the only writer of second, which the test
        // reads after the join.
        other = std::thread([&] {
            store::FileSet set([this] { return names; });
            second = storeRecipientFile(set, request);
        });
    };
    store::FileSet set([this] { return names; });
    const auto first = storeRecipientFile(set, request, &starter);
    ASSERT_TRUE(other.joinable());
    other.join();
    EXPECT_TRUE(first.isStored());
    EXPECT_TRUE(second.isRefused());
    // Each of the 500 rows is on file by the time the second import decides, so it has to go by
    // the identifiers as they stand when it stores, not as they stood when it first read them.
    EXPECT_EQ(second.problems.errors, 500);
    EXPECT_EQ(recipientsOf(payer).size(), 500u);
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{500}, std::int64_t{500}));
}

TEST_F(RecipientImport, KeptRowsChangeTheirRecipientsAndAreRefusedWhenTheFileMovedSinceTheCheck)
{
    checkedFirst = true;
    const std::string heads = "Identifier,Surname,Country,Tax country,Tax identification number,16 Gross income\n";
    ASSERT_TRUE(import(heads + "R1,Old,GBR,GBR,1,10\nR2,Other,GBR,GBR,2,20\n").isStored());
    auto outcome = import(heads + "r1,New,GBR,GBR,1,0\nR3,Third,GBR,GBR,3,30\n", true, true);
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English);
    EXPECT_EQ(outcome.updated, 1);
    auto stored = recipientsOf(payer);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].at("SURNAME_1"), "New");
    EXPECT_EQ(stored[0].at("PAYERAUTOINC"), std::to_string(payer));
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{3}, std::int64_t{2}));

    // R4 is checked as new, then another import stores an R4 before the kept rows are stored.
    nr4::testing::writeFile(startup / "late.csv", heads + "R4,Fourth,GBR,GBR,4,40\nR5,Fifth,GBR,GBR,5,50\n");
    RecipientImportRequest request;
    request.file = startup / "late.csv";
    request.programDir = startup.path();
    request.payerId = payer;
    store::FileSet set([this] { return names; });
    // Check and storing are called apart here, which leaves the gap in which another import can
    // change the payer's recipients. The last argument asks for the rows to be kept.
    const auto checked = checkRecipientFile(set, request, nullptr, true);
    ASSERT_TRUE(checked.isChecked());
    ASSERT_TRUE(checked.checkedRows);
    EXPECT_EQ(checked.checkedRows->size(), 2u);
    // The other import takes the identifier R4, which the check found free. import() goes through
    // its own check and file sets and so leaves the kept rows alone.
    ASSERT_TRUE(import(heads + "R4,Meanwhile,GBR,GBR,9,5\n").isStored());
    store::FileSet other([this] { return names; });
    // R5 collides with nothing and is turned away too: the kept rows are stored together or not at
    // all.
    outcome = storeCheckedRows(other, request, *checked.checkedRows);
    EXPECT_TRUE(outcome.isRefused());
    const auto why = problemsAsText(outcome.problems, Language::French);
    EXPECT_NE(why.find("Les bénéficiaires du payeur ont changé depuis la vérification du fichier"), std::string::npos)
        << why;
    stored = recipientsOf(payer);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[3].at("SURNAME_1"), "Meanwhile");
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{4}, std::int64_t{3}));

    // A check that finds an error keeps nothing.
    const auto refused = checkRecipientFile(
        set,
        [&] {
            // The lambda runs while the arguments are worked out, so the file exists before the
            // check reads it; the copied request differs only in its file.
            nr4::testing::writeFile(startup / "bad.csv", heads + "R6,Sixth,GBR,GBR,6,-1\n");
            auto r = request;
            r.file = startup / "bad.csv";
            return r;
        }(),
        nullptr, true);
    EXPECT_TRUE(refused.isRefused());
    EXPECT_FALSE(refused.checkedRows);
}

}  // namespace
}  // namespace nr4::interchange

#include "interchange/csv_export.h"

namespace nr4::interchange {
namespace {

TEST_F(RecipientImport, ExportThenImportGivesBackTheSameRecordsAndNoFormulas)
{
    // The third row fills its cells with texts that begin with =, @, - and +, which a spreadsheet
    // can take for formulas. The - cell also holds a comma, so it needs quotes as well as the
    // guard.
    const std::string csv = std::string(header)
        + "A1,1,Dupont,Jean,J,,Boston,MA,02108,USA,USA,123,E,1234.56,10.00,I\r\n"
          "A2,1,Martin,Zoé,,,Paris,,75008,FRA,FRA,FR-9,F,\"1 234,56\",,\r\n"
          "=A3,3,,,,@Risk Ltd,\"-Lyon, Rhône\",,,FRA,FRA,+33,,5,,\r\n";
    const auto first = import(csv);
    ASSERT_TRUE(first.isStored()) << problemsAsText(first.problems, Language::English);
    const std::filesystem::path out = startup / "out.csv";
    store::FileSet set([this] { return names; });
    // French headings are asked for, so the way back also shows that the import knows the export's
    // own headings in that language.
    const auto exported = exportRecipients(set, {payer}, out, Language::French);
    ASSERT_EQ(exported.end, ui::RunEnd::Completed) << exported.error;
    EXPECT_EQ(exported.rows, 3);
    const auto text = nr4::testing::readFile(out);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFPayeur,", 0), 0u) << text.substr(0, 80);
    // An apostrophe goes before each such text, inside the quotes where there are any, so that a
    // spreadsheet does not work it out as a formula. The import takes it off again, or the records
    // compared below would differ.
    EXPECT_NE(text.find(",'=A3,"), std::string::npos);
    EXPECT_NE(text.find(",'@Risk Ltd,"), std::string::npos);
    EXPECT_NE(text.find(",\"'-Lyon, Rhône\","), std::string::npos);
    EXPECT_NE(text.find(",'+33,"), std::string::npos);

    const auto before = recipientsOf(payer);
    // Another payer, because the identifiers are on file for the first and would be refused there.
    payer = addPayer("Second Payer", "NRX654321");
    RecipientImportRequest request;
    request.file = out;
    request.programDir = startup.path();
    request.payerId = payer;
    store::FileSet again([this] { return names; });
    const auto back = storeRecipientFile(again, request);
    ASSERT_TRUE(back.isStored()) << problemsAsText(back.problems, Language::English);
    const auto after = recipientsOf(payer);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        for (const auto& [field, value] : before[i]) {
            if (field != "AUTOINC" && field != "PAYERAUTOINC") {
                EXPECT_EQ(after[i].at(field), value) << i << " " << field;
            }
        }
}

}  // namespace
}  // namespace nr4::interchange

#include "platform/text/windows1252.h"
#include "platform/ui/ui.h"

namespace nr4::interchange {
namespace {

// Cancel pressed once the import has told its progress n times.
class CancelAfter : public ui::Progress {
public:
    // n counts calls of setProgress, not rows or setText: with 3, cancelled() answers true from
    // the third call on and stays so.
    explicit CancelAfter(int n)
        : m_n(n)
    {
    }
    void setText(const std::string&) override { }
    void setProgress(long long, long long) override { ++m_calls; }
    bool cancelled() const override { return m_calls >= m_n; }

private:
    int m_n;
    int m_calls = 0;
};

TEST_F(RecipientImport, FrenchHeadingsInAWindows1252FileAndCancelBeforeTheEndStoresNothing)
{
    std::string csv = "Code de tri;Genre;Nom de famille;Prénom;Pays;Pays de résidence aux fins de l'impôt;"
                      "Numéro d'identification aux fins de l'impôt;16 Revenu brut\r\n";
    for (int i = 1; i <= 500; ++i)
        csv += "F" + std::to_string(i) + ";Particulier;Lévesque;Zoé;Belgique;Belgique;BE" + std::to_string(i)
            + ";\"1 000,00\"\r\n";
    // Turned into Windows-1252 bytes first; the result can be read with * because every character
    // of this text exists in that set.
    nr4::testing::writeFile(startup / "fr.csv", *text::toWindows1252(csv));
    RecipientImportRequest request;
    request.file = startup / "fr.csv";
    request.programDir = startup.path();
    request.payerId = payer;
    {
        // The block closes the cancelled import's files before the recipients are counted and the
        // file is imported again.
        store::FileSet set([this] { return names; });
        CancelAfter cancel(3);
        EXPECT_TRUE(storeRecipientFile(set, request, &cancel).isCancelled());
    }
    EXPECT_TRUE(recipientsOf(payer).empty());
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{0}, std::int64_t{0}));

    store::FileSet set([this] { return names; });
    const auto outcome = storeRecipientFile(set, request);
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::French);
    const auto stored = recipientsOf(payer);
    ASSERT_EQ(stored.size(), 500u);
    EXPECT_EQ(stored[0].at("NAME_01"), "Lévesque, Zoé");
    EXPECT_EQ(stored[0].at("COUNTRY_CODE"), "BEL");
    EXPECT_EQ(stored[0].at("BOX16_GROSS"), "100000");
}

}  // namespace
}  // namespace nr4::interchange

namespace nr4::interchange {
namespace {

TEST_F(RecipientImport, AFileWithUtf8AndStrayBytesRefusesTheirRowsAndTellsItsEncoding)
{
    std::string csv = "Surname,City,Country,Tax country,Tax identification number,16 Gross income\n";
    // Row 4 has ü as the single byte 0xFC, the other nine have é as two UTF-8 bytes, so the file
    // reads as UTF-8 and only row 4 is at fault.
    for (int i = 1; i <= 10; ++i)
        csv += "Roy" + std::to_string(i) + ","
            + (i == 4 ? "M\xFCnchen"
                      : "Amsterdam M\xC3\xA9"
                        "dia")
            + ",NLD,NLD,N" + std::to_string(i) + ",10\n";
    const auto outcome = import(csv);
    EXPECT_TRUE(outcome.isRefused());
    ASSERT_EQ(outcome.problems.errors, 1) << problemsAsText(outcome.problems, Language::English);
    const auto& p = outcome.problems.items.back();
    EXPECT_EQ(p.row, 4);
    EXPECT_EQ(p.text(Language::English), "The row holds bytes that are not text in the file's encoding (UTF-8).");
    const auto text = problemsAsText(outcome.problems, Language::French);
    EXPECT_EQ(text.rfind("Codage du fichier : UTF-8, bien que des rangées contiennent des octets qui ne sont pas "
                         "de l'UTF-8\nRangée\t",
                         0),
              0u)
        << text;
    EXPECT_TRUE(recipientsOf(payer).empty());
    // Here the stray bytes are in the headings and the row below is valid UTF-8, which makes the
    // file UTF-8. One problem is told, for the headings, and none for the row.
    const auto headings = import("Surname,Ville \xE0 l'\xE9tranger\nM\xC3\xBCller,Bonn\n");
    EXPECT_TRUE(headings.isRefused());
    ASSERT_EQ(headings.problems.items.size(), 1u);
    EXPECT_EQ(headings.problems.items[0].text(Language::English),
              "The headings hold bytes that are not text in the file's encoding (UTF-8).");

    // Without the stray byte every row is read as the UTF-8 it is.
    csv.replace(csv.find("M\xFCnchen"), 7, "M\xC3\xBCnchen");
    const auto clean = import(csv);
    ASSERT_TRUE(clean.isStored()) << problemsAsText(clean.problems, Language::English);
    EXPECT_EQ(clean.problems.encoding.en, "UTF-8");
    const auto stored = recipientsOf(payer);
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored[0].at("CITY"), "Amsterdam Média");
    EXPECT_EQ(stored[3].at("CITY"), "München");
}

// A control character is refused on its row with the rule the check before
// filing holds stored texts to; nothing of the file is stored.
TEST_F(RecipientImport, AControlCharacterInAnyTextRefusesItsRow)
{
    struct Case {
        const char* surname;  // as in the file
        const char* city;
        const char* column;
        std::string value;
        const char* code;
    };
    // The code told is the decimal one of the first control character: 13 for the carriage return
    // of a quoted line break, 27 for 0x1B, and 133 for U+0085, which is two bytes in UTF-8 and has
    // to be found as a character, not as a byte.
    const Case cases[] = {
        {"\"Sm\r\nith\"", "Lyon", "Surname", "Sm\r\nith", "13"},
        {"A\tB", "Lyon", "Surname", "A\tB", "9"},
        {"Roy", "Lyon\x1B[31m", "City", "Lyon\x1B[31m", "27"},
        {"Roy", "Ly\xC2\x85on", "City", "Ly\xC2\x85on", "133"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto outcome
            = import(std::string("Surname,City,Country,Tax country,Tax identification number,16 Gross income\n")
                     + "Good,Paris,FRA,FRA,F1,10\n" + c.surname + "," + c.city + ",FRA,FRA,F2,10\n");
        EXPECT_TRUE(outcome.isRefused());
        ASSERT_EQ(outcome.problems.errors, 1) << problemsAsText(outcome.problems, Language::English);
        const auto& p = outcome.problems.items.back();
        EXPECT_EQ(p.row, 2);
        EXPECT_EQ(p.column, c.column);
        EXPECT_EQ(p.value, c.value);
        EXPECT_EQ(p.text(Language::French),
                  "Contient un caractère de contrôle (code " + std::string(c.code) + "), qui ne peut être produit.");
    }
    EXPECT_TRUE(recipientsOf(payer).empty());
}

// A spreadsheet laid out one row a slip, "NR4" in its first heading, as an
// office's templates for another program are.
class SlipLayoutImport : public RecipientImport {
protected:
    static constexpr const char* heads
        = "NR4,LASTNAME1,FIRSTNAME1,INITIAL1,LASTNAME2,FIRSTNAME2,INITIAL2,NAME1,NAME2,ADDRESS1,ADDRESS2,CITY,PROV,"
          "POSTAL,COUNTRY,SLIPSTATUS,TAXYEAR,RECTYPE,COUNTRYCODE,PAYERID,SIN,INCOMECODE1,CURRENCYCODE1,INCOME1,TAX1,"
          "EXEMPTIONCODE1,NULL,INCOMECODE2,CURRENCYCODE2,INCOME2,TAX2,EXEMPTIONCODE2,NULL\r\n";

    void SetUp() override
    {
        // The base comes first because it adds the payer that is then given an identifier, an
        // income code and a currency. The layout's rows name these too and are held against them.
        RecipientImport::SetUp();
        changePayer(payer, [](records::Record& p) {
            p.setText(store::pyr("USER_ID"), "MLR1");
            p.setText(store::pyr("INCCODE01"), "11");
            p.setText(store::pyr("CURRENCYCODE01"), "USD");
        });
    }

    // Changes a stored payer in place: the record is cleared, the key field set and the payer
    // fetched by it, then the changed record is written back. The callback gets the record as
    // stored, so the fields it leaves alone keep their values.
    void changePayer(std::int64_t id, const std::function<void(records::Record&)>& change)
    {
        ASSERT_TRUE(files->open(store::FileId::Payer));
        auto& payers = files->file(store::FileId::Payer);
        payers.record().clear();
        payers.record().setNumber(store::pyr("AUTOINC"), id);
        ASSERT_TRUE(payers.fetch("KeyAutoInc"));
        change(payers.record());
        ASSERT_TRUE(payers.change());
        files->close(store::FileId::Payer);
    }
};

TEST_F(SlipLayoutImport, ATemplateWithTheLayoutsHeadingsIsImportedWhole)
{
    // The rows name the payer in three ways: by its identifier MLR1, by its account number in
    // small letters and with a space, and not at all. Status, year and codes may likewise be left
    // empty, and usd matches USD.
    const std::string csv = std::string(heads)
        + "NR4,Dupont,Jean,J,,,,,,12 Main St,,Boston,MA,02108,USA,O,2016,1,GBR,MLR1,GB-123,11,usd,\"1,000.00\","
          "250.00,,notes,,,,,,x\r\n"
          "NR4,Martin,Anne,,Martin,Paul,P,,,3 rue Royale,,Paris,,75008,FRA,Original,2016,2,FRA,nrx 123456,FR-9,11,"
          "USD,500,125,,,0,CAD,10,2.50,,\r\n"
          "NR4,,,,,,,Acme Holdings Ltd,Attn Treasury,1 Bay Rd,,Tokyo,,100-0001,JPN,,,3,JPN,,JP-77,,,2000,500,,,,,"
          ",,,\r\n";
    const auto outcome = import(csv);
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English);
    // The first column and those headed NULL are passed over without a word.
    EXPECT_TRUE(outcome.problems.empty()) << problemsAsText(outcome.problems, Language::English);
    const auto stored = recipientsOf(payer);
    ASSERT_EQ(stored.size(), 3u);
    // COUNTRY is the address and COUNTRYCODE the tax country, so the first row has USA and GBR.
    // SIN goes to FOREIGNSIN, the status O becomes REPORTCODE 0, and 2.50 in the second income
    // line is 250 cents in BOX27_WITHHELD. The second person of the joint account fills the fields
    // ending in 2.
    const std::vector<std::map<std::string, std::string>> expected{
        {{"RCPTTYPE", "1"},
         {"SURNAME_1", "Dupont"},
         {"GIVEN_1", "Jean"},
         {"INITIAL_1", "J"},
         {"NAME_01", "Dupont, Jean J"},
         {"ADDR_01", "12 Main St"},
         {"CITY", "Boston"},
         {"PROV", "MA"},
         {"PCODE", "02108"},
         {"COUNTRY_CODE", "USA"},
         {"TAXCOUNTRYCODE", "GBR"},
         {"FOREIGNSIN", "GB-123"},
         {"REPORTCODE", "0"},
         {"BOX16_GROSS", "100000"},
         {"BOX17_WITHHELD", "25000"}},
        {{"RCPTTYPE", "2"},
         {"SURNAME_2", "Martin"},
         {"GIVEN_2", "Paul"},
         {"INITIAL_2", "P"},
         {"COUNTRY_CODE", "FRA"},
         {"TAXCOUNTRYCODE", "FRA"},
         {"BOX16_GROSS", "50000"},
         {"BOX26_GROSS", "1000"},
         {"BOX27_WITHHELD", "250"}},
        {{"RCPTTYPE", "3"},
         {"NAME_01", "Acme Holdings Ltd"},
         {"NAME_02", "Attn Treasury"},
         {"SURNAME_1", ""},
         {"COUNTRY_CODE", "JPN"},
         {"PROV", "ZZ"},
         {"FOREIGNSIN", "JP-77"},
         {"BOX16_GROSS", "200000"}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (const auto& [field, value] : expected[i])
            EXPECT_EQ(stored[i].at(field), value) << "row " << i + 1 << " " << field;
    EXPECT_EQ(countsOf(payer), std::make_pair(std::int64_t{3}, std::int64_t{3}));

    // The layout is told by its first heading: elsewhere "Country code" is the address's country.
    EXPECT_EQ(mappingFromHeadings({"COUNTRYCODE"}).at(0), Column::Country);
    // The same heading maps to another field once NR4 stands first, so the headings have to be
    // read as a set and not one by one.
    EXPECT_EQ(mappingFromHeadings({"NR4", "COUNTRYCODE"}).at(1), Column::TaxCountry);
}

TEST_F(SlipLayoutImport, ARowThatIsNotOfThePayerImportedIntoIsRefusedWithWhy)
{
    // A second payer on file lets a row name a payer that exists but is not the one imported into,
    // by identifier or by account number; NRZ999999 belongs to neither.
    const auto second = addPayer("Second Payer", "NRY111111");
    changePayer(second, [](records::Record& p) { p.setText(store::pyr("USER_ID"), "OTHER1"); });
    const std::vector<std::string> columns{"SLIPSTATUS",    "TAXYEAR",     "PAYERID",      "INCOMECODE1",
                                           "CURRENCYCODE1", "INCOMECODE2", "CURRENCYCODE2"};
    const std::vector<std::string> good{"O", "2016", "MLR1", "11", "USD", "00", "CAD"};
    // Builds a file of one row that matches the payer and one made of the values given, so a
    // case's fault is on row 2 and nowhere else. columns, good and values run side by side and
    // must have the same length.
    const auto fileWith = [&](const std::vector<std::string>& values) {
        std::string csv = "NR4,LASTNAME1,COUNTRY,COUNTRYCODE,SIN,INCOME1";
        for (const auto& c : columns)
            csv += "," + c;
        csv += "\nNR4,Good,GBR,GBR,1,10";
        for (const auto& v : good)
            csv += "," + v;
        csv += "\nNR4,Bad,GBR,GBR,2,10";
        for (const auto& v : values)
            csv += "," + v;
        return csv + "\n";
    };
    struct Case {
        const char* column;
        const char* value;
        const char* problem;
    };
    // other1 and NRY 111111 are found in spite of case and space, and the text names the payer to
    // use instead. A is a known status but not this payer's, Revised is no status at all, and the
    // two get different texts.
    const std::vector<Case> cases{
        {"PAYERID", "other1",
         "The row is for another payer on file (Second Payer (OTHER1)), not for the payer imported into: import it "
         "into that payer."},
        {"PAYERID", "NRY 111111",
         "The row is for another payer on file (Second Payer (OTHER1)), not for the payer imported into: import it "
         "into that payer."},
        {"PAYERID", "NRZ999999", "No payer on file has this identifier or NR account number."},
        {"TAXYEAR", "2017", "The row is of another tax year: the payer imported into files 2016."},
        {"SLIPSTATUS", "A", "The payer's data is original: every slip imported into it is original."},
        {"SLIPSTATUS", "Revised", "Unknown slip status: Original, Amended or Cancelled (O, A or C)."},
        {"INCOMECODE1", "12",
         "Not the payer's (11): the records of 2016 hold the income code and currency of a line per payer, so every "
         "slip carries its payer's. Import the row into a payer with these codes, or change the payer's."},
        {"CURRENCYCODE2", "USD",
         "Not the payer's (CAD): the records of 2016 hold the income code and currency of a line per payer, so every "
         "slip carries its payer's. Import the row into a payer with these codes, or change the payer's."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + c.value);
        auto values = good;
        values[static_cast<std::size_t>(std::find(columns.begin(), columns.end(), c.column) - columns.begin())]
            = c.value;
        const auto outcome = import(fileWith(values));
        EXPECT_TRUE(outcome.isRefused());
        ASSERT_EQ(outcome.problems.errors, 1) << problemsAsText(outcome.problems, Language::English);
        const auto& p = outcome.problems.items.back();
        EXPECT_EQ(p.row, 2);
        EXPECT_EQ(p.column, c.column);
        EXPECT_EQ(p.value, c.value);
        EXPECT_EQ(p.text(Language::English), c.problem);
    }
    EXPECT_TRUE(recipientsOf(payer).empty());

    // An amended payer takes amended slips only.
    changePayer(payer, [](records::Record& p) { p.setText(store::pyr("DATAORGAMCXL"), "2"); });
    // The values given now suit the payer and the first row's O no longer does, so the refusal is
    // on row 1.
    const auto original = import(fileWith({"A", "2016", "MLR1", "11", "USD", "00", "CAD"}));
    ASSERT_TRUE(original.isRefused());
    EXPECT_EQ(original.problems.items.back().row, 1);
    EXPECT_EQ(original.problems.items.back().text(Language::French),
              "Les données du payeur sont modifiées : tout feuillet importé chez lui est modifié.");
    // find() takes the first match, the status of the first row. Written out in full it counts the
    // same as A in the second, and both give REPORTCODE 1.
    auto amended = fileWith({"A", "2016", "MLR1", "11", "USD", "00", "CAD"});
    amended.replace(amended.find(",O,"), 3, ",Amended,");
    const auto stored = import(amended);
    ASSERT_TRUE(stored.isStored()) << problemsAsText(stored.problems, Language::English);
    const auto recipients = recipientsOf(payer);
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0].at("REPORTCODE"), "1");
    EXPECT_EQ(recipients[1].at("REPORTCODE"), "1");
}

}  // namespace
}  // namespace nr4::interchange

#include "store/tax_year.h"

namespace nr4::interchange {
namespace {

// The same imports into the files of a later working year, whose recipients
// hold their own codes and, from 2026, their Canadian number.
class YearImport : public SlipLayoutImport {
protected:
    // Points the file names at the year's payer and recipient files and only then runs the base
    // SetUp, which adds the payer to the files that names gives. The other way round the payer
    // would not be in the year's file.
    void openYear(int year)
    {
        const auto described = store::TaxYear::described(year);
        ASSERT_TRUE(described);
        names.year = year;
        names.fileParent = store::payerFilePath(startup.path().string() + "/", *described);
        names.fileChild = store::recipientFilePath(startup.path().string() + "/", *described);
        SlipLayoutImport::SetUp();
    }
    // Does nothing: the base SetUp waits for openYear(), because the payer can only be added once
    // the year's files are known. A test that does not call openYear() has no payer.
    void SetUp() override { }

    // Writes each problem as severity, row, column and English text, as in error 2 [INCOMECODE1]
    // followed by the message, so a whole list can be compared in order. Row 0 is a problem of the
    // file and not of a row.
    static std::vector<std::string> problemLines(const ProblemList& problems)
    {
        std::vector<std::string> lines;
        for (const auto& p : problems.items)
            lines.push_back(std::string(p.severity == Severity::Error ? "error " : "warning ") + std::to_string(p.row)
                            + " [" + p.column + "] " + p.text(Language::English));
        return lines;
    }
};

constexpr const char* yearHeader
    = "Identifier,Surname,Country,Tax country,Tax identification number,16 Gross income,26 Gross income,"
      "Income line 1 code,Income line 1 currency,Income line 2 code,Income line 2 currency,Kind of Canadian number,"
      "Canadian identification number\r\n";

TEST_F(YearImport, TheRecipientsOwnCodesAndCanadianNumberAreColumnsOfTheirYear)
{
    openYear(2026);
    struct Case {
        const char* cells;  // the last seven columns
        std::map<std::string, std::string> stored;  // empty: refused
        const char* problem = "";
    };
    // Values are brought to one form before they are stored: eur becomes EUR, 2 becomes 02, 123
    // 456 789 loses its blanks, BN becomes bn and rc0001 becomes RC0001. The shape is checked
    // against the kind, so the nine digits that do for sin are refused for bn, which wants
    // 999999999AA9999, and for trust.
    const std::vector<Case> cases{
        {"12,eur,,,sin,123 456 789",
         {{"SLIPINCCODE01", "12"}, {"SLIPCURRENCY01", "EUR"}, {"CINKIND", "sin"}, {"CIN", "123456789"}}},
        {"2,,11,USD,BN,123456789rc0001",
         {{"SLIPINCCODE01", "02"},
          {"SLIPINCCODE02", "11"},
          {"SLIPCURRENCY02", "USD"},
          {"CINKIND", "bn"},
          {"CIN", "123456789RC0001"}}},
        {",,,,trust,T12345678", {{"SLIPINCCODE01", ""}, {"CINKIND", "trust"}, {"CIN", "T12345678"}}},
        {",,,,,", {{"CINKIND", ""}, {"CIN", ""}}},
        {",,,,sin,12345678",
         {},
         "[Canadian identification number] A Canadian number of this kind has the shape 999999999 (9 a digit, A a "
         "letter)."},
        {",,,,bn,123456789",
         {},
         "[Canadian identification number] A Canadian number of this kind has the shape 999999999AA9999 (9 a digit, "
         "A a letter)."},
        {",,,,trust,123456789",
         {},
         "[Canadian identification number] A Canadian number of this kind has the shape A99999999 (9 a digit, A a "
         "letter)."},
        {",,,,ssn,123456789",
         {},
         "[Kind of Canadian number] \"ssn\" is not a kind of Canadian number (sin, bn or trust)."},
        {",,,,,123456789", {}, "[Kind of Canadian number] A Canadian number is given without its kind."},
        {",,,,sin,1.23457E+08", {}, "[Canadian identification number] A spreadsheet wrote this number in scientific"},
        {"XX,,,,,", {}, "[Income line 1 code] \"XX\" is not an income code of the lookup list."},
        {",,,XYZ,,", {}, "[Income line 2 currency] \"XYZ\" is not a currency code of the lookup list."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.cells);
        const std::string id = "R" + std::to_string(i);
        const auto outcome
            = import(std::string(yearHeader) + id + ",Dupont,GBR,GBR,123,10.00,5.00," + c.cells + "\r\n");
        // An empty map means the row is to be refused. The row of empty cells is not such a case:
        // its map names fields, with empty values, and it is stored.
        if (c.stored.empty()) {
            EXPECT_TRUE(outcome.isRefused());
            const auto lines = problemLines(outcome.problems);
            ASSERT_EQ(lines.size(), 1u) << problemsAsText(outcome.problems, Language::English);
            EXPECT_EQ(lines[0].rfind(std::string("error 1 ") + c.problem, 0), 0u) << lines[0];
            continue;
        }
        ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English);
        EXPECT_TRUE(outcome.problems.empty()) << problemsAsText(outcome.problems, Language::English);
        // Stored rows add up under one payer, each with an identifier made from its index, so the
        // newest is the last.
        const auto stored = recipientsOf(payer);
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(stored.back().at("USER_ID"), id);
        for (const auto& [field, value] : c.stored)
            EXPECT_EQ(stored.back().at(field), value) << field;
    }
}

TEST_F(YearImport, AColumnTheYearsRecordsDoNotHoldIsLeftOutWithWhy)
{
    for (int year : {2016, 2025}) {
        SCOPED_TRACE(year);
        openYear(year);
        const auto outcome = import(std::string(yearHeader) + "A1,Dupont,GBR,GBR,123,10.00,,11,,,,sin,123456789\r\n");
        ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English);
        std::vector<std::string> expected;
        // 2016 has neither the recipient's codes nor the Canadian number, 2025 has the codes only,
        // so six columns are left out in the first case and two in the second.
        const std::vector<std::string> notHeld = year == 2016
            ? std::vector<std::string>{"Income line 1 code",      "Income line 1 currency",
                                       "Income line 2 code",      "Income line 2 currency",
                                       "Kind of Canadian number", "Canadian identification number"}
            : std::vector<std::string>{"Kind of Canadian number", "Canadian identification number"};
        for (const auto& h : notHeld)
            expected.push_back("warning 0 [" + h + "] Column not imported: the records of " + std::to_string(year)
                               + " do not hold this field.");
        EXPECT_EQ(problemLines(outcome.problems), expected);
        const auto stored = recipientsOf(payer);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].count("CIN"), 0u);
        EXPECT_EQ(stored[0].count("SLIPINCCODE01"), year == 2016 ? 0u : 1u);
        if (year == 2025) {
            // The payer's code is 11 as well, and the recipient still keeps the 11 given in its
            // own column. In the slip layout a code equal to the payer's is stored empty instead.
            EXPECT_EQ(stored[0].at("SLIPINCCODE01"), "11");
        }
        EXPECT_EQ(outcome.problems.items[0]
                      .text(Language::French)
                      .rfind("Colonne non importée : les dossiers de " + std::to_string(year), 0),
                  0u);
        // Clears the year and its file names before the next round; the program folder goes with
        // them and has to be set again.
        names = {};
        names.programDir = startup.path();
    }
}

// Offices' templates hold a code on every row: from 2025 the slip keeps its
// own where it is not the payer's; in 2016 a row must carry its payer's.
TEST_F(YearImport, TheSlipLayoutsCodesAreTheRecipientsOwnFrom2025)
{
    // The first row carries the payer's 11 and USD and leaves the second line empty; the second
    // row differs from the payer in all four codes, 02 against 11, EUR against USD, 11 against 00
    // and USD against CAD.
    const std::string csv = "NR4,LASTNAME1,COUNTRY,COUNTRYCODE,SIN,INCOMECODE1,CURRENCYCODE1,INCOME1,INCOMECODE2,"
                            "CURRENCYCODE2,INCOME2\r\n"
                            "NR4,Same,GBR,GBR,1,11,usd,10,,,\r\n"
                            "NR4,Other,GBR,GBR,2,2,EUR,10,11,usd,5\r\n";
    openYear(2016);
    const auto refused = import(csv);
    EXPECT_TRUE(refused.isRefused());
    const std::vector<std::string> expected{
        "error 2 [INCOMECODE1] Not the payer's (11): the records of 2016 hold the income code and currency of a "
        "line per payer, so every slip carries its payer's. Import the row into a payer with these codes, or change "
        "the payer's.",
        "error 2 [CURRENCYCODE1] Not the payer's (USD): the records of 2016 hold the income code and currency of a "
        "line per payer, so every slip carries its payer's. Import the row into a payer with these codes, or change "
        "the payer's.",
        "error 2 [INCOMECODE2] Not the payer's (00): the records of 2016 hold the income code and currency of a line "
        "per payer, so every slip carries its payer's. Import the row into a payer with these codes, or change the "
        "payer's.",
        "error 2 [CURRENCYCODE2] Not the payer's (CAD): the records of 2016 hold the income code and currency of a "
        "line per payer, so every slip carries its payer's. Import the row into a payer with these codes, or change "
        "the payer's.",
    };
    EXPECT_EQ(problemLines(refused.problems), expected);

    names = {};
    names.programDir = startup.path();
    openYear(2025);
    const auto outcome = import(csv);
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English);
    const auto stored = recipientsOf(payer);
    ASSERT_EQ(stored.size(), 2u);
    // Row 1 has the payer's codes and keeps none of its own, so its fields are empty; row 2
    // differs and stores all four, 2 as 02.
    const std::vector<std::map<std::string, std::string>> codes{
        {{"SLIPINCCODE01", ""}, {"SLIPCURRENCY01", ""}, {"SLIPINCCODE02", ""}, {"SLIPCURRENCY02", ""}},
        {{"SLIPINCCODE01", "02"}, {"SLIPCURRENCY01", "EUR"}, {"SLIPINCCODE02", "11"}, {"SLIPCURRENCY02", "USD"}},
    };
    for (std::size_t i = 0; i < codes.size(); ++i)
        for (const auto& [field, value] : codes[i])
            EXPECT_EQ(stored[i].at(field), value) << "row " << i + 1 << " " << field;

    // A code of no list is refused at its column.
    const auto bad = import("NR4,LASTNAME1,COUNTRY,COUNTRYCODE,SIN,INCOMECODE1,INCOME1\r\nNR4,Bad,GBR,GBR,3,XX,10\r\n");
    EXPECT_TRUE(bad.isRefused());
    EXPECT_EQ(problemLines(bad.problems),
              std::vector<std::string>{"error 1 [INCOMECODE1] \"XX\" is not an income code of the lookup list."});
}

TEST_F(YearImport, AnExportOf2026ImportsBackUnchanged)
{
    openYear(2026);
    // One row for each kind of Canadian number, with both income lines coded, none coded and only
    // the first, so that empty cells make the round trip too.
    const auto first = import(std::string(yearHeader)
                              + "A1,Dupont,GBR,GBR,123,10.00,5.00,12,EUR,11,USD,sin,123456789\r\n"
                                "A2,Martin,FRA,FRA,FR-9,20.00,,,,,,bn,123456789RC0001\r\n"
                                "A3,Royale,FRA,FRA,FR-8,1.00,,11,USD,,,trust,T12345678\r\n");
    ASSERT_TRUE(first.isStored()) << problemsAsText(first.problems, Language::English);
    for (const auto language : {Language::English, Language::French}) {
        const std::filesystem::path out = startup / "out.csv";
        store::FileSet set([this] { return names; });
        const auto exported = exportRecipients(set, {payer}, out, language);
        ASSERT_EQ(exported.end, ui::RunEnd::Completed) << exported.error;
        const auto text = nr4::testing::readFile(out);
        // The French check takes only the last two headings, the English one all six that
        // recipients of 2026 have beyond those of 2016.
        EXPECT_NE(text.find(language == Language::English
                                ? ",Income line 1 code,Income line 1 currency,Income line 2 code,Income line 2 "
                                  "currency,Kind of Canadian number,Canadian identification number\r\n"
                                : ",Genre de numéro canadien,Numéro d'identification canadien\r\n"),
                  std::string::npos)
            << text.substr(0, 600);

        const auto before = recipientsOf(payer);
        // Each language goes into a payer of its own, where A1 to A3 are not yet on file. payer
        // itself stays the source of both exports.
        const auto into = addPayer(language == Language::English ? "Second Payer" : "Third Payer", "NRX654321");
        RecipientImportRequest request;
        request.file = out;
        request.programDir = startup.path();
        request.payerId = into;
        store::FileSet again([this] { return names; });
        const auto back = storeRecipientFile(again, request);
        ASSERT_TRUE(back.isStored()) << problemsAsText(back.problems, Language::English);
        // Not even a warning may come, so each exported column is either imported or passed over
        // in silence.
        EXPECT_TRUE(back.problems.empty()) << problemsAsText(back.problems, Language::English);
        const auto after = recipientsOf(into);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            for (const auto& [field, value] : before[i])
                if (field != "AUTOINC" && field != "PAYERAUTOINC") {
                    EXPECT_EQ(after[i].at(field), value) << i << " " << field;
                }
        EXPECT_EQ(after[1].at("CIN"), "123456789RC0001");
    }

    // The payers of the year with their amendment note.
    changePayer(payer, [](records::Record& p) { p.setText(store::pyrLater("AMENDMENTNOTE"), "Box 16, corrected"); });
    store::FileSet set([this] { return names; });
    // The payers' export, with the note as its last column. The note holds a comma and so has to
    // come out in quotes.
    ASSERT_EQ(exportPayers(set, startup / "payers.csv", Language::French).end, ui::RunEnd::Completed);
    const auto payers = nr4::testing::readFile(startup / "payers.csv");
    EXPECT_NE(payers.find(",Impôt retenu total,Note de modification\r\n"), std::string::npos) << payers;
    EXPECT_NE(payers.find(",\"Box 16, corrected\"\r\n"), std::string::npos) << payers;
}

}  // namespace
}  // namespace nr4::interchange
