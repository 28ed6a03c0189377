/*
 * Drives the writer that turns a finished work file into the XML submission, and compares the
 * bytes it leaves on disk. Most tests keep one order: fill the fixture's store with payers and
 * recipients, set run.payerIds, call make() for the work file, take an XmlRun from xmlRun() and
 * hand it to writeXml. The XmlRun carries what may vary over the same work file, such as
 * transmittal, login, language and rules, so a test can write several times and compare. Tests of
 * bad input overwrite the work file between the two steps. Where a run ends without a submission,
 * no XML file may remain.
 */
#include "filing/filing_fixture.h"
#include "store/tax_years.h"

#include <algorithm>
#include "platform/xml/schema_validation.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nr4::filing {
namespace {

using testing::FilingFixture;
using testing::Values;
using testing::wellFormed;
namespace fs = std::filesystem;

// Splits at CR LF alone, so a bare LF stays inside its line and shows up in a comparison. A last
// line without its ending gets a marker: "a\r\nb" gives "a" and "b<no CR LF>". A file that ends
// properly yields no empty line at its end.
std::vector<std::string> splitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// For a line of blanks alone the search gives npos; taking the smaller of that and the size makes
// substr return an empty string instead of throwing.
std::string trimmedLeft(const std::string& line)
{
    return line.substr(std::min(line.find_first_not_of(' '), line.size()));
}

// The tax authority's own schemas, beside the project's root.
fs::path authoritySchemas()
{
    // The path climbs two levels from the fixtures directory and then one more through "..".
    // NR4_FIXTURES_DIR must not end in a slash, since parent_path would then strip just the slash
    // and the result would lie one level too deep.
    return fs::path(NR4_FIXTURES_DIR).parent_path().parent_path() / ".." / "shared" / "cra-schemas";
}

// The Submission with its transmitter section alone: the returns of the
// years written here are not of the 1.26 edition, and 1.26 takes a
// Submission without returns.
fs::path transmitterSectionOnly(const fs::path& xml)
{
    auto text = nr4::testing::readFile(xml);
    // The search relies on the writer's indentation of three blanks. From the first return up to
    // the closing tag everything is erased, which leaves the transmitter section inside a
    // Submission that is still closed. If either mark is absent, the text is copied unchanged.
    const auto from = text.find("   <Return>");
    const auto to = text.rfind("</Submission>");
    if (from != std::string::npos && to != std::string::npos)
        text.erase(from, to - from);
    auto out = xml;
    out += ".t619.xml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the caller opens it. Binary mode keeps the CR LF pairs as they were read, and the
    // separate name leaves the full XML untouched.
    std::ofstream(out, std::ios::binary) << text;
    return out;
}

class XmlWriter : public FilingFixture {
protected:
    XmlResult writeXml(const XmlRun& xml) { return writeXmlReturn(xml, ui); }

    // Work files and XML of the run; the XML's lines without their indentation.
    std::vector<std::string> makeBoth()
    {
        // These are EXPECT and not ASSERT because a function that returns a value cannot use the
        // ASSERT macros, which return without one. After a failure the function goes on, and the
        // caller compares whatever lines there are.
        EXPECT_TRUE(make().completed()) << shownTexts();
        const auto xml = xmlRun();
        EXPECT_TRUE(writeXml(xml).completed()) << shownTexts();
        EXPECT_TRUE(wellFormed(xml.xmlFile));
        std::vector<std::string> lines;
        for (const auto& line : splitLines(nr4::testing::readFile(xml.xmlFile)))
            lines.push_back(trimmedLeft(line));
        return lines;
    }

