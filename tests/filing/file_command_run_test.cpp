/*
 * Drives the filing of a return from end to end on demonstration data in temporary directories.
 * Most tests call the fixture's run(), which parses arguments and runs the file command as a user
 * would; those that must step in during a run call runReturn with a HookedUi, some of them in a
 * forked process. They then look at exit status, messages and the files left behind, above all
 * that an earlier return survives a run that fails. Later runs in a test often build on what the
 * earlier ones stored. The closing message's wording is tested apart, without the fixture.
 */
#include "filing/file_command.h"
#include "filing/return_run.h"
#include "demo/demo_data.h"
#include "selection/jobs.h"
#include "selection/tag_selection.h"
#include "shell/startup.h"
#include "store/file_set.h"
#include "store/payer_rules.h"
#include "support/lookup_files.h"
#include "support/temp_dir.h"
#include "store/transmitter_file.h"
#include "store/payer_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace nr4::filing {
namespace {

namespace fs = std::filesystem;

// A user who answers every message with its default and lets a test step in
// whenever a step of the run reports progress.
class HookedUi : public ui::Ui {
public:
    // Called from within the run at each progress report, so a hook can block or kill the run at
    // that point. It may be left empty.
    std::function<void(int step, long long done, long long total)> onProgress;
    // Messages in the order they came, as "title: text"; tests compare both their number and their
    // order.
    std::vector<std::string> shown;
    int cancelInStep = 0;  // the progress window whose Cancel is pressed, counted from 1

    ui::Button show(const ui::Message& m) override
    {
        shown.push_back(m.title + ": " + m.text);
        return m.defaultButton;
    }
    std::optional<fs::path> chooseFolder(const std::string&, const fs::path&) override { return std::nullopt; }
    std::optional<ui::PrinterChoice> choosePrinter(const std::string&, const ui::PrinterChoice&) override
    {
        return std::nullopt;
    }
    void beep(ui::Beep) override { }
    // Each progress window asked for gets the next number. In the runs below, step 1 writes the
    // work files and step 2 the XML.
    std::unique_ptr<ui::Progress> progress(const std::string&) override
    {
        return std::make_unique<Step>(*this, ++m_steps);
    }

private:
    // A window keeps a reference to its HookedUi, which therefore has to outlive the run.
    struct Step : ui::Progress {
        Step(HookedUi& owner, int number)
            : ui(owner)
            , step(number)
        {
        }
        void setText(const std::string&) override { }
        void setProgress(long long done, long long total) override
        {
            if (ui.onProgress)
                ui.onProgress(step, done, total);
        }
        // Numbers start at 1, so the default of 0 in cancelInStep cancels nothing.
        bool cancelled() const override { return ui.cancelInStep == step; }
        HookedUi& ui;
        int step;
    };
    int m_steps = 0;
};

// Gives each test a data directory of its own with 6 payers and 80 recipients, and an empty
// settings directory, so no test sees another's files.
class FileCommandRun : public ::testing::Test {
protected:
    testing::TempDir startup;
    testing::TempDir settings;

    void SetUp() override
    {
        nr4::testing::copyLookupFiles(startup.path());
        ASSERT_TRUE(demo::writeDemoData(startup.path(), 6, 80).ok);
    }

    // Replaces out and err on each call instead of adding to them, so a test can use the same two
    // strings for several runs.
    int run(std::vector<std::string> args, std::string& out, std::string& err, const PdfFileSink& pdf = {})
    {
        std::string error;
        auto options = filing::parseFileCommand(args, error);
        EXPECT_TRUE(options) << error;
        std::ostringstream o, e;
        const int status = filing::runFileCommand(*options, startup.path(), settings.path(), o, e, pdf);
        out = o.str();
        err = e.str();
        return status;
    }

    // Names the payer and recipient files below the test's own directory; the FileSets opened from
    // it work on the same records as the command.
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
    // Walks the payer file along its key and notes for each payer whether a return of this kind
    // would leave it out, and for which reason. The judgement is made for the current tax year.
    std::vector<PayerSeen> payers(const std::string& kind)
    {
        store::FileSet files([n = names()] { return n; });
        EXPECT_TRUE(files.open(store::FileId::Payer));
        auto& p = files.file(store::FileId::Payer);
        std::vector<PayerSeen> all;
        // set places the file before the first record of the key, so the first next() reads that
        // record.
        p.set(p.def().keyIndex("KeyAutoInc"));
        while (p.next())
            all.push_back({p.record().number(store::pyr("AUTOINC")),
                           std::string(p.record().text(store::pyr("NR_ACCTNUMBER"))),
                           store::returnExclusion(p.record(), store::TaxYear::current(), kind)});
        return all;
    }

