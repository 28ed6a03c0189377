/*
 * Tests the print command from its arguments to the pages it makes, together with the file names
 * and the closing message of a run that writes one PDF per recipient. The fixture parses the
 * arguments, runs the command on real records and hands it sinks that keep pages in memory, so no
 * PDF is written. Tests with several runs clear the list of made documents in between. Labels also
 * store their settings, which the next labels run picks up.
 */
#include "forms/alignment.h"
#include "forms/print_command.h"
#include "forms/recipient_pdfs.h"

#include "platform/records/record.h"
#include "platform/ui/scripted_ui.h"
#include "printed_forms_fixture.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

#include <algorithm>
#include <mutex>
#include <sstream>

namespace nr4::forms {
namespace {

using testing::Fields;
using testing::PrintedFormsFixture;

TEST(RecipientPdfNames, SafeAndUniqueWhateverTheIdentifiers)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A run of unusable characters becomes a single underscore, and so does a name with nothing
    // usable in it. Accents are dropped, device names reserved by Windows get a leading underscore
    // in either letter case, and the 43 characters of the last entry are cut to 40.
    const Case stems[] = {
        {"ABC123", "ABC123"},
        {"a/b\\c:d", "a_b_c_d"},
        {"../..", "_"},
        {"", "_"},
        {"Côté É", "Cote_E"},
        {"CON", "_CON"},
        {"lpt1", "_lpt1"},
        {"  x  ", "x"},
        {"日本", "_"},
        {"a\"*?<>|b", "a_b"},
        {"0123456789012345678901234567890123456789XYZ", "0123456789012345678901234567890123456789"},
    };
    for (const auto& c : stems)
        EXPECT_EQ(safeFileStem(c.in), c.out) << c.in;

    records::Record payer(store::payerDef());
    records::Record recipient(store::recipientDef());
    // One object for the whole sequence, since it remembers the names it has given; the numbers
    // expected below depend on the order of the calls.
    RecipientPdfNames names;
    payer.setText(store::pyr("USER_ID"), "P/1");
    recipient.setText(store::emp("USER_ID"), "R:1");
    EXPECT_EQ(names.next(payer, recipient), "P_1_R_1.pdf");
    // "R:1" and "R?1" differ as identifiers but both become R_1, so the clash only appears after
    // cleaning.
    recipient.setText(store::emp("USER_ID"), "R?1");
    EXPECT_EQ(names.next(payer, recipient), "P_1_R_1-2.pdf") << "two recipients that would share a name";
    // Differs from the first name only in case. On a file system that ignores case the two would
    // be one file, so it counts as the third of the same name.
    payer.setText(store::pyr("USER_ID"), "p_1");
    recipient.setText(store::emp("USER_ID"), "r_1");
    EXPECT_EQ(names.next(payer, recipient), "p_1_r_1-3.pdf") << "letter case ignored";
    // With both identifiers empty the record numbers take their place, marked P and R.
    payer.setText(store::pyr("USER_ID"), "");
    payer.setNumber(store::pyr("AUTOINC"), 7);
    recipient.setText(store::emp("USER_ID"), "");
    recipient.setNumber(store::emp("AUTOINC"), 12);
    EXPECT_EQ(names.next(payer, recipient), "P7_R12.pdf");
}

TEST(RecipientPdfsEnd, SaysWhatWasWrittenAndAfterCancelWhatIsLeftAndWhere)
{
    RecipientPdfOutcome outcome;
    outcome.written.resize(7053, "x.pdf");
    // Leaves 17,900 - 7,053 = 10,847 recipients without a file, the number expected in the
    // cancelled messages.
    outcome.queued = 17900;
    const std::filesystem::path folder = "/out/slips";
    struct Case {
        bool cancelled;
        Language language;
        const char* text;
    };
    const Case cases[] = {
        {false, Language::English, "Done.|7,053 PDF files were written in /out/slips."},
        {true, Language::English,
         "Cancelled after 7,053 of 17,900 recipients.|7,053 PDF files were written in /out/slips.|"
         "The files written stay in that folder; no file was written for 10,847 recipients: run it again to write "
         "them all."},
        {true, Language::French,
         "Annulé après 7\u00A0053 bénéficiaires sur 17\u00A0900.|7\u00A0053 fichiers PDF ont été écrits dans "
         "/out/slips.|Les fichiers écrits restent dans ce dossier; aucun fichier n'a été écrit pour 10\u00A0847 "
         "bénéficiaires : relancez pour les écrire tous."},
    };
    for (const auto& c : cases) {
        outcome.end = c.cancelled ? ui::RunEnd::Cancelled : ui::RunEnd::Completed;
        const auto m = pdfsEndMessage(outcome, folder, c.language);
        EXPECT_EQ(m.title, c.language == Language::French ? "Feuillets NR4" : "NR4 Slips");
        EXPECT_EQ(m.text, c.text);
    }
}

// Runs the command with a device that keeps each document in memory. The tests see the file name,
// the title, the pages and whether the document was finished.
class PrintCommandTest : public PrintedFormsFixture {
protected:
    struct Made {
        std::filesystem::path file;
        std::string title;
        std::vector<pages::Page> pages;
        bool finished = false;
    };
    // Shared with the sinks, so a document stays in place for its sink while the list grows.
    std::vector<std::shared_ptr<Made>> made;
    std::mutex madeMutex;  // the files are made on worker threads
    std::filesystem::path settings() { return dir.path() / "settings"; }

