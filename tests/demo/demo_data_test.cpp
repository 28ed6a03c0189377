/*
 * Writes small demonstration data sets into temporary directories and reads them back through the
 * store, so that the totals reported and those kept with the payers are checked against the
 * records themselves. Repeatability is tested by comparing whole files as text, and refusal by
 * writing twice into one directory, first in sequence and then from two processes at once. The
 * copying of the lookup files is tested apart from this, with plain text as content.
 */
#include "demo/demo_data.h"

#include "store/file_names.h"
#include "store/file_set.h"
#include "support/temp_dir.h"
#include "store/transmitter_file.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace nr4::demo {
namespace {

using store::FileId;

// Program files are looked for in startup, payer and recipient files in data. A test that keeps
// everything in one directory passes it twice.
store::FileNames namesFor(const std::filesystem::path& startup, const std::filesystem::path& data)
{
    store::FileNames names;
    names.programDir = startup;
    const auto dataPath = store::withTrailingSeparator(data.string());
    names.fileParent = store::payerFilePath(dataPath);
    names.fileChild = store::recipientFilePath(dataPath);
    return names;
}

// Every record of a file as text, in id order.
std::vector<std::string> dump(store::FileSet& files, FileId id)
{
    std::vector<std::string> rows;
    // A failed open is only recorded here, since the fatal ASSERT macros need a function that
    // returns void.
    EXPECT_TRUE(files.open(id));
    auto& f = files.file(id);
    // Setting the key before the first next starts the walk at the lowest id, so two files with
    // equal records give equal rows.
    f.set(f.def().keyIndex("KeyAutoInc"));
    while (f.next()) {
        std::string row;
        for (int i = 0; i < f.def().fieldCount(); ++i)
            row += f.def().field(i).type == records::FieldType::Text ? std::string(f.record().text(i)) + "|"
                                                                     : std::to_string(f.record().number(i)) + "|";
        rows.push_back(row);
    }
    return rows;
}

TEST(DemoData, CountsSlipFlagsAndVarietyAreConsistent)
{
    testing::TempDir startup;
    testing::TempDir data;
    DemoDataOptions options{startup.path(), data.path(), 30, 900};
    const auto outcome = writeDemoData(options);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.payers, 30);
    EXPECT_EQ(outcome.recipients, 900);

    store::FileSet files([&] { return namesFor(startup.path(), data.path()); });
    for (FileId id : {FileId::Users, FileId::Transmitter, FileId::Payer, FileId::Recipient})
        ASSERT_TRUE(files.open(id));
    EXPECT_EQ(files.file(FileId::Users).count(), 1);
    auto& tra = files.file(FileId::Transmitter);
    // fetch looks the record up by the key value already placed in it, so the id has to be set
    // first.
    tra.record().setNumber(store::tra("AUTOINC"), 1);
    ASSERT_TRUE(tra.fetch("KeyAutoInc"));
    EXPECT_EQ(tra.record().text(store::tra("FEDDATATYPE")), "1");
    EXPECT_TRUE(std::filesystem::exists(data / "NR4P160.TPS"));

