#include "filing/file_command.h"
#include "demo/demo_data.h"
#include "selection/jobs.h"
#include "selection/tag_selection.h"
#include "shell/startup.h"
#include "store/file_set.h"
#include "store/payer_rules.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;

class FileCommandRun : public ::testing::Test {
protected:
    testing::TempDir startup;
    testing::TempDir settings;

    void SetUp() override { ASSERT_TRUE(demo::writeDemoData(startup.path(), 6, 80).ok); }

    int run(std::vector<std::string> args, std::string& out, std::string& err)
    {
        std::string error;
        auto options = filing::parseFileCommand(args, error);
        EXPECT_TRUE(options) << error;
        std::ostringstream o, e;
        const int status = filing::runFileCommand(*options, startup.path(), settings.path(), o, e);
        out = o.str();
        err = e.str();
        return status;
    }

    store::FileNames names() const
    {
        store::FileNames n;
        n.programDir = startup.path();
        n.fileParent = store::payerFilePath(startup.path().string());
        n.fileChild = store::recipientFilePath(startup.path().string());
        return n;
    }

    // Every payer, with what the electronic return makes of it.
    struct PayerSeen {
        std::int64_t id;
        std::string account;
        store::ReturnExclusion exclusion;
    };
    std::vector<PayerSeen> payers(const std::string& kind)
    {
        store::FileSet files([n = names()] { return n; });
        EXPECT_TRUE(files.open(store::FileId::Payer));
        auto& p = files.file(store::FileId::Payer);
        std::vector<PayerSeen> all;
        p.set(p.def().keyIndex("KeyAutoInc"));
        while (p.next())
            all.push_back({p.record().number("AUTOINC"), std::string(p.record().text("NR_ACCTNUMBER")),
                           store::returnExclusion(p.record(), store::TaxYear::current(), kind)});
        return all;
    }

    // What the selection window of the return tags with Tag All.
    std::set<std::int64_t> windowTagAll(const std::string& kind)
    {
        const auto started = shell::startUp({startup.path(), settings.path()});
        shell::Globals globals;
        globals.update([&](shell::GlobalValues& g) { g = started.values; });
        EXPECT_NE(globals.get().user, 0);
        selection::TagSelection s(globals,
                                  {selection::SelectionKind::Payers, selection::job::electronicReturn, false,
                                   store::TaxYear::current(), kind},
                       Language::English, {});
        EXPECT_TRUE(s.open());
        s.start();
        s.tagAll(s.nameKey(), nullptr);
        const auto ids = s.store().taggedIds(selection::job::electronicReturn);
        return {ids.begin(), ids.end()};
    }

    // The account numbers of the summaries of an XML return.
    static std::set<std::string> summaryAccounts(const fs::path& xml)
    {
        const auto text = testing::readFile(xml);
        std::set<std::string> accounts;
        for (auto at = text.find("<NR4Summary>"); at != std::string::npos; at = text.find("<NR4Summary>", at + 1)) {
            const auto open = text.find("<nr_acct_nbr>", at) + 13;
            accounts.insert(text.substr(open, text.find("</nr_acct_nbr>", open) - open));
        }
        return accounts;
    }

    void setTransmitterKind(const std::string& kind)
    {
        store::FileSet files([n = names()] { return n; });
        ASSERT_TRUE(files.open(store::FileId::Transmitter));
        auto& t = files.file(store::FileId::Transmitter);
        t.record().clear();
        t.record().setNumber("AUTOINC", 1);
        ASSERT_TRUE(t.fetch("KeyAutoInc"));
        t.record().setText("FEDDATATYPE", kind);
        ASSERT_TRUE(t.change());
    }
    std::string transmitterKind()
    {
        store::FileSet files([n = names()] { return n; });
        EXPECT_TRUE(files.open(store::FileId::Transmitter));
        auto& t = files.file(store::FileId::Transmitter);
        t.record().clear();
        t.record().setNumber("AUTOINC", 1);
        EXPECT_TRUE(t.fetch("KeyAutoInc"));
        return std::string(t.record().text("FEDDATATYPE"));
    }
};

TEST_F(FileCommandRun, AllIsWhatTagAllTakesAndAPayerNamedThatItWouldNotTakeIsRefused)
{
    const auto seen = payers("1");
    const auto paper = std::find_if(seen.begin(), seen.end(), [](const PayerSeen& p) { return p.exclusion == store::ReturnExclusion::OnPaper; });
    ASSERT_NE(paper, seen.end()) << "the demonstration data hold a paper filer of the kind";
    const auto taken = std::find_if(seen.begin(), seen.end(), [](const PayerSeen& p) { return p.exclusion == store::ReturnExclusion::None; });
    ASSERT_NE(taken, seen.end());

    std::string out, err;
    ASSERT_EQ(run({"--submission", "1", "--payers", "all", "--random", "48213907", "--type", "original", "--ignore-errors"}, out, err), 0) << err;
    std::set<std::string> tagged;
    const auto ids = windowTagAll("1");
    for (const auto& p : seen)
        if (ids.count(p.id))
            tagged.insert(p.account);
    EXPECT_FALSE(tagged.empty());
    EXPECT_EQ(summaryAccounts(startup / "NR4-2016-ORG-001-48213907.xml"), tagged);

    const auto paperId = std::to_string(paper->id);
    EXPECT_EQ(run({"--submission", "2", "--payers", paperId, "--random", "48213907"}, out, err), 2);
    EXPECT_NE(err.find("payer " + paperId + " ("), std::string::npos) << err;
    EXPECT_NE(err.find("files on paper"), std::string::npos) << err;
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(fs::exists(startup / "NR4-2016-ORG-002-48213907.xml"));

    // Ignored, it is left out with a warning and the others are filed.
    ASSERT_EQ(run({"--submission", "2", "--payers", paperId + "," + std::to_string(taken->id), "--random", "48213907",
                   "--ignore-errors"},
                  out, err),
              0)
        << err;
    EXPECT_NE(err.find("warning: payer " + paperId), std::string::npos) << err;
    EXPECT_EQ(summaryAccounts(startup / "NR4-2016-ORG-002-48213907.xml"), std::set<std::string>{taken->account});
}

