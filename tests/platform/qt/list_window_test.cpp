/*
 * Drives a browse window over a small file of cities with key presses, buttons, tabs and toolbar
 * actions, and checks which record is highlighted after each. The window loads one page of rows at
 * a time in the order of the chosen key, so its height, the scroll bar and the highlight all
 * depend on each other. Instead of opening forms, the test window records the requests. Other
 * cases change a record from a second handle before deleting it, and close the window inside an
 * MDI frame.
 */
#include "platform/qt/list_window.h"
#include "platform/records/owner.h"
#include "platform/ui/scripted_ui.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nr4::qt {
namespace {

using namespace records;

constexpr FieldDef cityFields[] = {
    longField("ID"),
    textField("NAME", 20),
    textField("PROV", 2),
};

const FileDef& cityDef()
{
    // The order of the keys matters: the tabs in open() name them by position, 1 for the name and
    // 2 for the province. Both end with the ID, so that cities with equal names would still have a
    // definite order.
    static const FileDef def(FileDeclaration{
        .label = "City",
        .prefix = "CTY",
        .fields = cityFields,
        .groups = {},
        .keys = {{"KeyId", {"ID"}, true, true, true},
                 {"KeyName", {"NAME", "ID"}, true},
                 {"KeyProv", {"PROV", "NAME", "ID"}, true}},
        .recordSize = 26,
        .defaults = {},
        .checks = {},
    });
    return def;
}

ui::Message fakeMessage(int id, const text::Placeholders&)
{
    // Message 11 is the question before a delete and needs an answer; the others are plain
    // notices. The id is kept so that the tests can check which one came up.
    ui::Message m = id == 11 ? ui::question("q", "") : ui::notice("n", "");
    m.id = id;
    return m;
}

// A list with no Select: Enter changes.
class CityList : public ListWindow {
public:
    using ListWindow::ListWindow;
    std::vector<std::pair<windows::FormMode, std::string>> forms;
    // The counter lives outside the window, because the window is already deleted when the count
    // is checked. It is null in tests that do not count.
    int* closings = nullptr;

protected:
    void closing() override
    {
        if (closings)
            ++*closings;
    }

    void openForm(windows::FormMode mode) override
    {
        // An insert can be asked for with nothing highlighted, so the name is then left empty and
        // no null record is read.
        forms.emplace_back(mode, highlighted() ? std::string(highlighted()->text("NAME")) : std::string());
    }
};

class ListWindowTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    ui::ScriptedUi ui;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    // The file keeps its owner alive, and is deleted with the last of its holders.
    std::shared_ptr<RecordFile> cities{new RecordFile(*owner, cityDef()), [keep = owner](RecordFile* f) { delete f; }};
    QPointer<CityList> list;

    ListWindowTest()
    {
        cities->setPath(dir / "CITIES");
        EXPECT_TRUE(cities->open());
        // Entered in no order, so that any order on the screen must come from a key. By name they
        // begin Calgary, Edmonton, Halifax, Moncton, Montréal and end with Winnipeg.
        const char* rows[][2] = {{"Victoria", "BC"}, {"Toronto", "ON"},   {"Ottawa", "ON"},   {"Montréal", "QC"},
                                 {"Québec", "QC"},   {"Vancouver", "BC"}, {"Halifax", "NS"},  {"Regina", "SK"},
                                 {"Edmonton", "AB"}, {"Calgary", "AB"},   {"Winnipeg", "MB"}, {"Moncton", "NB"}};
        for (const auto& r : rows) {
            cities->record().clear();
            cities->record().setText("NAME", r[0]);
            cities->record().setText("PROV", r[1]);
            EXPECT_TRUE(cities->insert());
        }
    }

    // Deletes the window before the members it works with, the scripted interface and the file. If
    // the window has already deleted itself the pointer is null and nothing happens.
    ~ListWindowTest() override { delete list.data(); }

    void open()
    {
        ListDeclaration declaration;
        declaration.title = "Cities";
        declaration.columns
            = {{"City", [](const Record& r) { return std::string(r.text("NAME")); }, 20},
               {"Prov", [](const Record& r) { return std::string(r.text("PROV")); }, 4, Qt::AlignCenter}};
        declaration.tabs = {{"&Name", 1}, {"&Province", 2}};
        // The first label is left empty, so the window has no Select button and Enter falls to
        // Change.
        declaration.buttons = {{}, "&Insert", "&Change", "&Delete", "Close"};
        // The file handle lives as long as the window, whoever else lets go of it.
        list = new CityList(declaration, cities, windows::WindowServices{ui, Language::English, fakeMessage});
        list->load();
        list->show();
        QApplication::processEvents();
    }

    void press(int key, const QString& text = {})
    {
        // Sent straight to the table, so the key is handled before press() returns and no window
        // needs the keyboard focus.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(list->view(), &e);
    }

    std::string highlighted() const
    {
        return list->highlighted() ? std::string(list->highlighted()->text("NAME")) : "(none)";
    }
    // Counts the rows the model holds, which is the current page and not the whole file.
    int visibleRows() const { return list->view()->model()->rowCount({}); }
};

