// Every window of the program opened in English and in French on the same
// data: a text shown in French that is its English text is a window left
// half translated.
#include "app/desktop_fixture.h"
#include "filing/filing_check.h"
#include "filing/qt_return_run.h"
#include "filing/revcan_options_window.h"
#include "forms/printer_copies_window.h"
#include "interchange/import_window.h"
#include "selection/tag_payers_window.h"
#include "selection/tag_recipients_window.h"
#include "maintenance/payer_totals_window.h"
#include "maintenance/pick_list_window.h"
#include "maintenance/update_operator_window.h"
#include "maintenance/update_payer_window.h"
#include "maintenance/update_recipient_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/scripted_ui.h"
#include "shell/data_directory_window.h"
#include "shell/help_viewer_window.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "store/file_set.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nr4::testing {
namespace {

namespace fs = std::filesystem;

std::string str(const QString& s) { return s.toStdString(); }

// Words that are the same in both languages, and what is not ours to translate.
const std::set<std::string> sameInBothLanguages = {
    "OK",
    "&OK",
    "NR4",
    "Province",
    "Original",
    "Description",
    "&Description",
    "Laser",
    "Avery 05261 - 4\" x 1\"",  // the label stocks by their makers' names
    "Avery 05260 - 2 5/8\" x 1\"",
    "MM",
    "NP",
    "Internet",
    "&Index",
    "Type",
    "NAS",
    "SIN",
    "Total",
    "Code",
    "Date",
    "&Cascade",
    "&Internet",
    // Menu items the frame keeps in English in French too.
    "&Internet Gateway",
    "&Government Guides",
};

// A text has to hold two Latin letters in a row to count: "12" and "A-1" are passed over. The
// exceptions are matched whole and with their ampersand, which is why "OK" and "&OK" both stand in
// the list.
bool translatable(const std::string& text)
{
    // Figures, codes and punctuation are not words.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return !text.empty() && word.match(QString::fromStdString(text)).hasMatch() && !sameInBothLanguages.count(text);
}

// Labels that show the data of a record, the same in both languages.
bool showsData(const QWidget* w)
{
    // Object names are matched from end to end: address1 is data, address12 is not, while currency
    // takes any number of digits. Labels alone are concerned, so an entry field of the same name
    // is still read.
    static const QRegularExpression data(QStringLiteral(
        "^(address\\d|addressLine\\d|memo|notesText|contactName|certifyTitle|telephone|currency\\d+|Address|Company|Email|"
        "ProgramName|Version|WebSite|Telephone|Fax)$"));
    return qobject_cast<const QLabel*>(w) && data.match(w->objectName()).hasMatch();
}

}  // namespace

// Walks down the widget tree and stores each text under the path of class and object names from
// the window down, followed by the kind of text, as in place + "/QLabel#caption:label". The path
// holds no shown text, which is what lets two languages be compared. A label that shows data is
// left at once, its tip included.
void collectTexts(QWidget* w, const std::string& place, Texts& out)
{
    if (showsData(w))
        return;
    // Empty texts leave no key, so a tip missing in one language is not compared rather than
    // reported as untranslated.
    auto put = [&](const std::string& what, const QString& text) {
        if (!text.isEmpty())
            out[place + what] = str(text);
    };
    // A title shows on real windows and on the widget inside a document frame; other widgets do
    // not display theirs.
    if (w->isWindow() || w->parentWidget() == nullptr || qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        put(":title", w->windowTitle());
    put(":tip", w->toolTip());
    if (auto* label = qobject_cast<QLabel*>(w))
        put(":label", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        put(":button", button->text());
    if (auto* group = qobject_cast<QGroupBox*>(w))
        put(":group", group->title());
    // A code entry's placeholder is the code it stands for when blank: data, not text.
    if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !qobject_cast<qt::LookupEntryWidget*>(w->parentWidget()))
        put(":placeholder", edit->placeholderText());
    if (auto* tabs = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < tabs->count(); ++i)
            put(":tab" + std::to_string(i), tabs->tabText(i));
    // Heading texts live in the model, not in child widgets. Vertical headers are left out: by
    // default they hold row numbers.
    if (auto* header = qobject_cast<QHeaderView*>(w);
        header && header->model() && header->orientation() == Qt::Horizontal)
        for (int i = 0; i < header->count(); ++i)
            put(":heading" + std::to_string(i), header->model()->headerData(i, Qt::Horizontal).toString());
    if (auto* box = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < box->count(); ++i)
            put(":item" + std::to_string(i), box->itemText(i));
    // An unnamed child is known by its position among the child widgets, named ones counted too:
    // after two named buttons an unnamed label is "#2". This holds as long as both languages build
    // their controls in the same order.
    int index = 0;
    for (QObject* child : w->children()) {
        auto* cw = qobject_cast<QWidget*>(child);
        if (!cw || cw->isWindow())
            continue;
        const std::string name = cw->objectName().isEmpty() ? std::to_string(index) : str(cw->objectName());
        collectTexts(cw, place + "/" + cw->metaObject()->className() + "#" + name, out);
        ++index;
    }
}

// The access letters of one window's captions: each letter once.
std::vector<std::string> accessKeyClashes(QWidget* window, const std::string& place)
{
    // Lower case brings "&Save" and "&sort" together under s. A caption gives one letter at most,
    // that of its first match.
    std::map<QChar, QStringList> byLetter;
    auto add = [&](const QString& caption) {
        static const QRegularExpression key(QStringLiteral("&([^&\\s])"));
        const auto m = key.match(caption);
        if (m.hasMatch())
            byLetter[m.captured(1).at(0).toLower()].push_back(caption);
    };
    // isVisibleTo asks whether the control would show with its window, so controls on a tab page
    // that is not in front do not count and may share a letter with those in front.
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window))
            add(b->text());
    // A label's letter works through its buddy; without one the ampersand sets no access key.
    for (auto* l : window->findChildren<QLabel*>())
        if (l->buddy() && l->isVisibleTo(window))
            add(l->text());
    for (auto* g : window->findChildren<QGroupBox*>())
        if (g->isVisibleTo(window))
            add(g->title());
    // Tabs can be reached whichever page is in front, so the captions of all of them count.
    for (auto* t : window->findChildren<QTabBar*>())
        for (int i = 0; i < t->count(); ++i)
            add(t->tabText(i));
    std::vector<std::string> clashes;
    for (const auto& [letter, captions] : byLetter)
        if (captions.size() > 1)
            clashes.push_back(place + ": " + str(captions.join(" / ")));
    return clashes;
}