    // What the selection window of the return tags with Tag All.
    std::set<std::int64_t> windowTagAll(const std::string& kind)
    {
        // Goes through the real start-up, so that the selection gets its user and directories the
        // way the application does.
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
        // The tags are read back from the selection's store, which is what a run started from the
        // window would take.
        const auto ids = s.store().taggedIds(selection::job::electronicReturn);
        return {ids.begin(), ids.end()};
    }

    // The account numbers of the summaries of an XML return.
    static std::set<std::string> summaryAccounts(const fs::path& xml)
    {
        const auto text = testing::readFile(xml);
        std::set<std::string> accounts;
        for (auto at = text.find("<NR4Summary>"); at != std::string::npos; at = text.find("<NR4Summary>", at + 1)) {
            // The tag <nr_acct_nbr> is 13 characters long, so open points at the first character
            // of the number, and the text up to the closing tag is the number.
            const auto open = text.find("<nr_acct_nbr>", at) + 13;
            accounts.insert(text.substr(open, text.find("</nr_acct_nbr>", open) - open));
        }
        return accounts;
    }

    // The return of every payer the selection offers, as the window runs it.
    ReturnRunRequest returnRequest(const std::string& shortName, Language language = Language::English)
    {
        ReturnRunRequest request;
        request.choice.xmlFileNameShort = shortName;
        request.choice.xmlFileName = (startup / shortName).string();
        request.choice.dataType = "1";
        // Takes the payers without a reason for exclusion, asking about the same kind "1" that the
        // request itself carries.
        for (const auto& p : payers("1"))
            if (p.exclusion == store::ReturnExclusion::None)
                request.payerIds.push_back(p.id);
        // With exactly one operator on file that one is the user; otherwise the request goes out
        // with 0.
        request.user = shell::operatorsOnFile(names()).value().only.value_or(0);
        request.workDirectory = startup.path();
        request.language = language;
        return request;
    }

    // That return in a process of its own; its exit status tells whether the XML was written.
    pid_t fileInChild(const std::string& shortName, const std::function<void(int, long long, long long)>& onProgress)
    {
        // The parent gets the child's id back, or -1 when fork failed, which the callers assert.
        // The child does not return from this function: it ends in _exit, so it neither goes on
        // with the test nor deletes the temporary directories the parent still uses.
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        int status = 3;
        {
            // _exit runs no destructors. The inner block lets the files and the interface be
            // destroyed before it.
            const auto n = names();
            store::FileSet files([n] { return n; });
            HookedUi hooked;
            hooked.onProgress = onProgress;
            // Answering true to the problems lets the run go on, as --ignore-errors does for the
            // command.
            const auto result
                = runReturn(returnRequest(shortName), files, hooked, [](const std::vector<Problem>&) { return true; });
            status = result.end == ui::RunEnd::Completed ? 0 : 1;
        }
        ::_exit(status);
    }

