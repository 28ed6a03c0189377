/*
 * Runs one pair of tests against four different forms, so the behaviour they share is checked for
 * each kind. A row of the table says how to open a form, which line edit to type into and which
 * stored field should receive the text. The set-up points the data file names into the temporary
 * directory before a file set is built from them. The tests then open a form, type, answer its
 * question through the scripted port and compare the data file before and after. Counts and stored
 * texts are read through a new file set each time, not through the form's own record.
 */
#include "desktop_fixture.h"

#include "maintenance/update_operator_window.h"
#include "maintenance/update_payer_window.h"
#include "maintenance/update_recipient_window.h"
#include "maintenance/update_transmitter_window.h"
#include "store/file_set.h"
#include "store/payer_file.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace nr4::maintenance {
namespace {

using store::FileId;

// One form of each kind on the one form base, each with a line the user types
// into and the field that line stores.
struct FormKind {
    // Becomes the last part of the test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    FileId file;
    const char* field;
    const char* control;
    // Just the recipient row uses the payer number; the others leave it unnamed.
    std::function<qt::FormWindow*(shell::DesktopContext&, std::int64_t payer)> open;
};

const FormKind kinds[] = {
    {"Operator", FileId::Users, "USERNAME", "operatorName",
     [](shell::DesktopContext& ctx, std::int64_t) {
         return UpdateOperatorWindow::create(ctx, windows::FormMode::Insert);
     }},
    {"Transmitter", FileId::Transmitter, "NAME01", "name1",
     [](shell::DesktopContext& ctx, std::int64_t) { return UpdateTransmitterWindow::create(ctx); }},
    {"Payer", FileId::Payer, "SLIPNAME_01", "name1",
     [](shell::DesktopContext& ctx, std::int64_t) {
         return UpdatePayerWindow::create(ctx, windows::FormMode::Insert);
     }},
    {"Recipient", FileId::Recipient, "SURNAME_1", "surname1",
     [](shell::DesktopContext& ctx, std::int64_t payer) {
         return UpdateRecipientWindow::create(ctx, windows::FormMode::Insert, 0, payer);
     }},
};

class FormBase
    : public testing::DesktopFixture
    , public ::testing::WithParamInterface<FormKind> {
protected:
    // Stays 0 except for the recipient kind, where SetUp stores a payer first.
    std::int64_t payer = 0;

    void SetUp() override
    {
        copyLookupFiles();
        globals.update([this](shell::GlobalValues& g) {
            g.dataPath = startup.path().string() + "/";
            g.fileParent = (startup / "NR4P160.TPS").string();
            g.fileChild = (startup / "NR4C160.TPS").string();
        });
        // A recipient form is opened for a payer, so one must exist beforehand. Its number is read
        // back from the record after the insert and also made the current payer. The file set ends
        // with this block, before a test opens its form.
        if (GetParam().file == FileId::Recipient) {
            store::FileSet files(globals.fileNamesSource());
            ASSERT_TRUE(files.open(FileId::Payer));
            auto& p = files.file(FileId::Payer);
            ASSERT_TRUE(p.prime());
            p.record().setText(store::pyr("SLIPNAME_01"), "Payer");
            ASSERT_TRUE(p.insert());
            payer = p.record().number(store::pyr("AUTOINC"));
            globals.update([this](shell::GlobalValues& g) { g.currentPayer = payer; });
        }
    }

    std::int64_t count()
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(GetParam().file));
        return files.file(GetParam().file).count().value();
    }

    std::string storedText(std::int64_t id)
    {
        store::FileSet files(globals.fileNamesSource());
        EXPECT_TRUE(files.open(GetParam().file));
        auto& f = files.file(GetParam().file);
        // The record is cleared first so that the row number alone drives the key lookup.
        f.record().clear();
        f.record().setNumber(f.record().def().rowIdField(), id);
        EXPECT_TRUE(f.fetch("KeyAutoInc"));
        return std::string(f.record().text(GetParam().field));
    }

    qt::FormWindow* open()
    {
        auto* form = GetParam().open(ctx, payer);
        // The fixture's callback shows the form and keeps a pointer to it, so a form still open at
        // the end is deleted with the fixture.
        if (form)
            ctx.openDocument(form);
        QApplication::processEvents();
        return form;
    }
};

TEST_P(FormBase, HistoryCancelAndOkGoThroughTheScriptedPort)
{
    const auto before = count();
    QPointer<qt::FormWindow> form = open();
    ASSERT_TRUE(form);
    // Drops whatever opening the form showed, so that the count of one below is the Cancel
    // question alone.
    ui.clear();
    auto* edit = form->findChild<QLineEdit*>(GetParam().control);
    ASSERT_TRUE(edit);
    const QString shown = edit->text();

    // Ctrl+H puts back the value the form opened with.
    edit->setText("Typed by the user");
    // The History action is not told which control to restore, so the line edit must hold the
    // focus first.
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    EXPECT_TRUE(form->toolbarAction(windows::ToolbarAction::History));
    EXPECT_EQ(edit->text(), shown);

    // Cancel with changes asks first; No keeps the form and what was typed.
    edit->setText("Typed by the user");
    // The answer has to be queued beforehand, because the question is asked and answered inside
    // cancel().
    ui.answer(ui::Button::No);
    form->cancel();
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Changes will be lost!");
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->closing());
    EXPECT_EQ(edit->text(), "Typed by the user");

    // OK stores the record the controls hold, tells whoever listens, and closes.
    std::vector<std::int64_t> saved;
    QObject::connect(form.data(), &qt::FormWindow::saved, [&saved](std::int64_t id) { saved.push_back(id); });
    ui.clear();
    form->ok();
    // A refused save would explain itself in a message, so each one is reported before the check
    // on the saved signal ends the test.
    for (const auto& s : ui.shown())
        ADD_FAILURE() << s.message.title << ": " << s.message.text;
    ASSERT_EQ(saved.size(), 1u);
    const auto id = saved.front();
    EXPECT_GT(id, 0);
    EXPECT_EQ(storedText(id), "Typed by the user");
    EXPECT_EQ(count(), before + 1);
    // A deferred delete normally waits for the event loop. Delivering it here destroys the form,
    // which turns the QPointer null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}

TEST_P(FormBase, CancelAnsweredYesClosesAndStoresNothing)
{
    const auto before = count();
    QPointer<qt::FormWindow> form = open();
    ASSERT_TRUE(form);
    ui.clear();
    form->findChild<QLineEdit*>(GetParam().control)->setText("Never stored");
    ui.answer(ui::Button::Yes);
    // Closing by the frame is a Cancel.
    EXPECT_TRUE(form->close());
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().title, "Changes will be lost!");
    EXPECT_EQ(count(), before);
}

// The generator replaces the index in the test name, giving for example
// EveryKind/FormBase.CancelAnsweredYesClosesAndStoresNothing/Payer.
INSTANTIATE_TEST_SUITE_P(EveryKind, FormBase, ::testing::ValuesIn(kinds),
                         [](const ::testing::TestParamInfo<FormKind>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace nr4::maintenance