    struct Counts {
        long long onFile = 0, slips = 0;
    };
    // Totals by payer id, built from the recipients alone and compared below with what the payer
    // records claim.
    std::map<std::int64_t, Counts> actual;
    std::set<std::string> types;
    bool accented = false;
    bool bothLines = false;
    long long withSlips = 0;
    auto& rcp = files.file(FileId::Recipient);
    rcp.set(rcp.def().keyIndex("KeyAutoInc"));
    while (rcp.next()) {
        const auto& r = rcp.record();
        // One positive amount among the four is enough for a slip; a recipient with all four at
        // zero must have PRINT_NR 0.
        const bool amounts = r.number(store::emp("BOX16_GROSS")) > 0 || r.number(store::emp("BOX17_WITHHELD")) > 0
            || r.number(store::emp("BOX26_GROSS")) > 0 || r.number(store::emp("BOX27_WITHHELD")) > 0;
        EXPECT_EQ(r.number(store::emp("PRINT_NR")), amounts ? 1 : 0) << r.text(store::emp("NAME_01"));
        auto& c = actual[r.number(store::emp("PAYERAUTOINC"))];
        ++c.onFile;
        c.slips += amounts ? 1 : 0;
        withSlips += amounts ? 1 : 0;
        types.emplace(r.text(store::emp("RCPTTYPE")));
        const std::string name(r.text(store::emp("NAME_01")));
        accented = accented || name.find("é") != std::string::npos;
        bothLines = bothLines || (r.number(store::emp("BOX16_GROSS")) > 0 && r.number(store::emp("BOX26_GROSS")) > 0);
    }
    EXPECT_EQ(types, (std::set<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(accented);
    EXPECT_TRUE(bothLines);
    EXPECT_EQ(outcome.recipientsWithSlips, withSlips);
    // Some recipients must be without a slip, or the flag check above would never meet the 0 case.
    EXPECT_LT(withSlips, 900);

    std::set<std::string> dataTypes;
    std::set<std::string> methods;
    auto& pyr = files.file(FileId::Payer);
    pyr.set(pyr.def().keyIndex("KeyAutoInc"));
    long long payers = 0;
    while (pyr.next()) {
        const auto& p = pyr.record();
        ++payers;
        // A payer without recipients keeps the zeros. With three recipients of whom two have
        // amounts, the payer must say 3 on file and 2 slips.
        Counts c;
        if (auto it = actual.find(p.number(store::pyr("AUTOINC"))); it != actual.end()) {
            c = it->second;
            // Taking the entry out leaves only recipients whose payer id matched no payer for the
            // check at the end.
            actual.erase(it);
        }
        EXPECT_EQ(p.number(store::pyr("NUMBERONFILE")), c.onFile) << p.text(store::pyr("SLIPNAME_01"));
        EXPECT_EQ(p.number(store::pyr("NUMBERSLIPSNR")), c.slips) << p.text(store::pyr("SLIPNAME_01"));
        dataTypes.emplace(p.text(store::pyr("DATAORGAMCXL")));
        methods.emplace(p.text(store::pyr("FILINGMETHOD")));
    }
    EXPECT_EQ(payers, 30);
    EXPECT_EQ(dataTypes, (std::set<std::string>{"1", "2", "3"}));
    EXPECT_EQ(methods, (std::set<std::string>{"1", "2", "3", "4"}));
    // Every recipient belongs to a payer on file.
    EXPECT_TRUE(actual.empty());
}

TEST(DemoData, TheSameSeedGivesTheSameDataAndAnotherSeedOther)
{
    testing::TempDir a, b, c;
    ASSERT_TRUE(writeDemoData(a.path(), 5, 60).ok);
    ASSERT_TRUE(writeDemoData(b.path(), 5, 60).ok);
    // The last value is the seed; the two calls above give none and so share the default.
    ASSERT_TRUE(writeDemoData({c.path(), {}, 5, 60, 7}).ok);
    store::FileSet fa([&] { return namesFor(a.path(), a.path()); });
    store::FileSet fb([&] { return namesFor(b.path(), b.path()); });
    store::FileSet fc([&] { return namesFor(c.path(), c.path()); });
    for (FileId id : {FileId::Users, FileId::Transmitter, FileId::Payer, FileId::Recipient})
        EXPECT_EQ(dump(fa, id), dump(fb, id));
    EXPECT_NE(dump(fa, FileId::Recipient), dump(fc, FileId::Recipient));
}

TEST(DemoData, RefusesADirectoryThatHoldsDataAndBadCounts)
{
    testing::TempDir dir;
    ASSERT_TRUE(writeDemoData(dir.path(), 2, 4).ok);
    const auto again = writeDemoData(dir.path(), 2, 4);
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.error.find("already holds"), std::string::npos) << again.error;

    testing::TempDir empty;
    EXPECT_FALSE(writeDemoData(empty.path(), 0, 5).ok);
    EXPECT_FALSE(writeDemoData(empty.path(), -1, 0).ok);
    // The same directory takes this data set although two calls on it have just been refused, so a
    // refusal must leave no records behind. No payers with no recipients is allowed; no payers
    // with five recipients is not.
    const auto none = writeDemoData(empty.path(), 0, 0);
    EXPECT_TRUE(none.ok) << none.error;
}

// Two processes writing a demonstration into one directory at once: one
// writes it, the other is told the directory holds records.
TEST(DemoData, TwoAtOnceWriteOneDataSet)
{
    testing::TempDir dir;
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    pid_t children[2];
    for (auto& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        // The child must leave through _exit: returning would carry on with the test in a second
        // process and run the destructor of dir while the other child may still be writing.
        if (child == 0) {
            const auto outcome = writeDemoData(dir.path(), 6, 300);
            const char verdict = outcome.ok                                ? 'w'
                : outcome.error.find("already holds") != std::string::npos ? 'h'
                                                                           : 'e';
            (void)!::write(results[1], &verdict, 1);
            ::_exit(0);
        }
    }
    ::close(results[1]);
    std::string verdicts;
    char c = 0;
    // The loop ends when read gives 0, which happens only once no process holds the writing end:
    // the parent has closed its own copy above, and the children drop theirs on exit.
    while (::read(results[0], &c, 1) == 1)
        verdicts += c;
    ::close(results[0]);
    for (auto child : children)
        ::waitpid(child, nullptr, 0);
    // Either child may report first, so wh and hw are brought to the same order.
    std::sort(verdicts.begin(), verdicts.end());
    EXPECT_EQ(verdicts, "hw") << "w: written, h: already holds records, e: another failure";

    store::FileNames names;
    names.programDir = dir.path();
    names.fileParent = store::payerFilePath(dir.path().string() + "/");
    names.fileChild = store::recipientFilePath(dir.path().string() + "/");
    store::FileSet files([names] { return names; });
    ASSERT_TRUE(files.open(FileId::Payer));
    // Six and not twelve: the refused process added nothing.
    EXPECT_EQ(files.file(FileId::Payer).count(), 6);
}

TEST(DemoLookupFiles, ComeFromTheFirstPlaceThatHoldsBothAndAMissingPairIsAClearError)
{
    namespace fs = std::filesystem;
    nr4::testing::TempDir tmp;
    const auto onlyEnglish = tmp / "only-english";
    const auto both = tmp / "both";
    const auto target = tmp / "demo";
    for (const auto& d : {onlyEnglish, both, target})
        fs::create_directories(d);
    auto write = [](const fs::path& file, const std::string& content) { std::ofstream(file) << content; };
    // This place comes before the complete one in the list but has no French file, so its English
    // text must not reach the target.
    write(onlyEnglish / "English.TPS", "stale");
    write(both / "English.TPS", "english rows");
    write(both / "French.TPS", "french rows");
    // Already there, so the copy has to replace it.
    write(target / "French.TPS", "older");
    auto read = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    std::string error;
    ASSERT_TRUE(copyLookupFiles({tmp / "nowhere", onlyEnglish, both}, target, error)) << error;
    EXPECT_EQ(read(target / "English.TPS"), "english rows");
    EXPECT_EQ(read(target / "French.TPS"), "french rows");
    // Copying a directory's files onto themselves leaves them as they are.
    EXPECT_TRUE(copyLookupFiles({target}, target, error)) << error;
    EXPECT_EQ(read(target / "French.TPS"), "french rows");

    EXPECT_FALSE(copyLookupFiles({onlyEnglish, tmp / "nowhere"}, tmp / "other", error));
    EXPECT_EQ(error,
              "the lookup files English.TPS and French.TPS were not found (looked in " + onlyEnglish.string() + ", "
                  + (tmp / "nowhere").string() + ")");
}

}  // namespace
}  // namespace nr4::demo
