/*
 * Drives a data entry form through its Qt controls and reads the result back from a record file in
 * a temporary folder. The test form binds each control to a field, so opening fills the controls
 * from a record and OK carries their content back to the file. Messages go to a scripted user
 * interface, where the tests look at how many were shown and which. A second handle on the file
 * checks what was stored, independently of the form's own buffer.
 */
#include "platform/qt/form_window.h"
#include "platform/windows/browse_pager.h"
#include "platform/records/owner.h"
#include "platform/ui/scripted_ui.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nr4::qt {
namespace {

using namespace records;

constexpr FieldDef itemFields[] = {
    longField("ID"),     textField("NAME", 10), decimalField("AMOUNT", 9, 2),
    byteField("ACTIVE"), textField("KIND", 1),  textField("SIZE", 1),
};

const FileDef& itemDef()
{
    // Built once and shared by every RecordFile of these tests, so the reader in stored() sees the
    // same layout as the form. The defaults B and M are what a new form must show as Beta and the
    // medium button.
    static const FileDef def(FileDeclaration{
        .label = "Item",
        .prefix = "ITM",
        .fields = itemFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true}},
        .recordSize = 24,
        .defaults = {{"KIND", "B"}, {"SIZE", "M"}},
        .checks = {},
    });
    return def;
}

ui::Message fakeMessage(int id, const text::Placeholders&)
{
    ui::Message m = ui::notice("n", "");
    m.id = id;
    return m;
}

// A form with one control of each kind; the size is a group of option buttons.
class ItemForm : public FormWindow {
public:
    // The controls are created after the FormWindow base, so body() already exists and, as their
    // parent, owns them.
    QLineEdit* name = new QLineEdit(body());
    QLineEdit* amount = new QLineEdit(body());
    QCheckBox* active = new QCheckBox(body());
    QComboBox* kind = new QComboBox(body());
    QWidget* sizes = new QWidget(body());
    // Radio buttons with the same parent exclude each other, so checking one of the two clears the
    // other.
    QRadioButton* small = new QRadioButton("S", sizes);
    QRadioButton* medium = new QRadioButton("M", sizes);

    ItemForm(std::shared_ptr<RecordFile> file, windows::FormMode mode, windows::WindowServices services)
        : FormWindow({"Add", "Change", "View", {}, "OK", "Cancel"}, file, mode, services)
    {
        auto* layout = new QVBoxLayout(body());
        for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(amount), static_cast<QWidget*>(active),
                           static_cast<QWidget*>(kind), sizes})
            layout->addWidget(w);
        auto* sizeLayout = new QVBoxLayout(sizes);
        sizeLayout->addWidget(small);
        sizeLayout->addWidget(medium);
        kind->addItems({"Alpha", "Beta"});
        const auto& def = file->def();
        bindLine(def.fieldIndex("NAME"), name);
        bindLine(def.fieldIndex("AMOUNT"), amount);
        bindCheck(def.fieldIndex("ACTIVE"), active);
        // The codes go by position in the list: Alpha at 0 is stored as A, Beta at 1 as B. Both
        // lists must be kept in the same order.
        bindChoice(def.fieldIndex("KIND"), kind, {"A", "B"});
        const int size = def.fieldIndex("SIZE");
        // No single control holds the size, so two functions do the work: one sets the buttons
        // from a record, the other gives the code to store. Anything but a checked S is stored as
        // M. The field index is captured by value because the functions outlive this constructor.
        bindCustom(
            size, sizes,
            [this, size](const Record& r) {
                small->setChecked(r.text(size) == "S");
                medium->setChecked(r.text(size) == "M");
            },
            [this] { return std::string(small->isChecked() ? "S" : "M"); });
    }
};

class FormWindowTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the fixture has let go of the file inside it.
    testing::TempDir dir;
    ui::ScriptedUi ui;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    // The file keeps its owner alive, and is deleted with the last of its holders.
    std::shared_ptr<RecordFile> items{new RecordFile(*owner, itemDef()), [keep = owner](RecordFile* f) { delete f; }};

    FormWindowTest()
    {
        items->setPath(dir / "ITEMS");
        EXPECT_TRUE(items->open());
    }

    windows::WindowServices services(Language l) { return {ui, l, fakeMessage}; }

    // Opens the file again under an owner of its own, so the answer comes from what was written
    // and not from the form's record. The record is returned by value, as the file it was read
    // from closes here.
    Record stored(std::int64_t id)
    {
        Owner reader;
        RecordFile file(reader, itemDef());
        file.setPath(dir / "ITEMS");
        EXPECT_TRUE(file.open());
        EXPECT_TRUE(windows::fetchById(file, id));
        return file.record();
    }
};

