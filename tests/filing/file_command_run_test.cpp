#include "filing/file_command.h"
#include "demo/demo_data.h"
#include "store/file_set.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
};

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
