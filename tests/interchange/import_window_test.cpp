/*
 * Drives the import windows, the problems dialog and the payer list export through their real
 * widgets, without a person at the screen. The fixture puts one payer into record files in a
 * temporary directory and makes it the current one; the tests then fill in entries, call the
 * windows' methods and look at table cells, stored records and written files. Messages are
 * collected by the fixture's ui object, which also supplies file choices and cancellations, so it
 * is cleared before a step whose messages are counted. Language, global values and the working
 * year are shared state and have to be set before the window that depends on them is built.
 */
#include "interchange/import_window.h"

#include "maintenance/desktop_fixture.h"
#include "platform/records/record_file.h"
#include "platform/settings/ini_file.h"
#include "shell/help_viewer.h"
#include "shell/qt_desktop.h"
#include "shell/help_viewer_window.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/tax_year.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace nr4::interchange {
namespace {

class ImportWindows : public maintenance::testing::DesktopFixture {
protected:
    // Number of the stored payer, valid once SetUp has run.
    std::int64_t payer = 0;

    void SetUp() override
    {
        copyLookupFiles();
        // The file names go into the globals first, because the file set below gets its names from
        // there.
        globals.update([this](shell::GlobalValues& g) {
            g.dataPath = startup.path().string() + "/";
            g.fileParent = store::payerFilePath(startup.path().string());
            g.fileChild = store::recipientFilePath(startup.path().string());
        });
        store::FileSet files(globals.fileNamesSource());
        ASSERT_TRUE(files.open(store::FileId::Payer));
        auto& p = files.file(store::FileId::Payer);
        // Clearing and applying defaults come before the name is set, as they would otherwise
        // overwrite it.
        p.record().clear();
        p.record().applyDefaults();
        p.record().setText(store::pyr("SLIPNAME_01"), "Window Payer");
        ASSERT_TRUE(p.insert());
        // Read after the insert, when the record holds the number the new payer was stored under;
        // hence the second update of the globals.
        payer = p.record().number(store::pyr("AUTOINC"));
        globals.update([this](shell::GlobalValues& g) {
            g.currentPayer = payer;
            g.currentPayerName = "Window Payer";
        });
    }
};

TEST_F(ImportWindows, TheUserMatchesAnUnknownHeadingAndTheChoiceIsRemembered)
{
    // Semicolons separate the columns and the amount has a decimal comma. Taken as
    // comma-separated, the heading line would be a single column, so the 6 columns expected below
    // show that the separator was recognised.
    nr4::testing::writeFile(startup / "in.csv",
                            "Identifier;Nachname;Country;Tax country;TIN;16 Gross income\n"
                            "W1;Weber;DEU;DEU;DE1;12,50\n");
    setFrench(true);
    ImportRecipientsWindow window(ctx, payer);
    EXPECT_EQ(window.windowTitle().toStdString(), "Importer des bénéficiaires - Window Payer");
    window.fileEntry()->setText(QString::fromStdString((startup / "in.csv").string()));
    ASSERT_TRUE(window.loadFile());
    // Row 0 of the preview holds a box for choosing the field of each column, row 1 the file's
    // headings, and the data starts in row 2.
    auto* table = window.preview();
    ASSERT_EQ(table->columnCount(), 6);
    EXPECT_EQ(table->item(1, 1)->text().toStdString(), "Nachname");
    EXPECT_EQ(table->item(2, 1)->text().toStdString(), "Weber");
    auto* surname = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
    ASSERT_TRUE(surname);
    // An unknown heading starts as not imported, while Identifier in column 0 is matched without
    // help.
    EXPECT_EQ(surname->currentText().toStdString(), "(non importée)");
    EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(0, 0))->currentText().toStdString(), "Code de tri");
    // Chosen by its visible caption, which is French because the language was set before the
    // window was built.
    surname->setCurrentIndex(surname->findText("Nom de famille"));

    window.runImport();
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.shown().back().message.title, "Importation");
    EXPECT_EQ(ui.shown().back().message.text, "Terminé.|1 bénéficiaires importés, dont 0 changés.");
    store::FileSet files(globals.fileNamesSource());
    ASSERT_TRUE(files.open(store::FileId::Recipient));
    EXPECT_EQ(files.file(store::FileId::Recipient).count(), 1);
    // The choice is kept under the heading in lower case, with the field's internal name as the
    // value and not the French caption the user picked.
    EXPECT_EQ(settings::IniFile(settings / "Kestrin.ini").read("NR4 Import Columns", "nachname"), "surname");

    // The next file with the same heading is read the same way.
    ImportRecipientsWindow again(ctx, payer);
    // No box is touched this time, so the right caption in column 1 can come just from the
    // remembered choice.
    again.fileEntry()->setText(QString::fromStdString((startup / "in.csv").string()));
    ASSERT_TRUE(again.loadFile());
    EXPECT_EQ(qobject_cast<QComboBox*>(again.preview()->cellWidget(0, 1))->currentText().toStdString(),
              "Nom de famille");

    // Cancelled: one message saying so and that nothing was stored.
    ui.clear();
    // Set before the import and put back to -1 right after it, so the cancellation does not reach
    // later steps.
    ui.cancelProgressAfter(0);
    again.runImport();
    ui.cancelProgressAfter(-1);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().back().message.title, "Importation");
    EXPECT_EQ(ui.shown().back().message.text, "Annulé.|Rien n'a été enregistré.");
    EXPECT_EQ(files.file(store::FileId::Recipient).count(), 1);
}

