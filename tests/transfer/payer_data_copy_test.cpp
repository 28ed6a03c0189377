/*
 * Tests the copying of chosen payers, with their recipients, from one data directory into another
 * or into the same one. Some tests call the copy directly through the fixture's helper, others
 * drive the directories session with scripted answers, and one runs the whole command with lambdas
 * in place of its two windows. Test data is written in inner blocks, so that the files are closed
 * before the copy opens them. The results are then read back from the files, where new ids, links
 * and counts show what the copy did.
 */
#include "transfer/payer_data_copy.h"
#include "transfer/prior_import.h"

#include "platform/ui/scripted_ui.h"
#include "transfer_fixture.h"
#include "store/payer_file.h"

#include <gtest/gtest.h>

namespace nr4::transfer {
namespace {

using testing::PayerFiles;
using testing::TransferTest;
namespace fs = std::filesystem;

// Builds the request straight from two directories, so a test can run the copy without a session
// or its questions. Without a progress object the run cannot be cancelled.
class PayerDataCopy : public TransferTest {
protected:
    TransferOutcome copy(const std::string& from, const std::string& to, std::vector<std::int64_t> ids,
                         ui::Progress* progress = nullptr)
    {
        PayerCopyRequest request;
        request.files = copyFilesOf(from, to);
        request.programDir = m_root / "start";
        request.payerIds = std::move(ids);
        return copyPayerData(request, progress);
    }
};

TEST_F(PayerDataCopy, EveryFieldTravelsUnderNewIdsWithTheRecipientsRelinked)
{
    std::int64_t source = 0;
    {
        auto here = current();
        source = here.addPayer("Acme");
        here.addRecipient(source, "Paid", 500000);
        here.addRecipient(source, "Unpaid", 0);
    }
    {
        // The to directory already has payers 1 and 2 and a recipient 1.
        auto there = other();
        there.addRecipient(there.addPayer("Resident"), "Theirs", 10);
        there.addPayer("Second");
    }
    const auto outcome = copy(dir("data"), dir("other"), {source});
    ASSERT_TRUE(outcome.failure.ok()) << outcome.failure.message();
    EXPECT_EQ(outcome.payers, 1);
    EXPECT_EQ(outcome.recipients, 2);
    // Ids 1 and 2 are taken in the target, so the copy gets 3, whatever its id was in the source.
    ASSERT_EQ(outcome.newPayerIds, std::vector<std::int64_t>{3});

    auto there = other();
    const auto payers = there.payers();
    ASSERT_EQ(payers.size(), 3u);
    auto here = current();
    const auto original = here.payers().at(0);
    const auto& copied = payers[2];
    // Goes through the layout itself, so a field added to it later is compared too. The id is left
    // out because the target assigns its own; text and number must both agree.
    for (int f = 0; f < copied.def().fieldCount(); ++f) {
        if (copied.def().field(f).name == "AUTOINC")
            continue;
        EXPECT_TRUE(copied.text(f) == original.text(f) && copied.number(f) == original.number(f))
            << copied.def().field(f).name;
    }
    // The counts travel as they were, not recounted.
    EXPECT_EQ(copied.number(store::pyr("NUMBERONFILE")), 41);
    // Looked up by the new payer id: a recipient still linked to its old payer id would be missing
    // here.
    const auto recipients = there.recipientsOf(3);
    ASSERT_EQ(recipients.size(), 2u);
    // The target's own recipient holds id 1, so the two copies follow as 2 and 3, in the order of
    // the source.
    EXPECT_EQ(recipients[0].number("AUTOINC"), 2);
    EXPECT_EQ(recipients[1].number("AUTOINC"), 3);
    EXPECT_EQ(recipients[0].number("BOX16_GROSS"), 500000);
    EXPECT_EQ(recipients[1].text("BOX18_EXEMPTCODE"), "G");
    // Nothing in the from directory changed.
    EXPECT_EQ(here.payers().size(), 1u);
    EXPECT_EQ(here.recipientsOf(source).size(), 2u);
}

TEST_F(PayerDataCopy, CopyingTheSamePayerTwiceAndIntoItsOwnDirectoryGivesSeparatePayers)
{
    std::int64_t a = 0, empty = 0;
    {
        auto here = current();
        a = here.addPayer("A");
        here.addRecipient(a, "a1", 100);
        here.addRecipient(a, "a2", 200);
        // A payer without recipients must be copied too, and must not pick up those of its
        // neighbour.
        empty = here.addPayer("Nobody");
    }
    ASSERT_TRUE(copy(dir("data"), dir("other"), {a, empty}).failure.ok());
    ASSERT_TRUE(copy(dir("data"), dir("other"), {a}).failure.ok());
    // Into the from directory itself: duplicates beside the originals.
    ASSERT_TRUE(copy(dir("data"), dir("data"), {a}).failure.ok());

    auto there = other();
    const auto payers = there.payers();
    ASSERT_EQ(payers.size(), 3u);
    EXPECT_EQ(payers[1].text("SLIPNAME_01"), "Nobody");
    EXPECT_EQ(payers[1].number("NUMBERONFILE"), 41);  // alone, its counts as they were
    // 2, 0 and 2 recipients: had both copies of the first payer been linked to one id, a count
    // would be 4 and another 0.
    EXPECT_EQ(there.recipientsOf(payers[0].number("AUTOINC")).size(), 2u);
    EXPECT_EQ(there.recipientsOf(payers[1].number("AUTOINC")).size(), 0u);
    EXPECT_EQ(there.recipientsOf(payers[2].number("AUTOINC")).size(), 2u);

    auto here = current();
    ASSERT_EQ(here.payers().size(), 3u);
    EXPECT_EQ(here.recipientsOf(a).size(), 2u);
    // The source held ids 1 and 2, so its duplicate is payer 3, with two recipients of its own
    // beside the two originals.
    EXPECT_EQ(here.recipientsOf(3).size(), 2u);
    EXPECT_EQ(here.recipients().size(), 4u);
}

TEST_F(PayerDataCopy, CancelStopsBetweenPayers)
{
    std::vector<std::int64_t> ids;
    {
        auto here = current();
        for (int i = 0; i < 3; ++i) {
            ids.push_back(here.addPayer("P" + std::to_string(i)));
            here.addRecipient(ids.back(), "r", 1);
        }
    }
    ui::ScriptedUi ui;
    // The cancel comes after one payer. That payer stays, complete with its recipient, and the
    // other two are not begun.
    ui.cancelProgressAfter(1);
    auto progress = ui.progress("Processing Records");
    const auto outcome = copy(dir("data"), dir("other"), ids, progress.get());
    EXPECT_EQ(outcome.end, ui::RunEnd::Cancelled);
    EXPECT_EQ(other().payers().size(), 1u);
    EXPECT_EQ(other().recipients().size(), 1u);
}

TEST_F(PayerDataCopy, TheDirectoriesWindowChecksFromAndTo)
{
    ui::ScriptedUi ui;
    // A new session proposes the current data directory on both sides, so the question about
    // identical directories comes up unless one side is changed.
    CopyDirsSession session(m_globals, ui);
    EXPECT_EQ(session.fromDir(), dir("data"));
    EXPECT_EQ(session.toDir(), dir("data"));
    // No payer file in the from directory.
    EXPECT_FALSE(session.continueStep());
    EXPECT_EQ(ui.lastMessage().title, "No Data Available");
    EXPECT_EQ(ui.lastMessage().icon, ui::Icon::Question);
    EXPECT_EQ(ui.lastMessage().buttons, std::vector<ui::Button>{ui::Button::Ok});
    // The check must not create the payer file it looks for.
    EXPECT_FALSE(fs::exists(store::payerFilePath(dir("data"))));

    {
        auto here = current();
        here.addPayer("A");
    }
    ui.clear();
    // Answers are queued before the step that asks. No ends the step without files, so nothing can
    // be copied.
    ui.answer(ui::Button::No);
    EXPECT_FALSE(session.continueStep());
    ASSERT_EQ(ui.shown().size(), 1u);
    const auto& same = ui.lastMessage();
    EXPECT_EQ(same.title, "From = To");
    EXPECT_EQ(
        same.text,
        "The directories are identical.|This will duplicate existing data in the same directory.|Is this what you want?");
    // The default is No, so that confirming without reading does not duplicate the data.
    EXPECT_EQ(same.defaultButton, ui::Button::No);
    ui.answer(ui::Button::Yes);
    ASSERT_TRUE(session.continueStep().has_value());

    ui.clear();
    // The folder is given as a plain path; the session must bring it to the form dir() gives,
    // since file names are appended to it directly.
    ui.chooseFolderNext(m_root / "other");
    session.selectTo();
    EXPECT_EQ(session.toDir(), dir("other"));
    // Choosing a folder must leave the process's working directory where it was.
    EXPECT_EQ(fs::current_path(), m_root / "start");
    const auto files = session.continueStep();
    ASSERT_TRUE(files.has_value());
    // With two different directories the step goes through without a question.
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(files->fromParent, dir("data") + "NR4P160.TPS");
    EXPECT_EQ(files->fromChild, dir("data") + "NR4C160.TPS");
    EXPECT_EQ(files->toParent, dir("other") + "NR4P160.TPS");
    EXPECT_EQ(files->toChild, dir("other") + "NR4C160.TPS");

    // Letter case tells directories apart.
    session.setToDir(dir("DATA"));
    EXPECT_TRUE(session.continueStep().has_value());
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(PayerDataCopy, FrenchTextsOfTheWindowAndItsQuestions)
{
    m_globals.update([](shell::GlobalValues& v) { v.language = Language::French; });
    const auto t = copyDirsTexts(Language::French);
    EXPECT_EQ(t.title, "Transférer données");
    EXPECT_EQ(t.fromPrompt, "&De");
    EXPECT_EQ(t.toPrompt, "&À");
    EXPECT_EQ(t.continueButton, "&Continuer");
    EXPECT_EQ(t.cancelButton, "Annuler");
    // This title is English in the French window too, unlike the one of the prior year's import.
    EXPECT_EQ(t.progressTitle, "Processing Records");
    EXPECT_EQ(fromEqualsToQuestion(Language::French).title, "De = À");
    EXPECT_EQ(noDataAvailableMessage(Language::French).text,
              "Le répertoire « de » que  vous avez choisi|ne contient aucune donnée à transférer.");
    const auto op = copyOperatorRequiredMessage(Language::French);
    EXPECT_EQ(op.title, "Opérateur requis");
    EXPECT_EQ(
        op.text,
        "Avant de continuer, vous|devez choisir un nom d'opérateur.|Voir le point du menu Parcourir -- Opérateurs.");
    EXPECT_EQ(copyOperatorRequiredMessage(Language::English).text,
              "Before you can proceed, you|must select an operator name.|See menu item  Browse -- Operator.");
}

TEST_F(PayerDataCopy, APayerFileWithoutItsRecipientFileIsRefusedAndTheFromDirectoryLeftAlone)
{
    const fs::path recipientFile = store::recipientFilePath(dir("data"));
    // No value stands for a missing recipient file, an empty string for one of zero bytes. Both
    // must be refused alike.
    const std::vector<std::optional<std::string>> leftBehind = {std::nullopt, std::string()};  // missing, empty
    for (const auto& left : leftBehind) {
        {
            auto here = current();
            here.addRecipient(here.addPayer("A"), "a1", 100);
        }
        // Removed after the block has closed the files, which leaves a payer file that names a
        // recipient nobody can read.
        fs::remove(recipientFile);
        if (left)
            nr4::testing::writeFile(recipientFile, *left);
        std::vector<std::int64_t> ids;
        // Listing the payers fails in the same way as the copy, so the trouble shows before a
        // payer is chosen.
        EXPECT_EQ(payersOf(dir("data"), m_root / "start", ids).status(), records::Status::FileMissing)
            << left.has_value();
        const auto outcome = copy(dir("data"), dir("other"), {1});
        EXPECT_EQ(outcome.failure.status(), records::Status::FileMissing) << left.has_value();
        EXPECT_EQ(outcome.failure.failure().values.at("File"), recipientFile.string());
        EXPECT_EQ(outcome.payers, 0);
        // A missing file must not be created and an empty one must not be filled with a layout:
        // either would pass for a payer file without recipients the next time.
        EXPECT_EQ(fs::exists(recipientFile), left.has_value());
        if (left) {
            EXPECT_EQ(fs::file_size(recipientFile), 0u);
        }
        // The refusal comes before the target's payer file is made.
        EXPECT_FALSE(fs::exists(store::payerFilePath(dir("other"))));
        // Without the payer file the next round starts afresh, and its payer gets id 1 again, the
        // id the copy above asks for.
        fs::remove(store::payerFilePath(dir("data")));
    }
}

TEST_F(PayerDataCopy, TheCommandCopiesTheChosenPayersAndLeavesTheSharedNamesAlone)
{
    std::int64_t a = 0;
    {
        auto here = current();
        a = here.addPayer("A");
        here.addRecipient(a, "a1", 100);
        here.addPayer("B");
    }
    ui::ScriptedUi ui;
    const auto before = m_globals.get();
    std::vector<bool> preselected;
    std::vector<std::string> listed;
    // Runs the whole command. The first lambda plays the directories window and returns its files,
    // the second plays the payer list and returns the chosen ids; both note what they were given.
    auto run = [&](const std::string& from) {
        transferWinData(
            m_globals, ui,
            [&](CopyDirsSession& s) {
                s.setFromDir(from);
                s.setToDir(dir("other"));
                return s.continueStep();
            },
            [&](const CopyFiles& files, bool preselect) -> std::optional<std::vector<std::int64_t>> {
                // Meanwhile other windows still open the current data directory.
                EXPECT_EQ(m_globals.get().fileParent, before.fileParent);
                listed.push_back(files.fromParent);
                preselected.push_back(preselect);
                // The same id serves both runs: it is the first payer in the source, and its copy
                // is the first in the target, which was empty.
                return std::vector<std::int64_t>{a};
            });
    };
    run(dir("data"));
    // The copy ends with one message saying what it copied.
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Copy payer data");
    EXPECT_EQ(ui.lastMessage().text, "Done.|Copied: 1 payer and 1 recipient.");
    ui.clear();
    ui.answer(ui::Button::Yes);
    run(dir("other"));  // the copy copied again beside itself, after the question
    // The question comes first and the closing message second.
    ASSERT_EQ(ui.shown().size(), 2u);
    EXPECT_EQ(ui.shown()[0].message.title, "From = To");
    // The list is preselected for the run from the data directory, but not for the run from the
    // other one.
    EXPECT_EQ(preselected, (std::vector<bool>{true, false}));
    EXPECT_EQ(listed, (std::vector<std::string>{dir("data") + "NR4P160.TPS", dir("other") + "NR4P160.TPS"}));
    const auto after = m_globals.get();
    // The command works on file names of its own; the shared ones and the current payer must be
    // the same after it as before.
    EXPECT_EQ(after.fileParent, before.fileParent);
    EXPECT_EQ(after.fileChild, before.fileChild);
    EXPECT_EQ(after.currentPayer, before.currentPayer);
    {
        auto there = other();
        EXPECT_EQ(there.payers().size(), 2u);
    }

    // Cancelled after the first of two payers: how far it came and what was left, in French too.
    std::int64_t b = 0;
    {
        auto here = current();
        b = here.addPayer("C");
    }
    for (const Language language : {Language::English, Language::French}) {
        m_globals.update([&](shell::GlobalValues& v) { v.language = language; });
        ui.clear();
        ui.cancelProgressAfter(1);
        transferWinData(
            m_globals, ui,
            [&](CopyDirsSession& s) {
                s.setFromDir(dir("data"));
                s.setToDir(dir("other"));
                return s.continueStep();
            },
            [&](const CopyFiles&, bool) {
                // The second payer has no recipients and is the one left behind, so the message
                // counts one payer and one recipient copied and one payer left, out of two chosen.
                return std::optional<std::vector<std::int64_t>>{{a, b}};
            });
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.lastMessage().text,
                  language == Language::English
                      ? "Cancelled after 1 of 2 payers.|Copied: 1 payer and 1 recipient.|Left as they were: 1 payer."
                      : "Annulé après 1 payeur sur 2.|Copiés : 1 payeur et 1 bénéficiaire.|"
                        "Laissés tels quels : 1 payeur.");
    }
    ui.cancelProgressAfter(-1);
    m_globals.update([](shell::GlobalValues& v) { v.language = Language::English; });

    // No operator: a message, and neither window opens.
    m_globals.update([](shell::GlobalValues& v) { v.user = 0; });
    ui.clear();
    // Set by either lambda, so it stays false when the command stops before both windows.
    bool opened = false;
    transferWinData(
        m_globals, ui,
        [&](CopyDirsSession&) {
            opened = true;
            return std::optional<CopyFiles>{};
        },
        [&](const CopyFiles&, bool) {
            opened = true;
            return std::optional<std::vector<std::int64_t>>{};
        });
    EXPECT_FALSE(opened);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Operator Required");
}

}  // namespace
}  // namespace nr4::transfer
