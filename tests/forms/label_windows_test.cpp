/*
 * Drives the label dialogs as live Qt widgets, then prints a full label run to a PDF file. The
 * dialog tests find child widgets by object name, so those names are part of what they rely on.
 * What is entered reaches a choice object and comes out as ini settings or as an answer text. The
 * PDF test queues recipients in the store, runs the driver with scripted steps in place of the
 * dialogs, and checks the pages once the driver has returned.
 */
#include "forms/label_windows.h"
#include "forms/labels.h"

#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui/scripted_ui.h"
#include "printed_forms_fixture.h"
#include "support/pdf_tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdlib>

namespace nr4::forms {
namespace {

using testing::PrintedFormsFixture;

// NR4_WINDOW_PICTURES names a folder to save pictures of the windows and label pages in, for looking at.
const char* pictures() { return std::getenv("NR4_WINDOW_PICTURES"); }
// Does nothing unless the folder is named, and the result of save is ignored, so a picture that
// cannot be written does not fail a test.
void keepPicture(QWidget& w, const char* name)
{
    if (const char* dir = pictures())
        w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST(LabelWindows, TheLabelWindowBindsItsChoiceInEitherJobAndLanguage)
{
    for (auto language : {Language::English, Language::French}) {
        const bool fr = language == Language::French;
        nr4::testing::TempDir dir;
        settings::IniFile ini(dir / "Kestrin.ini");
        // The stored extras belong to the payer job. This window is opened for recipients, so the
        // 2 must show as 0 in a disabled box, while the stored skip of 7 is taken over.
        ini.write(labelsSection, "PayerQty", "2");
        ini.write(labelsSection, "SkipQty", "7");
        ui::ScriptedUi ui;
        std::string help;
        LabelPrinterWindow w(JobPrinterChoice(ini, selection::job::recipientLabels, language, "Office", false), ui,
                             [&](const std::string& topic) { help = topic; });
        w.show();
        keepPicture(w, fr ? "label_printer_fr" : "label_printer_en");
        EXPECT_EQ(w.windowTitle().toStdString(),
                  fr ? "Étiquettes d'Adresse - Bénéficiaire" : "Mailing Labels - Recipient");
        auto* extras = w.findChild<QSpinBox*>("Extras");
        ASSERT_NE(extras, nullptr);
        EXPECT_FALSE(extras->isEnabled());
        EXPECT_EQ(extras->value(), 0);
        EXPECT_EQ(w.findChild<QSpinBox*>("Skip")->value(), 7);
        EXPECT_EQ(w.findChild<QCheckBox*>("OnFile")->text().toStdString(), fr ? "Tous?" : "On file");
        EXPECT_EQ(w.findChild<QComboBox*>("FormType")->count(), 2);
        EXPECT_EQ(w.findChild<QLabel*>("Paper")->text().toStdString(), fr ? "Étiquettes d'adresse" : "Labels");
        for (auto* s : w.findChildren<QShortcut*>())
            if (s->key() == QKeySequence(Qt::Key_F1))
                emit s->activated();
        EXPECT_EQ(help, "Mailing_Labels.htm");

        // No kind of label is ticked yet, so continuing is refused: one message goes to the
        // scripted Ui and the window stays open for another try.
        w.continueClicked();
        ASSERT_EQ(ui.shown().size(), 1u);
        EXPECT_EQ(ui.lastMessage().title, fr ? "Renseignements requis manquants" : "Required Information Missing");
        EXPECT_TRUE(w.isVisible());

        w.findChild<QCheckBox*>("OnFile")->setChecked(true);
        w.findChild<QComboBox*>("FormType")->setCurrentIndex(1);
        // Qt sends activated for a user's pick, not for setCurrentIndex, so the test emits it by
        // hand. Index 1 is stored as form type 2, since the combo box counts from 0 and the
        // setting from 1.
        emit w.findChild<QComboBox*>("FormType")->activated(1);
        w.findChild<QSpinBox*>("Skip")->setValue(3);
        w.continueClicked();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(ini.read(labelsSection, "RcptAll"), "1");
        EXPECT_EQ(ini.read(labelsSection, "FormType"), "2");
        EXPECT_EQ(ini.read(labelsSection, "SkipQty"), "3");
        EXPECT_EQ(ini.read(labelsSection, "PaperTray"), "265");
    }
}

TEST(LabelWindows, AlignmentAnswersByItsButtonsAndEscapeCancels)
{
    for (auto language : {Language::English, Language::French}) {
        const bool fr = language == Language::French;
        AlignmentWindow w{AlignmentChoice(language)};
        w.show();
        keepPicture(w, fr ? "alignment_fr" : "alignment_en");
        EXPECT_EQ(w.windowTitle().toStdString(),
                  fr ? "Alignement - Modification en pouces" : "Alignment - Change in Inches");
        EXPECT_EQ(w.findChild<QPushButton*>("PrintData")->text().toStdString(),
                  fr ? "Imprimer &données" : "Print &Data");
        auto* across = w.findChild<QDoubleSpinBox*>("Horizontal");
        auto* down = w.findChild<QDoubleSpinBox*>("Vertical");
        EXPECT_EQ(across->value(), 0.0);
        across->setValue(0.1);
        // This lies beyond the one inch limit. The answer is the digit 0 for a test print, then
        // 3000 plus each shift in thousandths of an inch: 0.10 gives 3100, and -1.5 held to -1.00
        // gives 2000.
        down->setValue(-1.5);
        w.findChild<QPushButton*>("PrintTest")->click();
        EXPECT_EQ(w.answer(), "031002000") << "0.10 right, and up by no more than an inch";
        EXPECT_EQ(w.result(), QDialog::Accepted);

        // A fresh window is needed because the first has already been accepted. The cancel text is
        // padded with three spaces to the nine characters of a normal answer.
        AlignmentWindow escaped{AlignmentChoice(language)};
        escaped.show();
        QTest::keyClick(&escaped, Qt::Key_Escape);
        EXPECT_FALSE(escaped.isVisible());
        EXPECT_EQ(escaped.answer(), "Cancel   ");
    }
}

// A real PDF from the menu's driver with the desktop's Ui: the labels are
// made on its worker thread.
class LabelThreadTest : public PrintedFormsFixture {
protected:
    // Takes the printer's place: pages go to a PdfSink, wrapped in a Sink that counts and copies
    // them. A Sink keeps a reference to this object, so it must outlive the sinks it hands out.
    class PdfOutput : public pages::Output {
    public:
        std::filesystem::path pdf;
        std::atomic<int> offGui{0};
        std::vector<pages::Page> pages;
        std::unique_ptr<pages::PageSink> printer(const pages::PrintTarget& target) override
        {
            return std::make_unique<Sink>(*this, std::make_unique<qt::PdfSink>(pdf, target.documentName));
        }
        pages::PreviewEnd preview(pages::Document&&, const pages::PrintTarget&, const std::string&) override
        {
            ADD_FAILURE() << "labels print straight to the printer";
            return pages::PreviewEnd::Printed;
        }

    private:
        class Sink : public pages::PageSink {
        public:
            Sink(PdfOutput& out, std::unique_ptr<pages::PageSink> inner)
                : m_out(out)
                , m_inner(std::move(inner))
            {
            }
            bool accept(pages::Page&& page) override
            {
                if (QThread::currentThread() != qApp->thread())
                    ++m_out.offGui;
                // The copy has to come before the move, since page may be left empty once it is
                // handed to the inner sink. The inner result is passed back unchanged, so a
                // refusal still reaches the caller.
                m_out.pages.push_back(page);
                return m_inner->accept(std::move(page));
            }
            bool finish() override { return m_inner->finish(); }
            std::string error() const override { return m_inner->error(); }

        private:
            PdfOutput& m_out;
            std::unique_ptr<pages::PageSink> m_inner;
        };
    };
};

TEST_F(LabelThreadTest, RecipientLabelsPrintToAPdfFromTheWorkerThread)
{
    const auto p = payer({{"SLIPNAME_01", std::string("Érable Fiducie")}});
    for (int i = 0; i < 25; ++i) {
        const auto name = "Côté " + std::to_string(i);
        const auto r = recipient(p,
                                 {{"NAME_01", name},
                                  {"ADDR_01", std::to_string(i) + " rue Saint-Jean"},
                                  {"CITY", std::string("Québec")},
                                  {"PROV", std::string("QC")},
                                  {"PCODE", std::string("G1R 1R2")}});
        insert(store::FileId::PrintOne,
               {{"USER", std::int64_t{1}},
                {"TAGNUMBER", std::int64_t{selection::job::recipientLabels}},
                {"PAYERAUTOINC", p},
                {"NAME", name},
                {"RCPTAUTOINC", r}});
    }
    setIni(labelsSection, "RcptAll", "1");
    setIni(labelsSection, "FormType", "2");
    setIni(labelsSection, "SkipQty", "8");
    qt::QtUi ui;
    PdfOutput output;
    output.pdf = dir.path() / "labels.pdf";
    // The answer starts with 1 and carries 3000 twice, which means print the data now with no
    // shift, so the run makes a single print and writes the PDF once.
    LabelDriverSteps steps{[] { return 25L; }, [] { return ui::RunEnd::Completed; },
                           [] { return std::string("130003000"); }};
    const LabelDriverOptions options{selection::job::recipientLabels, 1, Language::French, kestrin(), "Office"};
    EXPECT_EQ(printMailingLabels(options, steps, globals.fileNamesSource(), ui, output), ui::RunEnd::Completed);
    EXPECT_EQ(output.offGui, 2) << "positions 9 to 30, then 1 to 3 of the next sheet";
    // From skip 8 the first sheet of 30 takes 22 labels, leaving 3 of the 25 for the second, and
    // that is the position stored.
    EXPECT_EQ(settings::IniFile(kestrin()).read(labelsSection, "SkipQty"), "3");
    ASSERT_TRUE(std::filesystem::exists(output.pdf));
    if (nr4::testing::havePdfTools()) {
        const auto text = nr4::testing::commandOutput("pdftotext '" + output.pdf.string() + "' - 2>/dev/null");
        // Recipient 24 is the last label, at position 3 of the second sheet, so finding it shows
        // that the second page reached the file with its accents intact.
        EXPECT_NE(text.find("Côté 24"), std::string::npos) << text;
        EXPECT_NE(text.find("8 rue Saint-Jean"), std::string::npos) << text;
    }
    if (const char* folder = pictures())
        for (std::size_t i = 0; i < output.pages.size(); ++i)
            qt::writePng(output.pages[i],
                         std::filesystem::path(folder) / ("labels_page" + std::to_string(i + 1) + ".png"));
}

}  // namespace
}  // namespace nr4::forms
