#include "interchange/xml_import.h"

#include "filing/file_command.h"
#include "demo/demo_data.h"
#include "interchange_fixture.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "support/lookup_files.h"
#include "store/users_file.h"
#include "store/payer_file.h"

#include <sstream>

namespace nr4::interchange {
namespace {

namespace fs = std::filesystem;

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

class XmlImport : public testing::InterchangeFixture {
protected:
    nr4::testing::TempDir settings;

    XmlImportOutcome import(const fs::path& xml, bool store = true, bool replace = false)
    {
        XmlImportRequest request;
        request.file = xml;
        request.programDir = startup.path();
        request.replaceExisting = replace;
        store::FileSet set([this] { return names; });
        return store ? storeXmlReturn(set, request) : checkXmlReturn(set, request);
    }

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

TEST_F(XmlImport, TheDemonstrationReturnReadBackFilesTheSameBytes)
{
    nr4::testing::TempDir demo;
    nr4::testing::copyLookupFiles(demo.path());
    ASSERT_TRUE(demo::writeDemoData(demo.path(), 8, 150).ok);
    std::string out, err;
    // Each directory with settings of its own, which remember the data directory.
    nr4::testing::TempDir demoSettings;
    ASSERT_EQ(fileReturn(demo.path(), demoSettings, out, err), 0) << err;
    const fs::path original = demo / "NR4-2016-ORG-007-31415926.xml";
    const auto bytes = nr4::testing::readFile(original);
    ASSERT_FALSE(bytes.empty());

    const auto outcome = import(original);
    ASSERT_EQ(outcome.end, XmlImportEnd::Stored) << problemsAsText(outcome.problems, Language::English, true);
    EXPECT_TRUE(outcome.transmitter);
    EXPECT_GT(outcome.payers, 1);
    addOperator();
    ASSERT_EQ(fileReturn(startup.path(), settings, out, err), 0) << err;
    EXPECT_EQ(nr4::testing::readFile(startup / "NR4-2016-ORG-007-31415926.xml"), bytes);

    // The payers are on file now: the same return is left out unless replaced, and replacing keeps their ids.
    const auto again = import(original);
    ASSERT_EQ(again.end, XmlImportEnd::Stored);
    EXPECT_EQ(again.payers, 0);
    ASSERT_FALSE(again.returns.empty());
    const auto firstId = again.returns.front().onFile;
    EXPECT_NE(firstId, 0);
    const auto before = recipientsOf(firstId).size();
    const auto replaced = import(original, true, true);
    ASSERT_EQ(replaced.end, XmlImportEnd::Stored);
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

std::string withAmount(const std::string& amount)
{
    std::string s = slipReturn;
    s.replace(s.find("AMOUNT"), 6, amount);
    return s;
}

TEST_F(XmlImport, ReadsWindows1252ByItsDeclarationIntoThePayerAndItsRecipients)
{
    nr4::testing::writeFile(startup / "r.xml", withAmount("1234.50"));
    const auto outcome = import(startup / "r.xml");
    ASSERT_EQ(outcome.end, XmlImportEnd::Stored) << problemsAsText(outcome.problems, Language::English, true);
    ASSERT_EQ(outcome.returns.size(), 1u);
    EXPECT_EQ(outcome.returns[0].name, "€uro Fonds & Cie");
    ASSERT_TRUE(files->open(store::FileId::Payer));
    auto& payers = files->file(store::FileId::Payer);
    payers.record().setNumber(store::pyr("AUTOINC"), 1);
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    const auto& p = payers.record();
    EXPECT_EQ(p.text(store::pyr("SLIPNAME_01")), "€uro Fonds & Cie");
    EXPECT_EQ(p.text(store::pyr("SLIPPCODE")), "H2X 1Y4");
    EXPECT_EQ(p.text(store::pyr("INCCODE01")), "11");
    EXPECT_EQ(p.text(store::pyr("CURRENCYCODE01")), "EUR");
    EXPECT_EQ(p.number(store::pyr("CONTACTPHONE")), 5145550101);
    EXPECT_EQ(p.number(store::pyr("CONTACTDEFAULT")), 0);
    EXPECT_EQ(p.number(store::pyr("PERIODENDDATE")), 20161231);
    EXPECT_EQ(p.number(store::pyr("NUMBERONFILE")), 1);
    EXPECT_EQ(p.number(store::pyr("NUMBERSLIPSNR")), 1);
    const auto stored = recipientsOf(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("NAME_01"), "Lefèvre, Zoë");
    EXPECT_EQ(stored[0].at("PROV"), "ZZ");
    EXPECT_EQ(stored[0].at("BOX16_GROSS"), "123450");
    EXPECT_EQ(stored[0].at("PDL_TAXCOUNTRY"), "77");
}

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
    };
    for (const auto& c : cases) {
        nr4::testing::writeFile(startup / "bad.xml", c.document);
        const auto outcome = import(startup / "bad.xml");
        EXPECT_EQ(outcome.end, XmlImportEnd::Refused) << c.reason;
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
    EXPECT_FALSE(files->open(store::FileId::Payer) && files->file(store::FileId::Payer).count().value() > 0);
}

class CancelNow : public ui::Progress {
public:
    void setText(const std::string&) override { }
    // The second reading of the document, the one that stores, is the second half of the progress.
    void setProgress(long long done, long long total) override { m_cancel = done * 8 > total * 5; }
    bool cancelled() const override { return m_cancel; }

private:
    bool m_cancel = false;
};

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
        store::FileSet set([this] { return names; });
        EXPECT_EQ(storeXmlReturn(set, request, &cancel).end, XmlImportEnd::Cancelled);
    }
    ASSERT_TRUE(files->open(store::FileId::Payer));
    ASSERT_TRUE(files->open(store::FileId::Transmitter));
    EXPECT_EQ(files->file(store::FileId::Payer).count().value(), 0);
    EXPECT_EQ(files->file(store::FileId::Transmitter).count().value(), 0);
}

}  // namespace
}  // namespace nr4::interchange