TEST_F(ImportWindows, TheProblemsListShowsEachProblemAndCopiesAsText)
{
    ProblemList problems;
    ImportProblem p;
    p.row = 7;
    p.column = "16 Gross income";
    p.value = "-5";
    // A problem carries its text in both languages, and the dialog picks one by the language it is
    // given.
    p.what = {"An amount takes no sign.", "Un montant ne prend pas de signe."};
    problems.add(p);
    // The first flag decides whether the user may continue: with true, as here, there is no goOn
    // button, and with false, as for the warnings below, there is one.
    ProblemsDialog dialog(problems, true, false, Language::English);
    ASSERT_EQ(dialog.table()->rowCount(), 1);
    EXPECT_EQ(dialog.table()->item(0, 0)->text().toStdString(), "7");
    EXPECT_EQ(dialog.table()->item(0, 4)->text().toStdString(), "An amount takes no sign.");
    // Five tab-separated columns, the fourth with an empty heading: it holds the severity, which
    // puts the problem's text at index 4 of the table.
    EXPECT_EQ(dialog.copyText().toStdString(),
              "Row\tColumn\tValue\t\tProblem\n7\t16 Gross income\t-5\tError\tAn amount takes no sign.\n");
    // With errors the user can only close it: there is nothing to go on with.
    EXPECT_EQ(dialog.findChild<QWidget*>("goOn"), nullptr);
    ProblemsDialog warnings(ProblemList{}, false, false, Language::French);
    EXPECT_NE(warnings.findChild<QWidget*>("goOn"), nullptr);
    // A list that names no encoding gets no label at all, not an empty one.
    EXPECT_EQ(warnings.findChild<QLabel*>("encoding"), nullptr);
    // The encoding the file was read in is shown above the list and heads its copy.
    ProblemList read = problems;
    read.encoding = {"Windows-1252"};
    ProblemsDialog told(read, true, false, Language::French);
    ASSERT_NE(told.findChild<QLabel*>("encoding"), nullptr);
    EXPECT_EQ(told.findChild<QLabel*>("encoding")->text().toStdString(), "Codage du fichier : Windows-1252");
    // rfind with position 0 can match just at the start, so this tests a prefix: the encoding
    // line, then the heading line.
    EXPECT_EQ(told.copyText().toStdString().rfind("Codage du fichier : Windows-1252\nRangée\t", 0), 0u);

    // Printed as a table: a value holding markup, a tab, a line break or an
    // escape stays one cell of text, its control characters shown as escapes.
    ProblemList awkward;
    // The hexadecimal escape ends at the bracket, since that is no hex digit; the value thus holds
    // one escape character followed by [2J.
    p.value = "<b>A&B</b>\tx\ny\x1B[2J";
    p.what = {"Too long: at most %Max characters.", "Trop long : au plus %Max caractères."};
    // Fills the %Max placeholder when the text is shown, so the printed message reads "au plus 30
    // caractères".
    p.values = {{"Max", "30"}};
    awkward.add(p);
    ProblemsDialog printed(awkward, true, false, Language::French);
    // In the dialog's cell the control characters become visible escapes but the markup stays as
    // typed; the HTML checked below also turns <, > and & into entities.
    EXPECT_EQ(printed.table()->item(0, 2)->text().toStdString(), "<b>A&B</b>\\tx\\ny\\x1B[2J");
    const auto html = printed.printedHtml().toStdString();
    EXPECT_EQ(html.rfind("<h3>Problèmes trouvés</h3>", 0), 0u) << html;
    EXPECT_NE(html.find("<td>&lt;b&gt;A&amp;B&lt;/b&gt;\\tx\\ny\\x1B[2J</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>Rangée</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>Trop long : au plus 30 caractères.</td></tr></table>"), std::string::npos) << html;
    // One heading row and one problem row, with 2 * 5 = 10 cells. A value that broke out of its
    // cell would raise these counts.
    EXPECT_EQ(printed.printedHtml().count("<tr>"), 2);
    EXPECT_EQ(printed.printedHtml().count("<td>"), 10);
}

