/*
 * These tests run a payer's recipient totals, and the storing of its two counts, against real
 * payer and recipient files in a temporary directory. Each file-based test fills the files through
 * addPayer and addRecipient, then works through its own FileSet. A totals run goes through start,
 * then step until it reports Finished, and only then storeCounts. The counts helper reads the
 * payer back through a separate FileSet, so the checks see what was stored rather than what a
 * buffer holds. The formatting test at the end needs no files.
 */
#include "store/payer_counts.h"
#include "maintenance/payer_totals.h"
#include "platform/records/owner.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/payer_rules.h"
#include "store/recipient_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <utility>

namespace nr4::maintenance {
namespace {

using store::FileId;
using text::Money;
using State = PayerTotals::State;

// A time budget far longer than a test takes, so a step ends at its record limit or at the end of
// the run, not by the clock.
constexpr std::chrono::hours forever{1};

class PayerTotalsTest : public ::testing::Test {
protected:
    nr4::testing::TempDir dir;

    // Every FileSet here gets its paths from this method, so separately opened sets meet on the
    // same two files. The lambdas passed to them capture the fixture, which outlives the sets
    // local to a test.
    store::FileNames names() const
    {
        store::FileNames n;
        n.programDir = dir.path();
        n.fileParent = (dir / "NR4P160.TPS").string();
        n.fileChild = (dir / "NR4C160.TPS").string();
        return n;
    }

    // Returns the AUTOINC value read after the insert; the tests use it to link recipients and to
    // find the payer again. The arguments preset the stored counts, so a test can tell an old
    // value from a new one.
    std::int64_t addPayer(std::int64_t onFile = 0, std::int64_t slips = 0)
    {
        store::FileSet files([this] { return names(); });
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        EXPECT_TRUE(p.prime());
        p.record().setText(store::pyr("SLIPNAME_01"), "Payer");
        p.record().setNumber(store::pyr("NUMBERONFILE"), onFile);
        p.record().setNumber(store::pyr("NUMBERSLIPSNR"), slips);
        EXPECT_TRUE(p.insert());
        return p.record().number(store::pyr("AUTOINC"));
    }

    // Amounts in cents: boxes 16, 17, 26, 27; the slip flag as the recipient form sets it.
    void addRecipient(std::int64_t payer, std::int64_t b16, std::int64_t b17, std::int64_t b26, std::int64_t b27)
    {
        store::FileSet files([this] { return names(); });
        EXPECT_TRUE(files.open(FileId::Recipient));
        auto& r = files.file(FileId::Recipient);
        EXPECT_TRUE(r.prime());
        auto& rec = r.record();
        rec.setNumber(store::emp("PAYERAUTOINC"), payer);
        rec.setText(store::emp("NAME_01"), "R");
        rec.setNumber(store::emp("BOX16_GROSS"), b16);
        rec.setNumber(store::emp("BOX17_WITHHELD"), b17);
        rec.setNumber(store::emp("BOX26_GROSS"), b26);
        rec.setNumber(store::emp("BOX27_WITHHELD"), b27);
        // One box above zero is enough for a slip: 0, 0, 50050, 12512 gives 1, while four zeros
        // give 0 and the recipient counts only as on file.
        rec.setNumber(store::emp("PRINT_NR"), (b16 > 0 || b17 > 0 || b26 > 0 || b27 > 0) ? 1 : 0);
        EXPECT_TRUE(r.insert());
    }

