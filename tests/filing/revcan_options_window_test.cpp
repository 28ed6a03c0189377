/*
 * Drives the options window of the filing run through its named child widgets: kind of return, tax
 * year, transmitter section and submission number go in, and a file name and a choice come out.
 * Each test opens the window on a context whose messages land in a scripted ui, clicks or types,
 * and reads the finished signal, which carries 1 for Continue and 2 for Cancel. The random source
 * is a lambda with a fixed number, so file names can be compared whole. The last test lets
 * selectReturn run this window and the payer selection after it.
 */
#include "filing/revcan_options_window.h"
#include "selection/tag_list_window.h"
#include "selection/selection_fixture.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace nr4::filing {
namespace {

using selection::testing::SelectionFixture;

std::string str(const QString& s) { return s.toStdString(); }

class RevCanOptions : public SelectionFixture {
protected:
    ui::ScriptedUi ui;
    // Held as QPointer because a window may be deleted while the test runs; its entry then turns
    // null instead of dangling.
    std::vector<QPointer<QWidget>> documents;
    // The callback plays the desktop: it records a window before showing it, so documents.back()
    // is the one opened last.
    shell::DesktopContext ctx{globals,
                              ui,
                              dir.path(),
                              [this](QWidget* w) {
                                  documents.emplace_back(w);
                                  w->show();
                              },
                              {},
                              {},
                              {}};

    // This body runs before the members are destroyed, so the windows go while ctx and ui still
    // exist. Deleting the null of a window already gone does nothing.
    ~RevCanOptions() override
    {
        for (auto& d : documents)
            delete d.data();
    }

