#include "demo/demo_data.h"
#include "platform/text/windows1252.h"
#include "filing/file_command.h"
#include "platform/xml/schema_validation.h"
#include "store/tax_year.h"
#include "store/transmitter_file.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;

// The tax authority's own schemas, beside the project's root.
fs::path authoritySchemas()
{
    return fs::path(NR4_FIXTURES_DIR).parent_path().parent_path() / ".." / "shared" / "cra-schemas";
}

// The demonstration transmitter's account of each year is one the check takes.
TEST(DemoAccounts, EachKindInTurnAndOfItsShape)
{
    std::vector<std::string> kinds;
    for (int year = 2025; year < 2029; ++year) {
        const auto& account = demo::demoAccountOf(year);
        const auto* kind = store::accountKindOf(account.kind);
        ASSERT_NE(kind, nullptr) << year;
        EXPECT_TRUE(text::fitsShape(account.number, kind->pattern)) << year << ": " << account.number;
        EXPECT_TRUE(account.repId.empty() || store::isRepId(account.repId)) << year;
        kinds.emplace_back(account.kind);
    }
    std::vector<std::string> all;
    for (const auto& kind : store::accountKinds)
        all.emplace_back(kind.code);
    std::sort(kinds.begin(), kinds.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(kinds, all) << "four years in a row show every kind";
}

// The demonstration data of 2025 files without an error, as the golden file
// holds it, and meets the authority's 1.26 schema.
TEST(DemoReturns, The2025ReturnIsTheGoldenFileAndMeetsItsSchema)
{
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    ASSERT_TRUE(store::TaxYear::choose(2025));
    testing::TempDir startup;
    testing::TempDir settings;
    nr4::testing::copyLookupFiles(startup.path());
    ASSERT_TRUE(demo::writeDemoData(startup.path(), 6, 80).ok);

    std::string error;
    const auto options
        = parseFileCommand({"--submission", "1", "--payers", "all", "--random", "48213907", "--year", "2025"}, error);
    ASSERT_TRUE(options) << error;
    std::ostringstream out, err;
    ASSERT_EQ(runFileCommand(*options, startup.path(), settings.path(), out, err), 0) << err.str();
    EXPECT_EQ(err.str().find("Error"), std::string::npos) << err.str();
    const fs::path xml = startup / "NR4-2025-ORG-001-48213907.xml";
    const fs::path golden = fs::path(NR4_FIXTURES_DIR) / "filing" / "demo_2025.xml";
    ASSERT_TRUE(fs::exists(golden));
    EXPECT_TRUE(testing::readFile(xml) == testing::readFile(golden)) << "differs from " << golden;

    const fs::path schema = authoritySchemas() / "1.26" / "T619_NR4.xsd";
    if (!fs::exists(schema))
        GTEST_SKIP() << "the tax authority's schemas are not at " << authoritySchemas().lexically_normal()
                     << " (a clone outside the workplace)";
    const auto verdict = xml::validateAgainstSchema(golden, schema);
    EXPECT_TRUE(verdict.valid()) << verdict.failure
                                 << (verdict.problems.empty() ? "" : verdict.problems.front().message);
    EXPECT_EQ(verdict.problemCount, 0u);
}

}  // namespace
}  // namespace nr4::filing
