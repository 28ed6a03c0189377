/*
 * Imports XML returns into temporary data directories and checks the records stored, the problems
 * told and the files left on disk. Most tests edit one template document, slipReturn, with small
 * text helpers, write it to the data directory and pass it to the fixture's import, which works on
 * a file set of its own. The round-trip tests file demonstration data, import the resulting
 * document, file again and compare the bytes. XmlYearImport points the shared names at the files
 * of another year, which later imports and reads then follow.
 */
#include "interchange/xml_import.h"

#include "filing/file_command.h"
#include "demo/demo_data.h"
#include "interchange_fixture.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "support/lookup_files.h"
#include "store/lookup_file.h"
#include "store/users_file.h"
#include "store/payer_file.h"
#include "store/transmitter_file.h"
#include "store/tax_year.h"
#include "store/year_records.h"

#include <algorithm>
#include <sstream>

namespace nr4::interchange {
namespace {

namespace fs = std::filesystem;

// Files the return of dir with a fixed submission number and a fixed random part, so both
// directories of a round trip produce the same file name, NR4-2016-ORG-007-31415926.xml, and their
// bytes can be compared. The 7 is padded to three digits there. The settings directory comes from
// the caller, so that two data directories can have one each.
int fileReturn(const fs::path& dir, const nr4::testing::TempDir& settings, std::string& out, std::string& err)
{
    std::string error;
    auto options = filing::parseFileCommand({"--submission", "7", "--payers", "all", "--random", "31415926"}, error);
    EXPECT_TRUE(options) << error;
    std::ostringstream o, e;
    const int status = filing::runFileCommand(*options, dir, settings.path(), o, e);
    out = o.str();
    err = e.str();
    return status;
}

// Adds a settings directory for the filing runs and an import in one call. The tests look at the
// records through the fixture's own files, not through the set that an import uses.
class XmlImport : public testing::InterchangeFixture {
protected:
    nr4::testing::TempDir settings;

    // Each call builds a new FileSet whose callback returns the fixture's names, so a test that
    // changes names sends its next import to other files. With store false the document is checked
    // through checkXmlReturn instead of being stored.
    XmlImportOutcome import(const fs::path& xml, bool store = true, bool replace = false)
    {
        XmlImportRequest request;
        request.file = xml;
        request.programDir = startup.path();
        request.replaceExisting = replace;
        store::FileSet set([this] { return names; });
        // The parameter called store does not hide the namespace here: before :: the language
        // considers only namespaces, types and templates whose specializations are types.
        return store ? storeXmlReturn(set, request) : checkXmlReturn(set, request);
    }

    // An import creates payers, recipients and the transmitter but no operator, so a directory
    // filled by one gets its operator here before a return is filed from it. The defaults come
    // before the name, so that they cannot overwrite it.
    void addOperator()
    {
        ASSERT_TRUE(files->open(store::FileId::Users));
        auto& users = files->file(store::FileId::Users);
        users.record().clear();
        users.record().applyDefaults();
        users.record().setText(store::usr("USERNAME"), "Importer");
        ASSERT_TRUE(users.insert());
        files->close(store::FileId::Users);
    }
};

// Compares whole documents instead of single fields, so anything that filing writes and the import
// loses or alters shows up as different bytes. The import then runs twice more for payers already
// on file, which are first left out and then replaced.
TEST_F(XmlImport, TheDemonstrationReturnReadBackFilesTheSameBytes)
{
    nr4::testing::TempDir demo;
    nr4::testing::copyLookupFiles(demo.path());
    ASSERT_TRUE(demo::writeDemoData(demo.path(), 8, 150).ok);
    {
        // One recipient with a Canadian address, its province in the slip's state.
        store::FileNames demoNames = names;
        // The copy takes over the fixture's names, so the program directory and both record paths
        // have to be turned to the demonstration directory; one left out would still point at
        // startup.
        demoNames.programDir = demo.path();
        demoNames.fileParent = store::payerFilePath(store::withTrailingSeparator(demo.path().string()));
        demoNames.fileChild = store::recipientFilePath(store::withTrailingSeparator(demo.path().string()));
        store::FileSet set([demoNames] { return demoNames; });
        ASSERT_TRUE(set.open(store::FileId::Recipient));
        auto& recipients = set.file(store::FileId::Recipient);
        // set chooses the key order and next steps through the records. changed is tested before
        // next, so the loop ends at the edited record and one recipient alone is altered.
        ASSERT_TRUE(recipients.set(recipients.def().keyIndex("KeyAutoInc")));
        bool changed = false;
        while (!changed && recipients.next())
            if (recipients.record().number(store::emp("PRINT_NR")) == 1) {
                auto& r = recipients.record();
                // The record holds the country twice, as a code and as a row of the country list;
                // both are set to Canada so that they agree.
                r.setText(store::emp("COUNTRY_CODE"), "CAN");
                r.setNumber(store::emp("PDL_COUNTRY"), store::lookupRow::countryCAN);
                r.setText(store::emp("PROV"), "ON");
                r.setText(store::emp("PCODE"), "K1A 0B1");
                ASSERT_TRUE(recipients.change());
                changed = true;
            }
        recipients.pause();
        ASSERT_TRUE(changed);
    }
    std::string out, err;
    // Each directory with settings of its own, which remember the data directory.
    nr4::testing::TempDir demoSettings;
    ASSERT_EQ(fileReturn(demo.path(), demoSettings, out, err), 0) << err;
    const fs::path original = demo / "NR4-2016-ORG-007-31415926.xml";
    const auto bytes = nr4::testing::readFile(original);
    ASSERT_FALSE(bytes.empty());
    // Makes sure the edited recipient reached the document. Without this check the comparison
    // could pass and not cover a Canadian province.
    ASSERT_NE(bytes.find("<ste_cd>ON</ste_cd>"), std::string::npos);

    const auto outcome = import(original);
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English, true);
    EXPECT_TRUE(outcome.transmitter);
    EXPECT_GT(outcome.payers, 1);
    addOperator();
    ASSERT_EQ(fileReturn(startup.path(), settings, out, err), 0) << err;
    EXPECT_EQ(nr4::testing::readFile(startup / "NR4-2016-ORG-007-31415926.xml"), bytes);