    // The key field must be filled before fetch, which looks the payer up by it. A failed fetch
    // marks the test as failed but still returns whatever the buffer holds.
    std::pair<std::int64_t, std::int64_t> counts(std::int64_t payer)
    {
        store::FileSet files([this] { return names(); });
        EXPECT_TRUE(files.open(FileId::Payer));
        auto& p = files.file(FileId::Payer);
        p.record().setNumber(store::pyr("AUTOINC"), payer);
        EXPECT_TRUE(p.fetch("KeyAutoInc"));
        return {p.record().number(store::pyr("NUMBERONFILE")), p.record().number(store::pyr("NUMBERSLIPSNR"))};
    }
};

TEST_F(PayerTotalsTest, TheTotalsAddOnlyRecipientsWithSlipsAndStoreBothCountsAfresh)
{
    // Starting at 9 and 9 shows that the counts are replaced: adding to them would end at 13 and
    // 12 instead of 4 and 3.
    const auto payer = addPayer(9, 9);
    const auto other = addPayer();
    addRecipient(payer, 100000, 25000, 0, 0);  // line 1 only
    addRecipient(payer, 0, 0, 50050, 12512);  // line 2 only
    addRecipient(payer, 0, 0, 0, 0);  // on file, no slip
    addRecipient(other, 999999, 1, 1, 1);
    // Different small amounts in each box reveal a mix-up: the sums must end in 1, 2, 3 and 4
    // cents above the earlier ones.
    addRecipient(payer, 1, 2, 3, 4);

    store::FileSet files([this] { return names(); });
    PayerTotals totals(files, payer);
    ASSERT_TRUE(totals.start());
    // One record a step: the run goes on over several steps.
    EXPECT_EQ(totals.step(forever, 1), State::Reading);
    // One of this payer's four recipients is read, hence 25; two more make three of four, hence
    // 75.
    EXPECT_EQ(totals.percent(), 25);
    EXPECT_EQ(totals.step(forever, 2), State::Reading);
    EXPECT_EQ(totals.percent(), 75);
    EXPECT_FALSE(totals.storeCounts()) << "nothing is stored before the run ends";
    EXPECT_EQ(totals.step(forever), State::Finished);
    EXPECT_EQ(totals.percent(), 100);

    const auto& f = totals.figures();
    EXPECT_EQ(f.onFile, 4);
    EXPECT_EQ(f.slips, 3);
    EXPECT_EQ(f.line1Gross, Money::fromCents(100001));
    EXPECT_EQ(f.line1Withheld, Money::fromCents(25002));
    EXPECT_EQ(f.line2Gross, Money::fromCents(50053));
    EXPECT_EQ(f.line2Withheld, Money::fromCents(12516));
    EXPECT_EQ(f.totalGross(), Money::fromCents(150054));
    EXPECT_EQ(f.totalWithheld(), Money::fromCents(37518));

    // Reaching Finished writes nothing by itself, and the refused storeCounts above left the old
    // counts too.
    EXPECT_EQ(counts(payer), (std::pair<std::int64_t, std::int64_t>{9, 9}));
    ASSERT_TRUE(totals.storeCounts());
    EXPECT_TRUE(totals.countsStored());
    EXPECT_EQ(counts(payer), (std::pair<std::int64_t, std::int64_t>{4, 3}));
    // This payer has a recipient with a slip, yet keeps its zeros, because storeCounts writes only
    // the payer the run was made for.
    EXPECT_EQ(counts(other), (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

// Cancel while reading: the count read of the payer's recipients, in both languages.
TEST_F(PayerTotalsTest, ACancelledReadingSaysHowFarItCameAndThatTheCountsStay)
{
    const auto payer = addPayer(9, 9);
    for (int i = 0; i < 3; ++i)
        addRecipient(payer, 100, 0, 0, 0);
    store::FileSet files([this] { return names(); });
    PayerTotals totals(files, payer);
    ASSERT_TRUE(totals.start());
    ASSERT_EQ(totals.step(forever, 1), State::Reading);
    const auto en = cancelledMessage(totals, "Processing Records", Language::English);
    EXPECT_EQ(en.title, "Processing Records");
    EXPECT_EQ(en.text, "Cancelled after 1 of 3 recipients.|The payer's counts on file were not updated.");
    // The French noun follows the number read, so it is singular after 1, while the English noun
    // follows the total of 3.
    EXPECT_EQ(cancelledMessage(totals, "T", Language::French).text,
              "Annulé après 1 bénéficiaire sur 3.|Les nombres inscrits au payeur n'ont pas été mis à jour.");
    // Cancelling here just means that step is not called again; without storeCounts the payer
    // keeps its counts.
    EXPECT_EQ(counts(payer), (std::pair<std::int64_t, std::int64_t>{9, 9}));
}

TEST_F(PayerTotalsTest, APayerWithoutRecipientsHasZerosAndStoresThem)
{
    const auto payer = addPayer(5, 2);
    // Puts a recipient of another payer on file, so the zeros come from the selection and not from
    // an empty file.
    addRecipient(addPayer(), 100, 0, 0, 0);
    store::FileSet files([this] { return names(); });
    PayerTotals totals(files, payer);
    ASSERT_TRUE(totals.start());
    // With no recipients the percentage must still be defined, though there is no total to divide
    // by.
    EXPECT_EQ(totals.percent(), 0);
    EXPECT_EQ(totals.step(forever), State::Finished);
    EXPECT_EQ(totals.figures().onFile, 0);
    EXPECT_EQ(totals.figures().totalGross(), Money());
    ASSERT_TRUE(totals.storeCounts());
    EXPECT_EQ(counts(payer), (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

TEST_F(PayerTotalsTest, NoReadLockIsHeldBetweenStepsSoAnotherWindowCanSaveMeanwhile)
{
    const auto payer = addPayer();
    for (int i = 0; i < 3; ++i)
        addRecipient(payer, 100, 0, 0, 0);
    store::FileSet files([this] { return names(); }, records::OwnerOptions{std::chrono::milliseconds(200)});
    PayerTotals totals(files, payer);
    ASSERT_TRUE(totals.start());
    ASSERT_EQ(totals.step(forever, 1), State::Reading);
    // A recipient saved by another window between two steps is counted when it comes after the position.
    addRecipient(payer, 100, 0, 0, 0);
    // The insert above goes through its own FileSet while this one is still open in mid-run. The
    // figures count records actually read, so they reach 4 although only 3 were on file at the
    // start.
    EXPECT_EQ(totals.step(forever), State::Finished);
    EXPECT_EQ(totals.figures().onFile, 4);
    EXPECT_EQ(totals.figures().line1Gross, Money::fromCents(400));
}

TEST_F(PayerTotalsTest, RefreshedCountsFollowTheRecipientsAndAreNeverStoredCut)
{
    const auto payer = addPayer(7, 7);
    addRecipient(payer, 100, 0, 0, 0);
    addRecipient(payer, 0, 0, 0, 0);
    store::FileSet files([this] { return names(); });
    // The caller's payer buffer stays as it was.
    ASSERT_TRUE(files.open(FileId::Payer));
    // Changes the buffer without saving. The refresh uses the same FileSet and updates the same
    // payer on file, so it must leave this text in place.
    files.record(FileId::Payer).setText("SLIPNAME_01", "being edited");
    ASSERT_TRUE(store::refreshPayerCounts(files, payer));
    EXPECT_EQ(counts(payer), (std::pair<std::int64_t, std::int64_t>{2, 1}));
    EXPECT_EQ(files.record(FileId::Payer).text("SLIPNAME_01"), "being edited");

    ASSERT_TRUE(store::storePayerCounts(files, payer, {32767, 32767}));
    EXPECT_EQ(counts(payer), (std::pair<std::int64_t, std::int64_t>{32767, 32767}));
    // The first pair is over by one in a single count, the second in both. Either way the whole
    // pair is refused, so neither count changes.
    for (const store::PayerCounts past : {store::PayerCounts{32768, 0}, store::PayerCounts{100000, 89903}}) {
        const auto refused = store::storePayerCounts(files, payer, past);
        EXPECT_TRUE(store::tooManyRecipients(refused)) << past.onFile;
        // The refusal carries the name stored by addPayer, not the unsaved text still in the
        // buffer.
        EXPECT_EQ(refused.value("Payer"), "Payer");
        EXPECT_EQ(counts(payer), (std::pair<std::int64_t, std::int64_t>{32767, 32767})) << "left as it was";
    }
    // A payer deleted meanwhile has nothing to keep in step.
    EXPECT_TRUE(store::refreshPayerCounts(files, payer + 100));
}

TEST(PayerTotalsFormat, CountsAndAmountsAreRightAlignedInTheirWidths)
{
    // Widths count characters, not bytes. The French amount has 12 characters and gets two spaces
    // to reach 14, though its two no-break spaces take two bytes each in UTF-8.
    const std::tuple<std::int64_t, int, Language, std::string> amounts[] = {
        {123456789, 17, Language::English, "     1,234,567.89"},
        {123456789, 14, Language::French, "  1\u00a0234\u00a0567,89"},
        {0, 14, Language::English, "          0.00"},
    };
    for (const auto& [cents, width, language, shown] : amounts)
        EXPECT_EQ(formatAmount(Money::fromCents(cents), width, language), shown);
    // Counts are padded to seven places: two digits get five spaces, and seven digits fill the
    // width exactly.
    EXPECT_EQ(formatCount(42), "     42");
    EXPECT_EQ(formatCount(1234567), "1234567");
}

}  // namespace
}  // namespace nr4::maintenance