    // Stores the kind of return in the transmitter's record: the key is set in an emptied record,
    // fetch reads the rest, and change writes it back with the new kind.
    void setTransmitterKind(const std::string& kind)
    {
        store::FileSet files([n = names()] { return n; });
        ASSERT_TRUE(files.open(store::FileId::Transmitter));
        auto& t = files.file(store::FileId::Transmitter);
        t.record().clear();
        t.record().setNumber(store::tra("AUTOINC"), 1);
        ASSERT_TRUE(t.fetch("KeyAutoInc"));
        t.record().setText(store::tra("FEDDATATYPE"), kind);
        ASSERT_TRUE(t.change());
    }
    std::string transmitterKind()
    {
        // A new FileSet reads the record again, so the answer is what the run stored and not
        // something still held in memory.
        store::FileSet files([n = names()] { return n; });
        EXPECT_TRUE(files.open(store::FileId::Transmitter));
        auto& t = files.file(store::FileId::Transmitter);
        t.record().clear();
        t.record().setNumber(store::tra("AUTOINC"), 1);
        EXPECT_TRUE(t.fetch("KeyAutoInc"));
        return std::string(t.record().text(store::tra("FEDDATATYPE")));
    }
};

// Compares two routes to the same choice: the accounts in the XML of "--payers all" must be those
// Tag All marks in the selection window. A paper filer asked for by id is then refused, or left
// out with a warning when errors are ignored.
TEST_F(FileCommandRun, AllIsWhatTagAllTakesAndAPayerNamedThatItWouldNotTakeIsRefused)
{
    const auto seen = payers("1");
    // The test needs one payer of each sort; asserting both keeps a change in the demonstration
    // data from emptying it of meaning.
    const auto paper = std::find_if(seen.begin(), seen.end(),
                                    [](const PayerSeen& p) { return p.exclusion == store::ReturnExclusion::OnPaper; });
    ASSERT_NE(paper, seen.end()) << "the demonstration data hold a paper filer of the kind";
    const auto taken = std::find_if(seen.begin(), seen.end(),
                                    [](const PayerSeen& p) { return p.exclusion == store::ReturnExclusion::None; });
    ASSERT_NE(taken, seen.end());

    std::string out, err;
    ASSERT_EQ(
        run({"--submission", "1", "--payers", "all", "--random", "48213907", "--type", "original", "--ignore-errors"},
            out, err),
        0)
        << err;
    std::set<std::string> tagged;
    // Tags are ids while the XML carries account numbers, so the ids are turned into accounts
    // through the payers seen.
    const auto ids = windowTagAll("1");
    for (const auto& p : seen)
        if (ids.count(p.id))
            tagged.insert(p.account);
    EXPECT_FALSE(tagged.empty());
    EXPECT_EQ(summaryAccounts(startup / "NR4-2016-ORG-001-48213907.xml"), tagged);

    const auto paperId = std::to_string(paper->id);
    // Without --ignore-errors one unsuitable payer stops the whole run: status 2, no path on the
    // output and no file.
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
    // The refused attempt left its submission number free, so the same number 2 is used here, and
    // the file holds the other payer alone.
    EXPECT_EQ(summaryAccounts(startup / "NR4-2016-ORG-002-48213907.xml"), std::set<std::string>{taken->account});
}

// A run another station left holding the directory's lock is not taken over
// from here: the notice names that station and the file to remove should it
// have stopped without finishing.
TEST_F(FileCommandRun, AnotherStationsRunIsNamedWithTheFileToRemove)
{
    const auto lock = startup / std::string(store::returnLockFileName);
    {
        // The third line of the lock is the station that the notice must name.
        std::ofstream other(lock, std::ios::binary);
        other << "4242\nnr4\nstation-7\n";
    }
    std::string out, err;
    // --ignore-errors passes over problems in the data, not over the lock. With the file removed
    // below, the same command succeeds.
    EXPECT_EQ(run({"--submission", "1", "--payers", "all", "--random", "22223334", "--ignore-errors"}, out, err), 2);
    EXPECT_NE(err.find("on the station station-7"), std::string::npos) << err;
    EXPECT_NE(err.find("remove the file " + lock.string()), std::string::npos) << err;
    fs::remove(lock);
    EXPECT_EQ(run({"--submission", "1", "--payers", "all", "--random", "22223334", "--ignore-errors"}, out, err), 0)
        << err;
}

// Stations sharing a directory: a second run while the first writes the
// return is refused, and the first one's files come out whole.
TEST_F(FileCommandRun, ASecondRunWhileTheFirstWritesIsRefusedAndTheFirstFinishesWhole)
{
    // Two pipes keep the processes in step: over toParent the child says it has begun, over
    // toChild it waits for leave to go on. The second run is thus certain to fall within the
    // first, with no sleeping.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const std::string name = "NR4-2016-ORG-001-22223333.xml";
    const pid_t first = fileInChild(name, [&](int, long long, long long) {
        // The hook is called many times, but the handshake belongs to the first call alone. A
        // second read would wait for a byte that is not sent.
        static bool told = false;
        if (told)
            return;
        told = true;
        char c = 'w';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
    });
    ASSERT_GT(first, 0);
    ::close(toParent[1]);
    ::close(toChild[0]);
    char c = 0;
    // Blocks until the child has reached its first progress report. The parent has closed its own
    // writing end, so a child that dies earlier gives end of file, and the read returns 0 instead
    // of hanging.
    ASSERT_EQ(::read(toParent[0], &c, 1), 1) << "the first run reached its work files";

    std::string out, err;
    EXPECT_EQ(
        run({"--submission", "1", "--payers", "all", "--random", "22223333", "--type", "original", "--ignore-errors"},
            out, err),
        2);
    EXPECT_NE(err.find("Another run is writing the electronic return in this directory."), std::string::npos) << err;
    EXPECT_TRUE(out.empty());

    // Lets the first run go on, now that the second has been refused.
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    ::close(toChild[1]);
    ::close(toParent[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const fs::path xml = startup / name;
    // xmllint exits with 0 for well-formed XML, so it has to be installed where the tests run. The
    // quotes keep a path with blanks in one piece for the shell.
    EXPECT_EQ(std::system(("xmllint --noout '" + xml.string() + "'").c_str()), 0);
    EXPECT_FALSE(summaryAccounts(xml).empty());

    // Once it is done, the next run goes ahead.
    EXPECT_EQ(
        run({"--submission", "1", "--payers", "all", "--random", "22223333", "--type", "original", "--ignore-errors"},
            out, err),
        0)
        << err;
}

// Kills a run halfway through the XML and checks both sides of writing to a temporary: the earlier
// return is still there byte for byte, and the next run removes what the dead one left.
TEST_F(FileCommandRun, ARunKilledInTheXmlStepLeavesTheEarlierXmlAndTheNextRunClearsUp)
{
    const std::string name = "NR4-2016-ORG-001-44445555.xml";
    const fs::path xml = startup / name;
    testing::writeFile(xml, "the return sent last week");
    const pid_t killed = fileInChild(name, [](int step, long long done, long long total) {
        // Multiplying avoids a division that rounds: of 7 the kill comes at 4, since 8 >= 7, and
        // not at 3. SIGKILL cannot be caught, so the run has no chance to tidy up.
        if (step == 2 && done * 2 >= total)
            ::raise(SIGKILL);
    });
    ASSERT_GT(killed, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run was killed in its XML step";
    EXPECT_EQ(testing::readFile(xml), "the return sent last week");
    // Counts names that continue after the XML's own name and a dot; the XML itself is therefore
    // not among them.
    auto temporaries = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(startup.path()))
            n += e.path().filename().string().rfind(name + ".", 0) == 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(temporaries(), 1) << "the dead run's temporary";

    std::string out, err;
    // The same file name is used again, so this run meets both the old return and the leftover
    // temporary.
    ASSERT_EQ(
        run({"--submission", "1", "--payers", "all", "--random", "44445555", "--type", "original", "--ignore-errors"},
            out, err),
        0)
        << err;
    EXPECT_EQ(temporaries(), 0);
    EXPECT_EQ(std::system(("xmllint --noout '" + xml.string() + "'").c_str()), 0);
}

// Cancel in the work files or in the XML: one message says so, and the return
// sent earlier is as it was.
TEST_F(FileCommandRun, ACancelledRunSaysSoAndLeavesTheEarlierXml)
{
    const std::string name = "NR4-2016-ORG-001-44445555.xml";
    const fs::path xml = startup / name;
    testing::writeFile(xml, "the return sent last week");
    // Taken from the same request the runs will use, so the expected text follows the
    // demonstration data.
    const auto payerCount = std::to_string(returnRequest(name).payerIds.size());
    // In the work files the payers are counted; in the XML all of them were done.
    const std::string en = "No electronic return was written; a return file written earlier stays as it was.";
    const std::string fr
        = "Aucune déclaration électronique n'a été écrite; un fichier de déclaration écrit plus tôt reste tel quel.";
    // Outer index: the step cancelled, less one; inner: the language. Cancel counts as pressed
    // from the start of its step, hence 0 payers in the first.
    const std::pair<Language, std::string> told[][2] = {
        {{Language::English, "Electronic Return: Cancelled after 0 of " + payerCount + " payers.|" + en},
         {Language::French, "Déclaration électronique: Annulé après 0 payeur sur " + payerCount + ".|" + fr}},
        {{Language::English, "Electronic Return: Cancelled.|" + en},
         {Language::French, "Déclaration électronique: Annulé.|" + fr}},
    };
    for (const int step : {1, 2}) {
        for (const auto& [language, text] : told[step - 1]) {
            SCOPED_TRACE(::testing::Message() << "step " << step << (language == Language::French ? " fr" : " en"));
            // Files and interface are made anew for each case, so the window numbers start at 1
            // again and shown holds the messages of one run.
            store::FileSet files([n = names()] { return n; });
            HookedUi hooked;
            hooked.cancelInStep = step;
            const auto result = runReturn(returnRequest(name, language), files, hooked,
                                          [](const std::vector<Problem>&) { return true; });
            EXPECT_EQ(result.end, ui::RunEnd::Cancelled);
            // Exactly one message: a cancelled run must not add an error or a second notice.
            ASSERT_EQ(hooked.shown.size(), 1u);
            EXPECT_EQ(hooked.shown.back(), text);
            EXPECT_EQ(testing::readFile(xml), "the return sent last week");
        }
    }
}

// The work files are written while the check reads the records: the earlier
// ones stay until its problems are answered, and what stops the work files is
// told after them.
TEST_F(FileCommandRun, TheWorkFilesWaitForTheAnswerToTheProblemsAndAStopIsToldAfterThem)
{
    const std::string name = "NR4-2016-ORG-001-66667777.xml";
    // The files of the directory but the record files and the temporaries being written, with their sizes.
    const auto files_in = [&] {
        // Name and size of each file are compared as one map, so a file that is added, missing or
        // of another length shows at once.
        std::map<std::string, std::uintmax_t> all;
        for (const auto& e : fs::directory_iterator(startup.path()))
            // The run's lock is there while it runs and gone after.
            if (e.is_regular_file() && e.path().extension() != ".TPS" && e.path().extension() != ".tmp"
                && e.path().filename() != store::returnLockFileName)
                all[e.path().filename().string()] = e.file_size();
        return all;
    };
    {
        store::FileSet files([n = names()] { return n; });
        HookedUi hooked;
        // A complete run first, so that there are earlier work files whose fate can be watched.
        ASSERT_EQ(runReturn(returnRequest(name), files, hooked, {}).end, ui::RunEnd::Completed);
    }
    const auto before = files_in();
    ASSERT_TRUE(before.count("NR4RCTTAX.001") && before.count("RCSumsNR4"));
    // Built once before the payer is changed, so both passes below file the same payers.
    const auto request = returnRequest(name);
    {
        // A negative amount of the first payer's: an error of the check, a value the work files refuse.
        store::FileSet files([n = names()] { return n; });
        ASSERT_TRUE(files.open(store::FileId::Payer));
        auto& payers = files.file(store::FileId::Payer);
        payers.record().clear();
        ASSERT_TRUE(payers.record().setNumber(store::pyr("AUTOINC"), request.payerIds.front()));
        ASSERT_TRUE(payers.fetch("KeyAutoInc"));
        // -500 is stored straight into the record; the one value serves both halves of the test,
        // the check's error and the stop of the work files.
        ASSERT_TRUE(payers.record().setNumber(store::pyr("GROSSNR601_602"), -500));
        ASSERT_TRUE(payers.change());
    }
    // The refusal has to come first: it must leave the earlier work files alone, while going on
    // removes them, and before could not be met afterwards.
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "gone on" : "refused");
        store::FileSet files([n = names()] { return n; });
        HookedUi hooked;
        const auto result = runReturn(request, files, hooked, [&](const std::vector<Problem>& problems) {
            EXPECT_TRUE(hasErrors(problems));
            EXPECT_EQ(files_in(), before) << "nothing written before the answer, nothing left over";
            // The answer is noted among the messages, which shows whether a message came before or
            // after it.
            hooked.shown.push_back("answered");
            return goOn;
        });
        ASSERT_FALSE(hooked.shown.empty());
        EXPECT_EQ(hooked.shown.front(), "answered");
        if (!goOn) {
            // "answered" is the one entry: whatever stopped the work files is not told to a user
            // who has already refused.
            EXPECT_TRUE(result.refusedForProblems);
            EXPECT_EQ(hooked.shown.size(), 1u);
            EXPECT_EQ(files_in(), before);
        } else {
            EXPECT_EQ(result.end, ui::RunEnd::Failed);
            ASSERT_EQ(hooked.shown.size(), 2u);
            EXPECT_NE(hooked.shown[1].find("is negative"), std::string::npos) << hooked.shown[1];
            EXPECT_NE(hooked.shown[1].find("no work file was kept"), std::string::npos) << hooked.shown[1];
            auto after = files_in();
            // Once the user has gone on, the failed step leaves neither its own work files nor the
            // earlier ones, so nobody can take old files for new.
            EXPECT_FALSE(after.count("NR4RCTTAX.001") || after.count("RCSumsNR4"));
            // Files may have gone, but none may be there that was not there before.
            for (const auto& [file, bytes] : after)
                EXPECT_TRUE(before.count(file)) << file << " left over";
            EXPECT_TRUE(std::none_of(fs::directory_iterator(startup.path()), fs::directory_iterator(),
                                     [](const fs::directory_entry& e) { return e.path().extension() == ".tmp"; }))
                << "no temporary left";
        }
    }
}

TEST_F(FileCommandRun, TheKindKeptWithTheTransmitterIsFiledAndAKindGivenIsKept)
{
    // Kind "3" shows as CXL in the file name and "1" as ORG, so the name printed tells which kind
    // was used.
    setTransmitterKind("3");
    std::string out, err;
    // No --type is given, so the stored kind decides. The status is not looked at; the path on the
    // output shows that the XML was written.
    run({"--submission", "1", "--payers", "all", "--random", "48213907", "--ignore-errors"}, out, err);
    EXPECT_EQ(out, (startup / "NR4-2016-CXL-001-48213907.xml").string() + "\n") << err;
    EXPECT_EQ(transmitterKind(), "3");

    run({"--submission", "1", "--payers", "all", "--random", "48213907", "--type", "original", "--ignore-errors"}, out,
        err);
    EXPECT_EQ(out, (startup / "NR4-2016-ORG-001-48213907.xml").string() + "\n") << err;
    EXPECT_EQ(transmitterKind(), "1") << "the kind given is kept for the next run";
    // Again without --type: the name has to follow the "original" stored by the run before, no
    // longer the "3" set at the start.
    run({"--submission", "2", "--payers", "all", "--random", "48213907", "--ignore-errors"}, out, err);
    EXPECT_EQ(out, (startup / "NR4-2016-ORG-002-48213907.xml").string() + "\n") << err;
}

// The number that marks "not drawn yet" is refused with that reason, and nothing is filed.
TEST_F(FileCommandRun, TheUndrawnRandomNumberIsRefusedWithItsReason)
{
    std::string out, err;
    EXPECT_EQ(run({"--submission", "1", "--payers", "all", "--random", "12345678", "--ignore-errors"}, out, err), 2);
    EXPECT_TRUE(out.empty()) << out;
    // The error output is compared as a whole, so an additional line would fail the test too.
    EXPECT_EQ(err,
              "nr4: the options of the return were refused\n"
              "nr4: The random number 12345678 marks a number not drawn yet: draw one, or give another of eight "
              "digits.\n");
    EXPECT_FALSE(fs::exists(startup / "NR4-2016-ORG-001-12345678.xml"));
}

// A settings file that cannot be read must not be taken for an empty one, or the run would work on
// the wrong directory unnoticed. Giving the directory with --data-dir makes the settings
// unnecessary for that.
TEST_F(FileCommandRun, SettingsThatCannotBeReadStopTheRunUnlessTheDataDirectoryIsGiven)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Both samples hold zero bytes, so their lengths, 18 and 10, are given; a string built from
    // the pointer alone would end at the first zero. The second literal is split because the E
    // after \x7f is a hex digit.
    const Case cases[] = {
        {"UTF-16", std::string("\xff\xfe[\0G\0l\0o\0b\0a\0l\0]\0", 18)},
        {"binary",
         std::string("\x7f"
                     "ELF\0\0\x01\x02\0\xff",
                     10)},
    };
    for (const auto& c : cases) {
        testing::writeFile(settings / "Kestrin.ini", c.bytes);
        std::string out, err;
        EXPECT_EQ(run({"--submission", "1", "--payers", "all", "--random", "48213907"}, out, err), 2) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_NE(err.find("Settings Not Read"), std::string::npos) << c.what << ": " << err;
        // One line break means one line of error output, even though the notice is a message with
        // title and text.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;

        EXPECT_EQ(run({"--submission", "1", "--payers", "all", "--random", "48213907", "--ignore-errors", "--data-dir",
                       startup.path().string()},
                      out, err),
                  0)
            << c.what << ": " << err;
        EXPECT_EQ(testing::readFile(settings / "Kestrin.ini"), c.bytes)
            << "a file that could not be read is left as it was";
    }
}

