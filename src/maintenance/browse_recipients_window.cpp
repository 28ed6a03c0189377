/*
 * Lists the recipients of one payer, with the address and box amounts of the highlighted one and a
 * button that opens the payer's totals. create() takes the current payer from the globals once,
 * and the list, the forms and the totals all keep to that payer even if another becomes current.
 * Inserts and changes go through the recipient form, while a delete is carried out here through
 * removeRecipient. The list is refreshed after a save, after a delete attempt and when the totals
 * window closes.
 */
#include "maintenance/browse_recipients_window.h"

#include "maintenance/payer_totals_window.h"
#include "shell/qt_window_services.h"
#include "maintenance/recipient_list.h"
#include "maintenance/update_recipient_window.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/recipient_file.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nr4::maintenance {
namespace {

using shell::Text;
using store::FileId;

constexpr Text title{"Browse the Recipient File", "Parcourez les Bénéficiaires"};
constexpr Text nameTab{"&Name", "&Nom"};
constexpr Text identifierTab{"Identifie&r", "Code de &tri"};
constexpr Text nameHeading{"Name", "Nom"};
constexpr Text identifierHeading{"Identifier", "Code de tri"};
constexpr Text factsGroup{"The facts", "Les données"};
constexpr Text totalsGroup{"Totals", "Totaux"};
constexpr Text nr4Caption{"NR4"};
constexpr Text insertCaption{"&Insert", "&Insérer"};
constexpr Text changeCaption{"&Change", "&Changer"};
constexpr Text deleteCaption{"&Delete", "Suppri&mer"};
constexpr Text closeCaption{"Close", "&Fermer"};

constexpr const char* helpTopic = "BrowseRecipients.htm";
// 116 and 32 dialog units: four to an average character.
constexpr int nameColumnChars = 29;
constexpr int identifierColumnChars = 8;

qt::ListDeclaration listDeclaration(Language l, const records::FileDef& def, std::int64_t payerId)
{
    qt::ListDeclaration declaration;
    declaration.title = title.in(l);
    const int name = def.fieldIndex(store::emp("NAME_01"));
    const int user = def.fieldIndex(store::emp("USER_ID"));
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    declaration.columns = {
        {nameHeading.in(l), [name](const records::Record& r) { return std::string(r.text(name)); }, nameColumnChars,
         left, Qt::AlignCenter},
        {identifierHeading.in(l), [user](const records::Record& r) { return std::string(r.text(user)); },
         identifierColumnChars, left, Qt::AlignCenter},
    };
    // The same key as the first tab, so the list and its tabs start in agreement.
    declaration.key = def.keyIndex("KeyName");
    declaration.tabs = {{nameTab.in(l), def.keyIndex("KeyName")}, {identifierTab.in(l), def.keyIndex("KeyUser")}};
    // One payer's recipients: the first component of both keys.
    declaration.rangeComponents = 1;
    const int payer = def.fieldIndex(store::emp("PAYERAUTOINC"));
    // Sets the payer field that the range is compared on: with payerId 12, the list holds just the
    // rows whose PAYERAUTOINC is 12. The id is captured by value and stays fixed for the life of
    // the list.
    declaration.range = [payer, payerId](records::Record& values) { values.setNumber(payer, payerId); };
    // The first place is the Select button in the operator and payer lists. It has no caption
    // here, and this class does not override selectRecord.
    declaration.buttons = {{}, insertCaption.in(l), changeCaption.in(l), deleteCaption.in(l), closeCaption.in(l)};
    // Sends a delete to openForm with FormMode::Delete, where the record is removed without a form
    // being opened.
    declaration.deleteStyle = qt::DeleteStyle::Form;
    return declaration;
}

QLabel* factLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

BrowseRecipientsWindow* BrowseRecipientsWindow::create(shell::DesktopContext& ctx)
{
    const auto values = ctx.globals.get();
    const auto language = values.language;
    auto files = std::make_shared<store::FileSet>(ctx.globals.fileNamesSource());
    const auto opened = files->open(FileId::Recipient);
    if (!opened || opened.hasNotice())
        shell::windowServices(ctx, language).show(opened.failure());
    if (!opened)
        return nullptr;
    auto* list = new BrowseRecipientsWindow(ctx, language, std::move(files), values.currentPayer);
    list->load(values.recipientToShow);
    // The request to show a recipient holds for one opening. Left in place, it would send the next
    // list to the same recipient. values is a copy taken earlier, so load() has already used it.
    ctx.globals.update([](shell::GlobalValues& g) { g.recipientToShow = 0; });
    return list;
}

// The base class gets its pointer into the set before files is moved into m_files, as bases are
// initialized ahead of members.
BrowseRecipientsWindow::BrowseRecipientsWindow(shell::DesktopContext& ctx, Language l,
                                               std::shared_ptr<store::FileSet> files, std::int64_t payerId)
    : ListWindow(listDeclaration(l, files->file(FileId::Recipient).def(), payerId),
                 std::shared_ptr<records::RecordFile>(files, &files->file(FileId::Recipient)),
                 shell::windowServices(ctx, l))
    , m_ctx(ctx)
    , m_files(std::move(files))
    , m_payerId(payerId)
{
    setObjectName("BrowseRecipients");
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);

