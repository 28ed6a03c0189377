/*
 * Builds the payer selection window: the payer columns added to the shared list declaration, and a
 * side panel with address, counts and notes. A window is made only when the guards passed and the
 * files opened, and it is started once it is fully constructed. From then on a change of highlight
 * reads that payer through the selection and rewrites the panel.
 */
#include "selection/tag_payers_window.h"

#include "selection/tag_panels.h"
#include "shell/texts.h"
#include "store/payer_file.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nr4::selection {
namespace {

using shell::Text;

constexpr Text payerNameHeading{"Payer name", "Nom de Sommaire"};
constexpr Text identifierHeading{"Identifier", "Code de Tri"};
constexpr Text dataTypeHeading{"Data Type", "Type de données"};
constexpr Text yearHeading{"Year", "Année"};

qt::ListDeclaration payerDeclaration(const std::shared_ptr<TagSelection>& selection)
{
    const Language l = selection->language();
    auto declaration = TagListWindow::baseDeclaration(selection);
    // The inner closure holds the field by value because it lives on in the returned declaration,
    // after this function's locals are gone.
    auto field
        = [](records::FieldRef name) { return [name](const records::Record& r) { return std::string(r.text(name)); }; };
    declaration.columns.push_back({payerNameHeading.in(l), field(store::pyr("SLIPNAME_01")), 30});
    declaration.columns.push_back({identifierHeading.in(l), field(store::pyr("USER_ID")), 11});
    declaration.columns.push_back(
        {dataTypeHeading.in(l),
         [l](const records::Record& r) { return dataTypeText(r.text(store::pyr("DATAORGAMCXL")), l); }, 15});
    declaration.columns.push_back({yearHeading.in(l), field(store::pyr("YEAR")), 5, Qt::AlignCenter});
    return declaration;
}

QLabel* line(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

constexpr const char* helpTopic = "TagPayers.htm";

}  // namespace

TagPayersWindow* TagPayersWindow::create(shell::DesktopContext& ctx, int job, bool preselect,
                                         std::optional<store::TaxYear> filingTaxYear, std::string returnDataType)
{
    // Leaves the last two request fields empty, so the payer and recipient files are those of the
    // data directory.
    return create(ctx,
                  {SelectionKind::Payers, job, preselect, std::move(filingTaxYear), std::move(returnDataType), {}, {}});
}

TagPayersWindow* TagPayersWindow::create(shell::DesktopContext& ctx, SelectionRequest request)
{
    auto selection = prepare(ctx, std::move(request));
    if (!selection)
        return nullptr;
    auto* window = new TagPayersWindow(ctx, std::move(selection));
    // Called on the finished object: a virtual call made from the base constructor would not reach
    // this class's openingHighlight or highlightChanged.
    window->begin();
    return window;
}

// The pointer is copied, not moved, into the base: the declaration needs it too, and the order in
// which the arguments are evaluated is not fixed.
TagPayersWindow::TagPayersWindow(shell::DesktopContext& ctx, std::shared_ptr<TagSelection> selection)
    : TagListWindow(ctx, selection, payerDeclaration(selection))
{
    // The parameter hides the method of the same name, hence this->.
    const auto labels = payerPanelLabels(this->selection().language());
    auto* box = new QGroupBox(this);
    box->setObjectName("payerPanel");
    auto* columns = new QHBoxLayout(box);
    auto* lines = new QVBoxLayout;
    for (std::size_t i = 0; i < m_address.size(); ++i) {
        // The labels are named addressLine1 to addressLine6, counting from 1.
        m_address[i] = line(box, QString("addressLine%1").arg(i + 1));
        lines->addWidget(m_address[i]);
    }
    columns->addLayout(lines, 1);
    auto* counts = new QFormLayout;
    m_onFile = line(box, "recipientsOnFile");
    m_slips = line(box, "recipientsWithData");
    counts->addRow(QString::fromStdString(labels.onFile), m_onFile);
    counts->addRow(QString::fromStdString(labels.slips), m_slips);
    auto* notes = new QGroupBox(QString::fromStdString(labels.notes), box);
    notes->setObjectName("notes");
    auto* notesLayout = new QVBoxLayout(notes);
    m_notes = line(notes, "notesText");
    m_notes->setWordWrap(true);
    notesLayout->addWidget(m_notes);
    auto* right = new QVBoxLayout;
    right->addLayout(counts);
    right->addWidget(notes);
    columns->addLayout(right, 1);
    setPanel(box);
}

std::int64_t TagPayersWindow::openingHighlight() const { return context().globals.get().currentPayer; }

void TagPayersWindow::highlightChanged(const records::Record* row)
{
    // m_notes is the last label the constructor creates, so once it is set the others exist too.
    if (!m_notes)
        return;
    auto& s = selection();
    // Without a row, or when the payer cannot be read, the panel stays empty and the labels below
    // are cleared, so they do not keep the previous payer's data.
    const auto payer = row ? s.source(TagSelection::idOf(*row)) : std::nullopt;
    PayerPanel panel;
    if (payer)
        panel = payerPanel(*payer, [&s](std::int64_t id) { return s.lookupDescription(id); });
    for (std::size_t i = 0; i < m_address.size(); ++i)
        m_address[i]->setText(QString::fromStdString(panel.address[i]));
    m_onFile->setText(QString::fromStdString(panel.onFile));
    m_slips->setText(QString::fromStdString(panel.slips));
    m_notes->setText(QString::fromStdString(panel.notes));
}

void TagPayersWindow::help()
{
    if (context().showHelp)
        context().showHelp(helpTopic);
}

}  // namespace nr4::selection
