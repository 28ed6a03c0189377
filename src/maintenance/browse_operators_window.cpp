/*
 * Lists the operators of the Users file, shows a short contact summary of the highlighted one and
 * makes a selected operator the current one. create() opens a file set and hands the window a
 * pointer into it; the list is then loaded at the current operator. Inserting and changing go
 * through a separate form window, whose saved signal refreshes the list. Selecting and closing
 * both act on the shared globals, so that closeOperatorList can settle who is current once the
 * list is gone.
 */
#include "maintenance/browse_operators_window.h"

#include "maintenance/operators.h"
#include "shell/qt_window_services.h"
#include "maintenance/update_operator_window.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/users_file.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace nr4::maintenance {
namespace {

using shell::Text;

constexpr Text title{"Browse the Operators", "Parcourir les opérateurs"};
constexpr Text operatorHeading{"Operator", "Opérateur"};
constexpr Text summaryGroup{"Summary contact", "Liaison Sommaire"};
constexpr Text selectCaption{"&Select", "&Sélectionner"};
constexpr Text insertCaption{"&Insert", "&Insérer"};
constexpr Text changeCaption{"&Change", "&Changer"};
constexpr Text deleteCaption{"&Delete", "Suppri&mer"};
constexpr Text closeCaption{"Close", "&Fermer"};

constexpr const char* helpTopic = "Operators.htm";
// 80 dialog units: twenty average characters.
constexpr int operatorColumnChars = 20;

qt::ListDeclaration listDeclaration(Language l, const records::FileDef& def)
{
    qt::ListDeclaration declaration;
    declaration.title = title.in(l);
    // Looked up once and captured by value: the lambda is called for rows long after this function
    // has returned.
    const int name = def.fieldIndex(store::usr("USERNAME"));
    declaration.columns
        = {{operatorHeading.in(l), [name](const records::Record& r) { return std::string(r.text(name)); },
            operatorColumnChars, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter}};
    declaration.key = def.keyIndex("KeyUserName");
    declaration.buttons
        = {selectCaption.in(l), insertCaption.in(l), changeCaption.in(l), deleteCaption.in(l), closeCaption.in(l)};
    declaration.deleteStyle = qt::DeleteStyle::Direct;
    return declaration;
}

QLabel* summaryLine(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

BrowseOperatorsWindow* BrowseOperatorsWindow::create(shell::DesktopContext& ctx)
{
    const auto values = ctx.globals.get();
    const auto language = values.language;
    auto files = std::make_shared<store::FileSet>(ctx.globals.fileNamesSource());
    const auto opened = files->open(store::FileId::Users);
    // A file can open and still carry a notice. That is shown and the list opens all the same; a
    // failed open ends here with nullptr.
    if (!opened || opened.hasNotice())
        shell::windowServices(ctx, language).show(opened.failure());
    if (!opened)
        return nullptr;
    // Points at the Users file but shares ownership of the whole set, so the set lives as long as
    // the window holds this pointer and not just until create() returns.
    std::shared_ptr<records::RecordFile> users(files, &files->file(store::FileId::Users));
    auto* list = new BrowseOperatorsWindow(ctx, language, std::move(users));
    list->load(values.user);
    return list;
}

// users is copied into the base, not moved: the same call reads users->def(), and C++ does not fix
// which argument is evaluated first.
BrowseOperatorsWindow::BrowseOperatorsWindow(shell::DesktopContext& ctx, Language l,
                                             std::shared_ptr<records::RecordFile> users)
    : ListWindow(listDeclaration(l, users->def()), users, shell::windowServices(ctx, l))
    , m_ctx(ctx)
{
    auto* group = new QGroupBox(QString::fromStdString(summaryGroup.in(l)), this);
    group->setObjectName("summaryContact");
    auto* lines = new QVBoxLayout(group);
    m_contactName = summaryLine(group, "contactName");
    m_telephone = summaryLine(group, "contactPhone");
    m_certifyTitle = summaryLine(group, "certifyTitle");
    for (auto* line : {m_contactName, m_telephone, m_certifyTitle})
        lines->addWidget(line);
    setPanel(group);
}

void BrowseOperatorsWindow::openForm(windows::FormMode mode)
{
    std::int64_t id = 0;
    if (mode != windows::FormMode::Insert) {
        if (!highlighted())
            return;
        id = highlighted()->number(store::usr("AUTOINC"));
    }
    auto* form = UpdateOperatorWindow::create(m_ctx, mode, id);
    if (!form)
        return;
    // With this as the context object, Qt drops the connection when the list is destroyed, so a
    // form that outlives the list cannot call into it.
    connect(form, &qt::FormWindow::saved, this, [this](std::int64_t saved) { refresh(saved); });
    if (m_ctx.openDocument)
        m_ctx.openDocument(form);
    else
        form->show();
}

bool BrowseOperatorsWindow::selectRecord(const records::Record& row)
{
    selectOperator(m_ctx.globals, row.number(store::usr("AUTOINC")));
    return true;
}

void BrowseOperatorsWindow::highlightChanged(const records::Record* row)
{
    if (!m_contactName)
        return;
    // Without a row the summary is blank, which clears the lines of the operator highlighted
    // before.
    const auto summary = row ? operatorSummary(*row) : OperatorSummary{};
    m_contactName->setText(QString::fromStdString(summary.contactName));
    m_telephone->setText(QString::fromStdString(summary.telephone));
    m_certifyTitle->setText(QString::fromStdString(summary.certifyTitle));
}

// Works on the list's own file handle. With operators 3 and 7 on file and 7 current, deleting 7
// leaves one operator, so 3 becomes current on closing.
void BrowseOperatorsWindow::closing() { closeOperatorList(file(), m_ctx.globals); }

void BrowseOperatorsWindow::help()
{
    if (m_ctx.showHelp)
        m_ctx.showHelp(helpTopic);
}

void registerOperatorWindows(shell::WindowRegistry& registry)
{
    registry.add("?BROWSEOPERATORS",
                 [](shell::DesktopContext& ctx) -> QWidget* { return BrowseOperatorsWindow::create(ctx); });
}

}  // namespace nr4::maintenance