    void twoPayers()
    {
        // The names and addresses bring in the characters that XML must escape (& " < > ') and
        // accented letters that take one byte in Windows-1252. The second income line has its own
        // code and currency, which the second recipient's amounts use.
        const auto maple = addPayer({{"SLIPNAME_01", "Maple & Birch \"Holdings\" Ltd"},
                                     {"SLIPNAME_02", "c/o <Trust> Dept"},
                                     {"SLIPADDR_01", "100 Rue Saint-Jérôme"},
                                     {"SLIPCITY", "Montréal"},
                                     {"SLIPPROV", "QC"},
                                     {"SLIPPCODE", "H2X 1Y4"},
                                     {"CONTACTNAME", "Luc O'Neil"},
                                     {"INCCODE02", "02"},
                                     {"CURRENCYCODE02", "USD"},
                                     {"USER_ID", "MAPLE"}});
        addRecipient(maple,
                     {{"SURNAME_1", "O'Brien"},
                      {"GIVEN_1", "Siobhán"},
                      {"INITIAL_1", "M"},
                      {"ADDR_01", "12 Main St"},
                      {"ADDR_02", "Apt 4"},
                      {"CITY", "New York"},
                      {"PROV", "NY"},
                      {"COUNTRY_CODE", "USA"},
                      {"PCODE", "10001"},
                      {"FOREIGNSIN", "123-45-6789"},
                      {"USER_ID", "000123"},
                      {"BOX16_GROSS", "1234.5"},
                      {"BOX17_WITHHELD", "308.63"},
                      {"BOX18_EXEMPTCODE", "I"}});
        // This recipient has amounts in boxes 26 and 27 alone, so its slip fills the second line
        // and not the first. Its USER_ID is all zeros, for which no payer number is written.
        addRecipient(maple,
                     {{"RCPTTYPE", "3"},
                      {"SURNAME_1", ""},
                      {"NAME_01", "Société <Générale> & Cie"},
                      {"ADDR_01", "8 Rue de l'Arcade"},
                      {"CITY", "Paris"},
                      {"PROV", "ZZ"},
                      {"COUNTRY_CODE", "FRA"},
                      {"PCODE", "75008"},
                      {"TAXCOUNTRYCODE", "FRA"},
                      {"FOREIGNSIN", "FR12345678901"},
                      {"USER_ID", "000000"},
                      {"BOX26_GROSS", "500"},
                      {"BOX27_WITHHELD", "125"},
                      {"BOX28_EXEMPTCODE", "T"}});
        // With no amount and no PRINT_NR this recipient gets no slip. That is why four recipients
        // in all lead to three slips in the tests that count them.
        addRecipient(maple, {{"NAME_01", "Skipped, no slip"}});
        const auto zephyr = addPayer({{"SLIPNAME_01", "Zéphyr Trust"},
                                      {"NR_ACCTNUMBER", "NRZ654321"},
                                      {"CONTACTDEFAULT", "1"},
                                      {"SLIPADDR_01", "1 Bay St"},
                                      {"SLIPCITY", "Toronto"},
                                      {"SLIPPROV", "ON"},
                                      {"SLIPPCODE", "M5J 2N8"},
                                      {"INCCODE01", "05"},
                                      {"GROSSNR601_602", "100"},
                                      {"TAXNR601_602", "25"}});
        addRecipient(zephyr,
                     {{"RCPTTYPE", "2"},
                      {"SURNAME_1", "Smith"},
                      {"GIVEN_1", "Ann"},
                      {"SURNAME_2", "Jones"},
                      {"GIVEN_2", "Bob"},
                      {"INITIAL_2", "K"},
                      {"ADDR_01", "5 Queen St"},
                      {"CITY", "Halifax"},
                      {"PROV", "NS"},
                      {"COUNTRY_CODE", "CAN"},
                      {"PCODE", "B3H 1A1"},
                      {"TAXCOUNTRYCODE", "GBR"},
                      {"FOREIGNSIN", ""},
                      {"BOX16_GROSS", "0.05"}});
        run.user = addUser({{"USERNAME", "Marie"},
                            {"CONTACTGIVENNAME", "Marie"},
                            {"CONTACTSURNAME", "Tremblay"},
                            {"CONTACTPHONE", "6135550100"}});
        // The work file follows this order: transmitter at record 0, this payer's two slips at 1
        // and 2, its summary at 3, then the second payer's records. Tests that cut or alter the
        // work file address records by these numbers.
        run.payerIds = {maple, zephyr};
    }
};

TEST_F(XmlWriter, TwoPayerSubmissionMatchesTheReviewedFile)
{
    twoPayers();
    ASSERT_TRUE(make().completed()) << shownTexts();
    const auto xml = xmlRun();
    const auto result = writeXml(xml);
    ASSERT_TRUE(result.completed()) << shownTexts();
    EXPECT_EQ(result.returns, 2);
    EXPECT_EQ(result.slips, 3);
    EXPECT_TRUE(wellFormed(xml.xmlFile));

    const auto written = nr4::testing::readFile(xml.xmlFile);
    const auto expected = splitLines(nr4::testing::readFile(fs::path(NR4_FIXTURES_DIR) / "filing" / "two_payers.xml"));
    const auto lines = splitLines(written);
    // The loop runs to the longer of the two files, so a surplus or absent line at the end is
    // reported too. Comparing line by line names the first place that differs, which a comparison
    // of the whole text would bury.
    for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "<missing>", i < expected.size() ? expected[i] : "<extra>")
            << "line " << i + 1;
    EXPECT_FALSE(fs::exists(xml.xmlFile.string() + ".tmp"));

    // The same work file gives the same bytes; so does the whole run again.
    ASSERT_TRUE(writeXml(xml).completed());
    EXPECT_EQ(nr4::testing::readFile(xml.xmlFile), written);
    // Making the work file anew under the same run must not bring in anything that changes from
    // run to run, such as a time of day, or the bytes below would differ.
    ASSERT_TRUE(make().completed());
    ASSERT_TRUE(writeXml(xml).completed());
    EXPECT_EQ(nr4::testing::readFile(xml.xmlFile), written);
}