TEST_F(FileCommandRun, TheKindKeptWithTheTransmitterIsFiledAndAKindGivenIsKept)
{
    setTransmitterKind("3");
    std::string out, err;
    run({"--submission", "1", "--payers", "all", "--random", "48213907", "--ignore-errors"}, out, err);
    EXPECT_EQ(out, (startup / "NR4-2016-CXL-001-48213907.xml").string() + "\n") << err;
    EXPECT_EQ(transmitterKind(), "3");

    run({"--submission", "1", "--payers", "all", "--random", "48213907", "--type", "original", "--ignore-errors"}, out, err);
    EXPECT_EQ(out, (startup / "NR4-2016-ORG-001-48213907.xml").string() + "\n") << err;
    EXPECT_EQ(transmitterKind(), "1") << "the kind given is kept for the next run";
    run({"--submission", "2", "--payers", "all", "--random", "48213907", "--ignore-errors"}, out, err);
    EXPECT_EQ(out, (startup / "NR4-2016-ORG-002-48213907.xml").string() + "\n") << err;
}

TEST_F(FileCommandRun, SettingsThatCannotBeReadStopTheRunUnlessTheDataDirectoryIsGiven)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-16", std::string("\xff\xfe[\0G\0l\0o\0b\0a\0l\0]\0", 18)},
        {"binary", std::string("\x7f" "ELF\0\0\x01\x02\0\xff", 10)},
    };
    for (const auto& c : cases) {
        testing::writeFile(settings / "Kestrin.ini", c.bytes);
        std::string out, err;
        EXPECT_EQ(run({"--submission", "1", "--payers", "all", "--random", "48213907"}, out, err), 2) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_NE(err.find("Settings Not Read"), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;

        EXPECT_EQ(run({"--submission", "1", "--payers", "all", "--random", "48213907", "--ignore-errors", "--data-dir",
                       startup.path().string()},
                      out, err),
                  0)
            << c.what << ": " << err;
        EXPECT_EQ(testing::readFile(settings / "Kestrin.ini"), c.bytes) << "a file that could not be read is left as it was";
    }
}

TEST_F(FileCommandRun, WritesTheReturnOfTheDemonstrationDataTwiceAlike)
{
    std::string out, err;
    ASSERT_EQ(run({"--submission", "3", "--payers", "all", "--random", "48213907"}, out, err), 0) << err;
    const fs::path xml = startup / "NR4-2016-ORG-003-48213907.xml";
    EXPECT_EQ(out, xml.string() + "\n");
    ASSERT_TRUE(fs::exists(xml));
    EXPECT_EQ(std::system(("xmllint --noout '" + xml.string() + "'").c_str()), 0);
    const auto first = testing::readFile(xml);
    ASSERT_EQ(run({"--submission", "3", "--payers", "all", "--random", "48213907"}, out, err), 0) << err;
    EXPECT_EQ(testing::readFile(xml), first) << "the same options give the same bytes";
}

TEST_F(FileCommandRun, ErrorsStopTheRunUnlessIgnored)
{
    std::string out, err;
    {
        // One payer's account number the tax authority would refuse.
        store::FileNames names;
        names.programDir = startup.path();
        names.fileParent = store::payerFilePath(startup.path().string());
        names.fileChild = store::recipientFilePath(startup.path().string());
        store::FileSet files([names] { return names; });
        ASSERT_TRUE(files.open(store::FileId::Payer));
        auto& payers = files.file(store::FileId::Payer);
        ASSERT_TRUE(payers.record().setNumber("AUTOINC", 1));
        ASSERT_TRUE(payers.fetch("KeyAutoInc"));
        ASSERT_TRUE(payers.record().setText("NR_ACCTNUMBER", "NRX12"));
        ASSERT_TRUE(payers.change());
    }
    EXPECT_EQ(run({"--submission", "1", "--payers", "1", "--random", "11111111"}, out, err), 2);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find("Error: "), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(startup / "NR4-2016-ORG-001-11111111.xml"));
    EXPECT_EQ(run({"--submission", "1", "--payers", "999"}, out, err), 2);
    EXPECT_NE(err.find("no payer has the id 999"), std::string::npos);
    EXPECT_EQ(run({"--submission", "1", "--payers", "all", "--operator", "Nobody"}, out, err), 2);
    EXPECT_NE(err.find("no operator is named Nobody"), std::string::npos);
}

}  // namespace
}  // namespace nr4::filing