    // The payers are on file now: the same return is left out unless replaced, and replacing keeps their ids.
    const auto again = import(original);
    // An import that leaves out every payer still counts as stored, with 0 payers, and onFile then
    // gives the id of the payer already there.
    ASSERT_TRUE(again.isStored());
    EXPECT_EQ(again.payers, 0);
    ASSERT_FALSE(again.returns.empty());
    const auto firstId = again.returns.front().onFile;
    EXPECT_NE(firstId, 0);
    // Counted before the replacement: recipients added beside the old ones, instead of in their
    // place, would show as a larger number under the same id.
    const auto before = recipientsOf(firstId).size();
    const auto replaced = import(original, true, true);
    ASSERT_TRUE(replaced.isStored());
    EXPECT_EQ(replaced.payers, outcome.payers);
    EXPECT_EQ(recipientsOf(firstId).size(), before);
    ASSERT_EQ(fileReturn(startup.path(), settings, out, err), 0) << err;
    EXPECT_EQ(nr4::testing::readFile(startup / "NR4-2016-ORG-007-31415926.xml"), bytes);
}

constexpr const char* slipReturn
    = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n"
      "<Submission xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
      "<T619><sbmt_ref_id>1</sbmt_ref_id><rpt_tcd>O</rpt_tcd><trnmtr_nbr>MM123456</trnmtr_nbr><trnmtr_tcd>1</trnmtr_tcd>"
      "<summ_cnt>000001</summ_cnt><lang_cd>F</lang_cd><TRNMTR_NM><l1_nm>Comptables \xC9lite</l1_nm></TRNMTR_NM>"
      "<TRNMTR_ADDR><cty_nm>Montr\xE9\x61l</cty_nm><prov_cd>QC</prov_cd><cntry_cd>CAN</cntry_cd><pstl_cd>H2X1Y4</pstl_cd></TRNMTR_ADDR>"
      "<CNTC><cntc_nm>Ana</cntc_nm><cntc_area_cd>514</cntc_area_cd><cntc_phn_nbr>555-0101</cntc_phn_nbr>"
      "<cntc_email_area>a@b.ca</cntc_email_area></CNTC></T619>\r\n"
      "<Return><NR4><NR4Slip><RCPNT_NM><snm>Lef\xE8vre</snm><gvn_nm>Zo\xEB</gvn_nm></RCPNT_NM>"
      "<RCPNT_ADDR><cty_nm>Paris</cty_nm><ste_cd>ZZ</ste_cd><cntry_cd>FRA</cntry_cd></RCPNT_ADDR>"
      "<tx_cntry_cd>FRA</tx_cntry_cd><fssn_nbr>FR1</fssn_nbr><nr_acct_nbr>NRX123456</nr_acct_nbr><rcpnt_tcd>1</rcpnt_tcd>"
      "<inc_1_tcd>11</inc_1_tcd><crcy_1_cd>EUR</crcy_1_cd><NR4_AMT><gro_1_incamt>AMOUNT</gro_1_incamt></NR4_AMT>"
      "<rpt_tcd>O</rpt_tcd></NR4Slip>\r\n"
      "<NR4Summary><nr_acct_nbr>NRX123456</nr_acct_nbr><PAYR_NM><l1_nm>\x80uro Fonds &amp; Cie</l1_nm></PAYR_NM>"
      "<PAYR_ADDR><prov_cd>QC</prov_cd><cntry_cd>CAN</cntry_cd><pstl_cd>H2X1Y4</pstl_cd></PAYR_ADDR>"
      "<CNTC><cntc_nm>Ana</cntc_nm><cntc_area_cd>514</cntc_area_cd><cntc_phn_nbr>555-0101</cntc_phn_nbr></CNTC>"
      "<tx_yr>2016</tx_yr><slp_cnt>0000001</slp_cnt><rpt_tcd>O</rpt_tcd></NR4Summary></NR4></Return>\r\n"
      "</Submission>\r\n";

// AMOUNT occurs once in the template and 6 is its length. The amount goes in as given, so a test
// can pass a malformed one such as 12.345.
std::string withAmount(const std::string& amount)
{
    std::string s = slipReturn;
    s.replace(s.find("AMOUNT"), 6, amount);
    return s;
}

// The return with one part of it replaced.
std::string replaced(std::string document, const std::string& part, const std::string& by)
{
    // Replaces the first occurrence alone. The element rpt_tcd with O stands in the T619, in the
    // slip and in the summary, so a test that means the slip includes the closing NR4Slip tag in
    // part.
    const auto at = document.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    // A part that is not found fails the test and gives back the document unchanged; a replace at
    // npos would throw.
    if (at != std::string::npos)
        document.replace(at, part.size(), by);
    return document;
}

// The pointer leads into the list passed in, so the list must outlive it. Null means the list
// holds no error.
const ImportProblem* firstError(const ProblemList& problems)
{
    for (const auto& p : problems.items)
        if (p.severity == Severity::Error)
            return &p;
    return nullptr;
}

// rfind with position 0 can match only at the beginning, so start is compared as a prefix and a
// test need not give the whole message.
bool hasWarning(const ProblemList& problems, const std::string& element, const std::string& start)
{
    for (const auto& p : problems.items)
        if (p.severity == Severity::Warning && p.column == element && p.text(Language::English).rfind(start, 0) == 0)
            return true;
    return false;
}

TEST_F(XmlImport, ReadsWindows1252ByItsDeclarationIntoThePayerAndItsRecipients)
{
    nr4::testing::writeFile(startup / "r.xml", withAmount("1234.50"));
    const auto outcome = import(startup / "r.xml");
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English, true);
    ASSERT_EQ(outcome.returns.size(), 1u);
    // The file holds the byte 0x80 and an ampersand entity, the expected text UTF-8 and a plain
    // ampersand, so this covers both the conversion by the declared encoding and the entity.
    EXPECT_EQ(outcome.returns[0].name, "€uro Fonds & Cie");
    ASSERT_TRUE(files->open(store::FileId::Payer));
    auto& payers = files->file(store::FileId::Payer);
    // The first payer stored in an empty file has the id 1.
    payers.record().setNumber(store::pyr("AUTOINC"), 1);
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    const auto& p = payers.record();
    EXPECT_EQ(p.text(store::pyr("SLIPNAME_01")), "€uro Fonds & Cie");
    // The postal code H2X1Y4 is stored with a space after its third character.
    EXPECT_EQ(p.text(store::pyr("SLIPPCODE")), "H2X 1Y4");
    EXPECT_EQ(p.text(store::pyr("INCCODE01")), "11");
    EXPECT_EQ(p.text(store::pyr("CURRENCYCODE01")), "EUR");
    // The area code 514 and the number 555-0101 are joined into one number, without the hyphen.
    EXPECT_EQ(p.number(store::pyr("CONTACTPHONE")), 5145550101);
    EXPECT_EQ(p.number(store::pyr("CONTACTDEFAULT")), 0);
    // Follows from tx_yr 2016: the last day of that year.
    EXPECT_EQ(p.number(store::pyr("PERIODENDDATE")), 20161231);
    EXPECT_EQ(p.number(store::pyr("NUMBERONFILE")), 1);
    EXPECT_EQ(p.number(store::pyr("NUMBERSLIPSNR")), 1);
    const auto stored = recipientsOf(1);
    ASSERT_EQ(stored.size(), 1u);
    // The full name is the surname, a comma, a space and the given name.
    EXPECT_EQ(stored[0].at("NAME_01"), "Lefèvre, Zoë");
    // For an address in France the state is kept as the text of ste_cd, though ZZ is no Canadian
    // province.
    EXPECT_EQ(stored[0].at("PROV"), "ZZ");
    // In cents: 1234.50 becomes 123450.
    EXPECT_EQ(stored[0].at("BOX16_GROSS"), "123450");
    // The tax country FRA is stored as its row in the country list, here 77.
    EXPECT_EQ(stored[0].at("PDL_TAXCOUNTRY"), "77");
}