    auto* facts = new QGroupBox(QString::fromStdString(factsGroup.in(l)), panel);
    facts->setObjectName("theFacts");
    auto* factsLayout = new QHBoxLayout(facts);
    auto* block = new QVBoxLayout;
    for (std::size_t i = 0; i < m_address.size(); ++i) {
        m_address[i] = factLabel(facts, QString("addressLine%1").arg(i + 1));
        m_address[i]->setMinimumWidth(fontMetrics().averageCharWidth() * 35);
        block->addWidget(m_address[i]);
    }
    block->addStretch(1);
    factsLayout->addLayout(block, 1);
    auto* boxes = new QGridLayout;
    const auto captions = factCaptions(l);
    // The loop runs over m_boxes, so factCaptions must return at least six captions, in the order
    // of the boxes that recipientFacts fills.
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        auto* caption = new QLabel(QString::fromStdString(captions[i]), facts);
        // The object name takes the first two characters of the caption: one that begins with 16
        // gives box16. Changing the start of a caption therefore renames its label.
        m_boxes[i] = factLabel(facts, QString("box%1").arg(QString::fromStdString(captions[i].substr(0, 2))));
        m_boxes[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_boxes[i]->setMinimumWidth(fontMetrics().averageCharWidth() * 15);
        boxes->addWidget(caption, static_cast<int>(i), 0);
        boxes->addWidget(m_boxes[i], static_cast<int>(i), 1);
    }
    factsLayout->addLayout(boxes);
    row->addWidget(facts, 1);

    auto* totalsBox = new QGroupBox(QString::fromStdString(totalsGroup.in(l)), panel);
    totalsBox->setObjectName("totals");
    auto* totalsLayout = new QVBoxLayout(totalsBox);
    m_nr4 = new QPushButton(QString::fromStdString(nr4Caption.in(l)), totalsBox);
    m_nr4->setObjectName("nr4Button");
    // In a dialog Qt makes push buttons auto-default, and Enter could then press this one.
    m_nr4->setAutoDefault(false);
    connect(m_nr4, &QPushButton::clicked, this, &BrowseRecipientsWindow::openTotals);
    totalsLayout->addWidget(m_nr4);
    totalsLayout->addStretch(1);
    row->addWidget(totalsBox);
    setPanel(panel);
    // Never smaller than what the facts need: Tile or a smaller frame moves the
    // window's edge, not its lines over each other.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
}

void BrowseRecipientsWindow::openForm(windows::FormMode mode)
{
    if (mode == windows::FormMode::Delete) {
        // Confirmed already; the recipient goes as the list read it.
        const auto* row = highlighted();
        if (!row)
            return;
        // Copied because the highlighted row belongs to the list, and the values must hold still
        // while the record is being removed.
        const records::Record listed = *row;
        // Two outcomes come back: r tells whether the recipient was removed, counted whether the
        // follow-up count succeeded. counted is looked at only after a successful removal, so at
        // most one message is shown.
        records::Result counted;
        if (records::Result r = removeRecipient(*m_files, listed, m_payerId, counted); !r)
            services().show(r.failure());
        else if (!counted)
            services().show(counted.failure());
        // Done after a failure too, so that the list shows what is on file.
        refresh();
        return;
    }
    std::int64_t id = 0;
    if (mode != windows::FormMode::Insert) {
        if (!highlighted())
            return;
        id = highlighted()->number(store::emp("AUTOINC"));
    }
    // The form is given the list's own payer, which need not be the current payer any more.
    auto* form = UpdateRecipientWindow::create(m_ctx, mode, id, m_payerId);
    if (!form)
        return;
    connect(form, &UpdateRecipientWindow::saved, this, [this](std::int64_t saved) { refresh(saved); });
    if (m_ctx.openDocument)
        m_ctx.openDocument(form);
    else
        form->show();
}

void BrowseRecipientsWindow::openTotals()
{
    // The list's own payer, whatever payer is current by now.
    auto* totals = new PayerTotalsWindow(m_ctx, m_ctx.globals.get().language, m_payerId);
    // The highlighted row is asked for when the totals close, not when they open, since the user
    // may have moved in the meantime. With no row left, the refresh gets 0.
    connect(totals, &PayerTotalsWindow::closed, this, [this] {
        const auto* row = highlighted();
        refresh(row ? row->number(store::emp("AUTOINC")) : 0);
    });
    if (m_ctx.openDocument)
        m_ctx.openDocument(totals);
    else
        totals->show();
}

void BrowseRecipientsWindow::highlightChanged(const records::Record* row)
{
    // The button is the last widget the constructor stores, so once it is set all the labels exist
    // as well.
    if (!m_nr4)
        return;  // the panel is not built yet
    // row may be null and is passed on as it is: recipientFacts also supplies the texts for an
    // empty list.
    const auto facts = recipientFacts(row, language());
    for (std::size_t i = 0; i < m_address.size(); ++i)
        m_address[i]->setText(QString::fromStdString(facts.address[i]));
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setText(QString::fromStdString(facts.boxes[i]));
}

void BrowseRecipientsWindow::help()
{
    if (m_ctx.showHelp)
        m_ctx.showHelp(helpTopic);
}

void registerRecipientWindows(shell::WindowRegistry& registry)
{
    // The lambda runs when the window is asked for and hands on the nullptr of a list that could
    // not be opened.
    registry.add("?BROWSERECIPIENTS",
                 [](shell::DesktopContext& ctx) -> QWidget* { return BrowseRecipientsWindow::create(ctx); });
}

}  // namespace nr4::maintenance