// The transmitter section the upload takes since 2025: the sender's account
// and RepID, one name line and the country; nothing of the original's report
// type, number or address; the returns after it as the original writes them.
TEST_F(XmlWriter, TheTransmitterSectionOfTodayNamesTheFilingAccountAndLeavesTheReturnsAsTheyAre)
{
    twoPayers();
    ASSERT_TRUE(make().completed()) << shownTexts();
    auto xml = xmlRun();
    ASSERT_TRUE(writeXml(xml).completed());
    const auto original = nr4::testing::readFile(xml.xmlFile);

    // The work file stays as it is and only the transmittal and login change, so a difference
    // after the transmitter section could come from nothing but the writer.
    xml.transmittal = Transmittal::LoginAccount;
    xml.login = {"bn15", "123456789RC0001", "AB12C34"};
    ASSERT_TRUE(writeXml(xml).completed()) << shownTexts();
    EXPECT_TRUE(wellFormed(xml.xmlFile));
    const auto today = nr4::testing::readFile(xml.xmlFile);
    const auto lines = splitLines(today);
    // The login's kind becomes the element name around the account, here bn15. The count 000002
    // stands for the two returns, and the reference 48213907 is the last part of the XML file's
    // name.
    const std::vector<std::string> expected = {
        R"(<?xml version="1.0" encoding="Windows-1252"?>)",
        R"(<Submission xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)",
        "   <T619>",
        "      <TransmitterAccountNumber>",
        "         <bn15>123456789RC0001</bn15>",
        "      </TransmitterAccountNumber>",
        "      <TransmitterRepID>",
        "         <RepID>AB12C34</RepID>",
        "      </TransmitterRepID>",
        "      <sbmt_ref_id>48213907</sbmt_ref_id>",
        "      <summ_cnt>000002</summ_cnt>",
        "      <lang_cd>F</lang_cd>",
        "      <TransmitterName>",
        "         <l1_nm>North Shore Bookkeeping Inc.</l1_nm>",
        "      </TransmitterName>",
        "      <TransmitterCountryCode>CAN</TransmitterCountryCode>",
        "      <CNTC>",
        "         <cntc_nm>Anne Dupr\xE9</cntc_nm>",
        "         <cntc_area_cd>613</cntc_area_cd>",
        "         <cntc_phn_nbr>555-0123</cntc_phn_nbr>",
        "         <cntc_email_area>anne@example.ca</cntc_email_area>",
        "      </CNTC>",
        "   </T619>",
    };
    ASSERT_GE(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    const auto returnsAt = [](const std::string& s) { return s.find("   <Return>"); };
    ASSERT_NE(returnsAt(today), std::string::npos);
    // The comparison covers the bytes from the first return to the end of the file, closing tag
    // included, so even a change of indentation in the returns would fail it.
    EXPECT_EQ(today.substr(returnsAt(today)), original.substr(returnsAt(original)));

    // No RepID, no empty container; a kind the writer does not know names no element.
    xml.login = {"nr4", "ABC123456", ""};
    ASSERT_TRUE(writeXml(xml).completed());
    auto written = nr4::testing::readFile(xml.xmlFile);
    EXPECT_NE(written.find("<nr4>ABC123456</nr4>"), std::string::npos);
    EXPECT_EQ(written.find("RepID"), std::string::npos);
    xml.login = {"", "ABC123456", ""};
    ASSERT_TRUE(writeXml(xml).completed());
    EXPECT_TRUE(wellFormed(xml.xmlFile));
}

TEST_F(XmlWriter, TheTransmitterSectionOfTodayMeetsTheSchemaOf2025AndTheOriginalDoesNot)
{
    const auto schema = authoritySchemas() / "1.26" / "T619_NR4.xsd";
    // Skipping ends the test here, so a machine without the schema reports a skip and not a
    // failure. The path is normalised for the message only, to take the ".." out of it.
    if (!fs::exists(schema))
        GTEST_SKIP() << "the tax authority's 1.26 schema is not at " << schema.lexically_normal()
                     << " (a clone outside the workplace)";
    twoPayers();
    ASSERT_TRUE(make().completed()) << shownTexts();
    auto xml = xmlRun();
    ASSERT_TRUE(writeXml(xml).completed());
    const auto original = xml::validateAgainstSchema(transmitterSectionOnly(xml.xmlFile), schema);
    // The outcome is compared with Invalid by name instead of asking for !valid(), so a validation
    // that came to some other end does not count as the schema's refusal.
    EXPECT_EQ(original.outcome, xml::SchemaOutcome::Invalid) << original.failure;

    xml.transmittal = Transmittal::LoginAccount;
    // The four logins pair each kind of account with its own form of number, two of them with a
    // RepID and two without, so the schema sees the section both with and without that container.
    // Each pass writes over the same XML file.
    for (const TransmitterLogin& login :
         {TransmitterLogin{"nr4", "ABC123456", ""}, TransmitterLogin{"trust", "T12345678", "AB12C34"},
          TransmitterLogin{"bn15", "123456789RC0001", ""}, TransmitterLogin{"bn9", "123456789", "1234567"}}) {
        SCOPED_TRACE(login.kind);
        xml.login = login;
        ASSERT_TRUE(writeXml(xml).completed());
        const auto verdict = xml::validateAgainstSchema(transmitterSectionOnly(xml.xmlFile), schema);
        std::string problems;
        for (const auto& p : verdict.problems)
            problems += std::to_string(p.line) + " " + p.element + ": " + p.message + "\n";
        EXPECT_TRUE(verdict.valid()) << verdict.failure << problems;
    }
}

TEST_F(XmlWriter, ElementsLeftOutOrWrittenAsTheirRulesSay)
{
    // A case states just what differs from the fixture's defaults. The entries of absent are
    // beginnings of lines, so "<NR4_TAMT" without its closing bracket also catches the element
    // with attributes.
    struct Case {
        const char* what;
        Values transmitterValues;
        Values payer;
        Values recipient;
        std::vector<std::string> present;  // whole lines, indentation aside
        std::vector<std::string> absent;  // no line begins so
    };
    const std::string ampersands(60, '&');
    const Case cases[] = {
        {"ampersand in a name",
         {},
         {},
         {{"RCPTTYPE", "3"}, {"NAME_01", "Smith & Sons"}, {"BOX16_GROSS", "1"}},
         {"<l1_nm>Smith &amp; Sons</l1_nm>"},
         {"<RCPNT_NM>"}},
        {"apostrophe in an address",
         {},
         {},
         {{"ADDR_01", "1 King's Rd"}, {"BOX16_GROSS", "1"}},
         {"<addr_l1_txt>1 King&apos;s Rd</addr_l1_txt>"},
         {"<addr_l2_txt>"}},
        {"payer number of zeros", {}, {}, {{"USER_ID", "000000"}, {"BOX16_GROSS", "1"}}, {}, {"<payr_nbr>"}},
        {"payer number with digits",
         {},
         {},
         {{"USER_ID", "000123"}, {"BOX16_GROSS", "1"}},
         {"<payr_nbr>000123</payr_nbr>"},
         {}},
        {"line 2 without amounts",
         {},
         {{"INCCODE02", "02"}, {"CURRENCYCODE02", "USD"}},
         {{"BOX16_GROSS", "5"}, {"BOX28_EXEMPTCODE", "T"}},
         {"<inc_1_tcd>11</inc_1_tcd>", "<gro_1_incamt>5.00</gro_1_incamt>"},
         {"<inc_2_tcd>", "<crcy_2_cd>", "<tx_xmpt_2_cd>", "<gro_2_incamt>", "<nr_tx_2_amt>", "<nr_tx_1_amt>"}},
        {"income code 00",
         {},
         {{"INCCODE01", "00"}},
         {{"BOX16_GROSS", "5"}},
         {"<crcy_1_cd>CAD</crcy_1_cd>"},
         {"<inc_1_tcd>"}},
        {"no amount at all",
         {},
         {},
         {{"PRINT_NR", "1"}},
         {"<rpt_tcd>O</rpt_tcd>", "<slp_cnt>0000001</slp_cnt>"},
         {"<NR4_AMT>", "<inc_1_tcd>", "<crcy_1_cd>", "<NR4_TAMT"}},
        {"amounts",
         {},
         {},
         {{"BOX16_GROSS", "1234.5"}, {"BOX17_WITHHELD", "0.05"}},
         {"<gro_1_incamt>1234.50</gro_1_incamt>", "<nr_tx_1_amt>0.05</nr_tx_1_amt>",
          R"(<NR4_TAMT tot_incamt="1234.50" tot_tx_wthld="0.05">)"},
         {}},
        {"a zero sum attribute",
         {},
         {},
         {{"BOX26_GROSS", "12"}},
         {R"(<NR4_TAMT tot_incamt="12.00" tot_tx_wthld="0.00">)", "<tot_gro_2_incamt>12.00</tot_gro_2_incamt>"},
         {"<tot_gro_1_incamt>", "<tot_nr_tx_2_amt>", "<tot_nrpt_incamt>"}},
        {"empty e-mail",
         {{"TECHEMAIL", ""}},
         {},
         {{"BOX16_GROSS", "1"}},
         {"<cntc_email_area></cntc_email_area>"},
         {"<cntc_extn_nbr>"}},
        {"telephone of 0",
         {{"TECHPHONE", "0"}},
         {{"CONTACTPHONE", "0"}},
         {{"BOX16_GROSS", "1"}},
         {"<cntc_area_cd>000</cntc_area_cd>", "<cntc_phn_nbr>000-0000</cntc_phn_nbr>"},
         {"<cntc_area_cd>613", "<cntc_area_cd>514"}},
        {"blank surname is still written",
         {},
         {},
         {{"SURNAME_1", ""}, {"GIVEN_1", ""}, {"BOX16_GROSS", "1"}},
         {"<snm></snm>"},
         {"<gvn_nm>", "<init>", "<SEC_RCPNT_NM>", "<ENTPRS_NM>"}},
        {"cancelled return",
         {{"FEDDATATYPE", "3"}},
         {{"DATAORGAMCXL", "3"}},
         {{"BOX16_GROSS", "1"}},
         {"<rpt_tcd>A</rpt_tcd>", "<rpt_tcd>C</rpt_tcd>"},
         {"<rpt_tcd>O"}},
        {"long escaped value is never cut", {{"TECHEMAIL", ampersands.c_str()}}, {}, {{"BOX16_GROSS", "1"}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        // The transmitter belongs to the fixture and outlives a single case. It is put back right
        // after the files are made, so that a telephone of 0 or an empty e-mail does not reach the
        // cases that follow.
        records::Record savedTransmitter = transmitter;
        testing::fill(transmitter, c.transmitterValues);
        const auto id = addPayer(c.payer);
        addRecipient(id, c.recipient);
        // Payers of earlier cases remain in the store. Naming the new one alone keeps their lines
        // out of this file, where they could satisfy or spoil the searches below.
        run.payerIds = {id};
        const auto lines = makeBoth();
        transmitter = savedTransmitter;
        // The search covers the whole file and takes no account of order or of the section a line
        // stands in. An expected line therefore has to be one that no other section would write by
        // chance.
        for (const auto& line : c.present)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        for (const auto& start : c.absent)
            for (const auto& line : lines)
                EXPECT_FALSE(line.starts_with(start)) << line;
        // This case has empty lists because its expected line is built here: 60 ampersands become
        // 60 times "&amp;", 300 characters, and the value must arrive whole.
        if (std::string_view(c.what) == "long escaped value is never cut") {
            std::string escaped;
            for (int i = 0; i < 60; ++i)
                escaped += "&amp;";
            EXPECT_NE(std::find(lines.begin(), lines.end(), "<cntc_email_area>" + escaped + "</cntc_email_area>"),
                      lines.end());
        }
    }
}

TEST(XmlText, EscapingAmountsAndTheSubmissionReference)
{
    // Text that already looks escaped is escaped again, so a value must pass through escapeXml
    // exactly once. The literal with the accented letter is split because "a" is a hexadecimal
    // digit and would otherwise be read as part of the \xE9 escape.
    const std::pair<std::string, std::string> escapes[] = {
        {"A & B", "A &amp; B"},
        {"<a href=\"x\">'y'</a>", "&lt;a href=&quot;x&quot;&gt;&apos;y&apos;&lt;/a&gt;"},
        {"&amp;", "&amp;amp;"},
        {"Montr\xE9"
         "al",
         "Montr\xE9"
         "al"},
        {"  kept leading", "  kept leading"},
    };
    for (const auto& [value, expected] : escapes)
        EXPECT_EQ(escapeXml(value), expected) << value;

    // Amounts come in as whole cents and leave with two decimals: 5 must keep its zero and become
    // 0.05. The largest value has eleven digits, and no separators are put between thousands.
    const std::pair<std::int64_t, std::string> amounts[]
        = {{123456, "1234.56"}, {123450, "1234.50"}, {5, "0.05"},
           {1200, "12.00"},     {0, "0.00"},         {99'999'999'999, "999999999.99"}};
    for (const auto& [cents, expected] : amounts)
        EXPECT_EQ(formatAmount(cents), expected) << cents;

    // The reference is the part after the last hyphen, without the extension. The second name
    // differs in year, kind and number as well, which shows that none of these is taken along.
    EXPECT_EQ(submissionReference("NR4-2016-ORG-001-48213907.xml"), "48213907");
    EXPECT_EQ(submissionReference("NR4-2017-ANN-255-10000000.xml"), "10000000");
}

TEST_F(XmlWriter, NoSlipMeansNoXmlFile)
{
    // The payer is of 2017 while the fixture works in 2016, so the run finds nothing to file
    // although a payer is chosen and has a recipient with an amount. Making the work file still
    // completes.
    const auto id = addPayer({{"YEAR", "2017"}});
    addRecipient(id, {{"BOX16_GROSS", "1"}});
    run.payerIds = {id};
    ASSERT_TRUE(make().completed());
    const auto xml = xmlRun();
    // A file is placed under the target name first, because the writer has to remove it: left
    // there, it could be taken for the result of this run.
    nr4::testing::writeFile(xml.xmlFile, "an earlier file under this name");
    EXPECT_TRUE(writeXml(xml).nothingToFile);
    EXPECT_FALSE(fs::exists(xml.xmlFile));
    EXPECT_FALSE(fs::exists(xml.xmlFile.string() + ".tmp"));
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_NE(ui.lastMessage().text.find("no XML file was written"), std::string::npos);

    ui.clear();
    // The copy differs in language alone, so the second message shows that the text follows the
    // XmlRun and not a setting of the fixture.
    auto french = xml;
    french.language = Language::French;
    EXPECT_TRUE(writeXml(french).nothingToFile);
    EXPECT_NE(ui.lastMessage().text.find("Aucun payeur choisi"), std::string::npos);
}

TEST_F(XmlWriter, CancelledRunLeavesNoXml)
{
    twoPayers();
    ASSERT_TRUE(make().completed());
    const auto xml = xmlRun();
    // The cancellation is set up after make(), so it strikes the writing of the XML and not the
    // making of the work file. Both the target and its .tmp neighbour must be gone afterwards.
    ui.cancelProgressAfter(2);
    EXPECT_EQ(writeXml(xml).end, ui::RunEnd::Cancelled);
    EXPECT_FALSE(fs::exists(xml.xmlFile));
    EXPECT_FALSE(fs::exists(xml.xmlFile.string() + ".tmp"));
}

TEST_F(XmlWriter, DamagedOrMissingWorkFileWritesNoXml)
{
    twoPayers();
    ASSERT_TRUE(make().completed());
    const auto good = nr4::testing::readFile(workFile());
    // Records stand one after another without separators, so record n begins at byte 452 * n; the
    // cases below rearrange whole records with this.
    const auto record = [&](std::size_t n) { return good.substr(452 * n, 452); };
    std::string lettersInAmount = good;
    // This is byte 748 of the file, which lies 296 bytes into the first slip. Three bytes replace
    // three, so the records keep their places and the letter in the amount is the sole fault.
    lettersInAmount.replace(452 + 296, 3, "1A2");
    // Besides a broken length and a broken amount, the cases break the order of records: one
    // transmitter first, then slips, then the summary that closes them. Each record in those cases
    // is sound by itself, so the refusal must come from the sequence.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 10)},
        {"slips without their summary", good.substr(0, 452 * 3)},
        {"summary without slips", record(0) + record(3)},
        {"slip before the transmitter", record(1) + record(0) + record(2) + record(3)},
        {"two transmitter records", record(0) + record(0)},
        {"letters in an amount", lettersInAmount},
        {"empty", ""},
    };
    const auto xml = xmlRun();
    for (const auto& c : cases) {
        ui.clear();
        nr4::testing::writeFile(workFile(), c.bytes);
        // The XML run is the same for every case, and none of them succeeds, so a file found under
        // its name would have been left by the case just run.
        EXPECT_EQ(writeXml(xml).end, ui::RunEnd::Failed) << c.what;
        EXPECT_FALSE(fs::exists(xml.xmlFile)) << c.what;
        ASSERT_EQ(ui.shown().size(), 1u) << c.what;
        EXPECT_NE(ui.lastMessage().text.find("NR4RCTTAX.001"), std::string::npos) << c.what;
    }

    // A work file that is not there gets a message of its own, different from the one for contents
    // that cannot be used.
    ui.clear();
    fs::remove(workFile());
    EXPECT_EQ(writeXml(xml).end, ui::RunEnd::Failed);
    EXPECT_NE(ui.lastMessage().text.find("could not be read"), std::string::npos);
    EXPECT_FALSE(fs::exists(xml.xmlFile));
}

TEST_F(XmlWriter, RecordsOfAnotherKindAreSkipped)
{
    twoPayers();
    ASSERT_TRUE(make().completed());
    const auto xml = xmlRun();
    ASSERT_TRUE(writeXml(xml).completed());
    const auto expected = nr4::testing::readFile(xml.xmlFile);

    auto bytes = nr4::testing::readFile(workFile());
    // The inserted record is 3 + 449 = 452 bytes long, so the slips after it stay aligned. With
    // any other length this would test a misaligned file and not an unknown kind of record.
    bytes.insert(452, "999" + std::string(449, 'x'));
    nr4::testing::writeFile(workFile(), bytes);
    ASSERT_TRUE(writeXml(xml).completed()) << shownTexts();
    EXPECT_EQ(nr4::testing::readFile(xml.xmlFile), expected);
}

// An unknown year records a failure and still returns null, since a function with a return value
// cannot use ASSERT. The years passed in must therefore be ones the table describes.
const store::TaxYearDescription* described(int year)
{
    const auto* description = store::taxYears().find(year);
    EXPECT_NE(description, nullptr) << year;
    return description;
}

// Lines of an element opened and closed without a value between.
std::vector<std::string> emptyElements(const std::string& bytes)
{
    std::vector<std::string> found;
    const auto lines = splitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto line = trimmedLeft(lines[i]);
        // Closing tags, the XML declaration and lines that do not end in a bracket cannot open an
        // empty element. The length is tested first, so that reading the first two characters
        // stays in range.
        if (line.size() < 3 || line[0] != '<' || line[1] == '/' || line[1] == '?' || line.back() != '>')
            continue;
        // The name ends at the first blank or bracket, so attributes are left off: "<snm></snm>"
        // gives "snm", and an opening NR4_TAMT gives its name without the totals.
        const auto name = line.substr(1, line.find_first_of(" >") - 1);
        // An element is empty either on one line, as "<snm></snm>", or as a container whose
        // closing tag is the very next line. A container that holds just an empty element is not
        // listed itself; the inner one is.
        if (line.find("<" + name + "></" + name + ">") == 0
            || (i + 1 < lines.size() && trimmedLeft(lines[i + 1]) == "</" + name + ">"))
            found.push_back(line);
    }
    return found;
}

// Where the edition takes no element without a value, an empty one is left
// out, and a container with it; the older editions write them as before.
TEST_F(XmlWriter, AnEditionWithoutEmptyElementsLeavesThemOut)
{
    twoPayers();
    // The payer has neither country, province nor postal code, which leaves its address container
    // with nothing inside under the older rules. Its recipient without a surname supplies the
    // other empty element expected below.
    const auto bare = addPayer({{"SLIPNAME_01", "Bare Ltd"},
                                {"NR_ACCTNUMBER", "NRB111111"},
                                {"SLIPCOUNTRY_CODE", ""},
                                {"SLIPPROV", ""},
                                {"SLIPPCODE", ""}});
    // No surname: the check refuses it; were it written, no empty element holds its place.
    addRecipient(bare, {{"SURNAME_1", ""}, {"GIVEN_1", "Ann"}, {"BOX16_GROSS", "1"}});
    run.payerIds.push_back(bare);
    ASSERT_TRUE(make().completed()) << shownTexts();

    auto xml = xmlRun();
    ASSERT_TRUE(writeXml(xml).completed()) << shownTexts();
    const auto older = nr4::testing::readFile(xml.xmlFile);
    EXPECT_EQ(emptyElements(older), (std::vector<std::string>{"<snm></snm>", "<PAYR_ADDR>"}));

    // The rules are exchanged on the same work file, so what disappears is decided while the XML
    // is written and not when the records are made.
    xml.rules = described(2025);
    ASSERT_TRUE(writeXml(xml).completed()) << shownTexts();
    EXPECT_TRUE(wellFormed(xml.xmlFile));
    const auto lines = nr4::testing::readFile(xml.xmlFile);
    EXPECT_EQ(emptyElements(lines), std::vector<std::string>{});
    EXPECT_NE(lines.find("<gvn_nm>Ann</gvn_nm>"), std::string::npos);
    // The payers with values keep every element they had.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), std::count(older.begin(), older.end(), '\n') - 3);

    xml.rules = described(2016);
    ASSERT_TRUE(writeXml(xml).completed()) << shownTexts();
    EXPECT_EQ(nr4::testing::readFile(xml.xmlFile), older);
}

// The upload refuses a return whose slips name another account than its
// summary: where the edition says so such a work file gives no XML.
TEST_F(XmlWriter, SlipsOfAnotherAccountThanTheirSummaryWriteNoXml)
{
    twoPayers();
    ASSERT_TRUE(make().completed());
    const auto good = nr4::testing::readFile(workFile());
    const auto changed = [&](std::size_t record) {
        auto bytes = good;
        // The search starts at the record's first byte but could run on into a later record; the
        // expectation after it makes sure the match lies in the record meant. The new account has
        // nine characters like the old one, so nothing moves.
        const auto at = bytes.find("NRX123456", 452 * record);
        EXPECT_LT(at, 452 * (record + 1));
        bytes.replace(at, 9, "NRX999999");
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"second slip", changed(2)},
        {"summary", changed(3)},
    };
    auto xml = xmlRun();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nr4::testing::writeFile(workFile(), c.bytes);
        xml.rules = described(2016);
        EXPECT_TRUE(writeXml(xml).completed()) << shownTexts();
        // The file that the 2016 rules produced is removed, so that the later test for its absence
        // speaks about the run under the 2025 rules.
        fs::remove(xml.xmlFile);
        ui.clear();
        xml.rules = described(2025);
        EXPECT_EQ(writeXml(xml).end, ui::RunEnd::Failed);
        EXPECT_FALSE(fs::exists(xml.xmlFile));
        EXPECT_NE(ui.lastMessage().text.find("damaged"), std::string::npos) << shownTexts();
    }
    // The rules are still those of 2025 here. The untouched work file passes under them although
    // its two payers have different accounts, so the comparison is made within a return and not
    // across the submission.
    nr4::testing::writeFile(workFile(), good);
    EXPECT_TRUE(writeXml(xml).completed()) << shownTexts();
}

// A value the 1.26 edition refuses, which the check before filing names as an
// error: were the return filed despite it, the value is never written, where
// the older editions write it as they always have.
TEST_F(XmlWriter, ValuesTheEditionRefusesAreNeverWritten)
{
    const struct {
        const char* what;
        Values payer;
        Values recipient;
        std::string line;  // as the older editions write it
    } cases[] = {
        {"initial a digit", {}, {{"INITIAL_1", "1"}}, "<init>1</init>"},
        {"second initial a full stop",
         {},
         {{"RCPTTYPE", "2"}, {"SURNAME_2", "Roe"}, {"INITIAL_2", "."}},
         "<sec_init>.</sec_init>"},
        {"currency of line 1 in digits", {{"CURRENCYCODE01", "124"}}, {}, "<crcy_1_cd>124</crcy_1_cd>"},
        {"recipient postal code with a number sign",
         {},
         {{"COUNTRY_CODE", "FRA"}, {"PROV", "ZZ"}, {"PCODE", "75008#A"}},
         "<fgn_pstl_cd>75008#A</fgn_pstl_cd>"},
        {"payer postal code with a slash",
         {{"SLIPCOUNTRY_CODE", "FRA"}, {"SLIPPROV", "ZZ"}, {"SLIPPCODE", "75008/A"}},
         {},
         "<pstl_cd>75008/A</pstl_cd>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = addPayer(c.payer);
        // The defaults go in first and the case's own values after them, because a later value for
        // the same field wins: the first case needs its "1" to replace the "J".
        Values recipient{{"BOX16_GROSS", "10"}, {"INITIAL_1", "J"}};
        recipient.insert(recipient.end(), c.recipient.begin(), c.recipient.end());
        addRecipient(id, recipient);
        run.payerIds = {id};
        ASSERT_TRUE(make().completed()) << shownTexts();
        auto xml = xmlRun();
        for (const int year : {2016, 2025}) {
            xml.rules = described(year);
            ASSERT_TRUE(writeXml(xml).completed()) << shownTexts();
            const auto bytes = nr4::testing::readFile(xml.xmlFile);
            // One comparison serves both directions: the line must be found under 2016 and must
            // not be found under 2025.
            EXPECT_EQ(bytes.find(c.line) != std::string::npos, year == 2016) << year;
        }
        // The other values of the slip stay.
        EXPECT_NE(nr4::testing::readFile(xml.xmlFile).find("<gro_1_incamt>10.00</gro_1_incamt>"), std::string::npos);
    }
}

// The files of the fixture are opened with the layout of the working year
// chosen before it is made; 2016 comes back after.
struct ChosenYear2026 {
    ChosenYear2026() { store::TaxYear::choose(2026); }
    // The chosen year is shared by the whole program, so it must be set back, or the tests that
    // run afterwards would open their files with the layout of 2026.
    ~ChosenYear2026() { store::TaxYear::choose(2016); }
};
// The order of the bases matters. They are built from first to last, so the year is chosen before
// the fixture opens its files, and destroyed in reverse, so 2016 returns once the fixture is gone.
// Swapped, the files would get the 2016 layout.
class XmlWriter2026
    : private ChosenYear2026
    , public XmlWriter { };

// The slip of 2026 carries the recipient's own codes where set and its
// Canadian number where the description places it; the amended payer's
// summary its note, whole. Each edition writes what it has of them.
TEST_F(XmlWriter2026, EachSlipCarriesItsOwnCodesAndCanadianNumberAndTheSummaryItsNote)
{
    // The note grows to at least 1500 bytes, more than three records of 452 can hold, so it has to
    // be cut and joined again. Its one accented letter and one ampersand are converted by hand
    // further down, and a second of either would need the same.
    std::string note = "Corrig\u00E9 : box 16 & box 17 of two slips. ";
    while (note.size() < 1500)
        note += "Line after line of the note, ";
    testing::fill(transmitter, {{"FEDDATATYPE", "2"}});
    const auto id = addPayer({{"DATAORGAMCXL", "2"}, {"AMENDMENTNOTE", note.c_str()}});
    const Values slip{{"BOX16_GROSS", "10"}};
    // The slips mix their own codes with the payer's. The second has neither code and falls back
    // on 11 and CAD, the third replaces the currency alone, and the fourth the income code alone.
    // The fourth has no Canadian number, for which nine zeros are written.
    const struct {
        Values own;
        std::vector<std::string> lines;  // from tx_cntry_cd to crcy_1_cd
    } slips[] = {
        {{{"SLIPINCCODE01", "02"}, {"SLIPCURRENCY01", "USD"}, {"CINKIND", "sin"}, {"CIN", "123456789"}},
         {"<tx_cntry_cd>USA</tx_cntry_cd>", "<CIN>", "<sin_ttn_itn>123456789</sin_ttn_itn>", "</CIN>",
          "<fssn_nbr>123456789</fssn_nbr>", "<nr_acct_nbr>NRX123456</nr_acct_nbr>", "<rcpnt_tcd>1</rcpnt_tcd>",
          "<inc_1_tcd>02</inc_1_tcd>", "<crcy_1_cd>USD</crcy_1_cd>"}},
        {{{"CINKIND", "bn"}, {"CIN", "123456789RC0001"}},
         {"<tx_cntry_cd>USA</tx_cntry_cd>", "<CIN>", "<bn>123456789RC0001</bn>", "</CIN>",
          "<fssn_nbr>123456789</fssn_nbr>", "<nr_acct_nbr>NRX123456</nr_acct_nbr>", "<rcpnt_tcd>1</rcpnt_tcd>",
          "<inc_1_tcd>11</inc_1_tcd>", "<crcy_1_cd>CAD</crcy_1_cd>"}},
        {{{"SLIPCURRENCY01", "EUR"}, {"CINKIND", "trust"}, {"CIN", "T12345678"}},
         {"<tx_cntry_cd>USA</tx_cntry_cd>", "<CIN>", "<trust>T12345678</trust>", "</CIN>",
          "<fssn_nbr>123456789</fssn_nbr>", "<nr_acct_nbr>NRX123456</nr_acct_nbr>", "<rcpnt_tcd>1</rcpnt_tcd>",
          "<inc_1_tcd>11</inc_1_tcd>", "<crcy_1_cd>EUR</crcy_1_cd>"}},
        {{{"SLIPINCCODE01", "06"}},
         {"<tx_cntry_cd>USA</tx_cntry_cd>", "<CIN>", "<sin_ttn_itn>000000000</sin_ttn_itn>", "</CIN>",
          "<fssn_nbr>123456789</fssn_nbr>", "<nr_acct_nbr>NRX123456</nr_acct_nbr>", "<rcpnt_tcd>1</rcpnt_tcd>",
          "<inc_1_tcd>06</inc_1_tcd>", "<crcy_1_cd>CAD</crcy_1_cd>"}},
    };
    for (const auto& s : slips) {
        Values values = slip;
        values.insert(values.end(), s.own.begin(), s.own.end());
        addRecipient(id, values);
    }
    run.payerIds = {id};
    ASSERT_TRUE(make().completed()) << shownTexts();
    auto xml = xmlRun("NR4-2026-AMD-001-48213907.xml");
    xml.transmittal = Transmittal::LoginAccount;
    xml.login = {"bn9", "123456789", ""};
    const std::string filedNote = "<fileramendmentnote>Corrig\xE9 : box 16 &amp; box 17 of two slips. ";

    // One work file is written under three editions. The codes and currencies of the slips appear
    // in all three, the Canadian number in 2026 alone, and the note in 2026 and 2025.
    for (const int year : {2026, 2025, 2016}) {
        SCOPED_TRACE(year);
        xml.rules = described(year);
        ASSERT_TRUE(writeXml(xml).completed()) << shownTexts();
        const auto bytes = nr4::testing::readFile(xml.xmlFile);
        std::vector<std::string> lines;
        for (const auto& line : splitLines(bytes))
            lines.push_back(trimmedLeft(line));
        std::size_t at = 0;
        for (const auto& s : slips) {
            at = static_cast<std::size_t>(std::find(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(),
                                                    "<tx_cntry_cd>USA</tx_cntry_cd>")
                                          - lines.begin());
            auto expected = s.lines;
            if (year != 2026)
                expected.erase(expected.begin() + 1, expected.begin() + 4);
            // If no further slip is found, the search returns the end of the lines and this sum
            // exceeds their count, so the test stops before the iterators below run past the end.
            ASSERT_LE(at + expected.size(), lines.size());
            EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(at),
                                               lines.begin() + static_cast<std::ptrdiff_t>(at + expected.size())),
                      expected);
            // Stepping past this slip's first line lets the next search find the following slip
            // instead of the same one, so the slips must also appear in the order they were added.
            ++at;
        }
        // The note comes whole out of the records it was cut into, after the summary's report type.
        const auto noteAt = bytes.find(filedNote);
        EXPECT_EQ(noteAt != std::string::npos, year != 2016);
        if (noteAt != std::string::npos) {
            const auto end = bytes.find("</fileramendmentnote>", noteAt);
            ASSERT_NE(end, std::string::npos);
            auto expected = note;
            // In UTF-8 the word takes eight bytes, six letters and two for the accented one; the
            // XML holds it in seven.
            expected.replace(expected.find("Corrig\u00E9"), 8, "Corrig\xE9");
            expected.replace(expected.find(" & "), 3, " &amp; ");
            // The note as built ends in a blank, which does not come back out of the blank-padded
            // records, so it is dropped from the expected text as well.
            while (expected.back() == ' ')
                expected.pop_back();
            EXPECT_EQ(bytes.substr(noteAt + 20, end - noteAt - 20), expected);
            // The search runs from the end of the file, so it also shows that no report type of
            // this kind comes after the note.
            EXPECT_LT(bytes.rfind("<rpt_tcd>A</rpt_tcd>"), noteAt);
        }
    }
}

}  // namespace
}  // namespace nr4::filing
