/*
 * Runs payer and recipient selections against files in a test directory and compares what they
 * leave there, together with the job names, titles and refusals that need no files. A test adds
 * records through the fixture, opens and starts a selection for one kind and job, tags records by
 * id, and then confirms. Confirming turns tags into print queue items or a list of payers. Tags
 * and queue items are kept per operator and job, which is why a test can hold several selections
 * over the same files and still expect exact rows. Setup order matters: the current payer and
 * operator are set before the selection that depends on them is opened.
 */
#include "selection/tag_selection.h"

#include "selection/jobs.h"
#include "selection/selection_fixture.h"
#include "platform/ui/scripted_ui.h"
#include "store/recipient_file.h"

#include <memory>

namespace nr4::selection {
namespace {

using testing::SelectionFixture;

// Gathers what a selection reports through its two callbacks, and adds helpers to open one and to
// read its list without a window.
class TagSelectionTest : public SelectionFixture {
protected:
    // Failures handed to the callback given at construction. Tests of undisturbed files expect it
    // to stay empty.
    std::vector<records::Failure> reported;
    // Texts from the callback given to start(), such as "Payer =" when the current payer is reset.
    std::vector<std::string> status;

    // Returns a selection that is already started, so the operator's earlier tags for the job are
    // gone and a preselected payer is tagged. Both callbacks capture this, so the selection must
    // not be used after the fixture object ends. A failed open() is recorded with EXPECT because
    // the ASSERT macros need a function that returns void.
    std::unique_ptr<TagSelection> open(SelectionKind kind, int job, bool preselect = true,
                                       std::optional<store::TaxYear> year = {})
    {
        auto s
            = std::make_unique<TagSelection>(globals, SelectionRequest{kind, job, preselect, year}, Language::English,
                                             [this](const records::Failure& f) { reported.push_back(f); });
        EXPECT_TRUE(s->open());
        s->start([this](const std::string& text) { status.push_back(text); });
        return s;
    }