TEST_F(ListWindowTest, KeysTabsAndTheWindowHeightDriveThePage)
{
    open();
    list->resize(300, 200);
    QApplication::processEvents();
    const int small = visibleRows();
    // Fewer rows than the 12 cities, so that paging and scrolling are really used, but at least
    // two, so that the highlight can move within a page.
    ASSERT_GE(small, 2);
    ASSERT_LT(small, 12);
    EXPECT_EQ(highlighted(), "Calgary");
    auto* scroll = list->findChild<QScrollBar*>("listScrollBar");
    EXPECT_EQ(scroll->value(), scroll->minimum());

    press(Qt::Key_End);
    EXPECT_EQ(highlighted(), "Winnipeg");
    EXPECT_EQ(scroll->value(), scroll->maximum());
    press(Qt::Key_PageUp);
    press(Qt::Key_Home);
    EXPECT_EQ(highlighted(), "Calgary");

    // Letters typed in a row make one locate text, without regard to accents.
    press(Qt::Key_M, "m");
    EXPECT_EQ(highlighted(), "Moncton");
    press(Qt::Key_O, "o");
    press(Qt::Key_N, "n");
    // The letters add up to mont, which passes Moncton and finds Montréal. Taking the last one
    // back leaves mon, whose first match is Moncton again.
    press(Qt::Key_T, "t");
    EXPECT_EQ(highlighted(), "Montréal");
    press(Qt::Key_Backspace);
    EXPECT_EQ(highlighted(), "Moncton");

    // Another order keeps the highlighted record.
    list->findChild<QTabBar*>("sortTabs")->setCurrentIndex(1);
    EXPECT_EQ(highlighted(), "Moncton");
    // By province the order runs AB, AB, BC, BC, MB, then Moncton in NB and Halifax in NS, so one
    // step down proves that the new key is in use.
    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(), "Halifax");

    // A taller window shows more rows, the highlight staying.
    list->resize(300, 600);
    QApplication::processEvents();
    EXPECT_GT(visibleRows(), small);
    EXPECT_EQ(highlighted(), "Halifax");

    EXPECT_TRUE(list->toolbarAction(windows::ToolbarAction::FirstPage));
    // The province order is still on: Calgary and Edmonton, both in AB, come first and are sorted
    // by name between themselves.
    EXPECT_EQ(highlighted(), "Calgary");
    EXPECT_TRUE(list->toolbarAction(windows::ToolbarAction::NextRecord));
    EXPECT_EQ(highlighted(), "Edmonton");
    EXPECT_FALSE(list->toolbarAction(windows::ToolbarAction::Select));
}

TEST_F(ListWindowTest, EnterChangesWithoutSelectAndAFailedDeleteIsShown)
{
    open();
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    press(Qt::Key_Insert);
    ASSERT_EQ(list->forms.size(), 2u);
    EXPECT_EQ(list->forms[0], std::make_pair(windows::FormMode::Change, std::string("Edmonton")));
    EXPECT_EQ(list->forms[1].first, windows::FormMode::Insert);

    // Another station changes the highlighted city after the list read it.
    Owner station;
    // A separate owner and file handle play the other station, so the list's own copy of the
    // record goes out of date without its knowing.
    RecordFile other(station, cityDef());
    other.setPath(dir / "CITIES");
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(windows::fetchById(other, list->highlighted()->number("ID")));
    ASSERT_TRUE(other.record().setText("PROV", "ab"));
    ASSERT_TRUE(other.change());

    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    ui.answer(ui::Button::Yes);
    list->findChild<QPushButton*>("deleteButton")->click();
    ASSERT_EQ(ui.shown().size(), 2u);
    EXPECT_EQ(ui.shown()[0].message.id, 11);
    // The delete is refused since the stored record no longer matches the one that was read. The
    // list then shows the new content, ab, with the highlight in place.
    EXPECT_EQ(ui.shown()[1].message.id, 7);
    EXPECT_EQ(highlighted(), "Edmonton");
    EXPECT_EQ(list->highlighted()->text("PROV"), "ab");

    // Read again, it deletes.
    ui.answer(ui::Button::Yes);
    EXPECT_TRUE(list->toolbarAction(windows::ToolbarAction::Delete));
    // Only the question is added this time, no failure notice. The highlight moves on to the next
    // city by name, and 11 of the 12 are left.
    EXPECT_EQ(ui.shown().size(), 3u);
    EXPECT_EQ(highlighted(), "Halifax");
    EXPECT_EQ(cities->count().value(), 11);
}

TEST_F(ListWindowTest, InsideTheFramesSubWindowAnyCloseRunsTheClosingStepOnce)
{
    QMdiArea area;
    area.show();
    int closings = 0;
    for (bool byButton : {true, false}) {
        open();
        // Set after open(), which makes a new window each time round. The counter itself is kept,
        // so it must read 1 after the first close and 2 after the second.
        list->closings = &closings;
        QPointer<QMdiSubWindow> sub = area.addSubWindow(list);
        sub->show();
        QApplication::processEvents();
        if (byButton)
            list->findChild<QPushButton*>("closeButton")->click();
        else
            sub->close();
        QApplication::processEvents();
        // processEvents() does not carry out deferred deletes here, outside a running event loop,
        // so they are sent explicitly. Without this the two pointers would not yet be null.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(closings, byButton ? 1 : 2);
        EXPECT_TRUE(sub.isNull()) << byButton;
        // The window has to be gone before the next round, as open() overwrites the pointer and
        // nothing else would delete the old one.
        EXPECT_TRUE(list.isNull()) << byButton;
    }
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

}  // namespace
}  // namespace nr4::qt
