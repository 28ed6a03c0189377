// The lookup entry field and the two pick lists over the built lookup files.
#include "maintenance/desktop_fixture.h"
#include "maintenance/pick_list_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "shell/messages.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/lookup_rows.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nr4::maintenance {
namespace {

// Tests the lookup entry field and the pick list window against real lookup files copied into a
// temporary start-up directory. The base fixture opens the lookup file, builds fields over it and
// collects the ids they signal; the pick list tests build on it and work either on a window
// directly or on a modal one answered from a timer. Expected ids are row numbers of those files,
// such as 330 for QC, 328 for ON and 183 for BC. The pick list used by the fields is set through a
// static function, so it is cleared after each test.
std::string str(const QString& s) { return s.toStdString(); }

// Sends the press alone, without a release. sendEvent delivers at once and leaves the event with
// the caller, so it can live on the stack and the effect can be checked on the next line.
void key(QWidget* to, int code, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
}

class LookupEntry : public testing::DesktopFixture {
protected:
    void SetUp() override
    {
        // The files must be in the start-up directory before the open looks for them.
        copyLookupFiles();
        ASSERT_TRUE(files->open(store::FileId::Lookup));
    }
    // The installed function can hold references to a test's local variables, so it must not
    // outlast the test.
    void TearDown() override { qt::LookupEntryWidget::setPickList({}); }

    // Builds a field over the opened lookup file and records each id it commits, in order, in the
    // fixture's list.
    std::unique_ptr<qt::LookupEntryWidget> field(std::int64_t topicNumber, qt::LookupMode mode,
                                                 Language language = Language::English)
    {
        // The pointer refers to the record file but shares ownership of the whole file set, so the
        // set lives as long as a field uses it.
        std::shared_ptr<records::RecordFile> lookup(files, &files->file(store::FileId::Lookup));
        auto w = std::make_unique<qt::LookupEntryWidget>(lookup, lookupLayout(), topicNumber, mode,
                                                         lookupWindowServices(ctx, language));
        QObject::connect(w.get(), &qt::LookupEntryWidget::committed,
                         [this](std::int64_t id) { committed.push_back(id); });
        return w;
    }