namespace {

// The main menu's access letters: each once on the menu bar, which Alt alone
// then the letter reaches from any window, and each once within every menu.
std::vector<std::string> menuAccessKeyClashes(QMainWindow& frame)
{
    std::vector<std::string> clashes;
    auto check = [&](const QList<QAction*>& actions, const std::string& place) {
        // mnemonic turns "&File" into Alt+F and gives an empty sequence for a caption without a
        // letter; were those not left out, such captions would all meet under one key as a clash.
        std::map<QKeySequence, QStringList> byLetter;
        for (auto* a : actions)
            if (!a->isSeparator() && a->isVisible() && !QKeySequence::mnemonic(a->text()).isEmpty())
                byLetter[QKeySequence::mnemonic(a->text())].push_back(a->text());
        for (const auto& [letter, captions] : byLetter)
            if (captions.size() > 1)
                clashes.push_back(place + ": " + str(captions.join(" / ")));
    };
    // The bar and each menu are lists of their own: the same letter on the bar and inside a menu
    // is no clash. findChildren goes down the whole tree, so submenus are checked too.
    check(frame.menuBar()->actions(), "menu bar");
    for (auto* menu : frame.findChildren<QMenu*>())
        check(menu->actions(), "menu " + str(menu->title()));
    return clashes;
}

// Opens every window and form the program has, as a user would reach them.
void openEverything(Desktop& d)
{
    // Both languages must go through the same scenarios under the same names, since those names
    // begin the places compared later.
    auto& ctx = d.frame->context();
    // The frame: menus and toolbar.
    for (auto* a : d.frame->findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !a->text().isEmpty()) {
            // Actions carry their captions without a menu being opened, so the menus are read
            // here. The object name makes the key, as the caption differs by language.
            d.texts["frame/" + str(a->objectName())] = str(a->text());
            if (!a->statusTip().isEmpty())
                d.texts["frame/" + str(a->objectName()) + ":hint"] = str(a->statusTip());
        }
    for (auto* a : d.frame->findChild<QToolBar*>("Toolbar")->actions())
        d.texts["toolbar/" + str(a->objectName())] = str(a->toolTip());

    for (const char* command : {"?BROWSEOPERATORS", "?BROWSEPAYERS", "?BROWSERECIPIENTS", "?FILEPREFERENCES",
                                "?DISKFILETRANSMITTER", "?DATAPATH", "?HELPGUIDES", "?INTERNETGATEWAY", "?HELPABOUT"})
        d.run(command, [&] { d.frame->runCommand(command); });
    for (const char* command : {"?BROWSEOPERATORS", "?BROWSEPAYERS", "?BROWSERECIPIENTS"}) {
        for (const char* button : {"insertButton", "changeButton"}) {
            // The list is opened afresh for each button, as run closes everything at the end. It
            // is then the first document, so front() is the list, and the form its button opens is
            // collected along with it.
            d.run(std::string(command) + button, [&] {
                d.frame->runCommand(command);
                d.click(d.documents()->subWindowList().front()->widget(), button);
            });
        }
    }
    const auto payer = d.globals.get().currentPayer;
    d.run("payer view", [&] { d.open(maintenance::UpdatePayerWindow::create(ctx, windows::FormMode::View, payer)); });
    d.run("recipient view",
          [&] { d.open(maintenance::UpdateRecipientWindow::create(ctx, windows::FormMode::View, 1, payer)); });
    d.run("operator view", [&] { d.open(maintenance::UpdateOperatorWindow::create(ctx, windows::FormMode::View, 1)); });
    d.run("totals", [&] { d.open(maintenance::PayerTotalsWindow::create(ctx)); });
    d.run("return options", [&] { d.open(filing::RevCanOptionsWindow::create(ctx)); });
    d.run("tag payers", [&] { d.open(selection::TagPayersWindow::create(ctx, 107, false)); });
    d.run("tag recipients", [&] { d.open(selection::TagRecipientsWindow::create(ctx, 601)); });
    d.run("new directory", [&] {
        auto* w = new shell::NewDirectoryWindow(d.ui, d.globals.get().language, "/tmp/");
        // No pointer to the window is kept: closing it, which run does, deletes it.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    });
    d.run("help", [&] { shell::openHelp(ctx, d.globals.get().helpFile, shell::HelpEntry::Contents); });
    for (auto order : {maintenance::PickOrder::ByCode, maintenance::PickOrder::ByDescription}) {
        d.run(order == maintenance::PickOrder::ByCode ? "pick by code" : "pick by description", [&] {
            auto files = std::make_shared<store::FileSet>(d.globals.fileNamesSource());
            ASSERT_TRUE(files->open(store::FileId::Lookup));
            // The aliasing constructor: lookup points at the one file but shares ownership of the
            // whole set, so the set lives as long as a copy of lookup does. A plain pointer would
            // dangle once this lambda returns.
            std::shared_ptr<records::RecordFile> lookup(files, &files->file(store::FileId::Lookup));
            d.open(new maintenance::PickListWindow(
                lookup, 1, order, maintenance::lookupWindowServices(ctx, d.globals.get().language), {}));
        });
    }
    // The chains of windows of the printed forms, the imports, exports and transfers.
    auto press = [&](const char* button) { return [&d, button](QWidget* w) { d.click(w, button); }; };
    auto leave = [](QWidget* w) { w->close(); };
    const Desktop::Step tagged{"nr4::selection::TagListWindow", press("continueButton")};
    // One copy at least, so that Continue goes on to the preview.
    auto printOneCopy = [&d](QWidget* w) {
        // Boxes already ticked are left as they are; with none ticked, the first enabled one is
        // taken, since a user could not tick a disabled box.
        const auto boxes = w->findChildren<QCheckBox*>();
        if (std::none_of(boxes.begin(), boxes.end(), [](auto* b) { return b->isChecked(); }))
            for (auto* b : boxes)
                if (b->isEnabled()) {
                    b->setChecked(true);
                    break;
                }
        d.click(w, "Continue");
    };
    for (const char* command : {"?FORMSNR4ALL", "?FORMSNR4SUM"})
        d.chain(command, [&] { d.frame->runCommand(command); },
                {tagged, {"FnSelectPrinter", printOneCopy}, {"PrintPreview", leave}});
    // The label window, then the alignment window, left by Cancel: nothing prints.
    for (const char* command : {"?FORMSLABELSPAYER", "?FORMSLABELSALL"})
        d.chain(command, [&] { d.frame->runCommand(command); },
                {tagged, {"FnSelectPrinterLabels", printOneCopy}, {"FnAlignment", press("Cancel")}});
    d.chain("?EXPORTRECIPIENTS", [&] { d.frame->runCommand("?EXPORTRECIPIENTS"); }, {tagged});
    d.run("?EXPORTPAYERS", [&] { d.frame->runCommand("?EXPORTPAYERS"); });
    for (const char* command : {"?IMPORTRECIPIENTS", "?FILEIMPORTXML"})
        d.run(command, [&] { d.frame->runCommand(command); });
    // Left by the cancel button, so the import does not go ahead. findChild compares names by
    // case: this window calls its button cancel, the alignment window Cancel.
    d.chain("?FILEIMPORTOLDDATA", [&] { d.frame->runCommand("?FILEIMPORTOLDDATA"); },
            {{"GetOldTfrDirs", press("cancel")}});
    d.chain("?FILEDATATRANSFER", [&] { d.frame->runCommand("?FILEDATATRANSFER"); },
            {{"GetDataTfrDirs", press("cancel")}});
    // Errors and warnings are two forms of the same dialog, so it is opened for both, with one
    // made-up problem to fill its list.
    for (const bool errors : {true, false})
        d.run(errors ? "import errors" : "import warnings", [&] {
            interchange::ProblemList problems;
            problems.add({errors ? interchange::Severity::Error : interchange::Severity::Warning,
                          2,
                          3,
                          "SIN",
                          "12",
                          {"A value", "Une valeur"},
                          {}});
            auto* w = new interchange::ProblemsDialog(problems, errors, false, d.globals.get().language);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        });
    // The call waits for its window to close, hence a chain rather than a run.
    d.chain("check before filing",
            [&] {
                filing::Problem problem;
                problem.what = {"A value", "Une valeur"};
                filing::showFilingProblems({problem}, d.globals.get().language, d.frame.get());
            },
            {{"FilingProblems", [](QWidget* w) { w->close(); }}});
    for (const auto& clash : menuAccessKeyClashes(*d.frame))
        d.clashes.push_back(clash);
    // Titles of folder choosers and messages come from the record the scripted ui keeps. They are
    // numbered in order of appearance, so both walks must show the same ones in the same order for
    // a number to mean the same message.
    for (std::size_t i = 0; i < d.ui.folderTitles().size(); ++i)
        d.texts["folder" + std::to_string(i) + ":title"] = d.ui.folderTitles()[i];
    // The messages the windows showed on the way.
    int n = 0;
    for (const auto& shown : d.ui.shown()) {
        d.texts["message" + std::to_string(n) + ":title"] = shown.message.title;
        d.texts["message" + std::to_string(n++) + ":text"] = shown.message.text;
    }
}

// Every window in both languages of the working year: nothing left in English
// in French, no access letter twice in a window.
void checkWindowsOf(int year, const std::vector<std::string>& controlsSeen = {})
{
    // Both programs live to the end of the function, as their texts and clashes are read below.
    // Year and demonstration data are built alike, so that a difference in text comes from the
    // language.
    Desktop english(Language::English, year);
    openEverything(english);
    Desktop french(Language::French, year);
    openEverything(french);
    // The walk reached the controls of the year.
    for (const auto& control : controlsSeen)
        EXPECT_TRUE(std::any_of(french.texts.begin(), french.texts.end(), [&](const auto& t) {
            // The mark after the name closes it: "#canadianNumber" alone would also be found in
            // "#canadianNumberKind". A colon follows when the control itself has a text, a slash
            // when something inside it has.
            return t.first.find("#" + control + "/") != std::string::npos
                || t.first.find("#" + control + ":") != std::string::npos;
        })) << control;

    // The same windows were opened: otherwise the comparison proves nothing.
    EXPECT_GT(french.texts.size(), 400u);
    std::size_t compared = 0;
    std::vector<std::string> untranslated;
    for (const auto& [place, text] : french.texts) {
        const auto it = english.texts.find(place);
        if (it == english.texts.end())
            continue;
        ++compared;
        // Equal texts alone are not reported: figures, codes and the words of sameInBothLanguages
        // are let through.
        if (it->second == text && translatable(text))
            untranslated.push_back(place + " = \"" + text + "\"");
    }
    // Of 500 French texts, 500 * 9 / 10 is 450, so at least 451 need an English counterpart. With
    // fewer, an empty list of untranslated texts would say little.
    EXPECT_GT(compared, french.texts.size() * 9 / 10) << "the windows of the two languages differ in their controls";
    // The lambda runs when the check fails, since gtest evaluates the streamed text then; it lists
    // all findings instead of stopping at the first.
    EXPECT_TRUE(untranslated.empty()) << [&] {
        std::string all;
        for (const auto& u : untranslated)
            all += u + "\n";
        return all;
    }();
    for (const auto* d : {&english, &french})
        EXPECT_TRUE(d->clashes.empty()) << [&] {
            std::string all;
            for (const auto& c : d->clashes)
                all += c + "\n";
            return all;
        }();
}

TEST(FrenchWindows, NoWindowShowsItsEnglishTextInFrenchAndNoAccessLetterClashes) { checkWindowsOf(2016); }

// The payer and recipient windows of 2026 hold the fields that year adds.
TEST(FrenchWindows, NorInTheWindowsOfAYearWithFieldsOfItsOwn)
{
    // The names prove that the French walk met the controls of 2026. Without them the test could
    // pass even if the windows came up without these fields.
    checkWindowsOf(2026,
                   {"amendmentNote", "slipIncomeCode16", "slipCurrency26", "canadianNumberKind", "canadianNumber"});
}

}  // namespace
}  // namespace nr4::testing
