#include "transfer/transfer_command.h"

#include "transfer_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nr4::transfer {
namespace {

using testing::TransferTest;
namespace fs = std::filesystem;

TEST(TransferCommand, UsageErrorsAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case copies[] = {
        {{"/a", "/b"}, "copy needs --payers"},
        {{"/a", "--payers", "all"}, "copy needs the from and the to directory"},
        {{"/a", "/b", "--payers"}, "--payers needs all or a list of ids"},
        {{"/a", "/b", "--payers", "3,x"}, "--payers takes all or ids such as 3,7: 3,x"},
        {{"/a", "/b", "--payers", "0"}, "--payers takes all or ids such as 3,7: 0"},
        {{"/a", "/b", "--payers", "all", "--force"}, "unknown argument --force"},
    };
    for (const auto& c : copies) {
        std::string error;
        EXPECT_FALSE(parseCopy(c.args, error).has_value());
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    const auto copy = parseCopy({"/a", "/b", "--payers", "7,3"}, error);
    ASSERT_TRUE(copy.has_value()) << error;
    EXPECT_EQ(copy->payerIds, (std::vector<std::int64_t>{7, 3}));
    EXPECT_EQ(copy->toDir, "/b/");

    EXPECT_FALSE(parseImportPrior({}, error).has_value());
    EXPECT_FALSE(parseImportPrior({"/p", "--keep-all"}, error).has_value());
    const auto import = parseImportPrior({"/p", "--keep-amounts", "--keep-empty"}, error);
    ASSERT_TRUE(import.has_value());
    EXPECT_TRUE(import->options.year);
    EXPECT_FALSE(import->options.money);
    EXPECT_FALSE(import->options.deleteEmpty);
}

class CopyCommandRun : public TransferTest {};

TEST_F(CopyCommandRun, RefusesUnknownPayersAndTheSameDirectoryWithoutBeingAsked)
{
    {
        auto here = current();
        here.addRecipient(here.addPayer("A"), "r", 100);
    }
    std::ostringstream out, err;
    CopyCommand c;
    c.fromDir = dir("data");
    c.toDir = dir("data");
    c.payerIds = {1};
    EXPECT_EQ(runCopy(c, m_root / "start", out, err), 2);
    EXPECT_NE(err.str().find("From = To"), std::string::npos);
    c.toDir = dir("other");
    c.payerIds = {1, 5};
    EXPECT_EQ(runCopy(c, m_root / "start", out, err), 2);
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("other"))));
    c.payerIds = {1};
    EXPECT_EQ(runCopy(c, m_root / "start", out, err), 0);
    EXPECT_EQ(out.str(), "1 payers and 1 recipients copied into " + dir("other") + " (new ids 1)\n");
}

}  // namespace
}  // namespace nr4::transfer