    // The base fixture's constructor has already put the start-up directory into globals when this
    // is initialised.
    std::shared_ptr<store::FileSet> files = std::make_shared<store::FileSet>(globals.fileNamesSource());
    std::vector<std::int64_t> committed;
};

TEST_F(LookupEntry, CommitsWhatTheTopicHoldsIgnoringCaseAndAccents)
{
    struct Case {
        std::int64_t topic;
        qt::LookupMode mode;
        const char* typed;
        std::int64_t id;  // 0: refused
        const char* shown;  // what the entry shows afterwards
    };
    const Case cases[] = {
        {store::topic::provState, qt::LookupMode::Code, "qc", 330, "QC"},
        {store::topic::provState, qt::LookupMode::Code, " bc ", 183, "BC"},
        {store::topic::country, qt::LookupMode::Description, "united states", 1, "United States"},
        // A unique beginning names its row; an exact description wins over a longer one.
        {store::topic::country, qt::LookupMode::Description, "cana", 4, "Canada"},
        {store::topic::country, qt::LookupMode::Description, "Dominica", 63, "Dominica"},
        // Refused, the typed text stays for correction.
        {store::topic::country, qt::LookupMode::Description, "Dominic", 0, "Dominic"},
        {store::topic::provState, qt::LookupMode::Code, "XX", 0, "XX"},
        {store::topic::canadianProvince, qt::LookupMode::Code, "NY", 0, "NY"},
        {store::topic::provState, qt::LookupMode::Code, "USA", 0, "USA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The list belongs to the fixture, not to the field, so ids of the previous case would
        // otherwise remain.
        committed.clear();
        auto w = field(c.topic, c.mode);
        // Starts from ON, row 328, so that a refused entry has an earlier value to keep. For
        // "USA", a country code but none of this topic, the text stays "USA" while the row stays
        // 328.
        w->setCode("ON");
        const auto before = w->rowId();
        w->edit()->setText(c.typed);
        EXPECT_EQ(w->commit(), c.id != 0);
        EXPECT_EQ(str(w->edit()->text()), c.shown);
        EXPECT_EQ(w->rowId(), c.id != 0 ? c.id : before);
        // A refusal signals nothing. An accepted entry signals exactly once, which also shows that
        // setCode above sends no signal.
        EXPECT_EQ(committed, c.id != 0 ? std::vector<std::int64_t>{c.id} : std::vector<std::int64_t>{});
    }
    // Refusing a text is silent here: commit() returns false and no message is shown.
    EXPECT_TRUE(ui.shown().empty());
}

TEST_F(LookupEntry, FrenchDescriptionsMatchWithoutAccents)
{
    setFrench(true);
    // The fixture's set was opened on the English file, so the French one needs a set of its own,
    // made after the switch.
    auto french = std::make_shared<store::FileSet>(globals.fileNamesSource());
    ASSERT_TRUE(french->open(store::FileId::Lookup));
    qt::LookupEntryWidget w(std::shared_ptr<records::RecordFile>(french, &french->file(store::FileId::Lookup)),
                            lookupLayout(), store::topic::country, qt::LookupMode::Description,
                            lookupWindowServices(ctx, Language::French));
    w.edit()->setText("etats-unis");
    ASSERT_TRUE(w.commit());
    // The same row as "United States" in the English file: the id does not depend on the language.
    EXPECT_EQ(w.rowId(), 1);
    EXPECT_EQ(w.code(), "USA");
    EXPECT_EQ(str(w.edit()->text()), "États-Unis");
}

TEST_F(LookupEntry, ShowsAStoredRowByIdOrNothing)
{
    auto code = field(store::topic::provState, qt::LookupMode::Code);
    auto description = field(store::topic::country, qt::LookupMode::Description);
    code->setRowId(183);
    EXPECT_EQ(str(code->edit()->text()), "BC");
    EXPECT_EQ(code->description(), "British Columbia");
    description->setRowId(4);
    EXPECT_EQ(str(description->edit()->text()), "Canada");
    EXPECT_EQ(description->code(), "CAN");
    // No row, or a row of another topic, shows nothing.
    for (std::int64_t id : {0, 999999, 4}) {
        code->setRowId(id);
        EXPECT_EQ(str(code->edit()->text()), "") << id;
        EXPECT_EQ(code->rowId(), 0) << id;
    }
    // Setting a row from code is not a commit by the user and sends no signal.
    EXPECT_TRUE(committed.empty());
    // A default code that no row holds is shown as it is, to be corrected.
    EXPECT_FALSE(code->setCode("XX"));
    EXPECT_EQ(str(code->edit()->text()), "XX");
    EXPECT_EQ(code->rowId(), 0);
}

TEST_F(LookupEntry, BlankIsCommittedOnlyWhereAllowed)
{
    auto w = field(store::topic::provState, qt::LookupMode::Code);
    w->setCode("ON");
    w->edit()->clear();
    // Blank is refused by default, and the field keeps ON, row 328, as its value.
    EXPECT_FALSE(w->commit());
    EXPECT_EQ(w->rowId(), 328);
    w->setAllowBlank(true);
    EXPECT_TRUE(w->commit());
    EXPECT_EQ(w->rowId(), 0);
    EXPECT_EQ(w->code(), "");
    // One entry only: the refused attempt sent nothing, and the accepted blank is signalled as id
    // 0.
    EXPECT_EQ(committed, std::vector<std::int64_t>{0});
}

TEST_F(LookupEntry, EnterOnNoMatchOpensThePickListAndF2Too)
{
    struct Call {
        std::int64_t topic;
        qt::LookupMode mode;
        std::string typed;
        Language language;
    };
    std::vector<Call> calls;
    // What the list below returns; 0 means closed without a choice. It is captured by reference,
    // so a later assignment changes the next answer.
    std::int64_t answer = 0;
    // Replaces the window with a function that notes its arguments and returns at once, so no
    // modal loop runs.
    qt::LookupEntryWidget::setPickList([&](records::RecordFile&, const qt::LookupLayout&, std::int64_t topicNumber,
                                           qt::LookupMode mode, const std::string& typed,
                                           const windows::WindowServices& s, QWidget*) {
        calls.push_back({topicNumber, mode, typed, s.language});
        return answer;
    });
    auto w = field(store::topic::provState, qt::LookupMode::Code, Language::French);
    w->setCode("BC");

    // A matching code is taken by Enter without the list.
    w->edit()->setText("on");
    key(w->edit(), Qt::Key_Return);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(w->rowId(), 328);

    // Closed without a choice: the typed text stays.
    w->edit()->setText("Q");
    key(w->edit(), Qt::Key_Return);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].topic, store::topic::provState);
    EXPECT_EQ(calls[0].mode, qt::LookupMode::Code);
    EXPECT_EQ(calls[0].typed, "Q");
    EXPECT_EQ(calls[0].language, Language::French);
    EXPECT_EQ(str(w->edit()->text()), "Q");
    EXPECT_EQ(w->rowId(), 328);