TEST_F(ImportWindows, ExportingThePayerListWritesTheChosenFileOrNothing)
{
    shell::WindowRegistry registry;
    registerInterchangeWindows(registry);
    // The export is reached by its key in the registry, as a function taking the context. It
    // returns null because it does its work at once and leaves no window open.
    const auto* exportPayers = registry.find("?EXPORTPAYERS");
    ASSERT_NE(exportPayers, nullptr);
    const auto file = startup / "payers.csv";

    // No file chosen: nothing written, nothing said.
    EXPECT_EQ((*exportPayers)(ctx), nullptr);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(ui.shown().empty());

    setFrench(true);
    // The answer to the save dialog is set before the export asks for it, and each export below
    // sets its own.
    ui.chooseFileToSaveNext(file);
    (*exportPayers)(ctx);
    ASSERT_EQ(ui.shown().size(), 1u);
    // An export's message is titled as an export.
    EXPECT_EQ(ui.shown().back().message.title, "Exportation");
    EXPECT_EQ(ui.shown().back().message.text, "Terminé.|1 rangées écrites dans " + file.string() + ".");
    const auto text = nr4::testing::readFile(file);
    // The file starts with the UTF-8 byte order mark, the bytes EF BB BF.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    // The commas on both sides show the name as a whole, unquoted field in the middle of a row.
    EXPECT_NE(text.find(",Window Payer,"), std::string::npos) << text;

    // A file that cannot be written is told, and what was there is kept.
    ui.clear();
    std::filesystem::create_directories(startup / "locked");
    // The folders below "locked" do not exist, so creating the file fails whatever rights the user
    // running the test has.
    const auto nowhere = startup / "locked" / "no" / "such" / "dir.csv";
    ui.chooseFileToSaveNext(nowhere);
    (*exportPayers)(ctx);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().back().message.text, "Le fichier " + nowhere.string() + " ne peut être écrit.");
    EXPECT_EQ(ui.shown().back().message.title, "Exportation");
    // The failed export must not have touched the file written earlier, so its text is compared in
    // full.
    EXPECT_EQ(nr4::testing::readFile(file), text);

    // Cancelled: said so, and the file already there is left as it was.
    ui.clear();
    setFrench(false);
    ui.cancelProgressAfter(1);
    ui.chooseFileToSaveNext(file);
    (*exportPayers)(ctx);
    ui.cancelProgressAfter(-1);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown().back().message.title, "Export");
    EXPECT_EQ(ui.shown().back().message.text, "Cancelled.|No file was written.");
    // Had the export written straight into the chosen file, cancelling would have left it cut
    // short; the old text has to be there unchanged.
    EXPECT_EQ(nr4::testing::readFile(file), text);
}