// Each case pairs a document with the line and the beginning of the first error it must cause. The
// cases use one data directory in turn, so a record stored by an earlier one would still be found
// after a later one.
TEST_F(XmlImport, RefusesWhatIsNotAWellFormedNr4SubmissionWithTheLineAndReason)
{
    struct Case {
        std::string document;
        long line;
        const char* reason;
    };
    const auto withInitial = [](const char* initial) {
        std::string s = withAmount("10.00");
        s.replace(s.find("</gvn_nm>"), 9, std::string("</gvn_nm><init>") + initial + "</init>");
        return s;
    };
    const std::vector<Case> cases{
        {withAmount("12.345"), 4, "Not an amount of the return: digits, a full stop and two decimals, no sign."},
        {withInitial("-"), 4, "An initial is one letter."},
        {withInitial("1"), 4, "An initial is one letter."},
        {[&] {
             std::string s = withAmount("10.00");
             for (auto at = s.find("NRX123456"); at != std::string::npos; at = s.find("NRX123456"))
                 s.replace(at, 9, "NRX000000");
             return s;
         }(),
         5, "Its six digits cannot all be zero: no account has that number."},
        {withAmount("-5.00"), 4, "Not an amount of the return: digits, a full stop and two decimals, no sign."},
        {"<?xml version=\"1.0\"?>\n<T4Submission/>\n", 2,
         "Not an NR4 Submission: the document's first element is <T4Submission>."},
        {"<?xml version=\"1.0\"?>\n<Submission>\n<Return><T4/></Return></Submission>\n", 3,
         "Not an NR4 return: the Return holds <T4>."},
        {std::string(slipReturn).substr(0, 900), 0, "Not a well-formed XML document"},
        {"<?xml version=\"1.0\"?>\n<Submission><T619>\n<a></b></T619></Submission>", 3,
         "Not a well-formed XML document"},
        // An entity used many times would take all memory: no declaration is read at all.
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE Submission [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;\">\n]>\n"
         "<Submission><T619><l1_nm>&b;&b;&b;&b;</l1_nm></T619></Submission>\n",
         2, "The document declares a document type (<!DOCTYPE)"},
        {"<?xml version=\"1.0\"?>\n<Submission>\n" + std::string(3 << 20, ' ') + "</Submission>\n", 3,
         "More than a million characters without markup"},
        {"<?xml version=\"1.0\"?>\n<Submission><!--\n" + std::string(2 << 20, '>') + "--></Submission>\n", 3,
         "More than a million characters without markup"},
        {"<?xml version=\"1.0\"?>\n<Submission>\n<Return><NR4>" +
             [] {
                 // Opens 100,000 elements and closes none. The depth limit must stop the reading
                 // near the start; a reader that went on to the end would report a document that
                 // is not well formed instead.
                 std::string deep;
                 for (int i = 0; i < 100000; ++i)
                     deep += "<a>";
                 return deep;
             }()
             + "\n",
         3, "Elements nested more than 32 deep"},
        // Empty Returns are refused at the first, not gathered by the million.
        {replaced(withAmount("1.00"), "</Submission>",
                  "<Return>\r\n</Return>" + std::string(100000, ' ') + "<Return/></Submission>"),
         7, "The Return has no NR4Summary: its payer is not known."},
        {replaced(withAmount("1.00"), "<tx_yr>2016</tx_yr>", "<tx_yr>2015</tx_yr>"), 5,
         "A return of tax year 2015: the program offers the tax years 2016, 2017."},
        {replaced(withAmount("1.00"), "<tx_yr>2016</tx_yr>", "<tx_yr>2025</tx_yr>"), 5,
         "A return of tax year 2025: the program offers the tax years 2016, 2017."},
        {"<?xml version=\"1.0\"?>\n<Submission>\n<T619><x:l1_nm>A</x:l1_nm></T619></Submission>\n", 3,
         "Not a well-formed XML document"},
        {"<?xml version=\"1.0\"?>\n<Submission>\n<T619><l1_nm>&b;</l1_nm></T619></Submission>\n", 3,
         "Not a well-formed XML document"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Submission>\n<T619><l1_nm>\xFF</l1_nm></T619></Submission>\n", 0,
         "Not a well-formed XML document"},
        // Names are kept while the document is read: a flood of new ones is not.
        {"<?xml version=\"1.0\"?>\n<Submission>\n" +
             [] {
                 // Makes 25,000 different names, n0 to n24999, against the limit of 20,000. The
                 // elements are empty and stand side by side, so the depth limit does not come
                 // into play.
                 std::string flood;
                 for (int i = 0; i < 25000; ++i)
                     flood += "<n" + std::to_string(i) + "/>";
                 return flood;
             }()
             + "</Submission>\n",
         3, "More than 20000 different names of elements and attributes"},
    };
    // The parser's own messages go into the problems, none to the terminal.
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        nr4::testing::writeFile(startup / "bad.xml", c.document);
        const auto outcome = import(startup / "bad.xml");
        EXPECT_TRUE(outcome.isRefused()) << c.reason;
        ASSERT_TRUE(outcome.problems.hasErrors()) << c.reason;
        const ImportProblem* error = nullptr;
        for (const auto& p : outcome.problems.items)
            if (p.severity == Severity::Error && !error)
                error = &p;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text(Language::English).rfind(c.reason, 0), 0u) << error->text(Language::English);
        if (c.line) {
            EXPECT_EQ(error->line, c.line) << c.reason;
        }
        EXPECT_TRUE(recipientsOf(1).empty());
    }
    // GetCapturedStderr also ends the capture begun before the loop.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Holds when the payer file cannot be opened and when it opens without records; the && keeps
    // count from being asked of a file that did not open.
    EXPECT_FALSE(files->open(store::FileId::Payer) && files->file(store::FileId::Payer).count().value() > 0);
}