    PrintDevices devices()
    {
        PrintDevices d;
        d.pdf = [this](const std::filesystem::path& file, const std::string& title) {
            // Guards the list, which several threads add to. After that each sink fills only its
            // own document.
            std::lock_guard lock(madeMutex);
            made.push_back(std::make_shared<Made>(Made{file, title, {}, false}));
            return std::make_unique<Sink>(made.back());
        };
        return d;
    }

    // Returns 1 when the arguments do not parse and otherwise the command's own code, so a test
    // that expects 2 knows the parsing went through. err receives the text of whichever step
    // failed.
    int run(const std::vector<std::string>& args, std::string* err = nullptr)
    {
        std::string error;
        const auto options = parsePrintCommand(args, error);
        if (!options) {
            if (err)
                *err = error;
            return 1;
        }
        std::ostringstream out, errors;
        const int rc = runPrintCommand(*options, dir.path(), settings(), devices(), out, errors);
        if (err)
            *err = errors.str();
        return rc;
    }

    // Two payers and four recipients, whose record numbers follow the order of insertion. The
    // tests rely on that order and on the special cases below.
    void data()
    {
        insert(store::FileId::Users, {{"USERNAME", std::string("ADA")}});
        const auto a = payer({{"SLIPNAME_01", std::string("Alpha")}, {"USER_ID", std::string("ALPHA")}});
        const auto b = payer({{"SLIPNAME_01", std::string("Beta")}, {"USER_ID", std::string("BETA")}});
        recipient(
            a, {{"NAME_01", std::string("Ann")}, {"USER_ID", std::string("R1")}, {"BOX16_GROSS", std::int64_t{100}}});
        // Bob has the same identifier as Ann, to force a clash of file names, and is the one
        // recipient whose language is French.
        recipient(a,
                  {{"NAME_01", std::string("Bob")},
                   {"USER_ID", std::string("R1")},
                   {"BOX16_GROSS", std::int64_t{100}},
                   {"LANGUAGEISFRENCH", std::int64_t{1}}});
        // Nil has no slip to print and is left out of every count of slips. He is recipient 3.
        recipient(a, {{"NAME_01", std::string("Nil")}, {"PRINT_NR", std::int64_t{0}}});
        // Cy has no identifier, so his file is named by record number.
        recipient(b, {{"NAME_01", std::string("Cy")}, {"BOX16_GROSS", std::int64_t{100}}});
    }

private:
    class Sink : public pages::PageSink {
    public:
        explicit Sink(std::shared_ptr<Made> m)
            : m_made(std::move(m))
        {
        }
        bool accept(pages::Page&& p) override
        {
            m_made->pages.push_back(std::move(p));
            return true;
        }
        // Marks the document as closed properly; pages alone do not show that the command called
        // finish.
        bool finish() override
        {
            m_made->finished = true;
            return true;
        }

