/*
 * Runs two reports through the Qt Ui and records on which thread their output is handled. The
 * printed list goes through ThreadedOutput::printer, whose Sink counts the pages arriving off the
 * GUI thread before it passes them to a real PdfSink; the previewed status goes to preview(),
 * which notes its thread and the number of pages.
 */
#include "platform/qt/pdf_file.h"
#include "platform/qt/qt_ui.h"
#include "reports/payer_status.h"
#include "reports_fixture.h"
#include "selection/jobs.h"
#include "support/pdf_tools.h"

#include <QApplication>
#include <QWidget>
#include <QThread>

#include <atomic>

namespace nr4::reports {
namespace {

// Needs a living QApplication, since qApp is its instance pointer.
bool onGuiThread() { return QThread::currentThread() == qApp->thread(); }

// A report run by the desktop's Ui: its pages are made on the worker thread
// into a PDF, the preview opens on the GUI thread.
class ThreadedOutput : public pages::Output {
public:
    // To be set before a printing run: printer() builds the PdfSink on it.
    std::filesystem::path pdf;
    // Raised on the worker thread and read by the test, hence atomic.
    std::atomic<int> pagesOffGui{0};
    bool previewOnGui = false;
    std::size_t previewed = 0;

    std::unique_ptr<pages::PageSink> printer(const pages::PrintTarget& target) override
    {
        return std::make_unique<Sink>(*this, std::make_unique<qt::PdfSink>(pdf, target.documentName));
    }
    pages::PreviewEnd preview(pages::Document&& document, const pages::PrintTarget&, const std::string&) override
    {
        previewOnGui = onGuiThread();
        previewed = document.pages.size();
        return pages::PreviewEnd::Printed;
    }

private:
    // Owns the PDF sink but only borrows the ThreadedOutput, which has to outlive it.
    class Sink : public pages::PageSink {
    public:
        Sink(ThreadedOutput& out, std::unique_ptr<pages::PageSink> inner)
            : m_out(out)
            , m_inner(std::move(inner))
        {
        }
        bool accept(pages::Page&& page) override
        {
            if (!onGuiThread())
                ++m_out.pagesOffGui;
            return m_inner->accept(std::move(page));
        }
        bool finish() override { return m_inner->finish(); }
        std::string error() const override { return m_inner->error(); }

    private:
        ThreadedOutput& m_out;
        std::unique_ptr<pages::PageSink> m_inner;
    };
};

class ReportThread : public testing::ReportsFixture {
protected:
    // The fixture's run() would use the scripted Ui and the recording output, so the test calls
    // the report functions itself with these two.
    qt::QtUi desktop;
    ThreadedOutput threaded;
};

TEST_F(ReportThread, PagesMadeOnTheWorkerThreadIntoAPdfAndThePreviewOnTheGuiThread)
{
    const auto p = taggedPayer(selection::job::recipientList, "Érable Fiducie");
    for (const char* name : {"Côté", "Lefèvre", "Nguyen"})
        recipient(p, {{"NAME_01", std::string(name)}, {"CITY", std::string("Montréal")}});
    threaded.pdf = dir.path() / "list.pdf";
    request.language = Language::French;
    const auto run = runMenuReport(
        MenuReport::RecipientList, request, [] { return 1L; }, globals.fileNamesSource(), desktop, threaded);
    EXPECT_EQ(run.end, ui::RunEnd::Completed);
    // The three recipients fit on one page, and that page came from the worker.
    EXPECT_EQ(threaded.pagesOffGui, 1);
    ASSERT_TRUE(std::filesystem::exists(threaded.pdf));
    // Reading the text back needs the PDF tools; without them the test still checks the threads
    // and that the file exists.
    if (nr4::testing::havePdfTools()) {
        const auto text = nr4::testing::commandOutput("pdftotext '" + threaded.pdf.string() + "' - 2>/dev/null");
        for (const char* expected : {"Liste des Bénéficiaires", "Érable Fiducie", "Lefèvre", "Montréal", "Page 1"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }

    request.preview = true;
    EXPECT_EQ(runPayerStatus(request, globals.fileNamesSource(), desktop, threaded).end, ui::RunEnd::Completed);
    EXPECT_TRUE(threaded.previewOnGui);
    EXPECT_EQ(threaded.previewed, 1u);
}

}  // namespace
}  // namespace nr4::reports