// Each case changes one part of a valid return and gives the element under which the first error
// must be listed, besides the beginning of its text.
TEST_F(XmlImport, RefusesAPayerWithoutANameAndTextsWithControlCharacters)
{
    // Must match the template byte for byte, \x80 included, since replaced looks it up as plain
    // text.
    const std::string payerName = "<PAYR_NM><l1_nm>\x80uro Fonds &amp; Cie</l1_nm></PAYR_NM>";
    struct Case {
        std::string part, by;
        const char* element;
        const char* reason;
    };
    // The name is missing in three ways: an empty first line, a first line of spaces with text in
    // the second, and no PAYR_NM at all, which is told at PAYR_NM and not at l1_nm. The line break
    // is written as character references because an XML parser turns a plain CR LF into one line
    // feed, while a reference to 13 arrives as code 13. The byte 0x9D has no character in
    // Windows-1252 and is told as code 157.
    const std::vector<Case> cases{
        {payerName, "<PAYR_NM><l1_nm></l1_nm></PAYR_NM>", "l1_nm", "The payer has no name"},
        {payerName, "<PAYR_NM><l1_nm>   </l1_nm><l2_nm>Second line</l2_nm></PAYR_NM>", "l1_nm",
         "The payer has no name"},
        {payerName, "", "PAYR_NM", "The payer has no name"},
        {payerName, "<PAYR_NM><l1_nm><b>Fonds</b></l1_nm></PAYR_NM>", "l1_nm",
         "An element where the text of <l1_nm> belongs."},
        {payerName, "<PAYR_NM><l1_nm>Fonds&#13;&#10;Cie</l1_nm></PAYR_NM>", "l1_nm",
         "Holds a control character (code 13)"},
        {"<cty_nm>Paris</cty_nm>", "<cty_nm>Pa&#127;ris</cty_nm>", "cty_nm", "Holds a control character (code 127)"},
        {"<cty_nm>Paris</cty_nm>", "<cty_nm>Pa\x9Dris</cty_nm>", "cty_nm", "Holds a control character (code 157)"},
        {"<snm>Lef\xE8vre</snm>", "<snm>Lef&#9;vre</snm>", "snm", "Holds a control character (code 9)"},
    };
    for (const auto& c : cases) {
        nr4::testing::writeFile(startup / "bad.xml", replaced(withAmount("1.00"), c.part, c.by));
        const auto outcome = import(startup / "bad.xml");
        EXPECT_TRUE(outcome.isRefused()) << c.by;
        const auto* error = firstError(outcome.problems);
        ASSERT_TRUE(error) << c.by;
        EXPECT_EQ(error->column, c.element) << c.by;
        EXPECT_EQ(error->text(Language::English).rfind(c.reason, 0), 0u) << error->text(Language::English);
    }
    // Asked once, after the last case: they share the data directory, so a slip stored by one of
    // them would show here.
    EXPECT_TRUE(recipientsOf(1).empty());
}

// A value the return holds is completed, as with the list row of a province, while a missing one
// stays blank instead of getting a default. A payer without a country is a warning and does not
// stop the import.
TEST_F(XmlImport, ACanadianRecipientKeepsItsProvinceAndWhatTheReturnLeavesBlankStaysBlank)
{
    // A Canadian recipient, a second slip without amounts and a payer without an address.
    std::string document
        = replaced(withAmount("10.00"), "<cty_nm>Paris</cty_nm><ste_cd>ZZ</ste_cd><cntry_cd>FRA</cntry_cd>",
                   "<cty_nm>Ottawa</cty_nm><ste_cd>ON</ste_cd><cntry_cd>CAN</cntry_cd>"
                   "<fgn_pstl_cd>K1A0B1</fgn_pstl_cd>");
    // The address element stays in place but is empty, so what is missing is its content and not
    // the element.
    document = replaced(document,
                        "<PAYR_ADDR><prov_cd>QC</prov_cd><cntry_cd>CAN</cntry_cd><pstl_cd>H2X1Y4</pstl_cd></PAYR_ADDR>",
                        "<PAYR_ADDR></PAYR_ADDR>");
    // The first match is the opening tag of the summary, so the new slip follows the existing one
    // and becomes the second recipient. It has no NR4_AMT.
    document = replaced(document, "<NR4Summary>",
                        "<NR4Slip><RCPNT_NM><snm>Vide</snm></RCPNT_NM><RCPNT_ADDR><cntry_cd>GBR</cntry_cd></RCPNT_ADDR>"
                        "<tx_cntry_cd>GBR</tx_cntry_cd><fssn_nbr>GB2</fssn_nbr><nr_acct_nbr>NRX123456</nr_acct_nbr>"
                        "<rcpnt_tcd>1</rcpnt_tcd><rpt_tcd>O</rpt_tcd></NR4Slip>\r\n<NR4Summary>");
    // Keeps the count in the summary in step with the two slips now in the return.
    document = replaced(document, "<slp_cnt>0000001</slp_cnt>", "<slp_cnt>0000002</slp_cnt>");
    nr4::testing::writeFile(startup / "r.xml", document);
    const auto outcome = import(startup / "r.xml");
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English, true);
    EXPECT_TRUE(hasWarning(outcome.problems, "cntry_cd", "The return gives no country for the payer's address"))
        << problemsAsText(outcome.problems, Language::English, true);
    const auto stored = recipientsOf(1);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].at("PROV"), "ON");
    // A Canadian province also gets its row in the list; 0 is what a blank province has, as the
    // payer shows below.
    EXPECT_NE(stored[0].at("PDL_PROV"), "0");
    // The code is read from fgn_pstl_cd, where it stands without a space, and stored with one.
    EXPECT_EQ(stored[0].at("PCODE"), "K1A 0B1");
    EXPECT_EQ(stored[1].at("SURNAME_1"), "Vide");
    // The slip without amounts still gets 1 in PRINT_NR.
    EXPECT_EQ(stored[1].at("PRINT_NR"), "1");
    ASSERT_TRUE(files->open(store::FileId::Payer));
    auto& payers = files->file(store::FileId::Payer);
    payers.record().setNumber(store::pyr("AUTOINC"), 1);
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    EXPECT_EQ(payers.record().text(store::pyr("SLIPPROV")), "");
    // A missing country is not taken to be Canada: both the code and the list row stay empty.
    EXPECT_EQ(payers.record().text(store::pyr("SLIPCOUNTRY_CODE")), "");
    EXPECT_EQ(payers.record().number(store::pyr("PDL_SLIPPROV")), 0);
    EXPECT_EQ(payers.record().number(store::pyr("PDL_SLIPCOUNTRY")), 0);
    // Both slips count, the one without amounts included.
    EXPECT_EQ(payers.record().number(store::pyr("NUMBERSLIPSNR")), 2);
}