    // Tab does the same rather than move on with a value of no row.
    key(w->edit(), Qt::Key_Tab);
    // The field still holds "Q", so Tab finds no match and asks the list a second time.
    EXPECT_EQ(calls.size(), 2u);

    answer = 330;
    // F2 opens the list by itself, without Enter or Tab; the returned 330 replaces both the row
    // and the typed "Q".
    key(w->edit(), Qt::Key_F2);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(w->rowId(), 330);
    EXPECT_EQ(str(w->edit()->text()), "QC");
    // Only the match by Enter and the choice by F2 are signalled. BC from setCode and the two
    // lists closed with 0 leave no entry.
    EXPECT_EQ(committed, (std::vector<std::int64_t>{328, 330}));
}

TEST_F(LookupEntry, LeavingTheFieldWithNoMatchGoesBackToTheCommittedValue)
{
    auto w = field(store::topic::provState, qt::LookupMode::Code);
    w->setCode("BC");
    w->edit()->setText("xx");
    // The event is made by hand, so the test does not depend on the window really having the
    // focus.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(w->edit(), &out);
    // Leaving the field differs from Enter: the text returns to the committed BC with a beep
    // instead of staying for correction.
    EXPECT_EQ(str(w->edit()->text()), "BC");
    EXPECT_EQ(w->rowId(), 183);
    EXPECT_EQ(ui.beeps(), std::vector<ui::Beep>{ui::Beep::Exclamation});

    // What matches is taken when the user moves on.
    w->edit()->setText("ns");
    QApplication::sendEvent(w->edit(), &out);
    EXPECT_EQ(w->rowId(), 325);
    EXPECT_EQ(str(w->edit()->text()), "NS");
}

TEST_F(LookupEntry, MissingLookupFileIsReportedAndTheFieldStaysUsable)
{
    setFrench(true);
    // The fixture copied both languages, so the French file is removed before the new set tries to
    // open it.
    std::filesystem::remove(startup / "French.TPS");
    auto missing = std::make_shared<store::FileSet>(globals.fileNamesSource());
    ASSERT_FALSE(missing->open(store::FileId::Lookup));
    qt::LookupEntryWidget w(std::shared_ptr<records::RecordFile>(missing, &missing->file(store::FileId::Lookup)),
                            lookupLayout(), store::topic::provState, qt::LookupMode::Code,
                            lookupWindowServices(ctx, Language::French));
    // The stored code is shown though it cannot be looked up.
    EXPECT_FALSE(w.setCode("QC"));
    EXPECT_EQ(str(w.edit()->text()), "QC");

    w.edit()->setText("ON");
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(str(w.edit()->text()), "ON");
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.edit()->isReadOnly());
    // Two lookups have failed by now, in setCode and in commit, yet one message is shown.
    ASSERT_EQ(ui.shown().size(), 1u);
    const auto& m = ui.shown()[0].message;
    // Builds the full text of message 26 from the program's own table, as the measure for the
    // shortened one shown.
    const auto expected
        = shell::recordMessage(shell::messageTable(Language::French), 26,
                               {{"File", (startup / "French.TPS").string()}, {"ErrorText", "File Not Found"}});
    EXPECT_EQ(m.title, expected.title);
    // The program goes on: the text without the closing sentence of a fatal message.
    EXPECT_EQ(m.kind, ui::MessageKind::Notice);
    EXPECT_TRUE(expected.text.starts_with(m.text)) << m.text;
    EXPECT_NE(m.text.find("French.TPS"), std::string::npos);
    // Together with the prefix check, this proves that the end of the text was really cut off.
    EXPECT_LT(m.text.size(), expected.text.size());

    // Once the file is in place the same field looks codes up.
    std::filesystem::copy_file(std::filesystem::path(NR4_LOOKUP_DIR) / "French.TPS", startup / "French.TPS");
    // Nothing is reopened by the test: commit() itself has to get at the file again. The text is
    // still "ON", hence row 328.
    EXPECT_TRUE(w.commit());
    EXPECT_EQ(w.rowId(), 328);
}

// The pick lists, driven as the user would: the modal window is answered
// from a timer once it is up.
class PickLists : public LookupEntry {
protected:
    records::RecordFile& lookupFile() { return files->file(store::FileId::Lookup); }

    // Null when no modal window is up, or when the one that is up is not a dialog.
    static QDialog* modal() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

    static std::vector<std::string> column(QTableView* view, int c)
    {
        std::vector<std::string> out;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            out.push_back(str(view->model()->index(r, c).data().toString()));
        return out;
    }