    private:
        std::shared_ptr<Made> m_made;
    };
};

TEST_F(PrintCommandTest, OneDocumentWithTheCopiesInTheDesktopsOrder)
{
    data();
    ASSERT_EQ(run({"slips", "--payers", "all", "--copies", "govt,recipient", "--pdf", "out.pdf"}), 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->finished);
    // The recipient pages come first although govt was named first: the order of the arguments
    // does not decide the order of printing.
    ASSERT_EQ(made[0]->pages.size(), 3u + 2u) << "three recipient pages, then one government page per payer";
    EXPECT_EQ(made[0]->pages[0].images()[0]->resource, ":/forms/NR4Slip23.svg");
    EXPECT_EQ(made[0]->pages[3].images()[0]->resource, ":/forms/NR4Slip14.svg");
    // Ann and Bob share Alpha's government page, while a recipient copy takes a page for each
    // person.
    EXPECT_EQ(made[0]->pages[3].texts("EMP:NAME_01").size(), 2u);

    // A payer by its record number, or by its identifier.
    for (const char* alpha : {"1", "ALPHA"}) {
        made.clear();
        ASSERT_EQ(run({"summary", "--payers", alpha, "--copies", "govt,office,recipient", "--pdf", "s.pdf"}), 0);
        ASSERT_EQ(made.size(), 1u);
        // Three copies are asked for but two pages come out, since the summary has no recipient
        // copy. Beside other copies it is passed over; alone it is a usage error.
        EXPECT_EQ(made[0]->pages.size(), 2u);
        // Alpha's two slips, Ann's and Bob's; Nil is not counted.
        EXPECT_EQ(made[0]->pages[0].text("Box88")->text, "2");
    }
    // The government copies of Beta's slips alone, named by identifier.
    made.clear();
    ASSERT_EQ(run({"slips", "--payers", "BETA", "--copies", "govt", "--pdf", "b.pdf"}), 0);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(made[0]->pages.size(), 1u);
    EXPECT_EQ(made[0]->pages[0].texts("EMP:NAME_01").size(), 1u);
    EXPECT_EQ(made[0]->pages[0].text("EMP:NAME_01")->text, "Cy");
}

TEST_F(PrintCommandTest, AFileForEachRecipientInTheirLanguage)
{
    data();
    const auto out = dir.path() / "pdfs";
    // The folder must exist beforehand. The command does not create it, as the run into "nowhere"
    // shows.
    std::filesystem::create_directory(out);
    ASSERT_EQ(run({"slips", "--payers", "1,2", "--pdf-dir", out.string()}), 0);
    ASSERT_EQ(made.size(), 3u);
    // Made on worker threads: put them back in the queue's order, Alpha's Ann and Bob, then Beta's Cy.
    auto rank = [](const std::shared_ptr<Made>& m) {
        const auto n = m->file.filename().string();
        // Beta's file is matched by its start only, because the rest is Cy's record number. A name
        // that was not expected gets 3 and fails the comparison below.
        return n == "ALPHA_R1.pdf" ? 0 : n == "ALPHA_R1-2.pdf" ? 1 : n.rfind("BETA_R", 0) == 0 ? 2 : 3;
    };
    std::sort(made.begin(), made.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rank(made[static_cast<std::size_t>(i)]), i) << made[static_cast<std::size_t>(i)]->file;
    // Bob's document: the second R1 in the queue got the -2, and his language decides both the
    // title and the form's picture.
    EXPECT_EQ(made[1]->title, "Feuillet NR4");
    ASSERT_EQ(made[1]->pages.size(), 1u);
    EXPECT_EQ(made[1]->pages[0].images()[1]->resource, ":/forms/NR4SlipFre.svg");
    for (const auto& m : made)
        EXPECT_TRUE(m->finished);

    made.clear();
    std::string err;
    // Code 2 and not 1: the arguments are valid, and the run stops before it makes any document.
    EXPECT_EQ(run({"slips", "--recipients", "1", "--pdf-dir", (dir.path() / "nowhere").string()}, &err), 2);
    EXPECT_NE(err.find("nowhere"), std::string::npos) << err;
    EXPECT_TRUE(made.empty());
}

TEST_F(PrintCommandTest, ACancelledRunKeepsTheFilesWrittenAndCountsTheRecipientsLeft)
{
    insert(store::FileId::Users, {{"USERNAME", std::string("ADA")}});
    const auto p = payer({{"SLIPNAME_01", std::string("Alpha")}, {"USER_ID", std::string("ALPHA")}});
    for (int i = 0; i < 4; ++i) {
        const auto name = "R" + std::to_string(i);
        // Queued by hand, since this test calls writeRecipientPdfs directly and no command has
        // selected the recipients. recipient returns the row number that the queue row needs.
        queue(p, recipient(p, {{"NAME_01", name}, {"USER_ID", name}, {"BOX16_GROSS", std::int64_t{100}}}), name);
    }
    const auto out = dir.path() / "pdfs";
    std::filesystem::create_directory(out);
    ui::ScriptedUi ui;
    // The script cancels after two steps, so two of the four recipients are left.
    ui.cancelProgressAfter(2);
    const auto progress = ui.progress("PDF");
    store::FileSet files(globals.fileNamesSource());
    const auto outcome = writeRecipientPdfs({1, out, 1, Language::English}, files, devices().pdf, progress.get());
    EXPECT_EQ(outcome.end, ui::RunEnd::Cancelled);
    // A cancel is told apart from a failure: the end says Cancelled and the failure stays empty.
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.written.size(), 2u);
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(outcome.queued, 4) << "the whole queue, not the count the selection gave";
    EXPECT_EQ(pdfsEndMessage(outcome, out, Language::English).text,
              "Cancelled after 2 of 4 recipients.|2 PDF files were written in " + out.string()
                  + ".|The files written stay in that folder; no file was written for 2 recipients: run it again to "
                    "write them all.");
}