// Exchanges the T619 for the newer form and leaves the return in tax year 2016, so the form must
// be recognised by its elements and not by the year of the return.
TEST_F(XmlImport, ReadsTheTransmittalSentFrom2025On)
{
    // 7 is the length of the closing T619 tag. oldT619 begins with the declaration and the
    // Submission tag, and head is that beginning, so oldT619.substr(head.size()) below is the old
    // element alone.
    const std::string oldT619 = std::string(slipReturn).substr(0, std::string(slipReturn).find("</T619>") + 7);
    const std::string head = oldT619.substr(0, oldT619.find("<T619>"));
    // The language is a lower-case f, which must still be read as French. This form has no address
    // beyond the country, no trnmtr_nbr and no rpt_tcd, and the tests below check what the record
    // holds in their place.
    const std::string newT619
        = "<T619><TransmitterAccountNumber><bn15>123456789RP0001</bn15></TransmitterAccountNumber>"
          "<TransmitterRepID><RepID>ABC1234</RepID></TransmitterRepID><summ_cnt>1</summ_cnt><lang_cd>f</lang_cd>"
          "<TransmitterName><l1_nm>Comptables \xC9lite</l1_nm></TransmitterName>"
          "<TransmitterCountryCode>CAN</TransmitterCountryCode>"
          "<CNTC><cntc_nm>Ana</cntc_nm><cntc_area_cd>514</cntc_area_cd><cntc_phn_nbr>555-0101</cntc_phn_nbr>"
          "<cntc_email_area>a@b.ca</cntc_email_area><sec_cntc_email_area>c@b.ca</sec_cntc_email_area></CNTC></T619>";
    // An account of no known shape is refused.
    nr4::testing::writeFile(startup / "bad.xml",
                            replaced(replaced(withAmount("5.00"), oldT619.substr(head.size()), newT619),
                                     "<bn15>123456789RP0001</bn15>", "<bn15>12345</bn15>"));
    const auto refused = import(startup / "bad.xml");
    EXPECT_TRUE(refused.isRefused());
    ASSERT_TRUE(firstError(refused.problems));
    // The error is listed under the enclosing element, not under bn15, which holds the wrong
    // value.
    EXPECT_EQ(firstError(refused.problems)->column, "TransmitterAccountNumber");
    // Nor one of another kind's shape, or a RepID that is not seven letters or digits.
    const struct {
        // The first pair puts a valid bn15 value into bn9, so its shape is a known one but not
        // that of its element. The second value has the right length of seven, but one of its
        // characters is a hyphen.
        std::string part, by, element;
    } badParts[] = {{"<bn15>123456789RP0001</bn15>", "<bn9>123456789RP0001</bn9>", "TransmitterAccountNumber"},
                    {"<RepID>ABC1234</RepID>", "<RepID>ABC-123</RepID>", "RepID"}};
    for (const auto& b : badParts) {
        nr4::testing::writeFile(
            startup / "bad.xml",
            replaced(replaced(withAmount("5.00"), oldT619.substr(head.size()), newT619), b.part, b.by));
        const auto outcome = import(startup / "bad.xml");
        EXPECT_TRUE(outcome.isRefused()) << b.by;
        ASSERT_TRUE(firstError(outcome.problems)) << b.by;
        EXPECT_EQ(firstError(outcome.problems)->column, b.element);
    }
    // Amended slips: the transmitter files amended returns.
    nr4::testing::writeFile(startup / "new.xml",
                            replaced(replaced(withAmount("5.00"), oldT619.substr(head.size()), newT619),
                                     "<rpt_tcd>O</rpt_tcd></NR4Slip>", "<rpt_tcd>A</rpt_tcd></NR4Slip>"));
    const auto outcome = import(startup / "new.xml");
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English, true);
    EXPECT_TRUE(outcome.transmitter);
    // No element of the newer T619, the second contact address included, may be told as one the
    // import does not read.
    for (const auto& p : outcome.problems.items)
        EXPECT_NE(p.what.in(Language::English).rfind("Element not read", 0), 0u) << p.column;
    ASSERT_TRUE(files->open(store::FileId::Transmitter));
    auto& t = files->file(store::FileId::Transmitter);
    // Reads the first transmitter in key order, so the test need not know its id.
    ASSERT_TRUE(t.set(t.def().keyIndex("KeyAutoInc")));
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.record().text(store::tra("NAME01")), "Comptables Élite");
    EXPECT_EQ(t.record().number(store::tra("PDL_COUNTRY")), store::lookupRow::countryCAN);
    // The newer form gives a country but no province, and none is made up.
    EXPECT_EQ(t.record().text(store::tra("PROV")), "");
    EXPECT_EQ(t.record().text(store::tra("LANGUAGEISFRENCH")), "1");
    // Stays 0 because this form has no trnmtr_nbr; the account goes into LOGINKIND and
    // LOGINACCOUNT instead.
    EXPECT_EQ(t.record().number(store::tra("FEDMMNUMBER")), 0);
    // The T619 does not say the type here, so it follows from the slips: the one slip was changed
    // to A, which is stored as 2, although the summary still says O.
    EXPECT_EQ(t.record().text(store::tra("FEDDATATYPE")), "2");
    EXPECT_EQ(t.record().number(store::tra("TECHPHONE")), 5145550101);
    // The account it logs in with, by the element of its kind, and its RepID.
    EXPECT_EQ(t.record().text(store::tra("LOGINKIND")), "bn15");
    EXPECT_EQ(t.record().text(store::tra("LOGINACCOUNT")), "123456789RP0001");
    EXPECT_EQ(t.record().text(store::tra("REPID")), "ABC1234");
    files->close(store::FileId::Transmitter);
}

// What the directory holds besides the lookup files and the documents.
std::vector<std::string> leftIn(const fs::path& dir)
{
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
        if (const auto name = entry.path().filename().string();
            name != "English.TPS" && name != "French.TPS" && !name.ends_with(".xml"))
            left.push_back(name);
    // Sorted because the order of a directory listing is unspecified and the callers compare with
    // a fixed list.
    std::sort(left.begin(), left.end());
    return left;
}

TEST_F(XmlImport, ARefusedImportIntoAnEmptyDirectoryCreatesNoRecordFile)
{
    nr4::testing::writeFile(startup / "bad.xml", withAmount("-1.00"));
    // Tried as a check and then as a real import, since the two go through different calls,
    // checkXmlReturn and storeXmlReturn.
    EXPECT_TRUE(import(startup / "bad.xml", false).isRefused());
    EXPECT_TRUE(import(startup / "bad.xml", true).isRefused());
    // Looks for the three files at the paths the store itself works out; the listing below then
    // catches a file of another name.
    for (auto id : {store::FileId::Payer, store::FileId::Recipient, store::FileId::Transmitter})
        EXPECT_FALSE(fs::exists(records::pathOnDisk(store::pathOf(id, names)))) << store::pathOf(id, names);
    EXPECT_EQ(leftIn(startup.path()), std::vector<std::string>{});
    // Stored, the three files are in their places and nothing else is left.
    nr4::testing::writeFile(startup / "good.xml", withAmount("1.00"));
    const auto stored = import(startup / "good.xml", true);
    EXPECT_TRUE(stored.isStored()) << problemsAsText(stored.problems, Language::English, true);
    // A file made while storing and not removed afterwards would appear in this list too.
    EXPECT_EQ(leftIn(startup.path()), (std::vector<std::string>{"NR4C160.TPS", "NR4P160.TPS", "Transmtr.TPS"}));
    EXPECT_EQ(recipientsOf(1).size(), 1u);
    ASSERT_TRUE(files->open(store::FileId::Transmitter));
    EXPECT_EQ(files->file(store::FileId::Transmitter).count().value(), 1);
}

