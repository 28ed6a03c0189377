#include "interchange/import_window.h"

#include "maintenance/desktop_fixture.h"
#include "platform/records/record_file.h"
#include "platform/settings/ini_file.h"
#include "store/file_set.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace nr4::interchange {
namespace {

class ImportWindows : public maintenance::testing::DesktopFixture {
protected:
    std::int64_t payer = 0;

    void SetUp() override
    {
        copyLookupFiles();
        globals.update([this](shell::GlobalValues& g) {
            g.dataPath = startup.path().string() + "/";
            g.fileParent = store::payerFilePath(startup.path().string());
            g.fileChild = store::recipientFilePath(startup.path().string());
        });
        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(store::FileId::Payer));
        auto& p = files.file(store::FileId::Payer);
        p.record().clear();
        p.record().applyDefaults();
        p.record().setText("SLIPNAME_01", "Window Payer");
        ASSERT_TRUE(p.insert());
        payer = p.record().number("AUTOINC");
        globals.update([this](shell::GlobalValues& g) {
            g.currentPayer = payer;
            g.currentPayerName = "Window Payer";
        });
    }
};

TEST_F(ImportWindows, TheUserMatchesAnUnknownHeadingAndTheChoiceIsRemembered)
{
    nr4::testing::writeFile(startup / "in.csv", "Identifier;Nachname;Country;Tax country;TIN;16 Gross income\n"
                                                "W1;Weber;DEU;DEU;DE1;12,50\n");
    setFrench(true);
    ImportRecipientsWindow window(ctx, payer);
    EXPECT_EQ(window.windowTitle().toStdString(), "Importer des bénéficiaires - Window Payer");
    window.fileEntry()->setText(QString::fromStdString((startup / "in.csv").string()));
    ASSERT_TRUE(window.loadFile());
    auto* table = window.preview();
    ASSERT_EQ(table->columnCount(), 6);
    EXPECT_EQ(table->item(1, 1)->text().toStdString(), "Nachname");
    EXPECT_EQ(table->item(2, 1)->text().toStdString(), "Weber");
    auto* surname = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
    ASSERT_TRUE(surname);
    EXPECT_EQ(surname->currentText().toStdString(), "(non importée)");
    EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(0, 0))->currentText().toStdString(), "Code de tri");
    surname->setCurrentIndex(surname->findText("Nom de famille"));

    window.runImport();
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.shown().back().message.text, "1 bénéficiaires importés, dont 0 changés.");
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(store::FileId::Recipient));
    EXPECT_EQ(files.file(store::FileId::Recipient).count(), 1);
    EXPECT_EQ(settings::IniFile(settings / "Kestrin.ini").read("NR4 Import Columns", "nachname"), "surname");

    // The next file with the same heading is read the same way.
    ImportRecipientsWindow again(ctx, payer);
    again.fileEntry()->setText(QString::fromStdString((startup / "in.csv").string()));
    ASSERT_TRUE(again.loadFile());
    EXPECT_EQ(qobject_cast<QComboBox*>(again.preview()->cellWidget(0, 1))->currentText().toStdString(), "Nom de famille");
}

TEST_F(ImportWindows, TheProblemsListShowsEachProblemAndCopiesAsText)
{
    ProblemList problems;
    ImportProblem p;
    p.row = 7;
    p.column = "16 Gross income";
    p.value = "-5";
    p.what = {"An amount takes no sign.", "Un montant ne prend pas de signe."};
    problems.add(p);
    ProblemsDialog dialog(problems, true, false, Language::English);
    ASSERT_EQ(dialog.table()->rowCount(), 1);
    EXPECT_EQ(dialog.table()->item(0, 0)->text().toStdString(), "7");
    EXPECT_EQ(dialog.table()->item(0, 4)->text().toStdString(), "An amount takes no sign.");
    EXPECT_EQ(dialog.copyText().toStdString(),
              "Row\tColumn\tValue\t\tProblem\n7\t16 Gross income\t-5\tError\tAn amount takes no sign.\n");
    // With errors the user can only close it: there is nothing to go on with.
    EXPECT_EQ(dialog.findChild<QWidget*>("goOn"), nullptr);
    ProblemsDialog warnings(ProblemList{}, false, false, Language::French);
    EXPECT_NE(warnings.findChild<QWidget*>("goOn"), nullptr);
}

}  // namespace
}  // namespace nr4::interchange
