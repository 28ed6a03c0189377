/*
 * Prints six queued NR4 slips through the slip driver with the Qt desktop Ui, and checks on which
 * thread pages are made and previews open, what the PDF holds and what a cancelled run leaves
 * behind. The driver asks ThreadedOutput for a sink; its Sink counts each page by thread, runs the
 * first-page hook and passes the page on to a PdfSink. Previews are only counted, not shown. The
 * preview setting has to be written before drive(), and a test that drives twice shares one output
 * and PDF path, so what the first run left must be cleared in between.
 */
#include "forms/slip_run.h"

#include "platform/qt/pdf_file.h"
#include "platform/qt/qt_ui.h"
#include "printed_forms_fixture.h"
#include "support/pdf_tools.h"
#include "platform/files/safe_file.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace nr4::forms {
namespace {

using testing::Fields;
using testing::PrintedFormsFixture;

bool onGuiThread() { return QThread::currentThread() == qApp->thread(); }

// Slips printed through the menu's driver into a real PDF, with the desktop's
// Ui: the pages are made on its worker thread, the preview opens on the GUI thread.
class ThreadedOutput : public pages::Output {
public:
    std::filesystem::path pdf;
    std::atomic<int> pagesOffGui{0};
    std::atomic<int> pagesOnGui{0};
    bool previewOnGui = false;
    int previews = 0;
    // When set, the first page waits until the progress window was cancelled.
    std::function<void()> onFirstPage;

    std::unique_ptr<pages::PageSink> printer(const pages::PrintTarget& target) override
    {
        return std::make_unique<Sink>(*this, std::make_unique<qt::PdfSink>(pdf, target.documentName));
    }
    // Answers Printed without writing anything, so a previewed run leaves no PDF, which the first
    // test checks.
    pages::PreviewEnd preview(pages::Document&&, const pages::PrintTarget&, const std::string&) override
    {
        ++previews;
        previewOnGui = onGuiThread();
        return pages::PreviewEnd::Printed;
    }

private:
    class Sink : public pages::PageSink {
    public:
        Sink(ThreadedOutput& out, std::unique_ptr<pages::PageSink> inner)
            : m_out(out)
            , m_inner(std::move(inner))
        {
        }
        // The page is counted before the hook, so one held up there already counts; it is moved on
        // last because nothing may read it afterwards. m_first belongs to the sink, so the hook
        // runs once for each sink that printer() makes.
        bool accept(pages::Page&& page) override
        {
            (onGuiThread() ? m_out.pagesOnGui : m_out.pagesOffGui)++;
            if (m_first && m_out.onFirstPage)
                m_out.onFirstPage();
            m_first = false;
            return m_inner->accept(std::move(page));
        }
        bool finish() override { return m_inner->finish(); }
        std::string error() const override { return m_inner->error(); }

    private:
        ThreadedOutput& m_out;
        std::unique_ptr<pages::PageSink> m_inner;
        bool m_first = true;
    };
};

class SlipPrintThreadTest : public PrintedFormsFixture {
protected:
    qt::QtUi ui;
    ThreadedOutput output;

    void SetUp() override
    {
        const auto p = payer({{"SLIPNAME_01", std::string("Érable Fiducie")},
                              {"INCCODE01", std::string("02")},
                              {"CURRENCYCODE01", std::string("CAD")}});
        for (int i = 0; i < 6; ++i)
            queue(p, recipient(p, {{"NAME_01", "Côté " + std::to_string(i)}, {"BOX16_GROSS", std::int64_t{100 + i}}}),
                  "R" + std::to_string(i));
        setIni("NR4 slips", "Rcpt", "1");
        output.pdf = dir.path() / "slips.pdf";
    }
    SlipDriverOutcome drive()
    {
        SlipDriverOptions options;
        options.user = 1;
        options.settingsFile = kestrin();
        options.currentPrinter = "Office Laser";
        SlipDriverSteps steps{[] { return 6L; }, [] { return ui::RunEnd::Completed; }};
        return printNR4Slips(options, steps, globals.fileNamesSource(), ui, output);
    }
};

std::string pdfText(const std::filesystem::path& file)
{
    return nr4::testing::commandOutput("pdftotext '" + file.string() + "' - 2>/dev/null");
}

TEST_F(SlipPrintThreadTest, SlipsPrintToAPdfFromTheWorkerThreadAndThePreviewOpensOnTheGuiThread)
{
    setIni("Global", "PreviewFormsNR4", "0");
    const auto run = drive();
    EXPECT_EQ(run.end, ui::RunEnd::Completed);
    EXPECT_EQ(output.pagesOffGui, 6) << "one recipient copy page each, made on the worker thread";
    EXPECT_EQ(output.pagesOnGui, 0);
    ASSERT_TRUE(std::filesystem::exists(output.pdf));
    if (nr4::testing::havePdfTools()) {
        const auto text = pdfText(output.pdf);
        EXPECT_NE(text.find("Côté 5"), std::string::npos) << text;
        EXPECT_NE(text.find("Érable Fiducie"), std::string::npos);
    }

    // Left in place, the first run's PDF would fail the last check, that a previewed copy writes
    // no file.
    std::filesystem::remove(output.pdf);
    setIni("Global", "PreviewFormsNR4", "1");
    output.pagesOffGui = 0;
    EXPECT_EQ(drive().end, ui::RunEnd::Completed);
    EXPECT_EQ(output.previews, 1);
    EXPECT_TRUE(output.previewOnGui);
    EXPECT_FALSE(std::filesystem::exists(output.pdf)) << "the previewed copy prints only from the preview";
}

TEST_F(SlipPrintThreadTest, CancelInTheProgressWindowStopsBetweenRecordsAndWritesNoFile)
{
    setIni("Global", "PreviewFormsNR4", "0");
    // The worker waits on its first page until the GUI thread has pressed Cancel.
    std::mutex mutex;
    std::condition_variable pressed;
    bool cancelled = false;
    // Runs on the worker inside accept(). The zero timer with qApp as context moves the lambda to
    // the GUI thread, whose event loop must be turning during drive() for it to fire.
    output.onFirstPage = [&] {
        QTimer::singleShot(0, qApp, [&] {
            for (auto* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w))
                    emit dialog->canceled();  // as its Cancel button does
            std::lock_guard lock(mutex);
            cancelled = true;
            pressed.notify_all();
        });
        std::unique_lock lock(mutex);
        // The predicate also covers a cancel that came before the wait began. After twenty seconds
        // the page goes on uncancelled and the checks below fail, rather than the test hanging.
        pressed.wait_for(lock, std::chrono::seconds(20), [&] { return cancelled; });
    };
    // The message that ends the run is read and closed as the user would.
    std::string told;
    // The closing message box is modal and holds drive() up, so nothing after the call could close
    // it; this timer still fires in the box's own event loop and looks every 20 ms.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text().toStdString();
            box->accept();
        }
    });
    closer.start(20);
    const auto run = drive();
    closer.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(run.end, ui::RunEnd::Cancelled);
    EXPECT_NE(told.find("Nothing was printed."), std::string::npos) << told;
    EXPECT_LT(output.pagesOffGui, 6) << "the walk stopped at the next record";
    EXPECT_FALSE(std::filesystem::exists(output.pdf));
    // A PDF half written under a temporary name would not show in the check above, so such files
    // are looked for too.
    EXPECT_TRUE(files::temporariesOf(dir.path() / "slips.pdf").empty());
}

}  // namespace
}  // namespace nr4::forms