// Two Returns of one payer: read once, the first is stored before the second is
// read, and all of it goes back when the second holds an error.
TEST_F(XmlImport, AnErrorInALaterReturnStoresNothingAndEveryErrorIsReported)
{
    const std::string one = withAmount("10.00");
    // 11 is the length of the closing Return tag with its CR LF, so ret is a complete Return with
    // its line break and can be repeated.
    const auto from = one.find("<Return>"), to = one.find("</Return>\r\n") + 11;
    const std::string ret = one.substr(from, to - from);
    // What stands before from, with the T619, and what stands after to, the closing Submission
    // tag, stay the same; the two Returns between them vary.
    const auto twice = [&](const std::string& first, const std::string& second) {
        return one.substr(0, from) + first + second + one.substr(to);
    };
    // Opened before the imports and left open, so the counts can be read after each case while the
    // import works on a set of its own.
    ASSERT_TRUE(files->open(store::FileId::Payer));
    ASSERT_TRUE(files->open(store::FileId::Transmitter));
    ASSERT_TRUE(files->open(store::FileId::Recipient));
    const std::string badType = replaced(ret, "<rcpnt_tcd>1<", "<rcpnt_tcd>7<");
    const std::string badAmount = replaced(ret, ">10.00<", ">-1.00<");
    struct Case {
        std::string document;
        std::vector<std::string> errors;  // the elements, in order
    };
    // In the second case both Returns hold an error and both errors are expected in document
    // order, so the reading must go on after the first.
    const Case cases[]
        = {{twice(ret, badAmount), {"gro_1_incamt"}}, {twice(badType, badAmount), {"rcpnt_tcd", "gro_1_incamt"}}};
    for (const auto& c : cases) {
        nr4::testing::writeFile(startup / "r.xml", c.document);
        const auto outcome = import(startup / "r.xml");
        EXPECT_TRUE(outcome.isRefused());
        std::vector<std::string> errors;
        for (const auto& p : outcome.problems.items)
            if (p.severity == Severity::Error)
                errors.push_back(p.column);
        EXPECT_EQ(errors, c.errors);
        // The transmitter is counted as well: the T619 comes before the Returns and has no error
        // of its own, yet it must not remain.
        for (auto id : {store::FileId::Payer, store::FileId::Recipient, store::FileId::Transmitter})
            EXPECT_EQ(files->file(id).count().value(), 0);
    }
    // Without the error both are stored, each a payer of its own.
    nr4::testing::writeFile(startup / "r.xml", twice(ret, ret));
    const auto outcome = import(startup / "r.xml");
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English, true);
    // The two Returns are identical, account number included, and are still not merged: they
    // become the payers 1 and 2. The single T619 gives one transmitter.
    EXPECT_EQ(outcome.payers, 2);
    EXPECT_EQ(files->file(store::FileId::Payer).count().value(), 2);
    EXPECT_EQ(recipientsOf(1).size(), 1u);
    EXPECT_EQ(recipientsOf(2).size(), 1u);
    EXPECT_EQ(files->file(store::FileId::Transmitter).count().value(), 1);
}

// Asks for a stop at a report that lies between the beginning and the end. The flag is set anew by
// each report, so it would fall back to false at done == total if cancelled had not been asked
// before.
class CancelNow : public ui::Progress {
public:
    void setText(const std::string&) override { }
    // Partway through the one reading, slips already stored.
    void setProgress(long long done, long long total) override { m_cancel = done > 0 && done < total; }
    bool cancelled() const override { return m_cancel; }

private:
    bool m_cancel = false;
};

// The document must be large enough for a progress report to fall between 0 and the total;
// otherwise CancelNow does not cancel and the import runs to its end. The demonstration data
// serves for this in place of the one-slip template.
TEST_F(XmlImport, CancelWhileStoringStoresNothing)
{
    nr4::testing::TempDir demo;
    nr4::testing::copyLookupFiles(demo.path());
    ASSERT_TRUE(demo::writeDemoData(demo.path(), 4, 600).ok);
    nr4::testing::TempDir demoSettings;
    std::string out, err;
    ASSERT_EQ(fileReturn(demo.path(), demoSettings, out, err), 0) << err;
    XmlImportRequest request;
    request.file = demo / "NR4-2016-ORG-007-31415926.xml";
    request.programDir = startup.path();
    CancelNow cancel;
    {
        // The file set is destroyed at the end of this block, before the directory is listed.
        store::FileSet set([this] { return names; });
        EXPECT_TRUE(storeXmlReturn(set, request, &cancel).isCancelled());
    }
    EXPECT_EQ(leftIn(startup.path()), std::vector<std::string>{});
    // Opened after the listing and not before it, since these files can be opened here although
    // none was on disk.
    ASSERT_TRUE(files->open(store::FileId::Payer));
    ASSERT_TRUE(files->open(store::FileId::Transmitter));
    EXPECT_EQ(files->file(store::FileId::Payer).count().value(), 0);
    EXPECT_EQ(files->file(store::FileId::Transmitter).count().value(), 0);
}

// The return of 2025 as the program writes it, read back into an empty data
// directory of 2025, files the same bytes again.
TEST_F(XmlImport, TheDemonstrationReturnOf2025ReadBackFilesTheSameBytes)
{
    // Puts the year back when the test ends, also when an ASSERT returns early. The chosen year is
    // static state of TaxYear, so later tests in the same process would otherwise start in 2025.
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    ASSERT_TRUE(store::TaxYear::choose(2025));
    // Set again after the year is chosen, so that both paths are those of the 2025 files.
    names.fileParent = store::payerFilePath(startup.path().string() + "/");
    names.fileChild = store::recipientFilePath(startup.path().string() + "/");
    nr4::testing::TempDir demo;
    nr4::testing::copyLookupFiles(demo.path());
    ASSERT_TRUE(demo::writeDemoData(demo.path(), 6, 80).ok);
    // Like fileReturn, but with the year as an option and with a settings directory made for each
    // run, so the second run cannot pick up the data directory remembered by the first.
    const auto fileIn = [](const fs::path& dir, std::string& err) {
        std::string error;
        auto options = filing::parseFileCommand(
            {"--submission", "1", "--payers", "all", "--random", "48213907", "--year", "2025"}, error);
        EXPECT_TRUE(options) << error;
        nr4::testing::TempDir dirSettings;
        std::ostringstream o, e;
        const int status = filing::runFileCommand(*options, dir, dirSettings.path(), o, e);
        err = e.str();
        return status;
    };
    std::string err;
    ASSERT_EQ(fileIn(demo.path(), err), 0) << err;
    const fs::path original = demo / "NR4-2025-ORG-001-48213907.xml";
    const auto bytes = nr4::testing::readFile(original);
    // Confirms that the document has the newer form of the T619, so the import below really reads
    // that form.
    ASSERT_NE(bytes.find("<TransmitterAccountNumber>"), std::string::npos);

    // The transmittal of 2025 carries no address: the office's transmitter and operator are on file.
    store::FileNames demoNames = names;
    // programDir alone is changed, as it is what leads to the two files copied here. Payers and
    // recipients are not copied and must come from the document.
    demoNames.programDir = demo.path();
    for (auto id : {store::FileId::Transmitter, store::FileId::Users})
        fs::copy_file(records::pathOnDisk(store::pathOf(id, demoNames)), records::pathOnDisk(store::pathOf(id, names)));
    const auto outcome = import(original);
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English, true);
    ASSERT_EQ(fileIn(startup.path(), err), 0) << err;
    // The comparison stands inside EXPECT_TRUE, so a failure does not print both documents in
    // full.
    EXPECT_TRUE(nr4::testing::readFile(startup / "NR4-2025-ORG-001-48213907.xml") == bytes);
}