// Runs without --ignore-errors, so the demonstration data must also pass the check with no error.
// The second run has the same submission and random number and writes the same file again.
TEST_F(FileCommandRun, WritesTheReturnOfTheDemonstrationDataTwiceAlike)
{
    std::string out, err;
    ASSERT_EQ(run({"--submission", "3", "--payers", "all", "--random", "48213907"}, out, err), 0) << err;
    const fs::path xml = startup / "NR4-2016-ORG-003-48213907.xml";
    EXPECT_EQ(out, xml.string() + "\n");
    ASSERT_TRUE(fs::exists(xml));
    EXPECT_EQ(std::system(("xmllint --noout '" + xml.string() + "'").c_str()), 0);
    // Kept in memory, because the next run replaces the file on disk.
    const auto first = testing::readFile(xml);
    ASSERT_EQ(run({"--submission", "3", "--payers", "all", "--random", "48213907"}, out, err), 0) << err;
    EXPECT_EQ(testing::readFile(xml), first) << "the same options give the same bytes";
}

// The section of today needs the transmitter's filing account: without one
// the check stops the run; with one the file names it.
TEST_F(FileCommandRun, TheTransmitterSectionOfTodayIsWrittenWhenAskedFor)
{
    std::string out, err;
    const std::vector<std::string> args{"--submission", "4",        "--payers",      "all",
                                        "--random",     "48213907", "--transmittal", "today"};
    // The same arguments run twice; between the two runs nothing changes but the account in the
    // transmitter's record.
    EXPECT_EQ(run(args, out, err), 2);
    EXPECT_NE(err.find("Filing account kind"), std::string::npos) << err;
    const fs::path xml = startup / "NR4-2016-ORG-004-48213907.xml";
    EXPECT_FALSE(fs::exists(xml));
    {
        store::FileSet files([n = names()] { return n; });
        ASSERT_TRUE(files.open(store::FileId::Transmitter));
        auto& t = files.file(store::FileId::Transmitter);
        // The transmitter's id is not needed here: the first record along the key is taken.
        ASSERT_TRUE(t.set(t.def().keyIndex("KeyAutoInc")));
        ASSERT_TRUE(t.next());
        ASSERT_TRUE(t.record().setText(store::tra("LOGINKIND"), "nr4"));
        ASSERT_TRUE(t.record().setText(store::tra("LOGINACCOUNT"), "NRA123456"));
        ASSERT_TRUE(t.change());
    }
    ASSERT_EQ(run(args, out, err), 0) << err;
    const auto written = testing::readFile(xml);
    EXPECT_NE(written.find("<nr4>NRA123456</nr4>"), std::string::npos);
    // The older transmitter number and the schema reference must be gone, not merely joined by the
    // new section.
    EXPECT_EQ(written.find("trnmtr_nbr"), std::string::npos);
    EXPECT_EQ(written.find("noNamespaceSchemaLocation"), std::string::npos);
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
        ASSERT_TRUE(payers.record().setNumber(store::pyr("AUTOINC"), 1));
        ASSERT_TRUE(payers.fetch("KeyAutoInc"));
        // An account of the wrong shape gives the check an error; the name set next gives it a
        // second one and tests how foreign text is shown.
        ASSERT_TRUE(payers.record().setText(store::pyr("NR_ACCTNUMBER"), "NRX12"));
        // And a name another program wrote, which the problem lines show escaped.
        ASSERT_TRUE(payers.record().setText(store::pyr("SLIPNAME_01"), "North\r\n\x1B[2JTrust"));
        ASSERT_TRUE(payers.change());
    }
    // Payer 1 is the one just spoiled, and without --ignore-errors its problems end the run.
    EXPECT_EQ(run({"--submission", "1", "--payers", "1", "--random", "11111111"}, out, err), 2);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find("Error: "), std::string::npos) << err;
    // The carriage return, line feed and escape must appear as written-out sequences, so that a
    // stored name cannot steer the terminal or break the problem's line in two.
    EXPECT_NE(err.find("North\\r\\n\\x1B[2JTrust"), std::string::npos) << err;
    EXPECT_NE(err.find("Holds a control character (code 13), which cannot be filed."), std::string::npos) << err;
    // Apart from line feeds no byte below 0x20 may come out. The cast matters: where char is
    // signed, bytes of accented letters are negative and would be counted as control characters.
    EXPECT_TRUE(std::none_of(err.begin(), err.end(), [](char c) {
        return c != '\n' && static_cast<unsigned char>(c) < 0x20;
    })) << err;
    EXPECT_FALSE(fs::exists(startup / "NR4-2016-ORG-001-11111111.xml"));
    // An id or an operator's name that is not on file is refused with the value given, before the
    // question of errors in the data arises.
    EXPECT_EQ(run({"--submission", "1", "--payers", "999"}, out, err), 2);
    EXPECT_NE(err.find("no payer has the id 999"), std::string::npos);
    EXPECT_EQ(run({"--submission", "1", "--payers", "all", "--operator", "Nobody"}, out, err), 2);
    EXPECT_NE(err.find("no operator is named Nobody"), std::string::npos);
}

}  // namespace
}  // namespace nr4::filing

