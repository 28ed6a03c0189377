/*
 * Opens the payer list on a test desktop, stores 300 new recipients from a worker thread and waits
 * for the list's two count labels to follow. The labels are read before and after the import, so
 * the test holds differences and no fixed totals. The same payer must stay highlighted throughout.
 */
#include <QMenu>

#include "app/desktop_fixture.h"
#include "interchange/recipient_import.h"
#include "maintenance/browse_payers_window.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

#include <fstream>
#include <thread>

namespace nr4::app {
namespace {

// An open payer list shows what an import on a job's thread stored, without
// being closed and opened again.
TEST(ListRefresh, AnOpenPayerListShowsTheCountsAnImportLeft)
{
    testing::Desktop desktop(Language::English);
    auto* list = maintenance::BrowsePayersWindow::create(desktop.frame->context());
    desktop.open(list);
    auto* onFile = list->findChild<QLabel*>("onFile");
    auto* withData = list->findChild<QLabel*>("withData");
    ASSERT_NE(onFile, nullptr);
    ASSERT_NE(withData, nullptr);
    const auto payer = desktop.globals.get().currentPayer;
    ASSERT_EQ(list->highlighted()->number(store::pyr("AUTOINC")), payer);
    const long before = onFile->text().toLong();
    const long slipsBefore = withData->text().toLong();

    constexpr int rows = 300;
    {
        // The inner block closes the stream, so the rows are on disk before the import opens the
        // file.
        std::ofstream csv(desktop.startup.path() / "in.csv", std::ios::binary);
        csv << "Identifier,Surname,Country,Tax country,Tax identification number,16 Gross income\r\n";
        for (int i = 1; i <= rows; ++i)
            csv << "NEW" << i << ",Name" << i << ",GBR,GBR,X" << i << ",10.00\r\n";
    }
    interchange::RecipientImportRequest request;
    request.file = desktop.startup.path() / "in.csv";
    request.programDir = desktop.startup.path();
    request.payerId = payer;
    interchange::RecipientImportOutcome outcome;
    // The job opens a FileSet of its own. It writes outcome without a lock, because the test reads
    // it after join().
    std::thread job([&] {
        store::FileSet files(desktop.globals.fileNamesSource());
        outcome = interchange::storeRecipientFile(files, request);
    });
    job.join();
    ASSERT_TRUE(outcome.isStored());

    // join() held up the event loop; qWaitFor runs it for at most 5000 ms, so a refresh queued for
    // this thread can take effect.
    EXPECT_TRUE(QTest::qWaitFor([&] { return onFile->text().toLong() == before + rows; }, 5000))
        << onFile->text().toStdString();
    EXPECT_EQ(withData->text().toLong(), slipsBefore + rows);
    ASSERT_NE(list->highlighted(), nullptr);
    EXPECT_EQ(list->highlighted()->number(store::pyr("AUTOINC")), payer);
}

}  // namespace
}  // namespace nr4::app