// Returns read into the files of a later working year.
class XmlYearImport : public XmlImport {
protected:
    // Sets names alone: TaxYear::choose is not called, so a test has nothing to put back. names is
    // emptied first, so that no path of another year remains when a test goes from one year to the
    // next. A year without a description fails here before the description is used.
    void openYear(int year)
    {
        const auto described = store::TaxYear::described(year);
        ASSERT_TRUE(described);
        names = {};
        names.programDir = startup.path();
        names.year = year;
        names.fileParent = store::payerFilePath(startup.path().string() + "/", *described);
        names.fileChild = store::recipientFilePath(startup.path().string() + "/", *described);
    }

    // A return of one payer, of the year, with these slips; extra goes into its summary.
    static std::string returnOf(int year, const std::vector<std::string>& slips, const std::string& extra = "")
    {
        // The template gives the T619 and the summary, while its own slip is dropped. The summary
        // is cut before its closing tag, so the totals and extra can follow its last element.
        const std::string base = slipReturn;
        std::string summary = base.substr(base.find("<NR4Summary>"));
        summary = summary.substr(0, summary.find("</NR4Summary>"));
        summary = replaced(summary, "<tx_yr>2016</tx_yr>", "<tx_yr>" + std::to_string(year) + "</tx_yr>");
        summary = replaced(summary, "<slp_cnt>0000001</slp_cnt>",
                           "<slp_cnt>" + std::to_string(slips.size()) + "</slp_cnt>");
        std::string document = base.substr(0, base.find("<Return>")) + "<Return><NR4>";
        // These count the slips that have an amount on each line. Three slips, two of them with a
        // second line, give the totals 30.00 and 10.00. The factors 10 and 5 repeat the amounts in
        // slipOf, so a change there has to be made here too.
        int line1 = 0, line2 = 0;  // slips of 10.00 and 5.00
        for (const auto& slip : slips) {
            document += slip + "\r\n";
            line1 += slip.find("<gro_1_incamt>") != std::string::npos;
            line2 += slip.find("<gro_2_incamt>") != std::string::npos;
        }
        summary += "<NR4_TAMT><tot_gro_1_incamt>" + std::to_string(line1 * 10) + ".00</tot_gro_1_incamt>"
            + "<tot_nr_tx_1_amt>0.00</tot_nr_tx_1_amt><tot_gro_2_incamt>" + std::to_string(line2 * 5)
            + ".00</tot_gro_2_incamt><tot_nr_tx_2_amt>0.00</tot_nr_tx_2_amt></NR4_TAMT>";
        return document + summary + extra + "</NR4Summary></NR4></Return>\r\n</Submission>\r\n";
    }

    // A slip with an amount on each line given a code; cin goes after tx_cntry_cd.
    static std::string slipOf(const std::string& surname, const std::string& code1, const std::string& currency1,
                              const std::string& code2 = "", const std::string& currency2 = "",
                              const std::string& cin = "")
    {
        // Apart from the arguments the slips are alike, tax number included, so the surname is
        // what tells the recipients apart.
        std::string slip = "<NR4Slip><RCPNT_NM><snm>" + surname
            + "</snm></RCPNT_NM><RCPNT_ADDR><cty_nm>Paris</cty_nm>"
              "<cntry_cd>FRA</cntry_cd></RCPNT_ADDR><tx_cntry_cd>FRA</tx_cntry_cd>"
            + cin + "<fssn_nbr>FR1</fssn_nbr><nr_acct_nbr>NRX123456</nr_acct_nbr><rcpnt_tcd>1</rcpnt_tcd><inc_1_tcd>"
            + code1 + "</inc_1_tcd><crcy_1_cd>" + currency1 + "</crcy_1_cd>";
        if (!code2.empty())
            slip += "<inc_2_tcd>" + code2 + "</inc_2_tcd><crcy_2_cd>" + currency2 + "</crcy_2_cd>";
        slip += "<NR4_AMT><gro_1_incamt>10.00</gro_1_incamt>";
        if (!code2.empty())
            slip += "<gro_2_incamt>5.00</gro_2_incamt>";
        return slip + "</NR4_AMT><rpt_tcd>O</rpt_tcd></NR4Slip>";
    }

    // Reads a field of payer 1, the one that an import of a single Return into new files creates.
    // It opens and closes the file itself, so it follows the names last set by openYear.
    std::string payerText(records::FieldRef field)
    {
        EXPECT_TRUE(files->open(store::FileId::Payer));
        auto& payers = files->file(store::FileId::Payer);
        payers.record().clear();
        payers.record().setNumber(store::pyr("AUTOINC"), 1);
        EXPECT_TRUE(payers.fetch("KeyAutoInc"));
        // Copied into a string of its own before the file is closed, so the result does not depend
        // on the open record.
        std::string value(payers.record().text(field));
        files->close(store::FileId::Payer);
        return value;
    }
};

// Real returns mix income codes under one payer: from 2025 the payer takes
// its first slip's codes and each other slip keeps its own.
TEST_F(XmlYearImport, AReturnMixingCodesKeepsEachSlipsOwnFrom2025AndIsRefusedIn2016)
{
    const std::vector<std::string> slips{slipOf("First", "11", "EUR"), slipOf("Second", "12", "USD", "11", "CAD"),
                                         slipOf("Third", "11", "EUR", "02", "EUR")};
    openYear(2016);
    nr4::testing::writeFile(startup / "mixed.xml", returnOf(2016, slips));
    const auto refused = import(startup / "mixed.xml");
    EXPECT_TRUE(refused.isRefused());
    std::vector<std::string> errors;
    for (const auto& p : refused.problems.items)
        if (p.severity == Severity::Error)
            errors.push_back(p.column + ": " + p.text(Language::English));
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "inc_1_tcd: Slips of one payer with another code on this line than 11: the payer keeps one "
                  "per line.",
                  "crcy_1_cd: Slips of one payer with another code on this line than EUR: the payer keeps one "
                  "per line.",
                  "inc_2_tcd: Slips of one payer with another code on this line than 11: the payer keeps one "
                  "per line.",
                  "crcy_2_cd: Slips of one payer with another code on this line than CAD: the payer keeps one "
                  "per line.",
              }));
    // The refused import has not created the payer file of 2016.
    EXPECT_FALSE(std::filesystem::exists(names.fileParent));

    openYear(2025);
    nr4::testing::writeFile(startup / "mixed.xml", returnOf(2025, slips));
    const auto outcome = import(startup / "mixed.xml");
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English, true);
    EXPECT_EQ(payerText(store::pyr("INCCODE01")), "11");
    EXPECT_EQ(payerText(store::pyr("CURRENCYCODE01")), "EUR");
    EXPECT_EQ(payerText(store::pyr("INCCODE02")), "11");
    EXPECT_EQ(payerText(store::pyr("CURRENCYCODE02")), "CAD");
    const auto stored = recipientsOf(1);
    ASSERT_EQ(stored.size(), 3u);
    const std::vector<std::vector<std::string>> own{{"", "", "", ""}, {"12", "USD", "", ""}, {"", "", "02", "EUR"}};
    for (std::size_t i = 0; i < own.size(); ++i) {
        SCOPED_TRACE(stored[i].at("SURNAME_1"));
        EXPECT_EQ(stored[i].at("SLIPINCCODE01"), own[i][0]);
        EXPECT_EQ(stored[i].at("SLIPCURRENCY01"), own[i][1]);
        EXPECT_EQ(stored[i].at("SLIPINCCODE02"), own[i][2]);
        EXPECT_EQ(stored[i].at("SLIPCURRENCY02"), own[i][3]);
    }
}

