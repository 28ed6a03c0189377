/*
 * Lists the payers by name or by identifier, with a panel below for the address, recipient counts
 * and notes of the highlighted one. create() opens the payer file, which the list cannot do
 * without, then the Lookup file and a second payer handle, and loads the list at the current
 * payer. Insert, change and delete each open the payer form; when it finishes, payerFormClosed is
 * told the outcome before the list is refreshed. Selecting a row makes it the current payer and
 * passes on the status bar callbacks. The window shares ownership of the file set, so the handles
 * stay valid while it exists.
 */
#include "maintenance/browse_payers_window.h"

#include "maintenance/payer_list.h"
#include "shell/qt_window_services.h"
#include "maintenance/update_payer_window.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/payer_file.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nr4::maintenance {
namespace {

using shell::Text;

constexpr Text title{"Browse the Payers", "Parcourez les Payeurs"};
constexpr Text nameTab{"&Name", "&Nom"};
// The marked shortcut letters must stay distinct within the window: R is used here because Insert
// has I, and the French tab takes T beside S, I, C, M and F of the buttons.
constexpr Text identifierTab{"Identifie&r", "Code de &tri"};
constexpr Text onFilePrompt{"Recipients on file", "Bénéficiaires - Tous"};
constexpr Text withDataPrompt{"Recipients with NR4 data", "Bénéficiaires avec données NR4"};
constexpr Text notesGroup{"Notes to yourself", "Notes à vous-même"};
constexpr Text selectCaption{"&Select", "&Sélectionner"};
constexpr Text insertCaption{"&Insert", "&Insérer"};
constexpr Text changeCaption{"&Change", "&Changer"};
constexpr Text deleteCaption{"&Delete", "Suppri&mer"};
constexpr Text closeCaption{"Close", "&Fermer"};

constexpr const char* helpTopic = "BrowsePayers.htm";

qt::ListDeclaration listDeclaration(Language l, const records::FileDef& def)
{
    qt::ListDeclaration declaration;
    declaration.title = title.in(l);
    // Widths are rounded to the nearest whole character, halves up: 29 units give 31 / 4 = 7
    // characters, 30 units give 32 / 4 = 8.
    for (auto& c : payerColumns(l)) {
        // Four dialog units to an average character.
        const int chars = (c.widthDialogUnits + 2) / 4;
        const Qt::Alignment align = (c.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
        declaration.columns.push_back({c.heading, c.text, chars, align, Qt::AlignCenter});
    }
    declaration.tabs = {{nameTab.in(l), def.keyIndex("KeySumName")}, {identifierTab.in(l), def.keyIndex("KeyUser")}};
    // The tabs must be filled in first, as the list starts on the key of the first one, the name.
    declaration.key = declaration.tabs.front().key;
    declaration.buttons
        = {selectCaption.in(l), insertCaption.in(l), changeCaption.in(l), deleteCaption.in(l), closeCaption.in(l)};
    // The form shows the payer being deleted, and deletes its recipients with it.
    declaration.deleteStyle = qt::DeleteStyle::Form;
    return declaration;
}

QLabel* panelLine(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

BrowsePayersWindow* BrowsePayersWindow::create(shell::DesktopContext& ctx)
{
    const auto values = ctx.globals.get();
    const auto language = values.language;
    auto files = std::make_shared<store::FileSet>(ctx.globals.fileNamesSource());
    const auto opened = files->open(store::FileId::Payer);
    if (!opened || opened.hasNotice())
        shell::windowServices(ctx, language).show(opened.failure());
    if (!opened)
        return nullptr;
    // The panel reads country names and the rules read payers through handles
    // of their own, so the list's rows stay as they were read.
    files->open(store::FileId::Lookup);
    files->open(store::FileId::Payer2);
    auto* list = new BrowsePayersWindow(ctx, language, std::move(files));
    list->load(values.currentPayer);
    return list;
}

// The base class is built before the members, so it takes its pointer into the set while files
// still holds it; only then is files moved into m_files. Both keep the same set alive.
BrowsePayersWindow::BrowsePayersWindow(shell::DesktopContext& ctx, Language l, std::shared_ptr<store::FileSet> files)
    : ListWindow(listDeclaration(l, files->file(store::FileId::Payer).def()),
                 std::shared_ptr<records::RecordFile>(files, &files->file(store::FileId::Payer)),
                 shell::windowServices(ctx, l))
    , m_ctx(ctx)
    , m_files(std::move(files))
{
    setObjectName("BrowsePayers");
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);

    auto* left = new QVBoxLayout;
    for (std::size_t i = 0; i < m_address.size(); ++i) {
        m_address[i] = panelLine(panel, QString("address%1").arg(i + 1));
        left->addWidget(m_address[i]);
    }
    auto* counts = new QGridLayout;
    m_onFile = panelLine(panel, "onFile");
    m_withData = panelLine(panel, "withData");
    counts->addWidget(new QLabel(QString::fromStdString(onFilePrompt.in(l)), panel), 0, 0);
    counts->addWidget(m_onFile, 0, 1, Qt::AlignRight);
    counts->addWidget(new QLabel(QString::fromStdString(withDataPrompt.in(l)), panel), 1, 0);
    counts->addWidget(m_withData, 1, 1, Qt::AlignRight);
    // Column 2 holds nothing and takes up the spare width, which keeps the counts close to their
    // prompts.
    counts->setColumnStretch(2, 1);
    left->addLayout(counts);
    left->addStretch(1);
    row->addLayout(left, 1);

    auto* notes = new QGroupBox(QString::fromStdString(notesGroup.in(l)), panel);
    notes->setObjectName("notesGroup");
    auto* notesLayout = new QVBoxLayout(notes);
    m_memo = panelLine(notes, "memo");
    m_memo->setWordWrap(true);
    m_memo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notesLayout->addWidget(m_memo, 1);
    row->addWidget(notes, 1);
    setPanel(panel);
    // highlightChanged does nothing while the panel is unbuilt, so a row highlighted before this
    // point is shown now. Without a row this leaves the panel blank.
    highlightChanged(highlighted());
}

// Put together at each call, from the callbacks the desktop context holds at that moment.
PayerStatusBar BrowsePayersWindow::statusBar() const { return {m_ctx.setStatusZone2, m_ctx.setStatusZone3}; }

void BrowsePayersWindow::openForm(windows::FormMode mode)
{
    // An insert has no record yet and passes 0; the other modes need a highlighted row and do
    // nothing without one.
    std::int64_t id = 0;
    if (mode != windows::FormMode::Insert) {
        if (!highlighted())
            return;
        id = highlighted()->number(store::pyr("AUTOINC"));
    }
    auto* form = UpdatePayerWindow::create(m_ctx, mode, id);
    if (!form)
        return;
    const auto action = mode == windows::FormMode::Insert ? PayerListAction::Insert
        : mode == windows::FormMode::Delete               ? PayerListAction::Delete
                                                          : PayerListAction::Change;
    // Captured by value, so the form's closing is handled in the language the list had when the
    // form was opened.
    const Language l = language();
    connect(form, &UpdatePayerWindow::finished, this, [this, action, l](bool saved, std::int64_t shown) {
        payerFormClosed(m_ctx.globals, m_files->file(store::FileId::Payer2), action, saved, shown, l, statusBar());
        // After payer 12 is deleted the list is refreshed with 0, since 12 is no longer there to
        // return to; after a saved insert or change it goes to the payer shown. An abandoned
        // insert or delete leaves the list as it is.
        if (saved)
            refresh(action == PayerListAction::Delete ? 0 : shown);
        else if (action == PayerListAction::Change)
            // Another window may have changed the payer meanwhile.
            refresh(shown);
    });
    if (m_ctx.openDocument)
        m_ctx.openDocument(form);
    else
        form->show();
}

bool BrowsePayersWindow::selectRecord(const records::Record& row)
{
    setCurrentPayer(m_ctx.globals, row, language(), statusBar());
    return true;
}

void BrowsePayersWindow::highlightChanged(const records::Record* row)
{
    // The base class may report a highlight before the constructor has made the labels; they are
    // null until then.
    if (!m_onFile)
        return;
    PayerPanel panel;
    if (row)
        panel = payerPanel(*row, m_files->file(store::FileId::Lookup));
    // The loop runs over the labels, so PayerPanel must supply at least as many address lines as
    // m_address has, five.
    for (std::size_t i = 0; i < m_address.size(); ++i)
        m_address[i]->setText(QString::fromStdString(panel.address[i]));
    m_onFile->setText(QString::fromStdString(panel.onFile));
    m_withData->setText(QString::fromStdString(panel.withData));
    m_memo->setText(QString::fromStdString(panel.memo));
}

void BrowsePayersWindow::help()
{
    if (m_ctx.showHelp)
        m_ctx.showHelp(helpTopic);
}

void registerPayerWindows(shell::WindowRegistry& registry)
{
    registry.add("?BROWSEPAYERS",
                 [](shell::DesktopContext& ctx) -> QWidget* { return BrowsePayersWindow::create(ctx); });
}

}  // namespace nr4::maintenance
