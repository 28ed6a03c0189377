/*
 * Drives the real Qt window over a printer choice for the summary, once in each language. Widgets
 * are found by object name, the buttons' slot is called directly, and messages go to a scripted
 * interface that records them instead of waiting for a user. The ini file is read at the end to
 * show that a ticked box reached the stored settings.
 */
#include "forms/printer_copies_window.h"

#include "platform/ui/scripted_ui.h"
#include "selection/jobs.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace nr4::forms {
namespace {

// NR4_WINDOW_PICTURES names a folder to save pictures of the window in, for looking at.
void keepPicture(QWidget& w, const char* name)
{
    // Without the variable nothing is saved. The result of save is not checked, so a folder that
    // cannot be written to does not fail the test.
    if (const char* dir = std::getenv("NR4_WINDOW_PICTURES"))
        w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST(PrinterCopiesWindow, BindsTheChoiceAndRefusesToGoOnWithoutACopy)
{
    for (auto language : {Language::English, Language::French}) {
        // A new folder for each language; otherwise the copy stored in the English pass would
        // already be ticked in the French one and continue would not refuse.
        nr4::testing::TempDir dir;
        ui::ScriptedUi ui;
        ui.choosePrinterNext(ui::PrinterChoice{"Front Desk", 4});
        const bool fr = language == Language::French;
        PrinterCopiesWindow w(JobPrinterChoice(settings::IniFile(dir / "Kestrin.ini"), selection::job::summary,
                                               language, "Office", false),
                              ui);
        w.show();
        keepPicture(w, fr ? "printer_copies_fr" : "printer_copies_en");
        EXPECT_EQ(w.windowTitle().toStdString(),
                  fr ? "Impression formulaires NR4 Sommaire" : "Printing NR4 Summary Forms");
        auto* rcpt = w.findChild<QCheckBox*>("Rcpt");
        // ASSERT, because the pointer is used right below.
        ASSERT_NE(rcpt, nullptr);
        EXPECT_FALSE(rcpt->isEnabled());
        EXPECT_EQ(rcpt->text().toStdString(), fr ? "Bénéficiaire" : "Recipient");
        ASSERT_NE(w.findChild<QLabel*>("NoPrinter"), nullptr) << "no printer installed: the window says PDF";
        EXPECT_EQ(w.findChild<QLabel*>("PaperTray")->text().toStdString(), fr ? "Choix automatique" : "Auto select");

        // No copy is ticked yet, so this shows one message and leaves the window open.
        w.continueClicked();
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.lastMessage().title, fr ? "Renseignements requis manquants" : "Required Information Missing");
        EXPECT_TRUE(w.isVisible());

        // Set on the widget and not on the choice, so the acceptance below proves that the box is
        // bound to it.
        w.findChild<QCheckBox*>("Office")->setChecked(true);
        w.continueClicked();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(settings::IniFile(dir / "Kestrin.ini").read("NR4 summary", "Office"), "1");
    }
}

}  // namespace
}  // namespace nr4::forms