// <CIN> as the year's description names its elements, the no-number value meaning none.
TEST_F(XmlYearImport, TheCanadianNumberOfA2026SlipIsReadIntoItsKindAndNumber)
{
    openYear(2026);
    const auto& shape = store::TaxYear::described(2026)->description().canadianNumber;
    // Builds the outer element around the inner element and value that the description gives for
    // this kind and number, so the test follows the description and not names of its own.
    const auto cinOf = [&](const std::string& kind, const std::string& number) {
        const auto e = store::canadianNumberElement(shape, kind, number);
        return "<" + shape.element + "><" + e.element + ">" + e.value + "</" + e.element + "></" + shape.element + ">";
    };
    // The last pair is a recipient without a number. An element is written for it all the same,
    // and it must be read back as two blanks.
    const std::vector<std::pair<std::string, std::string>> numbers{
        {"sin", "123456789"}, {"bn", "123456789RC0001"}, {"trust", "T12345678"}, {"", ""}};
    std::vector<std::string> slips;
    for (const auto& [kind, number] : numbers)
        slips.push_back(slipOf("Kind" + kind, "11", "EUR", "", "", cinOf(kind, number)));
    nr4::testing::writeFile(startup / "cin.xml", returnOf(2026, slips));
    const auto outcome = import(startup / "cin.xml");
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English, true);
    // Being stored is not enough here: a return with an unread element is stored too, with a
    // warning.
    EXPECT_TRUE(outcome.problems.empty()) << problemsAsText(outcome.problems, Language::English, true);
    const auto stored = recipientsOf(1);
    ASSERT_EQ(stored.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(stored[i].at("CINKIND"), numbers[i].first);
        EXPECT_EQ(stored[i].at("CIN"), numbers[i].second);
    }

    // A number of the wrong shape, or none, is refused at its element.
    const struct {
        // The first value has nine digits and lacks the two letters and four digits that its shape
        // adds, the second has eight digits instead of nine, and the third begins with a digit
        // where a letter belongs. The last has no inner element to name, so its error is listed
        // under CIN itself.
        std::string cin;
        std::string element;
        std::string problem;
    } bad[] = {
        {"<CIN><bn>123456789</bn></CIN>", "bn",
         "A Canadian number of this kind has the shape 999999999AA9999 (9 a digit, A a letter)."},
        {"<CIN><sin_ttn_itn>12345678</sin_ttn_itn></CIN>", "sin_ttn_itn",
         "A Canadian number of this kind has the shape 999999999 (9 a digit, A a letter)."},
        {"<CIN><trust>123456789</trust></CIN>", "trust",
         "A Canadian number of this kind has the shape A99999999 (9 a digit, A a letter)."},
        {"<CIN></CIN>", "CIN", "<CIN> holds no Canadian number."},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.cin);
        nr4::testing::writeFile(startup / "bad.xml", returnOf(2026, {slipOf("Bad", "11", "EUR", "", "", b.cin)}));
        const auto refused = import(startup / "bad.xml");
        EXPECT_TRUE(refused.isRefused());
        const auto* error = firstError(refused.problems);
        ASSERT_TRUE(error) << problemsAsText(refused.problems, Language::English, true);
        EXPECT_EQ(error->column, b.element);
        EXPECT_EQ(error->text(Language::English), b.problem);
    }

    // The records of 2025 hold no Canadian number: the element is told and not read.
    openYear(2025);
    // slips[0] was built with the names of 2026, so this return of 2025 holds a CIN that its
    // records have no field for.
    nr4::testing::writeFile(startup / "cin.xml", returnOf(2025, {slips[0]}));
    const auto older = import(startup / "cin.xml");
    ASSERT_TRUE(older.isStored()) << problemsAsText(older.problems, Language::English, true);
    EXPECT_TRUE(hasWarning(older.problems, "CIN", "Element not read"));
    // The field is absent from the record of 2025, not just blank.
    EXPECT_EQ(recipientsOf(1).at(0).count("CIN"), 0u);
}

TEST_F(XmlYearImport, AnAmendedReturnsNoteGoesIntoThePayerOfItsYear)
{
    const std::string note = "<fileramendmentnote>Box 16 corrected for two slips</fileramendmentnote>";
    openYear(2025);
    std::string amended = returnOf(2025, {slipOf("First", "11", "EUR")}, note);
    // Changes the type in the T619, the slip and the summary alike. The old and the new element
    // are both 20 characters long, and the search ends because the new one no longer matches.
    for (auto at = amended.find("<rpt_tcd>O</rpt_tcd>"); at != std::string::npos;
         at = amended.find("<rpt_tcd>O</rpt_tcd>"))
        amended.replace(at, 20, "<rpt_tcd>A</rpt_tcd>");
    nr4::testing::writeFile(startup / "a.xml", amended);
    const auto outcome = import(startup / "a.xml");
    ASSERT_TRUE(outcome.isStored()) << problemsAsText(outcome.problems, Language::English, true);
    // Without this check a note that was passed over with a warning would be noticed only by the
    // field below.
    EXPECT_TRUE(outcome.problems.empty()) << problemsAsText(outcome.problems, Language::English, true);
    EXPECT_EQ(payerText(store::pyrLater("AMENDMENTNOTE")), "Box 16 corrected for two slips");

    // In 2016 the payer holds no note: the element is told and not read.
    openYear(2016);
    // The same amended document with its year alone changed, so the year accounts for the
    // different outcome.
    nr4::testing::writeFile(startup / "a.xml", replaced(amended, "<tx_yr>2025</tx_yr>", "<tx_yr>2016</tx_yr>"));
    const auto older = import(startup / "a.xml");
    ASSERT_TRUE(older.isStored()) << problemsAsText(older.problems, Language::English, true);
    // A warning and not an error: the return is stored without its note.
    EXPECT_TRUE(hasWarning(older.problems, "fileramendmentnote", "Element not read"));
}

}  // namespace
}  // namespace nr4::interchange