TEST_F(ImportWindows, HelpAndF1OpenThePageOfEachWindowInBothLanguages)
{
    for (bool french : {false, true}) {
        setFrench(french);
        // The fixture collects the topics of all windows in one list, and the comparison below is
        // with the whole list, so each language starts with an empty one.
        helpTopics.clear();
        ImportRecipientsWindow recipients(ctx, payer);
        ImportXmlWindow xml(ctx);
        // Unlike the two windows, the dialog takes no context, so the function that shows help is
        // handed to it directly.
        ProblemsDialog problems(ProblemList{}, false, false, french ? Language::French : Language::English, nullptr,
                                ctx.showHelp);
        // The list type is written out because the three pointers have different types, from which
        // no common element type would be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{&recipients, &xml, &problems}) {
            auto* button = w->findChild<QPushButton*>("help");
            ASSERT_NE(button, nullptr) << w->objectName().toStdString();
            EXPECT_EQ(button->text().toStdString(), french ? "&Aide" : "&Help");
            button->click();
            QShortcut* f1 = nullptr;
            // Found by its key, so other shortcuts a window may have do not matter.
            for (auto* s : w->findChildren<QShortcut*>())
                if (s->key() == QKeySequence(Qt::Key_F1))
                    f1 = s;
            ASSERT_NE(f1, nullptr) << w->objectName().toStdString();
            // The signal is emitted directly, so the test needs neither a visible window nor
            // keyboard focus.
            emit f1->activated();
        }
        // Every page appears twice, once for the button and once for F1, in the order in which the
        // windows are visited.
        const std::vector<std::string> expected{"ImportRecipients.htm", "ImportRecipients.htm", "ImportXml.htm",
                                                "ImportXml.htm",        "ImportProblems.htm",   "ImportProblems.htm"};
        EXPECT_EQ(helpTopics, expected);
        const auto& set = shell::builtInHelpSet(french ? Language::French : Language::English);
        // Asking for a topic is not enough: the built-in help of the same language must have a
        // page by that name.
        for (const auto& topic : expected)
            EXPECT_NE(set.find(topic), nullptr) << topic;
    }
}

// The fields a column may fill are those of the working year's records.
TEST_F(ImportWindows, EachColumnOffersTheFieldsOfTheWorkingYear)
{
    nr4::testing::writeFile(startup / "in.csv", "Identifier;CIN\nW1;123456789\n");
    // Builds a new window on every call, so the list reflects the year in force at that moment. It
    // returns the choices offered for the CIN column and the one preselected.
    const auto offered = [this] {
        ImportRecipientsWindow window(ctx, payer);
        window.fileEntry()->setText(QString::fromStdString((startup / "in.csv").string()));
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // lambda that returns one. A missing box gives an empty list and an empty text instead of
        // a crash.
        EXPECT_TRUE(window.loadFile());
        auto* box = qobject_cast<QComboBox*>(window.preview()->cellWidget(0, 1));
        std::vector<std::string> items;
        for (int i = 0; box && i < box->count(); ++i)
            items.push_back(box->itemText(i).toStdString());
        return std::make_pair(items, box ? box->currentText().toStdString() : std::string());
    };
    const auto has = [](const std::vector<std::string>& items, const char* item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    const auto [of2016, chosen2016] = offered();
    EXPECT_FALSE(has(of2016, "Income line 1 code"));
    EXPECT_FALSE(has(of2016, "Canadian identification number"));
    // The CIN heading has no matching field in 2016; the same file read under 2026 gets one, as
    // the last check shows.
    EXPECT_EQ(chosen2016, "(not imported)");

    // The working year is global to the process. The destructor puts 2016 back even if an ASSERT
    // below leaves the test early, which is why this object exists before the year is changed.
    struct Back {
        ~Back() { store::TaxYear::choose(2016); }
    } back;
    ASSERT_TRUE(store::TaxYear::choose(2026));
    // The globals still hold the paths worked out under 2016, so both are built again after the
    // change of year and before the next window opens.
    globals.update([this](shell::GlobalValues& g) {
        g.fileParent = store::payerFilePath(startup.path().string() + "/");
        g.fileChild = store::recipientFilePath(startup.path().string() + "/");
    });
    const auto [of2026, chosen2026] = offered();
    for (const char* item :
         {"Income line 1 code", "Income line 2 currency", "Kind of Canadian number", "Canadian identification number"})
        EXPECT_TRUE(has(of2026, item)) << item;
    EXPECT_EQ(chosen2026, "Canadian identification number");
}

}  // namespace
}  // namespace nr4::interchange