    // Every row of the list, page by page.
    static std::vector<std::string> allRows(PickListWindow& list, int c)
    {
        // A page of 100 has room for every list read here, the longest expected having 13 rows.
        // The size and the first page must be set before refresh() loads the rows.
        list.pager().setPageSize(100);
        list.pager().first();
        list.refresh();
        return column(list.view(), c);
    }
};

TEST_F(PickLists, BothOrdersHoldOnlyTheTopic)
{
    auto services = lookupWindowServices(ctx, Language::English);
    std::shared_ptr<records::RecordFile> lookup(files, &lookupFile());
    PickListWindow byCode(lookup, store::topic::canadianProvince, PickOrder::ByCode, services, {});
    byCode.showTyped("");
    const auto codes = allRows(byCode, 0);
    ASSERT_EQ(codes.size(), 13u);
    // Codes are stored right-aligned, so a two-letter code is expected with two leading blanks.
    EXPECT_EQ(codes.front(), "  AB");
    EXPECT_EQ(codes.back(), "  YT");
    // The rows run in code order: seven codes from AB to NT come before NU, which puts Nunavut at
    // index 7.
    EXPECT_EQ(allRows(byCode, 1)[7], "Nunavut");

    auto* tabs = byCode.findChild<QTabBar*>("sortTabs");
    ASSERT_TRUE(tabs);
    // The second tab sorts by description, and the open list has to follow without being built
    // anew.
    tabs->setCurrentIndex(1);
    const auto byDescription = allRows(byCode, 1);
    ASSERT_EQ(byDescription.size(), 13u);
    // By code these two stand the other way round, NS before NT, so the pair shows that the order
    // has changed.
    EXPECT_EQ(byDescription[5], "Northwest Territories");
    EXPECT_EQ(byDescription[6], "Nova Scotia");

    PickListWindow descOnly(lookup, store::topic::dataType, PickOrder::ByDescription, services, {});
    descOnly.showTyped("");
    EXPECT_EQ(allRows(descOnly, 0), (std::vector<std::string>{"Amended", "Cancelled", "Original"}));
    // A list by description has a single column, which is why its descriptions were read from
    // column 0.
    EXPECT_EQ(descOnly.view()->model()->columnCount(), 1);

    // No row belongs to topic 99; the list opens empty instead of showing rows of other topics.
    PickListWindow empty(lookup, 99, PickOrder::ByCode, services, {});
    empty.showTyped("");
    EXPECT_TRUE(allRows(empty, 0).empty());
}

TEST_F(PickLists, TypingLocatesByTheOrderShown)
{
    std::shared_ptr<records::RecordFile> lookup(files, &lookupFile());
    const auto services = lookupWindowServices(ctx, Language::English);
    PickListWindow byCode(lookup, store::topic::provState, PickOrder::ByCode, services, {});
    byCode.showTyped("");
    key(byCode.view(), Qt::Key_Q, "q");
    ASSERT_TRUE(byCode.highlighted());
    EXPECT_EQ(byCode.highlighted()->number(store::loo("AUTOINC")), 330);

    PickListWindow byDescription(lookup, store::topic::provState, PickOrder::ByCode, services, {});
    byDescription.showTyped("");
    // Opened by code and then switched, so typing must search the order now shown, not the one the
    // window was built with.
    byDescription.findChild<QTabBar*>("sortTabs")->setCurrentIndex(1);
    key(byDescription.view(), Qt::Key_N, "n");
    // The letters add up to "no", whose first match is North Carolina. Taken alone, "o" would lead
    // away from the N rows.
    key(byDescription.view(), Qt::Key_O, "o");
    ASSERT_TRUE(byDescription.highlighted());
    EXPECT_EQ(std::string(byDescription.highlighted()->text(store::loo("DESC"))), "North Carolina");
}