    // The rows a selection's list shows, by name, in name order.
    std::vector<std::string> offered(TagSelection& s)
    {
        std::vector<std::string> names;
        auto file = s.listFile();
        // The record serves as the key to start from. Values left in it would take part in
        // positioning, so it is cleared before setRange() fills in the selection's own values.
        file->record().clear();
        s.setRange(file->record());
        file->set(s.nameKey(), records::Position::First, s.rangeComponents());
        // The range alone is not the list: rows inside it can still be refused by shows(), for
        // example a payer that does not qualify for the electronic return or an untagged row in
        // the tagged-only mode.
        while (file->next())
            if (s.shows(file->record()))
                names.emplace_back(s.nameOf(file->record()));
        file->pause();
        return names;
    }
};

// A number that is no job, such as 600, gives an empty name and not a failure. The titles are
// built around the job name: the opening title puts "Select for" before it and the kind after a
// dash, while the mode title has neither, and its flag chooses between the tagged and the full
// wording.
TEST(JobNames, BothLanguagesAndNoneForOtherNumbers)
{
    EXPECT_EQ(jobName(job::electronicReturn, Language::English), "Make RevCan Diskette");
    EXPECT_EQ(jobName(job::electronicReturn, Language::French), "Faire Disquette RevCan");
    EXPECT_EQ(jobName(job::recipientLabels, Language::French), "Étiquettes d'adresse");
    EXPECT_EQ(jobName(job::transferData, Language::French), "Transfert des Données");
    EXPECT_EQ(jobName(600, Language::English), "");
    EXPECT_EQ(openingTitle(SelectionKind::Payers, job::slips, Language::English), "Select for NR4 Slips - All Payers");
    EXPECT_EQ(openingTitle(SelectionKind::Recipients, job::slips, Language::French),
              "Sélectionner pour Feuillets NR4 - Tous Bénéficiaries");
    EXPECT_EQ(modeTitle(SelectionKind::Payers, job::summary, true, Language::French),
              "Sommaire NR4 Payeurs Choisis Seulement");
    EXPECT_EQ(modeTitle(SelectionKind::Recipients, job::slips, false, Language::English), "NR4 Slips All Recipients");
}

// The checks run in a fixed order, so a recipient selection with neither operator nor payer is
// told about the operator only. Fresh global values count as having chosen neither.
TEST(OpeningRefusal, OperatorFirstThenPayerForRecipients)
{
    shell::GlobalValues v;
    EXPECT_EQ(openingRefusal(SelectionKind::Payers, v, Language::English)->title, "Operator Required");
    EXPECT_EQ(
        openingRefusal(SelectionKind::Recipients, v, Language::French)->text,
        "Avant de continuer,|vous devez choisir un nom d'opérateur.|Voir le point du menu Parcourir -- Opérateurs.");
    v.user = 3;
    // With an operator set, payers can be listed without a current payer. Recipients cannot,
    // because their list is that of one payer.
    EXPECT_FALSE(openingRefusal(SelectionKind::Payers, v, Language::English));
    const auto payer = openingRefusal(SelectionKind::Recipients, v, Language::English);
    ASSERT_TRUE(payer);
    EXPECT_EQ(payer->title, "Payer Required");
    EXPECT_EQ(payer->text, "Before you can proceed,|you must select the payer.|See menu item  Browse -- Payers.");
    EXPECT_EQ(payer->icon, ui::Icon::Information);
    v.currentPayer = 9;
    EXPECT_FALSE(openingRefusal(SelectionKind::Recipients, v, Language::English));
}

// The file paths in the request take precedence over those in the globals. The globals are pointed
// at the second directory just long enough to fill it, then put back, so "There" can be found only
// through the request.
TEST_F(TagSelectionTest, TheCopyOfPayerDataListsAnotherDirectorysPayers)
{
    addPayer({.name = "Here"});
    // A full copy of the globals, used to restore them after filling the other directory and to
    // prove that confirming leaves them alone.
    const auto shared = globals.get();
    const std::string other = store::withTrailingSeparator((dir.path() / "other").string());
    // The directory is made before the globals name files in it, since addPayer() writes to the
    // files the globals name at that moment.
    std::filesystem::create_directories(dir.path() / "other");
    globals.update([&](shell::GlobalValues& g) {
        g.fileParent = store::payerFilePath(other);
        g.fileChild = store::recipientFilePath(other);
    });
    const auto there = addPayer({.name = "There"});
    addPayer({.name = "Also there"});
    globals.update([&](shell::GlobalValues& g) { g = shared; });

    SelectionRequest request{
        SelectionKind::Payers,          job::transferData, false, {}, {}, store::payerFilePath(other),
        store::recipientFilePath(other)};
    // Built directly because open() in the fixture has no parameters for file paths. Preselection
    // is off in the request, so the only tag is the one made below.
    TagSelection s(globals, request, Language::English, [this](const records::Failure& f) { reported.push_back(f); });
    ASSERT_TRUE(s.open());
    s.start();
    EXPECT_EQ(offered(s), (std::vector<std::string>{"Also there", "There"}));
    s.tagOne(there);
    EXPECT_EQ(s.confirm().count, 1);
    EXPECT_EQ(s.selectedPayers(), std::vector<std::int64_t>{there});
    // Working in the other directory must not redirect the rest of the program, so the shared path
    // is unchanged after confirm().
    EXPECT_EQ(globals.get().fileParent, shared.fileParent);
    EXPECT_TRUE(reported.empty());
}

// A payer is offered when its data type equals the transmitter's, its filing method is "3" or "4",
// it has slips and its year is the one asked for. The last four payers each break just one of
// these: method "2", no slips, data type "1", and year "2017".
TEST_F(TagSelectionTest, ElectronicReturnOffersOnlyPayersThatQualify)
{
    setTransmitterDataType("2");
    addPayer({.name = "Amended Internet", .dataType = "2", .filingMethod = "3", .slips = 2});
    addPayer({.name = "Amended Internet done", .dataType = "2", .filingMethod = "4", .slips = 1});
    addPayer({.name = "Amended paper", .dataType = "2", .filingMethod = "2", .slips = 4});
    addPayer({.name = "Amended no slips", .dataType = "2", .filingMethod = "3", .slips = 0});
    addPayer({.name = "Original Internet", .dataType = "1", .filingMethod = "3", .slips = 3});
    addPayer({.name = "Amended next year", .dataType = "2", .year = "2017", .filingMethod = "3", .slips = 3});

    auto thisYear = open(SelectionKind::Payers, job::electronicReturn);
    EXPECT_EQ(offered(*thisYear), (std::vector<std::string>{"Amended Internet", "Amended Internet done"}));
    thisYear.reset();
    // The year in the request replaces the current one, so the list turns over completely: the
    // payer for 2017 appears and the two of this year go.
    auto nextYear = open(SelectionKind::Payers, job::electronicReturn, true, store::TaxYear::next());
    EXPECT_EQ(offered(*nextYear), (std::vector<std::string>{"Amended next year"}));
    // The conditions belong to the electronic return. The summary job lists the same six payers
    // without them.
    auto summary = open(SelectionKind::Payers, job::summary);
    EXPECT_EQ(offered(*summary).size(), 6u);
}

// Opening a selection clears the tags of its own job and no others. Alpha and Beta are both tagged
// for the summary, yet after the second opening only Beta remains, tagged afresh as the current
// payer, while the reconciliation tag stays.
TEST_F(TagSelectionTest, OpeningClearsTheJobAndPreselectsTheCurrentPayer)
{
    const auto a = addPayer({.name = "Alpha"});
    const auto b = addPayer({.name = "Beta"});
    auto first = open(SelectionKind::Payers, job::summary);
    first->tagOne(a);
    first->tagOne(b);
    // Tagged through the store under another job number, which the selection itself would not do,
    // to have a row that the clearing must spare.
    first->store().tagRecord(job::reconciliation, a, "1");

    setCurrentPayer(b);
    auto second = open(SelectionKind::Payers, job::summary);
    // The fourth value is a right-aligned number, so its leading blanks count in the comparison.
    // The last two are 0 and empty because confirm() has not yet completed these tags.
    EXPECT_EQ(tagsOnFile(),
              (std::vector<TagRow>{{1, job::reconciliation, a, "         1", 0, ""},
                                   {1, job::summary, b, "         2", 0, ""}}));
    EXPECT_TRUE(status.empty());

    // Beta is still the current payer here, so the empty result comes from the preselect flag
    // alone.
    auto noPreselect = open(SelectionKind::Payers, job::transferData, false);
    EXPECT_TRUE(noPreselect->store().taggedIds(job::transferData).empty());
}

// Preselection looks the payer up on file before tagging it. When it is not found, the current
// payer's id and name are reset in the globals and the status text is sent with an empty name.
TEST_F(TagSelectionTest, ACurrentPayerNoLongerOnFileIsResetNotTagged)
{
    const auto gone = addPayer({.name = "Gone"});
    setCurrentPayer(gone);
    removeRecord(store::FileId::Payer, gone);
    auto s = open(SelectionKind::Payers, job::slips);
    EXPECT_TRUE(s->store().taggedIds(job::slips).empty());
    EXPECT_EQ(globals.get().currentPayer, 0);
    EXPECT_EQ(globals.get().currentPayerName, "");
    EXPECT_EQ(status, (std::vector<std::string>{"Payer ="}));
}

// Preselection applies the same conditions as the list; otherwise a payer could be tagged that the
// user cannot see. Unlike a deleted payer, this one is still on file, so it stays the current
// payer.
TEST_F(TagSelectionTest, PreselectionSkipsAPayerTheReturnWouldNotOffer)
{
    setTransmitterDataType("1");
    const auto paper = addPayer({.name = "Paper", .filingMethod = "1", .slips = 3});
    setCurrentPayer(paper);
    auto s = open(SelectionKind::Payers, job::electronicReturn);
    EXPECT_TRUE(s->store().taggedIds(job::electronicReturn).empty());
    EXPECT_EQ(globals.get().currentPayer, paper);
}

// Slips by payer: one queue item per recipient with a slip, by payer id and
// then name; labels take every recipient. Earlier queues of this operator and
// job are replaced, other operators' stay.
TEST_F(TagSelectionTest, ContinueBuildsThePrintQueueInPrintOrder)
{
    // Zed is added first and gets the lower id, so id order and name order disagree. The queue
    // must show Zed before Acme.
    const auto zed = addPayer({.name = "Zed Holdings"});
    const auto acme = addPayer({.name = "Acme"});
    // Roy is added before Abel, so that name order within a payer cannot be mistaken for the order
    // of entry.
    const auto zedRoy = addRecipient(zed, "Roy", true);
    const auto zedAbel = addRecipient(zed, "Abel", true);
    addRecipient(zed, "Moe", false);
    const auto acmeKim = addRecipient(acme, "Kim", true);
    const auto acmeNil = addRecipient(acme, "Nil", false);

    // Operator 2 queues one slip first. That row must outlive everything operator 1 does below.
    setUser(2);
    auto other = open(SelectionKind::Payers, job::slips);
    other->tagOne(acme);
    ASSERT_EQ(other->confirm().count, 1);
    other.reset();

    setUser(1);
    // The second round confirms the same choice again. If the earlier queue were not replaced,
    // operator 1 would have six rows for job 601 instead of three.
    for (int round = 0; round < 2; ++round) {
        auto slips = open(SelectionKind::Payers, job::slips);
        slips->tagOne(acme);
        slips->tagOne(zed);
        // Counts queue items and not tagged payers: two payers give Kim, Abel and Roy, while Moe
        // and Nil have no slip data.
        EXPECT_EQ(slips->confirm().count, 3);
    }
    auto labels = open(SelectionKind::Payers, job::recipientLabels);
    labels->tagOne(acme);
    // Nil is counted here, since labels do not ask for slip data.
    EXPECT_EQ(labels->confirm().count, 2);

    // Expected by operator, job, payer id and name. Operator 1 has both 601 and 605 rows for Kim,
    // which shows that replacing a queue is limited to one job.
    EXPECT_EQ(queueOnFile(),
              (std::vector<QueueRow>{
                  {1, 601, zed, "Abel", zedAbel},
                  {1, 601, zed, "Roy", zedRoy},
                  {1, 601, acme, "Kim", acmeKim},
                  {1, 605, acme, "Kim", acmeKim},
                  {1, 605, acme, "Nil", acmeNil},
                  {2, 601, acme, "Kim", acmeKim},
              }));
    // The payer tags are completed with the name and id that order payer jobs.
    const auto tags = tagsOnFile();
    EXPECT_EQ(tags[0], (TagRow{1, 601, zed, "         1", zed, "Zed Holdings"}));
}

// The payer is tagged, but its only recipient has no slip data, so confirming gives a count of 0
// and writes no queue rows.
TEST_F(TagSelectionTest, SlipsForAPayerWithoutSlipDataCountNothing)
{
    const auto p = addPayer({.name = "No data"});
    addRecipient(p, "Zero", false);
    auto s = open(SelectionKind::Payers, job::slips);
    s->tagOne(p);
    EXPECT_EQ(s->confirm().count, 0);
    EXPECT_TRUE(queueOnFile().empty());
}

// The list is ordered by name without regard to case: "alpha" comes before "Bravo", where a plain
// comparison of characters would put it last. Entry order (Bravo, alpha, Charlie) and tagging
// order (Charlie, alpha, Bravo) both differ from the result.
TEST_F(TagSelectionTest, PayerJobsCountPayersAndListThemByName)
{
    const auto b = addPayer({.name = "Bravo"});
    const auto a = addPayer({.name = "alpha"});
    const auto c = addPayer({.name = "Charlie"});
    auto s = open(SelectionKind::Payers, job::reconciliation);
    for (auto id : {c, a, b})
        s->tagOne(id);
    EXPECT_EQ(s->confirm().count, 3);
    EXPECT_EQ(s->selectedPayers(), (std::vector<std::int64_t>{a, b, c}));
}

// A payer deleted after it was tagged names no payer on confirmation and is
// not counted; a deleted recipient gets no queue item.
TEST_F(TagSelectionTest, TagsOfDeletedRecordsAreHandledOnContinue)
{
    const auto kept = addPayer({.name = "Kept"});
    const auto gone = addPayer({.name = "Gone"});
    auto s = open(SelectionKind::Payers, job::summary);
    s->tagOne(kept);
    s->tagOne(gone);
    removeRecord(store::FileId::Payer, gone);
    EXPECT_EQ(s->confirm().count, 1);
    // The tag of the deleted payer stays on file, but confirm() found no record to complete it
    // from, so the payer id is 0 and the name is empty. It is row 1 because "Kept" was added
    // first.
    EXPECT_EQ(tagsOnFile()[1], (TagRow{1, job::summary, gone, "         2", 0, ""}));
    EXPECT_EQ(s->selectedPayers(), (std::vector<std::int64_t>{kept}));

    const auto r1 = addRecipient(kept, "One", true);
    const auto r2 = addRecipient(kept, "Two", true);
    // The recipient selection lists the recipients of the current payer, so this has to be set
    // before it is opened.
    setCurrentPayer(kept);
    auto rcpt = open(SelectionKind::Recipients, job::slips);
    rcpt->tagOne(r1);
    rcpt->tagOne(r2);
    removeRecord(store::FileId::Recipient, r1);
    // Two tags but one surviving record, so the count is 1 and only "Two" reaches the queue.
    EXPECT_EQ(rcpt->confirm().count, 1);
    EXPECT_EQ(queueOnFile(), (std::vector<QueueRow>{{1, 601, kept, "Two", r2}}));
    EXPECT_TRUE(reported.empty());
}

// Two limits act together. The current payer shuts out "Elsewhere" although it has slip data, and
// the slips job shuts out "Without". Labels keep only the first limit.
TEST_F(TagSelectionTest, RecipientSlipsOfferOnlyRecipientsWithData)
{
    const auto p = addPayer({.name = "P"});
    const auto other = addPayer({.name = "Other"});
    addRecipient(p, "With", true);
    addRecipient(p, "Without", false);
    addRecipient(other, "Elsewhere", true);
    setCurrentPayer(p);
    auto slips = open(SelectionKind::Recipients, job::slips);
    EXPECT_EQ(offered(*slips), (std::vector<std::string>{"With"}));
    auto labels = open(SelectionKind::Recipients, job::recipientLabels);
    EXPECT_EQ(offered(*labels), (std::vector<std::string>{"With", "Without"}));
}

// Tag All and Flip All go through the rows the list shows at that moment, not through every
// recipient of the payer. Bob and Di are tagged at the start, so the same call covers two rows or
// four depending on the mode.
TEST_F(TagSelectionTest, WalksFollowTheShowTaggedMode)
{
    const auto p = addPayer({.name = "P"});
    std::vector<std::int64_t> ids;
    for (const char* name : {"Ann", "Bob", "Cy", "Di"})
        ids.push_back(addRecipient(p, name, true));
    setCurrentPayer(p);
    auto s = open(SelectionKind::Recipients, job::recipientLabels);
    s->store().tagRecord(job::recipientLabels, ids[1], "");
    s->store().tagRecord(job::recipientLabels, ids[3], "");

    s->toggleTaggedOnly();
    EXPECT_EQ(s->title(), "Mailing Labels Tagged Recipients Only");
    EXPECT_EQ(offered(*s), (std::vector<std::string>{"Bob", "Di"}));
    // The row count is of rows visited, not of tags added: both were tagged already, and they stay
    // tagged once each. A null progress runs the walk without one.
    EXPECT_EQ(s->tagAll(s->nameKey(), nullptr).rows, 2);
    EXPECT_EQ(s->store().taggedIds(job::recipientLabels), (std::vector<std::int64_t>{ids[1], ids[3]}));
    // Flipping in this mode untags the two visible rows, which also empties the list. Ann and Cy
    // are not touched; otherwise they would now be tagged.
    EXPECT_EQ(s->flipAll(s->nameKey(), nullptr).rows, 2);
    EXPECT_TRUE(s->store().taggedIds(job::recipientLabels).empty());
    EXPECT_TRUE(offered(*s).empty());

    s->toggleTaggedOnly();
    EXPECT_EQ(s->title(), "Mailing Labels All Recipients");
    // Nothing is tagged at this point, so flipping all four rows leaves all four tagged.
    EXPECT_EQ(s->flipAll(s->nameKey(), nullptr).rows, 4);
    EXPECT_EQ(s->store().taggedIds(job::recipientLabels).size(), 4u);
    // A row untagged while only tagged rows show leaves the list.
    s->toggleTaggedOnly();
    // Ann is tagged, so a flip removes the tag just as untagOne() does for Cy.
    s->flipOne(ids[0]);
    s->untagOne(ids[2]);
    EXPECT_EQ(offered(*s), (std::vector<std::string>{"Bob", "Di"}));
    s->untagAll();
    EXPECT_TRUE(s->store().taggedIds(job::recipientLabels).empty());
    EXPECT_TRUE(offered(*s).empty());
}

// A walk is kept whole or not at all. It is cancelled after 200 of 450 rows, and none of those 200
// tags may remain.
TEST_F(TagSelectionTest, CancellingTagAllKeepsNothingOfIt)
{
    const auto p = addPayer({.name = "P"});
    {
        // The set is scoped to this block, so it is gone before the selection opens the same file.
        store::FileSet set(globals.fileNamesSource());
        ASSERT_TRUE(set.open(store::FileId::Recipient));
        auto& e = set.file(store::FileId::Recipient);
        records::Transaction tx(set.owner(), {&e});
        for (int i = 0; i < 450; ++i) {
            // One record buffer serves the whole loop, so it is cleared and given its defaults
            // again for each row.
            e.record().clear();
            e.record().applyDefaults();
            e.record().setNumber(store::emp("PAYERAUTOINC"), p);
            e.record().setText(store::emp("NAME_01"), "R" + std::to_string(1000 + i));
            ASSERT_TRUE(e.insert());
        }
        ASSERT_TRUE(tx.commit());
    }
    setCurrentPayer(p);
    auto s = open(SelectionKind::Recipients, job::recipientLabels);
    ui::ScriptedUi ui;
    // Set before the progress is created and the walk starts, since tagAll() returns only when the
    // walk has ended.
    ui.cancelProgressAfter(200);
    auto progress = ui.progress("");
    const auto outcome = s->tagAll(s->nameKey(), progress.get());
    EXPECT_EQ(outcome.end, ui::RunEnd::Cancelled);
    EXPECT_EQ(outcome.rows, 200);
    EXPECT_TRUE(s->store().taggedIds(job::recipientLabels).empty());

    // The same selection can be used again after a cancel, and without a progress it runs through
    // to the last row.
    const auto all = s->tagAll(s->nameKey(), nullptr);
    EXPECT_EQ(all.end, ui::RunEnd::Completed);
    EXPECT_EQ(all.rows, 450);
    EXPECT_EQ(s->store().taggedIds(job::recipientLabels).size(), 450u);
}

// Tag All counts its rows first. When the count fails, the walk must not go ahead on a guess: no
// rows are done, no tags are written, and the failure goes to the callback.
TEST_F(TagSelectionTest, TagAllOnRecordsThatCannotBeCountedReportsItAndTagsNothing)
{
    const auto p = addPayer({.name = "P"});
    {
        store::FileSet set(globals.fileNamesSource());
        ASSERT_TRUE(set.open(store::FileId::Recipient));
        auto& e = set.file(store::FileId::Recipient);
        records::Transaction tx(set.owner(), {&e});
        for (int i = 0; i < 3000; ++i) {
            e.record().clear();
            e.record().applyDefaults();
            e.record().setNumber(store::emp("PAYERAUTOINC"), p);
            e.record().setText(store::emp("NAME_01"), "R" + std::to_string(10000 + i));
            ASSERT_TRUE(e.insert());
        }
        ASSERT_TRUE(tx.commit());
    }
    setCurrentPayer(p);
    auto s = open(SelectionKind::Recipients, job::recipientLabels);
    ASSERT_TRUE(reported.empty());
    // The file is damaged only after the selection has opened and reported nothing, so whatever is
    // reported later comes from the count and the walk.
    nr4::testing::damageSecondHalf(globals.get().fileChild);

    EXPECT_FALSE(s->candidates().ok());
    ui::ScriptedUi ui;
    auto progress = ui.progress("");
    const auto outcome = s->tagAll(s->nameKey(), progress.get());
    EXPECT_EQ(outcome.rows, 0);
    ASSERT_FALSE(reported.empty()) << "the count's failure reaches the user";
    EXPECT_EQ(reported.front().message, 1);
    EXPECT_TRUE(s->store().taggedIds(job::recipientLabels).empty());
}

// The search follows the key passed in, so the same start row has different neighbours under each
// key. Only A and D are tagged.
TEST_F(TagSelectionTest, NearestTaggedLooksBothWaysInTheListOrder)
{
    std::vector<std::int64_t> ids;
    // Identifiers run against the names: A gets 'z', B 'y', C 'x', D 'w' and E 'v'.
    for (const char* name : {"A", "B", "C", "D", "E"})
        ids.push_back(addPayer({.name = name, .userId = std::string(1, static_cast<char>('z' - (name[0] - 'A')))}));
    auto s = open(SelectionKind::Payers, job::summary);
    s->store().tagRecord(job::summary, ids[0], "");
    s->store().tagRecord(job::summary, ids[3], "");
    const auto c = ids[2];
    EXPECT_EQ(s->nearestTagged(s->nameKey(), c, true), ids[3]);
    EXPECT_EQ(s->nearestTagged(s->nameKey(), c, false), ids[0]);
    // The start row does not count as a find. D is itself tagged, and only the untagged E follows
    // it.
    EXPECT_EQ(s->nearestTagged(s->nameKey(), ids[3], true), std::nullopt);
    // By identifier the order is reversed: E, D, C, B, A.
    EXPECT_EQ(s->nearestTagged(s->identifierKey(), c, true), ids[0]);
    // Going back from C by identifier meets D first, which going forward by name also finds.
    EXPECT_EQ(s->nearestTagged(s->identifierKey(), c, false), ids[3]);
}

}  // namespace
}  // namespace nr4::selection
