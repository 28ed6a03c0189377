// The store's files behave alike on disk and on the private database server.
#include "platform/records/pg/backend.h"
#include "platform/records/pg/setting.h"
#include "store/file_set.h"
#include "store/file_set_records.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/users_file.h"
#include "support/pg_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nr4::store {
namespace {

using nr4::testing::addPayer;
using nr4::testing::addRecipient;
using nr4::testing::readAll;

using nr4::testing::PgServer;
using records::Position;
using records::Status;

// The parameter that makes every test of the suite run twice, once for each place the records can
// be kept.
enum class Backend { Disk, Server };

// Supplies the same names and file set to each test, whichever backend is chosen. Test bodies
// never ask which one they run on, so any difference in behaviour shows up as a failure of one
// variant.
class StoreFilesOnBoth : public ::testing::TestWithParam<Backend> {
protected:
    testing::TempDir startup;
    testing::TempDir data;
    FileNames names;
    records::OwnerOptions options;

    void SetUp() override
    {
        names.programDir = startup.path();
        names.fileParent = payerFilePath(data.path().string());
        names.fileChild = recipientFilePath(data.path().string());
        names.previousYearDir = withTrailingSeparator((data / "2015").string());
        if (GetParam() == Backend::Server) {
            PgServer& server = PgServer::shared();
            // A skip in SetUp also keeps the test body from running, so a machine without a usable
            // server reports the reason instead of failing.
            if (!server.running())
                GTEST_SKIP() << server.whyNot();
            records::pg::ConnectionSetting setting;
            // Each server test gets a fresh schema, matching the empty directories of the disk
            // variant. The ids that start at 1 and the exact counts below depend on it.
            ASSERT_TRUE(records::pg::parseConnectionSetting(
                            server.conninfo() + " schema='" + server.freshSchema("store") + "'", setting)
                            .ok());
            // For Disk this assignment is never reached, and the options keep their default
            // backend.
            options.backend = records::pg::serverBackend(setting);
        }
    }

    // The name callback reads the fixture's names through this, so the returned set must not
    // outlive the fixture.
    std::unique_ptr<FileSet> files()
    {
        return std::make_unique<FileSet>([this] { return names; }, options);
    }
};

TEST_P(StoreFilesOnBoth, PayersAreNumberedAndTheHighestIdBecomesFreeAgain)
{
    auto set = files();
    ASSERT_TRUE(set->open(FileId::Payer));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(addPayer(*set, "Payer"), i);
    auto& payers = set->file(FileId::Payer);
    // fetch() looks up the value placed in the record's key field, and remove() then deletes the
    // record it found. With 5 gone the highest id left is 4, so the next payer is numbered 5
    // again.
    ASSERT_TRUE(payers.record().setNumber(store::pyr("AUTOINC"), 5));
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    ASSERT_TRUE(payers.remove());
    EXPECT_EQ(addPayer(*set, "Again"), 5);
}

TEST_P(StoreFilesOnBoth, EqualNamesAndIdentifiersAreKeptInIdOrder)
{
    auto set = files();
    ASSERT_TRUE(set->open(FileId::Payer));
    const auto a = addPayer(*set, "Acme Ltd");
    const auto z = addPayer(*set, "Zed Inc");
    const auto b = addPayer(*set, "ACME LTD");
    // The ids are a = 1, z = 2 and b = 3. "Acme Ltd" and "ACME LTD" are equal to the key, so they
    // stay in id order, 1 then 3, and Zed follows.
    EXPECT_EQ(readAll(*set, FileId::Payer, "KeySumName"), (std::vector<std::int64_t>{a, b, z}));

    const auto r1 = addRecipient(*set, a, "Émile", "R1");
    addRecipient(*set, b, "Other", "R1");
    const auto r3 = addRecipient(*set, a, "Ann", "R1");
    const auto r4 = addRecipient(*set, a, "emile", "R0");
    auto& recipients = set->file(FileId::Recipient);
    // The final argument 1 limits the read to the key's first field, the payer. That value is
    // taken from the record, so it is set before each of the two reads, and the recipient of payer
    // b stays out of both lists.
    ASSERT_TRUE(recipients.record().setNumber(store::emp("PAYERAUTOINC"), a));
    // R0 sorts before the two R1 entries, which keep id order: r4, r1, r3.
    EXPECT_EQ(readAll(*set, FileId::Recipient, "KeyUser", 1), (std::vector<std::int64_t>{r4, r1, r3}));
    ASSERT_TRUE(recipients.record().setNumber(store::emp("PAYERAUTOINC"), a));
    // Ann comes first; "Émile" and "emile" count as the same name, so the lower id r1 precedes r4.
    EXPECT_EQ(readAll(*set, FileId::Recipient, "KeyName", 1), (std::vector<std::int64_t>{r3, r1, r4}));
}

TEST_P(StoreFilesOnBoth, ASecondOperatorWithTheSameNameIsRefused)
{
    auto set = files();
    ASSERT_TRUE(set->open(FileId::Users));
    auto& users = set->file(FileId::Users);
    ASSERT_TRUE(users.prime());
    ASSERT_TRUE(users.record().setText(store::usr("USERNAME"), "Marie Tremblay"));
    ASSERT_TRUE(users.insert());
    ASSERT_TRUE(users.prime());
    ASSERT_TRUE(users.record().setText(store::usr("USERNAME"), "MARIE TREMBLAY"));
    const auto refused = users.insert();
    // The refusal must be the same on both backends down to the message number and the key name,
    // since the text shown to the user is built from them.
    EXPECT_EQ(refused.status(), Status::Duplicate);
    EXPECT_EQ(refused.message(), 15);
    EXPECT_EQ(refused.value("Message"), "USR:KeyUserName");
    EXPECT_EQ(users.count(), 1);
    // The refused record is still pending, and giving it up must succeed as well.
    ASSERT_TRUE(users.abandonInsert());
}

TEST_P(StoreFilesOnBoth, DeletingAPayerDeletesItsRecipientsAndNothingElse)
{
    auto set = files();
    ASSERT_TRUE(set->open(FileId::Payer));
    const auto keep = addPayer(*set, "Keep");
    const auto gone = addPayer(*set, "Gone");
    for (const char* n : {"A", "B", "C"})
        addRecipient(*set, gone, n);
    const auto kept = addRecipient(*set, keep, "D");
    auto& payers = set->file(FileId::Payer);
    ASSERT_TRUE(payers.record().setNumber(store::pyr("AUTOINC"), gone));
    ASSERT_TRUE(payers.fetch("KeyAutoInc"));
    // Only the payer is removed by hand. Of the four recipients, the three that belong to it must
    // go along, which leaves a count of 1, and the fetch below proves that the survivor is the
    // other payer's.
    ASSERT_TRUE(payers.remove());
    auto& recipients = set->file(FileId::Recipient);
    EXPECT_EQ(recipients.count(), 1);
    ASSERT_TRUE(recipients.record().setNumber(store::emp("AUTOINC"), kept));
    EXPECT_TRUE(recipients.fetch("KeyAutoInc"));
    EXPECT_EQ(payers.count(), 1);
}

// GoogleTest appends this to the test names, so each result must be unique and made of letters,
// digits or underscores.
std::string backendName(const ::testing::TestParamInfo<Backend>& param)
{
    return param.param == Backend::Disk ? "Disk" : "Server";
}

INSTANTIATE_TEST_SUITE_P(Store, StoreFilesOnBoth, ::testing::Values(Backend::Disk, Backend::Server), backendName);

}  // namespace
}  // namespace nr4::store
