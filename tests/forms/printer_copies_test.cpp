/*
 * Checks the choices made before printing, without a window: copies, printer, tray and label
 * extras. Each test opens a choice on an ini file in a temporary folder, changes it, and calls
 * continueChoice, which either returns a message and stores nothing or returns nothing and writes
 * the job's section. The tests then read the file back, as text or through the settings reader, so
 * they cover what is stored as well as what is shown.
 */
#include "forms/printer_choice.h"

#include "selection/jobs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace nr4::forms {
namespace {

class PrinterCopiesTest : public ::testing::Test {
protected:
    nr4::testing::TempDir dir;
    std::filesystem::path ini() const { return dir.path() / "Kestrin.ini"; }
    // The raw text of the ini file, for checking which sections and keys were written. A file that
    // does not exist gives an empty string.
    std::string file() const
    {
        std::ifstream in(ini());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    JobPrinterChoice open(int job, Language l = Language::English)
    {
        // A new IniFile is made for each opening, so a second call starts from what the first one
        // left on disk and not from values kept in memory.
        return JobPrinterChoice(settings::IniFile(ini()), job, l, "Office Laser");
    }
};

TEST_F(PrinterCopiesTest, FirstUseDefaultsAndContinueWithoutACopy)
{
    auto w = open(selection::job::slips);
    EXPECT_EQ(w.title(), "Printing NR4 Slips");
    // No copy is ticked at first use, which is what makes the continue further down refuse.
    for (auto c : allCopies)
        EXPECT_FALSE(w.copy(c));
    EXPECT_EQ(w.formType(), 1);
    EXPECT_EQ(w.formTypes(), (std::vector<std::string>{"Laser-Plain Paper"}));
    EXPECT_EQ(w.printer(), "Office Laser");
    EXPECT_EQ(w.paperTray(), 265);
    EXPECT_EQ(w.trayText(), "Auto select");
    EXPECT_EQ(w.paperDescription(), "Letter - White");
    const auto m = w.continueChoice();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "Required Information Missing");
    EXPECT_EQ(m->text, "In order to print forms, you must|choose at least one copy to print.");
    EXPECT_EQ(open(selection::job::slips, Language::French).continueChoice()->text,
              "Vous devez choisir au moins une|copie afin d'imprimer des formulaires.");
    // A refused continue leaves the result at Cancelled, the same as a window that was closed.
    EXPECT_EQ(w.result(), ui::RunEnd::Cancelled);
    // Neither opening the choice nor a refused continue creates the file.
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

// One choice serves the forms' window and the labels' window: what one job
// prints never leaks into the other's, and each writes its own section only.
TEST_F(PrinterCopiesTest, EachJobTakesOnlyWhatItsWindowPrints)
{
    struct Case {
        int job;
        bool copies, extras;
        const char* section;
    };
    // Both label jobs share the [Labels] section, but only the payer labels take extras; the two
    // form jobs take copies and have a section each.
    const Case cases[] = {
        {selection::job::slips, true, false, "[NR4 slips]"},
        {selection::job::summary, true, false, "[NR4 summary]"},
        {selection::job::payerLabels, false, true, "[Labels]"},
        {selection::job::recipientLabels, false, false, "[Labels]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        // Starts each case without a file, otherwise the sections written by the case before would
        // be found below.
        std::filesystem::remove(ini());
        auto w = open(c.job);
        // Set for the label jobs too, where it must be ignored and read back as false.
        w.setCopy(Copy::Govt, true);
        EXPECT_EQ(w.copy(Copy::Govt), c.copies);
        w.setExtras(3);
        EXPECT_EQ(w.extras(), c.extras ? 3 : 0);
        // Gives the label jobs something to print. Recipient labels take neither copies nor
        // extras, so without this their continue would have nothing to go on.
        w.setNr4Slips(true);
        EXPECT_FALSE(w.continueChoice());
        EXPECT_EQ(w.result(), ui::RunEnd::Completed);
        const auto written = file();
        EXPECT_NE(written.find(c.section), std::string::npos) << written;
        for (const char* other : {"[NR4 slips]", "[NR4 summary]", "[Labels]"}) {
            if (std::string(other) != c.section) {
                EXPECT_EQ(written.find(other), std::string::npos) << written;
            }
        }
        // The key must be there with value 1 for the forms and must not be there with that value
        // for labels, even though setCopy was called for both.
        EXPECT_EQ(written.find("Govt=1") != std::string::npos, c.copies) << written;
    }
}

TEST_F(PrinterCopiesTest, ChoicesRoundTripAndTheTrayStartsAtAutoSelectOnEveryOpening)
{
    {
        auto w = open(selection::job::slips);
        w.setCopy(Copy::Govt, true);
        w.setCopy(Copy::Rcpt, true);
        w.printerChosen(ui::PrinterChoice{"Front Desk", 4});
        EXPECT_EQ(w.trayText(), "Manual feed");
        EXPECT_FALSE(w.continueChoice());
        EXPECT_EQ(w.result(), ui::RunEnd::Completed);
    }
    // The fallback name "x" differs from the printer chosen, so "Front Desk" can only have come
    // from the file.
    const auto stored = readPrinterSettings(settings::IniFile(ini()), selection::job::slips, "x");
    EXPECT_TRUE(stored.copy(Copy::Govt));
    EXPECT_TRUE(stored.copy(Copy::Rcpt));
    EXPECT_FALSE(stored.copy(Copy::Office));
    EXPECT_EQ(stored.printer, "Front Desk");
    EXPECT_EQ(stored.paperTray, 4);
    EXPECT_NE(file().find("[NR4 slips]"), std::string::npos);

    auto again = open(selection::job::slips, Language::French);
    EXPECT_TRUE(again.copy(Copy::Govt));
    EXPECT_EQ(again.printer(), "Front Desk");
    // The file still holds tray 4, as read above, but a new opening shows 265, the automatic
    // choice. The printer and the copies do come back.
    EXPECT_EQ(again.paperTray(), 265);
    EXPECT_EQ(again.trayText(), "Choix automatique");
    again.printerChosen(std::nullopt);  // the printer dialog cancelled
    EXPECT_EQ(again.printer(), "Front Desk");
    // A tray number without a known name is accepted and shown as unknown rather than refused.
    again.printerChosen(ui::PrinterChoice{"Front Desk", 99});
    EXPECT_EQ(again.trayText(), "INCONNU");
    again.printerChosen(ui::PrinterChoice{"Front Desk", 265});
    EXPECT_FALSE(again.continueChoice());
    // Continuing replaces the stored tray 4 with 265.
    EXPECT_EQ(readPrinterSettings(settings::IniFile(ini()), selection::job::slips, "x").paperTray, 265);

    // Cancel: the file stays as it was.
    const auto before = file();
    {
        // Leaves the scope without continueChoice, which is all that cancelling means here: the
        // change to the extra copy is lost with the object.
        auto w = open(selection::job::slips);
        w.setCopy(Copy::Extra, true);
    }
    EXPECT_EQ(file(), before);
}

TEST_F(PrinterCopiesTest, TheSummaryDisablesTheRecipientCopy)
{
    // Puts a recipient copy in the file that the window itself would not store, to show that a
    // stored 1 does not get past the disabled box.
    settings::IniFile(ini()).write("NR4 summary", "Rcpt", "1");
    auto w = open(selection::job::summary);
    EXPECT_EQ(w.title(), "Printing NR4 Summary Forms");
    EXPECT_FALSE(w.copy(Copy::Rcpt));
    EXPECT_FALSE(w.copyEnabled(Copy::Rcpt));
    w.setCopy(Copy::Rcpt, true);
    EXPECT_FALSE(w.copy(Copy::Rcpt));
    // The recipient copy does not count as chosen, so another copy is needed before continue
    // accepts.
    w.setCopy(Copy::Office, true);
    EXPECT_FALSE(w.continueChoice());
    // Continue writes the disabled copy as 0 and so replaces the 1 stored at the start.
    EXPECT_EQ(settings::IniFile(ini()).read("NR4 summary", "Rcpt"), "0");
    EXPECT_EQ(settings::IniFile(ini()).read("NR4 summary", "Office"), "1");
    EXPECT_EQ(trayName(11, Language::French), "Grand bac");
    EXPECT_EQ(printerCopiesCaptions(Language::French).copies[4], "Autre");
}

}  // namespace
}  // namespace nr4::forms