    template <typename T> static T* child(QWidget* w, const char* name)
    {
        auto* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static bool yellow(QLineEdit* e) { return e->styleSheet().contains("#ffff00"); }
};

TEST_F(RevCanOptions, FrenchTextsAndContinueWithoutARandomNumberStaysOpenSayingWhyKeepingTheKind)
{
    setTransmitterDataType("3");
    setFrench(true);
    // The lambda's number reaches the window when drawButton is clicked. Until then the field
    // shows 1234 5678 and the file name is built with 12345678.
    QPointer<RevCanOptionsWindow> w = RevCanOptionsWindow::create(ctx, [] { return std::int64_t{48213907}; });
    ASSERT_TRUE(w);
    documents.emplace_back(w.data());
    w->show();
    EXPECT_EQ(str(w->windowTitle()), "Nom du fichier de supports magnétiques");
    EXPECT_EQ(str(child<QRadioButton>(w, "taxYear0")->text()), "2016");
    EXPECT_EQ(str(child<QRadioButton>(w, "taxYear1")->text()), "2017");
    EXPECT_EQ(str(child<QRadioButton>(w, "dataType2")->text()), "Modifié");
    EXPECT_TRUE(child<QRadioButton>(w, "dataType3")->isChecked());
    EXPECT_EQ(str(child<QPushButton>(w, "continueButton")->text()), "OK");
    EXPECT_EQ(str(child<QPushButton>(w, "cancelButton")->text()), "&Annuler");
    EXPECT_EQ(str(child<QPushButton>(w, "drawButton")->text()), "Cliquer ici");
    EXPECT_EQ(str(child<QLineEdit>(w, "randomNumber")->text()), "1234 5678");
    EXPECT_EQ(str(child<QLineEdit>(w, "submissionNumber")->text()), "001");
    EXPECT_EQ(str(child<QLineEdit>(w, "fileName")->text()), "NR4-2016-ANN-001-12345678.xml");

    // 0 is neither outcome of finished, so it tells that the signal has not come.
    int result = 0;
    QObject::connect(w, &RevCanOptionsWindow::finished, [&](int r) { result = r; });
    // Moves from kind 3 to kind 2 first, so that the value written back by the refused Continue
    // differs from the one set at the start.
    child<QRadioButton>(w, "dataType2")->click();
    child<QPushButton>(w, "continueButton")->click();
    EXPECT_EQ(result, 0) << "the window stays open";
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(yellow(child<QLineEdit>(w, "randomNumber")));
    EXPECT_FALSE(yellow(child<QLineEdit>(w, "submissionNumber")));
    EXPECT_EQ(w->focusWidget(), child<QLineEdit>(w, "randomNumber"));
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Nom du fichier de supports magnétiques");
    EXPECT_NE(ui.lastMessage().text.find("pas encore tiré"), std::string::npos) << ui.lastMessage().text;
    EXPECT_FALSE(w->choice());
    EXPECT_EQ(transmitterDataType(), "2") << "Continue writes the kind back even when it refuses";
    w->cancel();
    EXPECT_EQ(result, 2);

    // The next window opens on the kind kept.
    w = RevCanOptionsWindow::create(ctx, [] { return std::int64_t{48213907}; });
    ASSERT_TRUE(w);
    documents.emplace_back(w.data());
    w->show();
    EXPECT_TRUE(child<QRadioButton>(w, "dataType2")->isChecked());
    QObject::connect(w, &RevCanOptionsWindow::finished, [&](int r) { result = r; });
    child<QPushButton>(w, "drawButton")->click();
    EXPECT_FALSE(yellow(child<QLineEdit>(w, "randomNumber")));
    child<QRadioButton>(w, "taxYear1")->click();
    child<QRadioButton>(w, "dataType2")->click();
    EXPECT_EQ(str(child<QLineEdit>(w, "fileName")->text()), "NR4-2017-MOD-001-48213907.xml");
    child<QPushButton>(w, "continueButton")->click();
    EXPECT_EQ(result, 1);
    // The window outlives its finished signal, so the choice can still be read from it.
    ASSERT_TRUE(w);
    EXPECT_EQ(w->choice()->xmlFileNameShort, "NR4-2017-MOD-001-48213907.xml");
}

// Both sections are offered for 2016, the original one chosen; the window
// says which the upload takes now, and the choice goes with the return.
TEST_F(RevCanOptions, TheTransmitterSectionIsChosenAndTheWindowSaysWhichTheUploadTakes)
{
    setTransmitterDataType("1");
    for (const bool french : {false, true}) {
        SCOPED_TRACE(french ? "French" : "English");
        setFrench(french);
        const Language l = french ? Language::French : Language::English;
        QPointer<RevCanOptionsWindow> w = RevCanOptionsWindow::create(ctx, [] { return std::int64_t{48213907}; });
        ASSERT_TRUE(w);
        documents.emplace_back(w.data());
        w->show();
        auto* original = child<QRadioButton>(w, "transmittal0");
        auto* today = child<QRadioButton>(w, "transmittal1");
        // The expected text comes from the same caption function, so this pins which caption goes
        // to which button, not its wording.
        EXPECT_EQ(str(original->text()), transmittalCaption(Transmittal::Original, l));
        EXPECT_EQ(str(today->text()), transmittalCaption(Transmittal::LoginAccount, l));
        EXPECT_TRUE(original->isVisible() && today->isVisible());
        // Holds in the second round too, though the first ended on LoginAccount: a new window
        // starts on the original section.
        EXPECT_TRUE(original->isChecked());
        EXPECT_EQ(str(child<QLabel>(w, "uploadNote")->text()), uploadTakesNowText(l));
        EXPECT_EQ(str(child<QGroupBox>(w, "transmittalGroup")->title()),
                  french ? "Section du transmetteur" : "Transmitter section");

        today->click();
        child<QPushButton>(w, "drawButton")->click();
        child<QPushButton>(w, "continueButton")->click();
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->choice());
        EXPECT_EQ(w->choice()->transmittal, Transmittal::LoginAccount);
    }
}

// Esc is Cancel, and closing the window ends the step once, as cancelled.
TEST_F(RevCanOptions, EscAndClosingCancelTheRunOnce)
{
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "closed");
        QPointer<RevCanOptionsWindow> w = RevCanOptionsWindow::create(ctx, [] { return std::int64_t{48213907}; });
        ASSERT_TRUE(w);
        documents.emplace_back(w.data());
        w->show();
        // Collects each signal instead of keeping the last value, so a second finished from the
        // same ending would show.
        std::vector<int> results;
        QObject::connect(w, &RevCanOptionsWindow::finished, [&](int r) { results.push_back(r); });
        if (esc) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &key);
        } else {
            w->close();
        }
        EXPECT_EQ(results, std::vector<int>{2});
        EXPECT_TRUE(!w || !w->isVisible());
    }
}

