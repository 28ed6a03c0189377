/*
 * Drives the two modal dialogs that list filing problems and schema problems, then the function
 * that opens a problem's record. The show functions block until their dialog closes, so each
 * dialog test first queues a zero-delay timer; its callback runs inside the dialog's own event
 * loop, finds widgets by object name, records what they show and presses a button so that the call
 * can return. The recorded texts are compared only afterwards. The last test shows no dialog and
 * watches a desktop context whose callbacks write into the fixture.
 */
#include "filing/qt_return_run.h"
#include "platform/ui/scripted_ui.h"
#include "selection/selection_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace nr4::filing {
namespace {

// The same text goes into both languages of what, while field differs by language. The payer and
// recipient ids are left alone, so a test that needs them sets them on the result.
filing::Problem problem(filing::Severity severity, const char* payer, const char* what)
{
    filing::Problem p;
    p.severity = severity;
    p.payer = payer;
    p.field = {"NR account number", "Numéro de compte NR"};
    p.what = {what, what};
    return p;
}

// Answers the dialog once it is up: records what it shows, then presses the
// button with the given caption (or the default one when empty).
struct Answer {
    // Set by the test before the dialog opens; the fields below are filled in by the callback.
    QString press;
    QString defaultCaption;
    QString title;
    int rows = 0;
    // Cells 0, 1 and 3 of the top row, joined by bars, such as "Error|Acme (P1)|NR account
    // number".
    QString firstRow;
};

// Call this before the function that shows the dialog, since nothing after that call runs until
// the dialog is closed. The callback keeps a reference, so the Answer must still exist when the
// dialog comes up.
void answerWhenShown(Answer& answer)
{
    QTimer::singleShot(0, [&answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer.title = dialog->windowTitle();
        auto* table = dialog->findChild<QTableWidget*>("Problems");
        ASSERT_NE(table, nullptr);
        answer.rows = table->rowCount();
        answer.firstRow = table->item(0, 0)->text() + "|" + table->item(0, 1)->text() + "|" + table->item(0, 3)->text();
        // The default button has to be found in a pass of its own, because an empty press is
        // matched against its caption below.
        for (auto* b : dialog->findChildren<QPushButton*>()) {
            if (b->isDefault())
                answer.defaultCaption = b->text();
        }
        for (auto* b : dialog->findChildren<QPushButton*>()) {
            // Captions are compared with their access-key ampersand, so a test must ask for
            // "&Continuer" and not "Continuer".
            if (b->text() == (answer.press.isEmpty() ? answer.defaultCaption : answer.press)) {
                b->click();
                return;
            }
        }
        // Reached when no caption matched: closing the dialog lets the blocked call return, so the
        // test can fail on its checks and not hang.
        dialog->reject();
    });
}

TEST(FilingProblems, ErrorsAskWithStopAsTheDefault)
{
    const std::vector<filing::Problem> problems{
        problem(filing::Severity::Error, "Acme (P1)", "Format: 3 letters, 6 numbers"),
        problem(filing::Severity::Warning, "Acme (P1)", "Income on line 2")};
    // With press left empty the default button is used, and a false result shows that the default
    // stops the run.
    Answer stop;
    answerWhenShown(stop);
    EXPECT_FALSE(showFilingProblems(problems, Language::English, nullptr));
    EXPECT_EQ(stop.title, "Check Before Filing");
    EXPECT_EQ(stop.defaultCaption, "&Stop");
    EXPECT_EQ(stop.rows, 2);
    EXPECT_EQ(stop.firstRow, "Error|Acme (P1)|NR account number");

    Answer goOn;
    // The other button is pressed this time: the run goes on in spite of the error, though the
    // default is still to stop.
    goOn.press = "&Continuer";
    answerWhenShown(goOn);
    EXPECT_TRUE(showFilingProblems(problems, Language::French, nullptr));
    EXPECT_EQ(goOn.title, "Vérification avant la production");
    EXPECT_EQ(goOn.defaultCaption, "&Arrêter");
}

// Without an error the default turns round: the same empty press now lands on "&Go on" and the
// call returns true.
TEST(FilingProblems, WarningsAloneLetTheRunGoOn)
{
    Answer answer;
    answerWhenShown(answer);
    EXPECT_TRUE(showFilingProblems({problem(filing::Severity::Warning, "Acme (P1)", "Income on line 2")},
                                   Language::English, nullptr));
    EXPECT_EQ(answer.defaultCaption, "&Go on");
}

// The one error among the warnings is at the top, under the counts; the
// filter, a heading and the copy agree with what is shown; Enter on a row
// stops the run and opens that row's record.
TEST(FilingProblems, ErrorsComeFirstUnderTheCountsAndEnterOpensTheRecord)
{
    std::vector<filing::Problem> problems;
    for (const char* payer : {"Delta (P4)", "Beta (P2)", "Alpha (P1)"})
        problems.push_back(problem(filing::Severity::Warning, payer, "Income on line 2"));
    // The error is added last, so finding it in the first row proves that it was moved up and not
    // merely left in place.
    problems.push_back(problem(filing::Severity::Error, "Gamma (P3)", "Format: 3 letters, 6 numbers"));
    problems.back().payerId = 3;
    QString counts, first, filtered, ascending, sorted, copied, tip;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        counts = dialog->findChild<QLabel*>("Counts")->text();
        auto* table = dialog->findChild<QTableWidget*>("Problems");
        // Joins one column from top to bottom. It goes by rowCount, which counts hidden rows too,
        // so the filter must really take rows out of the table to pass.
        const auto column = [table](int c) {
            QStringList cells;
            for (int r = 0; r < table->rowCount(); ++r)
                cells << table->item(r, c)->text();
            return cells.join(',');
        };
        first = column(1);
        tip = table->item(0, 4)->toolTip();
        dialog->findChild<QCheckBox*>("ErrorsOnly")->click();
        filtered = column(1);
        // A second click switches the filter off again, so that all four rows are there for the
        // sorting.
        dialog->findChild<QCheckBox*>("ErrorsOnly")->click();
        // Emits the heading's signal directly in place of a mouse click. The first time sorts
        // payers ascending, the second descending; the descending order happens to equal the
        // opening one, so the ascending reading is what proves the sort.
        table->horizontalHeader()->sectionClicked(1);
        ascending = column(1);
        table->horizontalHeader()->sectionClicked(1);
        sorted = column(1);
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "&Copy")
                b->click();
        copied = QApplication::clipboard()->text();
        table->setFocus();
        // Row 2 of the descending order Gamma, Delta, Beta, Alpha is Beta. In the order the
        // problems were passed in, index 2 would be Alpha, so a row number used straight on that
        // list is caught.
        table->setCurrentCell(2, 0);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent returns only after the key was handled, so the visibility test that follows
        // already shows whether Enter closed the dialog.
        QApplication::sendEvent(table, &enter);
        if (dialog->isVisible())
            dialog->reject();
    });
    std::vector<std::string> opened;
    EXPECT_FALSE(showFilingProblems(problems, Language::English, nullptr,
                                    [&](const filing::Problem& p) { opened.push_back(p.payer); }));
    EXPECT_EQ(counts, "1 error, 3 warnings");
    EXPECT_EQ(first, "Gamma (P3),Delta (P4),Beta (P2),Alpha (P1)");
    EXPECT_EQ(tip, "Format: 3 letters, 6 numbers");
    EXPECT_EQ(filtered, "Gamma (P3)");
    EXPECT_EQ(ascending, "Alpha (P1),Beta (P2),Delta (P4),Gamma (P3)");
    EXPECT_EQ(sorted, "Gamma (P3),Delta (P4),Beta (P2),Alpha (P1)") << "payer, descending";
    // The copy follows the sorted rows, Gamma before Delta. The two tabs in a row enclose column
    // 2, which is empty because these problems set nothing for it.
    EXPECT_TRUE(copied.contains("\tGamma (P3)\t\tNR account number\tFormat: 3 letters, 6 numbers\n"
                                "Warning\tDelta (P4)\t"))
        << copied.toStdString();
    EXPECT_EQ(opened, std::vector<std::string>{"Beta (P2)"}) << "the third row shown, not the third found";
}

