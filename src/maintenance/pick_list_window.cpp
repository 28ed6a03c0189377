/*
 * Lets the user pick one row of a lookup topic from a modal list, and offers that list to the
 * lookup entry fields. A declaration tells the general list window which columns, keys and range
 * to use, and the window class adds positioning by typed text and remembers the chosen id.
 * runPickList puts the list in a dialog, ends the dialog when the list reports that it has
 * finished, and leaves the chosen row in the caller's buffer. The last function adapts a window's
 * messages so that a lookup file that cannot be opened gives a notice.
 */
#include "maintenance/pick_list_window.h"

#include "shell/qt_window_services.h"
#include "platform/text/placeholders.h"
#include "shell/texts.h"
#include "store/file_names.h"
#include "store/lookup_file.h"
#include "store/payer_file.h"

#include <QDialog>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

#include <filesystem>

namespace nr4::maintenance {
namespace {

using shell::Text;

constexpr Text title{"Browse Lookup File", "Parcourez le fichier Lookup"};
constexpr Text codeTab{"&Abbreviation", "&Abréviation"};
constexpr Text descriptionTab{"&Description"};
constexpr Text codeHeading{"Abbreviation", "Abréviation"};
constexpr Text descriptionHeading{"Description"};
constexpr Text selectCaption{"&Select", "&Sélectionner"};
constexpr Text closeByCode{"&Close", "&Fermer"};
constexpr Text closeByDescription{"Close", "&Fermer"};

constexpr const char* helpTopic = "BrowseLookupCode.htm";
// 52 dialog units, at four units to the average character.
constexpr int codeColumnChars = 13;
// The whole description shows: the field holds 35 characters, more than the
// designed 80 dialog units do, and an income code's description is that long.
constexpr int descriptionColumnChars = 35;
// Of the record and file message table.
constexpr int fileAccessError = 26;

// Field indexes are looked up once and captured by value in the column and range functions, which
// go on being called after this function has returned.
qt::ListDeclaration pickListDeclaration(Language l, std::int64_t topic, PickOrder order)
{
    const auto& def = store::lookupDef();
    const int code = def.fieldIndex(store::loo("ABBREVIATION"));
    const int description = def.fieldIndex(store::loo("DESC"));
    const int topicField = def.fieldIndex(store::loo("TOPIC"));
    qt::ListDeclaration declaration;
    declaration.title = title.in(l);
    // Built ahead of the choice because both orders show it: as the second column by code, as the
    // only one by description.
    const qt::ListColumn descriptionColumn{
        descriptionHeading.in(l), [description](const records::Record& r) { return std::string(r.text(description)); },
        descriptionColumnChars, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter};
    // By code, the list gets two tabs that each bring their own key; by description it has no
    // tabs, so the key is set directly.
    if (order == PickOrder::ByCode) {
        // The codes are indented from the column's edge.
        declaration.columns
            = {{codeHeading.in(l), [code](const records::Record& r) { return "  " + std::string(r.text(code)); },
                codeColumnChars, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter},
               descriptionColumn};
        declaration.tabs
            = {{codeTab.in(l), def.keyIndex("Key_Code")}, {descriptionTab.in(l), def.keyIndex("Key_Desc")}};
        declaration.buttons.close = closeByCode.in(l);
    } else {
        declaration.columns = {descriptionColumn};
        declaration.key = def.keyIndex("Key_Desc");
        declaration.buttons.close = closeByDescription.in(l);
    }
    declaration.buttons.select = selectCaption.in(l);
    // Both keys begin with the topic: the rows of this topic only.
    declaration.rangeComponents = 1;
    // Fills in the topic alone, which matches the single range component set above; the list's own
    // key decides the order within it.
    declaration.range = [topicField, topic](records::Record& values) { values.setNumber(topicField, topic); };
    return declaration;
}

bool isLookupFile(const std::string& name)
{
    // Only the last part of the path is compared, so the folder does not matter, but the name must
    // match exactly, capitals included.
    const auto file = std::filesystem::path(name).filename().string();
    return file == store::englishLookupFileName || file == store::frenchLookupFileName;
}

}  // namespace

qt::LookupLayout lookupLayout()
{
    // Every position is looked up by name in the file's definition, so the entry fields need no
    // fixed field or key numbers.
    const auto& def = store::lookupDef();
    qt::LookupLayout layout;
    layout.idField = def.fieldIndex(store::loo("AUTOINC"));
    layout.topicField = def.fieldIndex(store::loo("TOPIC"));
    layout.codeField = def.fieldIndex(store::loo("ABBREVIATION"));
    layout.descriptionField = def.fieldIndex(store::loo("DESC"));
    layout.keyById = def.keyIndex("KeyAutoInc");
    layout.keyByCode = def.keyIndex("Key_Code");
    layout.keyByDescription = def.keyIndex("Key_Desc");
    return layout;
}

PickListWindow::PickListWindow(std::shared_ptr<records::RecordFile> lookup, std::int64_t topic, PickOrder order,
                               windows::WindowServices services, std::function<void(const std::string&)> showHelp,
                               QWidget* parent)
    : ListWindow(pickListDeclaration(services.language, topic, order), std::move(lookup), services, parent)
    , m_showHelp(std::move(showHelp))
{
    // The shortcut works while the focus is on the list or on a widget inside it, not elsewhere in
    // the surrounding window.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &PickListWindow::help);
}

void PickListWindow::showTyped(const std::string& text)
{
    // The first page is loaded in every case, so the list has rows even when nothing was typed.
    load();
    if (text.empty())
        return;
    pager().locate(text);
    // The second load is given the id of the row that locate highlighted. With no row highlighted,
    // as in a topic without rows, the first load stands.
    if (const auto* row = highlighted())
        load(row->number(store::loo("AUTOINC")));
}

bool PickListWindow::selectRecord(const records::Record& row)
{
    // Just the id is kept, since the record buffer can move on to other rows before the dialog
    // ends; runPickList fetches the row again by this id.
    m_chosen = row.number(store::loo("AUTOINC"));
    return true;
}

// Passes the closing on as a signal, which in runPickList is what ends the dialog.
void PickListWindow::closing() { emit finished(); }

void PickListWindow::help()
{
    // Calling an empty std::function would throw, so F1 does nothing when no help function was
    // given.
    if (m_showHelp)
        m_showHelp(helpTopic);
}

std::int64_t runPickList(records::RecordFile& lookup, std::int64_t topic, PickOrder order, const std::string& typed,
                         const windows::WindowServices& services, std::function<void(const std::string&)> showHelp,
                         QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdString(title.in(services.language)));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The field's own handle: the chosen row is left in its buffer.
    std::shared_ptr<records::RecordFile> handle(std::shared_ptr<records::RecordFile>(), &lookup);
    // The handle is made from an empty shared pointer and the address of lookup, so it owns
    // nothing and will not delete the caller's file. The lookup must therefore outlive the dialog.
    auto* list = new PickListWindow(handle, topic, order, services, std::move(showHelp), &dialog);
    // The list must survive its own closing, because its chosen id is read after exec returns; the
    // dialog, as its parent, deletes it at the end of this function.
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    layout->addWidget(list);
    // An id above 0 counts as a choice, so closing the list without selecting ends the dialog as
    // rejected, just as Esc does.
    QObject::connect(list, &PickListWindow::finished, &dialog,
                     [&dialog, list] { dialog.done(list->chosen() > 0 ? QDialog::Accepted : QDialog::Rejected); });
    list->showTyped(typed);
    // Room for a dozen rows.
    dialog.resize(dialog.sizeHint().width(), dialog.sizeHint().height() * 3 / 2);
    // Esc, like Close, chooses nothing.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const std::int64_t chosen = accepted ? list->chosen() : 0;
    // The file belongs to the caller, so reading is paused whether or not a row was chosen.
    lookup.pause();
    // The list read on past the chosen row: the buffer gets the row back.
    if (chosen > 0)
        windows::fetchById(lookup, chosen);
    return chosen;
}

