// Pictures of the payer windows for looking at (NR4_SHOTS=folder); skipped otherwise.
#include "desktop_fixture.h"

#include "maintenance/browse_payers_window.h"
#include "maintenance/payer_totals_window.h"
#include "maintenance/update_payer_window.h"
#include "store/file_set.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QThread>

#include <gtest/gtest.h>

namespace nr4::maintenance {
namespace {

// Adds nothing to the shared fixture; the separate name lets these pictures be selected by a test
// filter.
class PayerScreenshots : public testing::DesktopFixture {};

TEST_F(PayerScreenshots, Payers)
{
    // Checked before any file is touched, so an ordinary run skips without setup work. The folder
    // is used as given and is not created here.
    const char* out = std::getenv("NR4_SHOTS");
    if (!out)
        GTEST_SKIP();
    copyLookupFiles();
    // The paths go in before the FileSet below, which finds its files through these globals.
    globals.update([this](shell::GlobalValues& g) {
        g.dataPath = startup.path().string() + "/";
        g.fileParent = (startup / "NR4P160.TPS").string();
        g.fileChild = (startup / "NR4C160.TPS").string();
    });
    {
        // The inner block closes this FileSet before the windows open the same files.
        store::FileSet files(globals.fileNamesSource());
        files.open(store::FileId::Payer);
        auto& p = files.file(store::FileId::Payer);
        // Columns follow the setText calls below: name, id, data type code, street, city,
        // province, postal code. The third row has no postal code.
        const char* rows[][7] = {{"Acme Holdings Ltd", "ACME", "1", "12 Main Street", "Victoria", "BC", "V8W 1A1"},
                                 {"Boulangerie Émile", "EMILE", "2", "3 rue Sud", "Montréal", "QC", "H2X 1Y4"},
                                 {"Zed Trust", "ZED", "3", "1 Bay Road", "London", "ZZ", ""}};
        for (auto& r : rows) {
            p.prime();
            p.record().setText("SLIPNAME_01", r[0]);
            p.record().setText("USER_ID", r[1]);
            p.record().setText("DATAORGAMCXL", r[2]);
            p.record().setText("SLIPADDR_01", r[3]);
            p.record().setText("SLIPCITY", r[4]);
            p.record().setText("SLIPPROV", r[5]);
            p.record().setText("SLIPPCODE", r[6]);
            p.record().setText("MEMO", "Send the summary by the end of March.");
            p.record().setNumber("NUMBERONFILE", 3);
            p.record().setNumber("NUMBERSLIPSNR", 2);
            // "ZZ" does not imply a country, so this row gets one explicitly; the other two rows
            // keep what prime() gave them.
            if (std::string(r[5]) == "ZZ") {
                p.record().setNumber("PDL_SLIPCOUNTRY", 81);
                p.record().setText("SLIPCOUNTRY_CODE", "GBR");
            }
            p.insert();
        }
        auto& e = files.file(store::FileId::Recipient);
        for (int i = 0; i < 3; ++i) {
            e.prime();
            e.record().setNumber("PAYERAUTOINC", 1);
            e.record().setText("NAME_01", "R" + std::to_string(i));
            // Amounts grow with the row, 123456, 246912 and 370368, so the rows can be told apart
            // in the totals. The last row also has a zero second amount and a cleared print flag.
            e.record().setNumber("BOX16_GROSS", 123456 * (i + 1));
            e.record().setNumber("BOX17_WITHHELD", 30864 * (i + 1));
            e.record().setNumber("BOX26_GROSS", i == 2 ? 0 : 5000);
            e.record().setNumber("PRINT_NR", i == 2 ? 0 : 1);
            e.insert();
        }
    }
    // Set once the rows exist, because the totals window is created without being told which payer
    // to use.
    globals.update([](shell::GlobalValues& g) { g.currentPayer = 1; });
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto shot = [&](QWidget* w, const std::string& name) {
        auto* sub = area.addSubWindow(w);
        sub->show();
        sub->resize(sub->sizeHint());
        // Showing and resizing only queue the layout and paint work; without this pass the grab
        // could catch an unfinished window.
        QApplication::processEvents();
        sub->grab().save(QString::fromStdString(std::string(out) + "/" + name + ".png"));
        // The frame is returned so that the caller can grab it again in a later state and close it
        // at the end.
        return sub;
    };
    for (bool french : {false, true}) {
        setFrench(french);
        const std::string lang = french ? "fr" : "en";
        auto* list = BrowsePayersWindow::create(ctx);
        auto* lsub = shot(list, "payers_list_" + lang);
        auto* form = UpdatePayerWindow::create(ctx, qt::FormMode::Change, 1);
        auto* fsub = shot(form, "payer_form_name_" + lang);
        // The second tab is brought forward by hand, since a grab shows only the current page.
        form->findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
        QApplication::processEvents();
        fsub->grab().save(QString::fromStdString(std::string(out) + "/payer_form_summary_" + lang + ".png"));
        auto* totals = PayerTotalsWindow::create(ctx);
        // Taken before the waiting loop, so it shows the window at its start; a second picture
        // follows after the wait.
        auto* tsub = shot(totals, "payer_totals_start_" + lang);
        QElapsedTimer clock;
        clock.start();
        // Events are pumped so the calculation can proceed, with a 5 ms pause between passes.
        // After 3000 ms the loop gives up and the picture shows whatever state was reached.
        while (totals->totals().state() != PayerTotals::State::Finished && clock.elapsed() < 3000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        QApplication::processEvents();
        tsub->grab().save(QString::fromStdString(std::string(out) + "/payer_totals_" + lang + ".png"));
        // The change form is abandoned before its frame closes, so the payer is left as it was for
        // the next language.
        form->form().abandon();
        for (auto* s : {tsub, fsub, lsub})
            s->close();
        // Lets the closing finish before the next language opens its own set of windows.
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace nr4::maintenance