namespace nr4::filing {
namespace {

// Keeps the pages of each report "file" and writes the file once they are all in.
class KeptPdf : public pages::PageSink {
public:
    KeptPdf(fs::path file, std::map<std::string, std::vector<pages::Page>>& kept)
        : m_file(std::move(file))
        , m_kept(kept)
    {
    }
    bool accept(pages::Page&& page) override
    {
        // Pages are kept under the file's name without its directory, so a test can ask for a
        // report by its plain name.
        m_kept[m_file.filename().string()].push_back(std::move(page));
        return true;
    }
    bool finish() override
    {
        // A few bytes stand in for the PDF, enough for the test to see that the file was made in
        // its directory. The temporary stream closes at the end of the statement.
        std::ofstream(m_file) << "pages";
        return true;
    }

private:
    fs::path m_file;
    // Belongs to the test: the run owns and destroys the sink, while the pages have to be there
    // afterwards.
    std::map<std::string, std::vector<pages::Page>>& m_kept;
};

TEST_F(FileCommandRun, TheReportsAreWrittenIntoTheDirectoryGivenAfterTheXml)
{
    // Neither directory exists yet, so the run has to make both levels; the blank in the name
    // tests that the path stays whole.
    const auto reports = startup / "reports" / "of the run";
    std::map<std::string, std::vector<pages::Page>> kept;
    // Called once for each report file, so every report gets a sink of its own, all filling the
    // same map.
    const PdfFileSink pdf
        = [&](const fs::path& file, const std::string&) { return std::make_unique<KeptPdf>(file, kept); };
    std::string out, err;
    ASSERT_EQ(run({"--submission", "3", "--payers", "all", "--random", "48213907", "--type", "original",
                   "--ignore-errors", "--reports-pdf", reports.string()},
                  out, err, pdf),
              0)
        << err;
    const auto xml = startup / "NR4-2016-ORG-003-48213907.xml";
    // The paths are printed in the order the files are finished: the XML first, then the reports.
    EXPECT_EQ(out,
              xml.string() + "\n" + (reports / "RevCanRptInternal.pdf").string() + "\n"
                  + (reports / "RevCanRptTransmittal.pdf").string() + "\n");
    EXPECT_TRUE(fs::exists(reports / "RevCanRptInternal.pdf"));
    ASSERT_FALSE(kept["RevCanRptInternal.pdf"].empty());
    const auto& first = kept["RevCanRptInternal.pdf"].front();
    EXPECT_EQ(first.text("FileName")->text, "NR4-2016-ORG-003-48213907.xml");
    // One line for each summary of the XML.
    std::size_t lines = 0;
    for (const auto& page : kept["RevCanRptInternal.pdf"])
        lines += page.texts("Payer").size();
    // Over all pages there is one "Payer" text more than there are summaries.
    EXPECT_EQ(lines, summaryAccounts(xml).size() + 1);
    EXPECT_EQ(kept["RevCanRptTransmittal.pdf"].size(), 1u);

    // Without the option nothing but the XML, as before.
    kept.clear();
    // The sink is handed over again, so an empty map shows that the missing option, not a missing
    // sink, kept the reports away.
    ASSERT_EQ(
        run({"--submission", "4", "--payers", "all", "--random", "48213907", "--type", "original", "--ignore-errors"},
            out, err, pdf),
        0);
    EXPECT_EQ(out, (startup / "NR4-2016-ORG-004-48213907.xml").string() + "\n");
    EXPECT_TRUE(kept.empty());

    // A directory that cannot be made stops the reports, not the return.
    const auto blocked = startup / "a file";
    // A plain file takes the place where a directory would be needed, so making a directory below
    // it fails.
    std::ofstream(blocked) << "in the way";
    // Status 2 tells of the reports alone: the XML is written before them and its path is still
    // printed.
    EXPECT_EQ(run({"--submission", "5", "--payers", "all", "--random", "48213907", "--type", "original",
                   "--ignore-errors", "--reports-pdf", (blocked / "reports").string()},
                  out, err, pdf),
              2);
    EXPECT_EQ(out, (startup / "NR4-2016-ORG-005-48213907.xml").string() + "\n");
    EXPECT_NE(err.find("for the reports could not be made"), std::string::npos) << err;
    EXPECT_TRUE(kept.empty());
}

// The counts of the closing message with their separators and their own plural.
TEST(ReturnWritten, TheCountsAreGroupedAndTakeTheirPlural)
{
    struct Case {
        int returns;
        std::int64_t slips;
        Language language;
        const char* text;
    };
    // Zero is where the languages part: English says "0 slips", French "0 feuillet". 18098 is
    // grouped with a comma in English and a no-break space in French, which an ordinary blank
    // would not match.
    const Case cases[] = {
        {3, 18098, Language::English, "The return of 3 payers with 18,098 slips was written to|r.xml"},
        {1, 1, Language::English, "The return of 1 payer with 1 slip was written to|r.xml"},
        {1, 0, Language::English, "The return of 1 payer with 0 slips was written to|r.xml"},
        {2, 18098, Language::French, "La déclaration de 2 payeurs avec 18\u00A0098 feuillets a été écrite dans|r.xml"},
        {1, 1, Language::French, "La déclaration de 1 payeur avec 1 feuillet a été écrite dans|r.xml"},
        {1, 0, Language::French, "La déclaration de 1 payeur avec 0 feuillet a été écrite dans|r.xml"},
    };
    for (const auto& c : cases) {
        // The message is built from the result alone, so three fields set by hand are enough and
        // no run is needed.
        ReturnRunResult result;
        result.returns = c.returns;
        result.slips = c.slips;
        result.xmlFile = "r.xml";
        EXPECT_EQ(returnWrittenMessage(result, c.language).text, c.text);
    }
}

}  // namespace
}  // namespace nr4::filing