TEST_F(PickLists, SelectReturnsTheRowAndCloseOrEscNothing)
{
    auto services = lookupWindowServices(ctx, Language::English);
    // Opened on the typed code, Select takes the highlighted row.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(modal());
        modal()->findChild<QPushButton*>("selectButton")->click();
    });
    EXPECT_EQ(runPickList(lookupFile(), store::topic::provState, PickOrder::ByCode, "qc", services, {}, nullptr), 330);
    // Besides returning the id, the list leaves the record file on the chosen row.
    EXPECT_EQ(std::string(lookupFile().record().text(store::loo("ABBREVIATION"))), "QC");

    QTimer::singleShot(0, [] { modal()->findChild<QPushButton*>("closeButton")->click(); });
    // "qc" highlights the same row as before, but closing the window returns 0 and not the
    // highlighted id.
    EXPECT_EQ(runPickList(lookupFile(), store::topic::provState, PickOrder::ByCode, "qc", services, {}, nullptr), 0);

    // Escape is sent to the table, where the focus would be, so it has to reach the dialog from
    // there.
    QTimer::singleShot(0, [] { key(modal()->findChild<QTableView*>("list"), Qt::Key_Escape); });
    EXPECT_EQ(
        runPickList(lookupFile(), store::topic::country, PickOrder::ByDescription, "canada", services, {}, nullptr), 0);

    // A double-click is a Select.
    QTimer::singleShot(0, [] {
        auto* view = modal()->findChild<QTableView*>("list");
        // Emits the view's signal for the current row, the one found by "canada", without
        // simulating mouse events.
        emit view->doubleClicked(view->currentIndex());
    });
    EXPECT_EQ(
        runPickList(lookupFile(), store::topic::country, PickOrder::ByDescription, "canada", services, {}, nullptr), 4);
}

TEST_F(PickLists, InstalledListsServeTheEntryFieldsAndHelp)
{
    // From here on the fields open the real window instead of a function supplied by the test.
    installLookupPickLists(ctx);
    auto w = field(store::topic::country, qt::LookupMode::Description);
    QTimer::singleShot(0, [] {
        auto* dialog = modal();
        ASSERT_TRUE(dialog);
        // By description: one column, no tabs.
        EXPECT_FALSE(dialog->findChild<QTabBar*>("sortTabs"));
        // Help is called while the window is up and must leave it open, for Select still has to
        // work afterwards.
        dialog->findChild<PickListWindow*>()->toolbarAction(windows::ToolbarAction::Help);
        dialog->findChild<QPushButton*>("selectButton")->click();
    });
    w->edit()->setText("united");
    // Blocks until the queued function above has clicked Select.
    w->pick();
    EXPECT_EQ(helpTopics, std::vector<std::string>{"BrowseLookupCode.htm"});
    EXPECT_EQ(w->rowId(), 10);  // the first row that "united" begins
    EXPECT_EQ(str(w->edit()->text()), "United Arab Emirates");
}

TEST_F(PickLists, CaptionsInBothLanguages)
{
    struct Expected {
        Language language;
        PickOrder order;
        const char* title;
        std::vector<std::string> tabs;
        std::vector<std::string> headings;
        const char* select;
        const char* close;
    };
    // The ampersand marks the shortcut letter and is part of the text compared. The English list
    // by description has a plain "Close", unlike the other three cases.
    const Expected cases[] = {
        {Language::English,
         PickOrder::ByCode,
         "Browse Lookup File",
         {"&Abbreviation", "&Description"},
         {"Abbreviation", "Description"},
         "&Select",
         "&Close"},
        {Language::French,
         PickOrder::ByCode,
         "Parcourez le fichier Lookup",
         {"&Abréviation", "&Description"},
         {"Abréviation", "Description"},
         "&Sélectionner",
         "&Fermer"},
        {Language::English, PickOrder::ByDescription, "Browse Lookup File", {}, {"Description"}, "&Select", "Close"},
        {Language::French,
         PickOrder::ByDescription,
         "Parcourez le fichier Lookup",
         {},
         {"Description"},
         "&Sélectionner",
         "&Fermer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + std::string(c.order == PickOrder::ByCode ? " by code" : " by description"));
        std::shared_ptr<records::RecordFile> lookup(files, &lookupFile());
        PickListWindow list(lookup, store::topic::provState, c.order, lookupWindowServices(ctx, c.language), {});
        EXPECT_EQ(str(list.windowTitle()), c.title);
        std::vector<std::string> tabs;
        // Without a tab bar the list of tabs stays empty, which is just what the cases by
        // description expect.
        if (auto* bar = list.findChild<QTabBar*>("sortTabs"))
            for (int i = 0; i < bar->count(); ++i)
                tabs.push_back(str(bar->tabText(i)));
        EXPECT_EQ(tabs, c.tabs);
        std::vector<std::string> headings;
        // Goes by the model's own column count, so an extra column would show up as an extra
        // heading.
        for (int i = 0; i < list.view()->model()->columnCount(); ++i)
            headings.push_back(str(list.view()->model()->headerData(i, Qt::Horizontal).toString()));
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(str(list.findChild<QPushButton*>("selectButton")->text()), c.select);
        EXPECT_EQ(str(list.findChild<QPushButton*>("closeButton")->text()), c.close);
        // The list is for choosing only, so it offers no button for adding rows.
        EXPECT_FALSE(list.findChild<QPushButton*>("insertButton"));
    }
}

}  // namespace
}  // namespace nr4::maintenance