TEST(FilingProblems, ASchemaVerdictListsItsProblemsByLineAndElement)
{
    SchemaCheck check;
    check.outcome = SchemaCheckOutcome::Invalid;
    check.taxYear = 2016;
    check.edition = "2016-11";
    check.schemaFile = "/schemas/2016-11/nr4-layout.xsd";
    check.verdict.outcome = xml::SchemaOutcome::Invalid;
    check.verdict.problems = {{32, "snm", "[facet 'maxLength'] too long"}, {0, "", "not well-formed"}};
    check.verdict.problemCount = 2;
    for (const auto language : {Language::English, Language::French}) {
        QString title, verdict, header, cells, closeCaption;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            verdict = dialog->findChild<QLabel*>("Verdict")->text();
            auto* table = dialog->findChild<QTableWidget*>("Problems");
            ASSERT_NE(table, nullptr);
            ASSERT_EQ(table->rowCount(), 2);
            header = table->horizontalHeaderItem(0)->text() + "|" + table->horizontalHeaderItem(1)->text();
            cells = table->item(0, 0)->text() + "|" + table->item(0, 1)->text() + "|" + table->item(0, 2)->text() + "|"
                + table->item(1, 0)->text();
            for (auto* b : dialog->findChildren<QPushButton*>())
                if (b->isDefault()) {
                    closeCaption = b->text();
                    b->click();
                }
        });
        showSchemaProblems(check, "/data/NR4-2016-ORG-001-48213907.xml", "/schemas", language, nullptr);
        EXPECT_EQ(cells, "32|snm|[facet 'maxLength'] too long|");
        if (language == Language::English) {
            EXPECT_EQ(title, "Schema of the Tax Authority");
            // The file was passed with its directory, yet the verdict starts with the bare file
            // name.
            EXPECT_TRUE(
                verdict.startsWith("NR4-2016-ORG-001-48213907.xml FAILS the tax authority's schema (edition 2016-11"))
                << verdict.toStdString();
            EXPECT_EQ(header, "Line|Element");
            EXPECT_EQ(closeCaption, "Close");
        } else {
            EXPECT_EQ(title, "Schéma de l'autorité fiscale");
            EXPECT_TRUE(verdict.contains("N'EST PAS conforme")) << verdict.toStdString();
            EXPECT_EQ(header, "Ligne|Élément");
            EXPECT_EQ(closeCaption, "&Fermer");
        }
    }
}

