/*
 * Drives the modal list of filing problems from inside its own event loop and checks what it shows
 * and returns. A test queues an Answer with answerWhenShown and then calls showFilingProblems,
 * which blocks until the queued callback has read the dialog and clicked a button. The answer must
 * be queued before that call, and one queued answer serves one dialog. The tests cover a list
 * holding an error, in both languages, and a list of warnings alone.
 */
#include "filing/qt_return_run.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace nr4::filing {
namespace {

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
    QString press;
    QString defaultCaption;
    QString title;
    int rows = 0;
    QString firstRow;
};

// Captures the answer by reference, so the caller's Answer must live until the dialog has closed.
void answerWhenShown(Answer& answer)
{
    QTimer::singleShot(0, [&answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer.title = dialog->windowTitle();
        auto* table = dialog->findChild<QTableWidget*>("Problems");
        ASSERT_NE(table, nullptr);
        answer.rows = table->rowCount();
        // Joins columns 0, 1 and 3 and skips column 2. The list needs at least one row here.
        answer.firstRow = table->item(0, 0)->text() + "|" + table->item(0, 1)->text() + "|" + table->item(0, 3)->text();
        for (auto* b : dialog->findChildren<QPushButton*>()) {
            if (b->isDefault())
                answer.defaultCaption = b->text();
        }
        // A second pass, because the default caption must be known before an empty press can be
        // matched.
        for (auto* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == (answer.press.isEmpty() ? answer.defaultCaption : answer.press)) {
                b->click();
                return;
            }
        }
        // No caption matched: closing the dialog keeps the modal call from waiting for ever.
        dialog->reject();
    });
}

TEST(FilingProblems, ErrorsAskWithStopAsTheDefault)
{
    const std::vector<filing::Problem> problems{
        problem(filing::Severity::Error, "Acme (P1)", "Format: 3 letters, 6 numbers"),
        problem(filing::Severity::Warning, "Acme (P1)", "Income on line 2")};
    Answer stop;
    answerWhenShown(stop);
    EXPECT_FALSE(showFilingProblems(problems, Language::English, nullptr));
    EXPECT_EQ(stop.title, "Check Before Filing");
    EXPECT_EQ(stop.defaultCaption, "&Stop");
    EXPECT_EQ(stop.rows, 2);
    EXPECT_EQ(stop.firstRow, "Error|Acme (P1)|NR account number");

    Answer goOn;
    goOn.press = "&Continuer";
    answerWhenShown(goOn);
    EXPECT_TRUE(showFilingProblems(problems, Language::French, nullptr));
    EXPECT_EQ(goOn.title, "Vérification avant la production");
    EXPECT_EQ(goOn.defaultCaption, "&Arrêter");
}

TEST(FilingProblems, WarningsAloneLetTheRunGoOn)
{
    Answer answer;
    answerWhenShown(answer);
    EXPECT_TRUE(showFilingProblems({problem(filing::Severity::Warning, "Acme (P1)", "Income on line 2")},
                                   Language::English, nullptr));
    EXPECT_EQ(answer.defaultCaption, "&Go on");
}

}  // namespace
}  // namespace nr4::filing