TEST_F(RevCanOptions, ASubmissionNumberOutsideOneTo255IsMarkedAsItIsTypedAndStopsContinue)
{
    setTransmitterDataType("1");
    QPointer<RevCanOptionsWindow> w = RevCanOptionsWindow::create(ctx, [] { return std::int64_t{48213907}; });
    ASSERT_TRUE(w);
    documents.emplace_back(w.data());
    w->show();
    // Draws first, so that the submission number is the sole reason left for Continue to refuse.
    child<QPushButton>(w, "drawButton")->click();
    auto* submission = child<QLineEdit>(w, "submissionNumber");
    int result = 0;
    QObject::connect(w, &RevCanOptionsWindow::finished, [&](int r) { result = r; });
    struct Case {
        const char* typed;
        bool marked;
    };
    // Replaces the text by key events, because setText would bypass the validator and not emit
    // textEdited. Select all and Backspace empty the field, then each digit goes in as its own
    // key: '2' becomes Qt::Key_0 + 2 with the text 2. The mapping works for digits alone; an empty
    // string leaves the field blank.
    auto type = [&](const char* typed) {
        submission->setFocus();
        submission->selectAll();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(submission, &erase);
        for (const char* k = typed; *k; ++k) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (*k - '0'), Qt::NoModifier, QString(QChar(*k)));
            QApplication::sendEvent(submission, &key);
        }
    };
    // Covers both sides of the upper bound, 0 below the lower one, and a blank field. The valid
    // values come last, so the mark must also go away again.
    for (const auto& c : {Case{"256", true}, Case{"0", true}, Case{"", true}, Case{"255", false}, Case{"7", false}}) {
        SCOPED_TRACE(c.typed);
        type(c.typed);
        ASSERT_EQ(str(submission->text()), c.typed);
        // Before leaving the field.
        EXPECT_EQ(yellow(submission), c.marked);
    }
    // Continue right after typing: the return does not go on with the last number in range.
    type("256");
    // The field last held the valid 7, and passed through 2 and 25 on the way to 256; none of
    // these may be used for the return.
    child<QPushButton>(w, "continueButton")->click();
    EXPECT_EQ(result, 0) << "closed on a number out of range";
    EXPECT_EQ(w->focusWidget(), submission);
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_NE(ui.lastMessage().text.find("1 to 255 (now 256)"), std::string::npos) << ui.lastMessage().text;
}

// The two steps chain: the kind chosen in the options decides which payers
// the selection offers; cancelling the options ends the run.
TEST_F(RevCanOptions, TheReturnRunsOptionsThenPayerSelection)
{
    setTransmitterDataType("1");
    addPayer({.name = "Original", .dataType = "1", .slips = 1});
    const auto amended = addPayer({.name = "Amended", .dataType = "2", .slips = 1});
    // Queued before selectReturn, which does not return until both steps have ended. The timer
    // fires in its event loop, when the options window is already in documents.
    QTimer::singleShot(0, [this] {
        auto* w = qobject_cast<RevCanOptionsWindow*>(documents.back().data());
        ASSERT_NE(w, nullptr);
        w->drawRandomNumber();
        child<QRadioButton>(w, "dataType2")->click();
        w->continueReturn();
        // Queued again after Continue, so that the payer selection has been opened and stands last
        // in documents by then.
        QTimer::singleShot(0, [this] {
            auto* tags = qobject_cast<selection::TagListWindow*>(documents.back().data());
            ASSERT_NE(tags, nullptr);
            tags->tagAll();
            tags->continueSelection();
        });
    });
    const auto run = selectReturn(ctx);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->choice.dataType, "2");
    EXPECT_EQ(run->payers.payers, (std::vector<std::int64_t>{amended}));

    // The entries of the first run are still in documents, so back() has to be read inside the
    // timer, after the new window was recorded.
    QTimer::singleShot(0, [this] { qobject_cast<RevCanOptionsWindow*>(documents.back().data())->cancel(); });
    EXPECT_FALSE(selectReturn(ctx));
}

}  // namespace
}  // namespace nr4::filing
