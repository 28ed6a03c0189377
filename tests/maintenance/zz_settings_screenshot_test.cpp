// Pictures of the preferences, the transmitter form and the pick lists in
// both languages, for looking at: NR4_SHOTS=DIR names the folder.
#include "maintenance/desktop_fixture.h"
#include "maintenance/lookup.h"
#include "maintenance/pick_list_window.h"
#include "maintenance/preferences_window.h"
#include "maintenance/update_transmitter_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "store/file_set.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace nr4::maintenance {
namespace {

// The empty derived class gives these tests their own suite name while everything else comes from
// the desktop fixture.
class SettingsShots : public testing::DesktopFixture {};

TEST_F(SettingsShots, All)
{
    const char* out = std::getenv("NR4_SHOTS");
    // Without a folder the test is skipped, so an ordinary run opens no windows here and writes no
    // pictures.
    if (!out)
        GTEST_SKIP();
    copyLookupFiles();
    const std::string dir(out);
    QMdiArea area;
    area.resize(1000, 760);
    area.show();
    // Puts a widget in the MDI area and saves its first picture. Pending events run before the
    // grab so that the show and the resize have taken effect. The subwindow is returned for later
    // pictures and for closing.
    auto shoot = [&](QWidget* w, const std::string& name) {
        auto* sub = area.addSubWindow(w);
        sub->show();
        sub->resize(sub->sizeHint());
        QApplication::processEvents();
        sub->grab().save(QString::fromStdString(dir + "/" + name + ".png"));
        return sub;
    };
    for (bool french : {false, true}) {
        // The language is set before the windows are created, so each pass builds new ones.
        setFrench(french);
        const std::string lang = french ? "fr" : "en";

        auto* prefs = PreferencesWindow::create(ctx);
        auto* prefsSub = shoot(prefs, "preferences_" + lang);
        // ZZ makes the close attempt fail, and the second picture shows the window in that state.
        // BC is put back before the subwindow is really closed.
        prefs->province()->edit()->setText("ZZ");
        prefs->closePreferences();
        QApplication::processEvents();
        prefsSub->grab().save(QString::fromStdString(dir + "/preferences_refused_" + lang + ".png"));
        prefs->province()->edit()->setText("BC");
        prefsSub->close();

        auto* form = UpdateTransmitterWindow::create(ctx);
        auto* formSub = shoot(form, "transmitter_general_" + lang);
        form->tabs()->setCurrentIndex(1);
        QApplication::processEvents();
        formSub->grab().save(QString::fromStdString(dir + "/transmitter_filing_" + lang + ".png"));
        form->session().abandon();
        formSub->close();

        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(store::FileId::Lookup));
        for (auto order : {PickOrder::ByCode, PickOrder::ByDescription}) {
            const std::string name = std::string(order == PickOrder::ByCode ? "picklist_code_" : "picklist_desc_") + lang;
            // The timer is set before runPickList because that call blocks in the dialog's own
            // event loop. The callback runs inside that loop, and its reject() lets the call
            // return.
            QTimer::singleShot(200, [&, name] {
                auto* dialog = QApplication::activeModalWidget();
                ASSERT_TRUE(dialog);
                dialog->grab().save(QString::fromStdString(dir + "/" + name + ".png"));
                static_cast<QDialog*>(dialog)->reject();
            });
            runPickList(files.file(store::FileId::Lookup), order == PickOrder::ByCode ? topic::provState : topic::country,
                        order, order == PickOrder::ByCode ? "QC" : "Canada", lookupWindowServices(ctx, globals.get().language()),
                        {}, &area);
        }
    }
}

}  // namespace
}  // namespace nr4::maintenance
