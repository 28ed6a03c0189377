/*
 * Builds the recipient selection window: name and identifier columns added to the shared list
 * declaration, and a side panel with the address and six box values. It is created and started in
 * the same order as the payer window, and no window is made when the guards refuse. A change of
 * highlight reads the recipient through the selection and rewrites the labels.
 */
#include "selection/tag_recipients_window.h"

#include "selection/tag_panels.h"
#include "shell/texts.h"
#include "store/recipient_file.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace nr4::selection {
namespace {

using shell::Text;

constexpr Text nameHeading{"Name", "Nom"};
constexpr Text identifierHeading{"Identifier", "Code de Tri"};

qt::ListDeclaration recipientDeclaration(const std::shared_ptr<TagSelection>& selection)
{
    const Language l = selection->language();
    auto declaration = TagListWindow::baseDeclaration(selection);
    declaration.columns.push_back(
        {nameHeading.in(l), [](const records::Record& r) { return std::string(r.text(store::emp("NAME_01"))); }, 30});
    declaration.columns.push_back({identifierHeading.in(l),
                                   [](const records::Record& r) { return std::string(r.text(store::emp("USER_ID"))); },
                                   11});
    return declaration;
}

constexpr const char* helpTopic = "TagRecipients.htm";

}  // namespace

TagRecipientsWindow* TagRecipientsWindow::create(shell::DesktopContext& ctx, int job)
{
    // Preselect is false because start() acts on it for payers only; the year and data type stay
    // empty because they serve the payers' electronic return.
    auto selection = prepare(ctx, {SelectionKind::Recipients, job, false, {}, {}});
    if (!selection)
        return nullptr;
    auto* window = new TagRecipientsWindow(ctx, std::move(selection));
    window->begin();
    return window;
}

// The selection is shared by the base and the declaration, so it is copied here and not moved.
TagRecipientsWindow::TagRecipientsWindow(shell::DesktopContext& ctx, std::shared_ptr<TagSelection> selection)
    : TagListWindow(ctx, selection, recipientDeclaration(selection))
{
    const auto labels = boxLabels(this->selection().language());
    auto* box = new QGroupBox(this);
    box->setObjectName("recipientPanel");
    auto* columns = new QHBoxLayout(box);
    m_address = new QLabel(box);
    m_address->setObjectName("address");
    m_address->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    columns->addWidget(m_address, 1);
    auto* boxes = new QFormLayout;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* value = new QLabel(box);
        // The names count positions, not slip boxes: "16 Gross income" is box1 and "28 Exemption
        // code" is box6.
        value->setObjectName(QString("box%1").arg(i + 1));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        boxes->addRow(QString::fromStdString(labels[i]), value);
        // Pushed in caption order, which lets highlightChanged match m_boxes[i] with
        // panel.boxes[i].
        m_boxes.push_back(value);
    }
    columns->addLayout(boxes);
    setPanel(box);
}

void TagRecipientsWindow::highlightChanged(const records::Record* row)
{
    if (!m_address)
        return;
    auto& s = selection();
    // No row or no record leaves the panel empty, which blanks the address and all boxes.
    const auto recipient = row ? s.source(TagSelection::idOf(*row)) : std::nullopt;
    RecipientPanel panel;
    if (recipient)
        panel = recipientPanel(*recipient, s.language(), [&s](std::int64_t id) { return s.lookupDescription(id); });
    QStringList lines;
    for (const auto& l : panel.address)
        lines << QString::fromStdString(l);
    // One label takes the joined lines, so an address of three lines simply takes less height.
    m_address->setText(lines.join('\n'));
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setText(QString::fromStdString(panel.boxes[i]));
}

void TagRecipientsWindow::help()
{
    if (context().showHelp)
        context().showHelp(helpTopic);
}

}  // namespace nr4::selection