TEST_F(FormWindowTest, AFrenchFormShowsAndTakesDecimalsWithACommaAndEveryKindOfControl)
{
    // A QPointer turns null if the window is deleted on closing, where a plain pointer would
    // dangle.
    QPointer<ItemForm> form = new ItemForm(items, windows::FormMode::Insert, services(Language::French));
    ASSERT_TRUE(form->open());
    EXPECT_EQ(form->windowTitle().toStdString(), "Add");
    // The defaults of a new record are shown.
    EXPECT_EQ(form->kind->currentText().toStdString(), "Beta");
    EXPECT_TRUE(form->medium->isChecked());
    EXPECT_EQ(form->amount->text().toStdString(), "0,00");
    EXPECT_EQ(form->name->maxLength(), 10);

    form->name->setText("Écrou");
    form->amount->setText("1 234,5");
    form->active->setChecked(true);
    form->kind->setCurrentIndex(0);
    form->small->setChecked(true);
    std::int64_t saved = 0;
    QObject::connect(form, &FormWindow::saved, [&saved](std::int64_t id) { saved = id; });
    form->findChild<QPushButton*>("okButton")->click();
    QApplication::processEvents();
    ASSERT_GT(saved, 0);
    EXPECT_TRUE(ui.shown().empty());

    const auto r = stored(saved);
    EXPECT_EQ(r.text("NAME"), "Écrou");
    // Amounts are held as whole numbers with two decimals implied: 1 234,5 is 1234.50, stored as
    // 123450. The blank between the thousands is accepted on input but not shown again below.
    EXPECT_EQ(r.number("AMOUNT"), 123450);
    EXPECT_EQ(r.number("ACTIVE"), 1);
    EXPECT_EQ(r.text("KIND"), "A");
    EXPECT_EQ(r.text("SIZE"), "S");

    // Opened again to change it, and the value before the edit recalled.
    auto* change = new ItemForm(items, windows::FormMode::Change, services(Language::French));
    ASSERT_TRUE(change->open(saved));
    // The form has to be shown and active for setFocus() to take effect, and the recall further
    // down works on the control that has the focus.
    change->show();
    change->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(change->amount->text().toStdString(), "1234,50");
    EXPECT_TRUE(change->small->isChecked());
    change->medium->setChecked(true);
    // Focus on either button stands for the whole size group. The recall brings back S, the value
    // the form was opened with, and the form then counts as unchanged.
    change->small->setFocus();
    EXPECT_TRUE(change->recallHistory());
    EXPECT_TRUE(change->small->isChecked());
    // Nothing changed after all: Cancel asks nothing.
    change->findChild<QPushButton*>("cancelButton")->click();
    EXPECT_TRUE(ui.shown().empty());
    QApplication::processEvents();
}

TEST_F(FormWindowTest, AnAmountWithTooManyDecimalsIsRefusedAndTheFormKeepsWhatWasTyped)
{
    auto form = std::make_unique<ItemForm>(items, windows::FormMode::Insert, services(Language::English));
    ASSERT_TRUE(form->open());
    form->name->setText("Bolt");
    // Three decimals do not fit a field with two. The form shows message 104, stores nothing and
    // leaves the text as typed, without rounding it.
    form->amount->setText("12,345.678");
    form->findChild<QPushButton*>("okButton")->click();
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.lastMessage().id, 104);
    EXPECT_EQ(form->name->text().toStdString(), "Bolt");
    EXPECT_EQ(form->amount->text().toStdString(), "12,345.678");

    form->amount->setText("12,345.67");
    form->findChild<QPushButton*>("okButton")->click();
    // Still one message, the earlier refusal: the corrected amount went through silently. It is
    // the first record of the file, so its id is 1, and 12,345.67 is stored as 1234567.
    EXPECT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(stored(1).number("AMOUNT"), 1234567);
}

TEST_F(FormWindowTest, AViewedRecordCannotBeEdited)
{
    items->record().clear();
    items->record().setText("NAME", "Nut");
    ASSERT_TRUE(items->insert());
    auto form = std::make_unique<ItemForm>(items, windows::FormMode::View, services(Language::English));
    // After insert() the record buffer holds the id that the file gave it, which is what the form
    // is opened with.
    ASSERT_TRUE(form->open(items->record().number("ID")));
    EXPECT_EQ(form->windowTitle().toStdString(), "View");
    EXPECT_TRUE(form->name->isReadOnly());
    EXPECT_FALSE(form->active->isEnabled());
    EXPECT_FALSE(form->kind->isEnabled());
    // Disabling the group widget disables the option buttons inside it. The text line is read-only
    // instead, so its content can still be selected and copied.
    EXPECT_FALSE(form->sizes->isEnabled());
}

}  // namespace
}  // namespace nr4::qt