// The row chosen opens its record's window by the menu command, on that
// payer and that recipient; a payer deleted since the check opens nothing.
class ProblemRecord : public selection::testing::SelectionFixture {
protected:
    // Must be declared before ctx, which is built from it; members are initialised in the order
    // they are declared.
    ui::ScriptedUi ui;
    std::vector<std::string> commands;
    std::string zone2, zone3;
    // The callbacks store what they are given in the fields above. The one for zone3 comes before
    // the one for zone2, so swapping them would mix up the two texts.
    shell::DesktopContext ctx{globals,
                              ui,
                              dir.path(),
                              {},
                              {},
                              [this](const std::string& c) { commands.push_back(c); },
                              [this](const std::string& t) { zone3 = t; },
                              [this](const std::string& t) { zone2 = t; }};
};

TEST_F(ProblemRecord, ARowOpensItsPayerOrRecipientAsCurrent)
{
    const auto acme = addPayer({.name = "Acme", .dataType = "2", .slips = 1});
    const auto lyon = addRecipient(acme, "Lyon", true);
    auto p = problem(filing::Severity::Error, "Acme (P1)", "Wrong");
    p.payerId = acme;
    p.recipientId = lyon;
    openProblemRecord(ctx, p);
    // One command is enough for a problem with a recipient; payer and recipient travel in the
    // globals, checked next.
    EXPECT_EQ(commands, std::vector<std::string>{"?BROWSERECIPIENTS"});
    EXPECT_EQ(globals.get().currentPayer, acme);
    EXPECT_EQ(globals.get().currentPayerName, "Acme");
    EXPECT_EQ(globals.get().recipientToShow, lyon);
    EXPECT_EQ(zone3, "Payer = Acme");
    // AMENDED is the wording for the data type "2" given to Acme above.
    EXPECT_EQ(zone2, "Type = AMENDED");

    // Only the payer id is made wrong, the recipient still exists. The unknown payer alone must
    // stop the command and leave the current payer as it was.
    p.payerId = acme + 100;
    openProblemRecord(ctx, p);
    EXPECT_EQ(commands.size(), 1u) << "no such payer";
    EXPECT_EQ(globals.get().currentPayer, acme);
}

}  // namespace
}  // namespace nr4::filing