void installLookupPickLists(shell::DesktopContext& ctx)
{
    // The function registered here keeps a reference to ctx and uses it at each call, so ctx must
    // outlive the use of the pick lists. The layout argument is left unnamed because the
    // declaration finds its fields itself.
    qt::LookupEntryWidget::setPickList([&ctx](records::RecordFile& lookup, const qt::LookupLayout&, std::int64_t topic,
                                              qt::LookupMode mode, const std::string& typed,
                                              const windows::WindowServices& services, QWidget* parent) {
        // Every mode other than Code gets the list of descriptions.
        const auto order = mode == qt::LookupMode::Code ? PickOrder::ByCode : PickOrder::ByDescription;
        return runPickList(lookup, topic, order, typed, services, ctx.showHelp, parent);
    });
}

windows::WindowServices lookupWindowServices(shell::DesktopContext& ctx, Language language)
{
    auto services = shell::windowServices(ctx, language);
    // The earlier message function is copied into the new one before it is replaced, so calling
    // general reaches the old function and not this one again.
    services.messages = [language, general = services.messages](int id, const text::Placeholders& values) {
        const auto file = values.find("File");
        // The test for a missing File value stands before the use of it, as the end iterator must
        // not be read. Other messages, and this one for other files, go through unchanged.
        if (id != fileAccessError || file == values.end() || !isLookupFile(file->second))
            return general(id, values);
        // The program does not end for a missing lookup file: no closing sentence.
        const auto* entry = shell::messageTable(language).find(id);
        auto message = ui::notice(text::replacePlaceholders(entry->title, values),
                                  text::replacePlaceholders(entry->text, values));
        // The notice is built from title and text alone, so the message number is added
        // afterwards.
        message.id = id;
        return message;
    };
    return services;
}

}  // namespace nr4::maintenance
