#include "filing/file_command.h"

#include <gtest/gtest.h>

namespace nr4::filing {
namespace {

TEST(FileCommand, ReadsItsOptions)
{
    std::string error;
    auto o = parseFileCommand({"--year", "2017", "--type", "amended", "--submission", "5", "--random", "48213907",
                               "--payers", "3,1", "--operator", "Anne", "--ignore-errors"},
                              error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->year.number(), 2017);
    // Words become stored codes here: amended is kept as "2". The payer list stays as typed, so
    // 3,1 is not sorted.
    EXPECT_EQ(o->dataType, "2");
    EXPECT_EQ(o->submission, 5);
    EXPECT_EQ(o->randomNumber, 48213907);
    EXPECT_EQ(o->payerIds, (std::vector<long long>{3, 1}));
    EXPECT_FALSE(o->allPayers);
    EXPECT_EQ(o->operatorName, "Anne");
    EXPECT_TRUE(o->ignoreErrors);

    o = parseFileCommand({"--submission", "1", "--payers", "all"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->allPayers);
    EXPECT_FALSE(o->dataType) << "without --type the kind kept with the transmitter is filed";
    EXPECT_FALSE(o->randomNumber);
    EXPECT_TRUE(o->reportsPdfDirectory.empty()) << "the reports are written only when asked for";

    o = parseFileCommand({"--submission", "1", "--payers", "all", "--reports-pdf", "out/reports"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->reportsPdfDirectory, "out/reports");
}

TEST(FileCommand, RefusesWhatItCannotUse)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--payers", "all"}, "--submission is needed"},
        {{"--submission", "1"}, "name the payers with --payers or --identifiers"},
        {{"--submission", "0", "--payers", "all"}, "--submission must be a number from 1 to 255"},
        {{"--submission", "256", "--payers", "all"}, "--submission must be a number from 1 to 255"},
        {{"--submission", "1", "--payers", "all", "--year", "2015"}, "--year must be 2016 or 2017"},
        {{"--submission", "1", "--payers", "all", "--type", "test"}, "--type must be original, amended or cancelled"},
        {{"--submission", "1", "--payers", "all", "--transmittal", "2025"}, "--transmittal must be original or today"},
        {{"--submission", "1", "--payers", "all", "--random", "1234567"},
         "--random must be eight digits, 10000000 to 99999999"},
        {{"--submission", "1", "--payers", "x1"}, "--payers takes all or payer ids: x1"},
        {{"--submission", "1", "--payers", "all", "--colour"}, "unknown argument --colour"},
        {{"--submission"}, "--submission needs a value"},
        {{"--submission", "1", "--payers", "all", "--reports-pdf", ""}, "--reports-pdf needs a directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseFileCommand(c.args, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace nr4::filing