TEST_F(PrintCommandTest, LabelsKeepTheChoicesGivenAndAdvanceThePositionOnTheSheet)
{
    data();
    std::string err;
    // Parses, but the run stops with the same message title as the window, because no kind of
    // label is given or stored.
    EXPECT_EQ(run({"labels", "--payers", "all", "--pdf", "l.pdf"}, &err), 2) << "no kind of label chosen yet";
    EXPECT_NE(err.find("Required Information Missing"), std::string::npos) << err;
    EXPECT_TRUE(made.empty());

    // Two extras for each of two payers make four labels. Skipping 29 puts the first on position
    // 30, the last of its sheet, and the other three on the next sheet.
    ASSERT_EQ(run({"labels", "--payers", "all", "--kinds", "none", "--extras", "2", "--stock", "2", "--skip", "29",
                   "--pdf", "l.pdf"},
                  &err),
              0)
        << err;
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(made[0]->pages.size(), 2u) << "position 30 of the first sheet, then the next";
    EXPECT_EQ(made[0]->pages[0].texts("LabelLine1").size(), 1u);
    EXPECT_EQ(made[0]->pages[0].texts("LabelLine1")[0]->text, "Alpha");
    EXPECT_EQ(made[0]->pages[1].texts("LabelLine1").size(), 3u);
    // The same object is read again after the second run and is expected to show the new values,
    // so its reads must not rest on a copy taken here.
    const settings::IniFile ini(settings() / "Kestrin.ini");
    // Three labels were used on the second sheet, so the next run starts after them; the 29 given
    // as an argument is not what is kept.
    EXPECT_EQ(ini.read(labelsSection, "SkipQty"), "3");
    EXPECT_EQ(ini.read(labelsSection, "PayerQty"), "2");
    EXPECT_EQ(ini.read(labelsSection, "FormType"), "2");

    made.clear();
    // No stock or skip is given, so the stored ones apply.
    ASSERT_EQ(run({"labels", "--payers", "1", "--recipient-labels", "--kinds", "nr4", "--pdf", "r.pdf"}, &err), 0)
        << err;
    ASSERT_EQ(made.size(), 1u);
    const auto names = made[0]->pages.at(0).texts("LabelLine1");
    ASSERT_EQ(names.size(), 2u) << "Alpha's recipients with a slip, Nil without";
    EXPECT_EQ(names[0]->text, "Ann");
    // The 3 positions used before plus the labels for Ann and Bob.
    EXPECT_EQ(ini.read(labelsSection, "SkipQty"), "5");
    EXPECT_EQ(ini.read(labelsSection, "RcptNR4"), "1");

    // Options that do not belong together, such as copies for labels, extras for recipients or a
    // skip for slips, along with a kind and a stock that do not exist. They fail in parsing,
    // before any record is read.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"labels", "--payers", "all", "--pdf-dir", "d"},
             {"labels", "--payers", "all", "--copies", "govt", "--pdf", "x"},
             {"labels", "--payers", "all", "--kinds", "boss", "--pdf", "x"},
             {"labels", "--payers", "all", "--stock", "3", "--pdf", "x"},
             {"labels", "--recipients", "1", "--extras", "2", "--pdf", "x"},
             {"slips", "--payers", "all", "--copies", "govt", "--skip", "2", "--pdf", "x"}}) {
        std::string error;
        EXPECT_FALSE(parsePrintCommand(args, error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(PrintCommandTest, UsageErrorsAndDataThatStopsTheCommand)
{
    // Among these are a missing job, a missing selection, copies or destination, two destinations
    // at once, a payer list that holds only a comma, and an option without its value.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"labels"},
        {"slips", "--copies", "govt", "--pdf", "x"},
        {"slips", "--payers", "all", "--pdf", "x"},
        {"slips", "--payers", "all", "--copies", "govt"},
        {"slips", "--payers", "all", "--copies", "govt", "--pdf", "x", "--pdf-dir", "d"},
        {"slips", "--payers", ",", "--copies", "govt", "--pdf", "x"},
        {"slips", "--payers", "all", "--copies", "govt,boss", "--pdf", "x"},
        {"summary", "--recipients", "1", "--copies", "govt", "--pdf", "x"},
        {"summary", "--payers", "all", "--copies", "recipient", "--pdf", "x"},
        {"slips", "--payers", "all", "--copies"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(parsePrintCommand(args, error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
    data();
    std::string err;
    // From here on the arguments parse and the records stop the command, hence 2.
    EXPECT_EQ(run({"slips", "--payers", "99", "--copies", "govt", "--pdf", "x.pdf"}, &err), 2);
    EXPECT_NE(err.find("99"), std::string::npos);
    // ALPHA exists, but one unknown identifier is enough to stop the whole run, and the message
    // names the one that was not found.
    EXPECT_EQ(run({"slips", "--payers", "ALPHA,GAMMA", "--copies", "govt", "--pdf", "x.pdf"}, &err), 2);
    EXPECT_NE(err.find("no payer has the identifier GAMMA"), std::string::npos) << err;
    // Recipient 3 is Nil, who exists but has no slip to print.
    EXPECT_EQ(run({"slips", "--recipients", "3", "--copies", "govt", "--pdf", "x.pdf"}, &err), 2) << "no NR4 amounts";
    // ADA is the only user that data() inserts.
    EXPECT_EQ(run({"slips", "--payers", "all", "--copies", "govt", "--pdf", "x.pdf", "--operator", "NOBODY"}, &err), 2);
    EXPECT_NE(err.find("NOBODY"), std::string::npos);
}

}  // namespace
}  // namespace nr4::forms
