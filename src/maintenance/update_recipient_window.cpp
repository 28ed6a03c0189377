/*
 * Builds the recipient form's controls, ties them to fields of the record that m_form holds, and
 * shows what m_form decides: titles, locks, colours and refusals. The constructor runs build,
 * whose helpers create the entries and append the line entries to m_lines; tab order, locking and
 * exemption colours later work from that list, so creation order matters. Typed lines reach m_form
 * through lineFinished when the user leaves them, lookups through their committed signal or, if
 * still pending, through commitPending. Once a value is accepted, the show functions read the
 * record and m_form again, since one edit can change or lock other controls. m_refused remembers
 * refused text per field so that the same message does not come up twice.
 */
#include "maintenance/update_recipient_window.h"
#include "maintenance/recipient_texts.h"

#include "platform/qt/lookup_entry_widget.h"
#include "platform/text/decimal.h"
#include "platform/text/windows1252.h"
#include "shell/qt_controls.h"
#include "shell/qt_window_services.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_file.h"
#include "store/lookup_rows.h"
#include "store/recipient_file.h"
#include "store/year_records.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace nr4::maintenance {
namespace {

using shell::controls::prompt;

using shell::Text;
using store::FileId;

constexpr Text insertCaption{"Adding a Recipient", "Ajouter un bénéficiaire"};
constexpr Text changeCaption{"Changing a Recipient", "Modification des données de bénéficiaire"};
constexpr Text viewCaption = shell::ourFrench("View Record", "Consultation d'un enregistrement");
constexpr Text recipientGroup = shell::ourFrench("&Recipient", "&Bénéficiaire");
constexpr Text frenchPrompt{"Correspondence in French?", "Correspondence en français?"};
constexpr Text typeGroup{"Type", "Bénéficiaire"};
constexpr Text typeTip = shell::ourFrench("Box 23", "Case 23");
// The position of a choice is its button id and its place in typeCodes, so the two tables must
// keep the same order and length. The loops over them count to a literal 5.
constexpr Text typeChoices[] = {{"Individual", "Particulier"},
                                {"Joint account", "Compte en commun"},
                                {"Corporation", "Société"},
                                {"Trust / other", "Fiducie/autre"},
                                {"Government", "Gouvernement"}};
// Button id i stores typeCodes[i]: choosing "Corporation", id 2, stores "3".
constexpr const char* typeCodes[] = {"1", "2", "3", "4", "5"};
constexpr Text identifierPrompt{"Identifier", "Code de tri"};
constexpr Text sinTip = shell::ourFrench("Box 22 - SIN for individuals, business number for others",
                                         "Case 22 - NAS des particuliers, numéro d'entreprise des autres");
// In Qt label text a doubled ampersand shows as one; a single one would mark the next letter as
// the access key.
constexpr Text givenPrompt{"Given name && initial", "Prénom && initiale"};
constexpr Text surnamePrompt{"Surname", "Nom de famille"};
// The French keeps the access letter the English has.
constexpr Text addressGroup = shell::ourFrench("&Name && address", "&Nom et adresse");
constexpr Text namePrompt{"Name", "Nom"};
constexpr Text addressPrompt{"Address", "Adresse"};
constexpr Text cityPrompt{"City", "Ville"};
constexpr Text provincePrompt{"Province"};
constexpr Text postalCodePrompt{"Postal code", "Code postal"};
constexpr Text countryPrompt{"Country", "Pays"};
constexpr Text taxCountryGroup = shell::ourFrench("Tax country", "Pays de résidence");
// As the recipient list names them.
constexpr const Text& box16Prompt = recipientBoxCaptions[0];
// These are references into recipientBoxCaptions, not copies, so a caption changed there changes
// here too. The indexes depend on the order of that table.
constexpr const Text& box17Prompt = recipientBoxCaptions[1];
constexpr const Text& box18Prompt = recipientBoxCaptions[2];
constexpr const Text& box26Prompt = recipientBoxCaptions[3];
constexpr const Text& box27Prompt = recipientBoxCaptions[4];
constexpr const Text& box28Prompt = recipientBoxCaptions[5];
constexpr Text incomeCodePrompt{"Income code", "Code de revenu"};
constexpr Text currencyPrompt{"Currency", "Devise"};
constexpr Text incomeCodeTip{"Blank: the payer's income code", "Vide : le code de revenu du payeur"};
constexpr Text currencyTip{"Blank: the payer's currency", "Vide : la devise du payeur"};
constexpr Text canadianNumberPrompt{"Canadian number", "Numéro canadien"};
constexpr Text canadianNumberOfKindPrompt{"Number", "Numéro"};
constexpr Text canadianNumberTip{"Box 13 - the recipient's Canadian number, of the kind chosen",
                                 "Case 13 - numéro canadien du bénéficiaire, du genre choisi"};
constexpr Text okCaption{"OK"};
constexpr Text cancelCaption{"Cancel", "&Annuler"};

constexpr const char* helpTopic = "UpdateRecipient.htm";
// Pale: built or locked; yellow: an exemption code outside the table.
const QColor pale(225, 255, 255);
const QColor yellow(255, 255, 0);
// Thirteen digits and a separator or two: the widest amount decimal(11,2) holds.
constexpr int amountChars = 14;

// Paints the entry's background, or with a null colour puts back the one the application palette
// has for this kind of widget. Callers therefore need not remember the earlier colour.
void setBackground(QWidget* w, const QColor* color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color ? *color : QApplication::palette(w).color(QPalette::Base));
    w->setPalette(p);
    w->setAutoFillBackground(color != nullptr);
}

// Any mode other than Insert and Change gets the view caption. The one caption fills the first
// three texts of the declaration.
qt::FormDeclaration formDeclaration(Language l, windows::FormMode mode)
{
    const Text* caption = mode == windows::FormMode::Insert ? &insertCaption
        : mode == windows::FormMode::Change                 ? &changeCaption
                                                            : &viewCaption;
    return {caption->in(l), caption->in(l), caption->in(l), {}, okCaption.in(l), cancelCaption.in(l)};
}

}  // namespace

UpdateRecipientWindow* UpdateRecipientWindow::create(shell::DesktopContext& ctx, windows::FormMode mode,
                                                     std::int64_t id, std::int64_t payerId)
{
    const auto language = ctx.globals.get().language;
    // The window gets a file set of its own, shared so that the lookup entries can keep it alive
    // as well.
    auto files = std::make_shared<store::FileSet>(ctx.globals.fileNamesSource());
    auto* form = new UpdateRecipientWindow(ctx, language, std::move(files), mode, payerId);
    // A form that cannot open its record is deleted here, so the caller gets either an opened
    // window or nullptr and has nothing to clean up after a failure.
    if (!form->open(id)) {
        delete form;
        return nullptr;
    }
    return form;
}

// m_form is built from *m_files, so the class must declare m_files ahead of m_form: members are
// initialised in the order of declaration, not in the order of this list. The parameter files is
// empty once it has been moved from.
UpdateRecipientWindow::UpdateRecipientWindow(shell::DesktopContext& ctx, Language l,
                                             std::shared_ptr<store::FileSet> files, windows::FormMode mode,
                                             std::int64_t payerId)
    : FormWindow(formDeclaration(l, mode), mode)
    , m_ctx(ctx)
    , m_files(std::move(files))
    , m_form(*m_files, mode, shell::windowServices(ctx, l), ctx.globals.get(), payerId)
{
    useSession(m_form.session());
    setObjectName("UpdateRecipient");
    // The helpers ask m_form which controls the year needs and look up field indexes in its
    // record, so the controls can be built only after m_form exists. The record itself is opened
    // later, through start.
    build();
}

// Members are destroyed before the base class destructor runs, and QWidget deletes its children
// there. Left to that order, the controls would outlive m_form, and a late signal could call into
// it.
UpdateRecipientWindow::~UpdateRecipientWindow()
{
    // The controls go while the form they pass their edits to is still here.
    releaseControls();
}

// Makes a text entry for one record field, binds it and adds it to m_lines. Here chars sets only
// the width and is not a limit on the input.
QLineEdit* UpdateRecipientWindow::line(records::FieldRef field, const char* name, int chars)
{
    const auto& def = m_form.record().def();
    const int index = def.fieldIndex(field);
    auto* edit = new QLineEdit(body());
    edit->setObjectName(name);
    const auto& f = def.field(index);
    // The width is capped at 30 characters and has two to spare: a 20 character field gets room
    // for 22, and anything from 30 up gets 32.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (std::min(chars, 30) + 2));
    if (f.type == records::FieldType::Decimal)
        edit->setAlignment(Qt::AlignRight);
    bindLine(index, edit);
    m_lines.push_back({index, edit});
    // The handler captures a copy of the binding. m_lines still grows while the form is being
    // built, and a reference into it would dangle once the vector moved its elements.
    const LineBinding b = m_lines.back();
    connect(edit, &QLineEdit::editingFinished, this, [this, b] { lineFinished(b); });
    return edit;
}

// One lookup entry stands for two fields of the record, the row id and the code. The binding is
// registered under the code field and names the id field as its companion.
void UpdateRecipientWindow::bindLookup(qt::LookupEntryWidget* lookup, records::FieldRef idField,
                                       records::FieldRef codeField)
{
    const auto& def = m_form.record().def();
    // The entry commits into the record itself: OK takes no input from it.
    bindCustom(def.fieldIndex(codeField),
               {{lookup},
                [this, lookup, idField, codeField](const records::Record& from) {
                    showLookup(lookup, from, idField, codeField);
                },
                [] { return std::optional<std::string>(); },
                [this, lookup, idField](const records::Record& before) {
                    // A read-only entry is not recalled by itself. A country locked by its
                    // province gets its value when the province is recalled, in lookupRecalled.
                    if (lookup->edit()->isReadOnly())
                        return;
                    // The row has to be set first, because lookupRecalled takes both the id and
                    // the code from the entry, not from the earlier record.
                    lookup->setRowId(before.number(idField));
                    lookupRecalled(lookup);
                },
                def.fieldIndex(idField)});
}

// Does for a recalled value what the committed handlers in build do for an entered one. Every
// lookup other than the province and the country is taken for the tax country, so another entry
// bound through bindLookup would need a branch of its own.
void UpdateRecipientWindow::lookupRecalled(qt::LookupEntryWidget* lookup)
{
    if (lookup == m_province) {
        m_form.setProvince(lookup->rowId(), lookup->code());
        // The province can imply a country, so the country entry is loaded again from the record
        // after setProvince, and its lock is worked out afresh.
        m_country->setRowId(m_form.record().number(store::emp("PDL_COUNTRY")));
        showCountryLock();
    } else if (lookup == m_country) {
        m_form.setCountry(lookup->rowId(), lookup->code());
    } else {
        m_form.setTaxCountry(lookup->rowId(), lookup->code());
    }
}

// The order of calls matters. The helpers fill m_lines in the order the Tab key will follow, the
// lookups must exist before they are bound, and setWindowOrder comes last because it needs all of
// the entries.
void UpdateRecipientWindow::build()
{
    const Language l = language();
    auto* recipient = buildRecipient(l);
    QLineEdit* canadianNumber = buildNumbers(recipient, l);
    buildPersons(recipient, l);
    auto* address = buildAddress(l);
    auto* tax = new QGroupBox(QString::fromStdString(taxCountryGroup.in(l)), body());
    tax->setObjectName("taxCountryGroup");
    auto* taxLayout = new QHBoxLayout(tax);
    m_taxCountry = lookupEntry(store::topic::country, qt::LookupMode::Description, tax);
    m_taxCountry->setObjectName("taxCountry");
    taxLayout->addWidget(m_taxCountry);
    bindLookup(m_province, store::emp("PDL_PROV"), store::emp("PROV"));
    bindLookup(m_country, store::emp("PDL_COUNTRY"), store::emp("COUNTRY_CODE"));
    bindLookup(m_taxCountry, store::emp("PDL_TAXCOUNTRY"), store::emp("TAXCOUNTRYCODE"));

    // The slip's two income lines.
    m_line1 = buildIncomeLine({"incomeLine1", store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"),
                               store::emp("BOX18_EXEMPTCODE"), box16Prompt, box17Prompt, box18Prompt, "16", 0},
                              l, m_currency1, m_exempt18);
    m_line2 = buildIncomeLine({"incomeLine2", store::emp("BOX26_GROSS"), store::emp("BOX27_WITHHELD"),
                               store::emp("BOX28_EXEMPTCODE"), box26Prompt, box27Prompt, box28Prompt, "26", 1},
                              l, m_currency2, m_exempt28);
    // buildIncomeLine creates the code and currency entries under this same condition; without it
    // the m_slipCode and m_slipCurrency pointers have nothing to bind. The line numbers passed
    // here count from 1, the array indexes from 0.
    if (m_form.slipCodes()) {
        bindSlipCode(m_slipCode[0], store::empLater("SLIPINCCODE01"), 1, false);
        bindSlipCode(m_slipCurrency[0], store::empLater("SLIPCURRENCY01"), 1, true);
        bindSlipCode(m_slipCode[1], store::empLater("SLIPINCCODE02"), 2, false);
        bindSlipCode(m_slipCurrency[1], store::empLater("SLIPCURRENCY02"), 2, true);
    }

    auto* columns = new QHBoxLayout;
    columns->addWidget(recipient, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(address);
    right->addWidget(tax);
    right->addStretch(1);
    columns->addLayout(right, 1);
    auto* lines = new QHBoxLayout;
    lines->addWidget(m_line1, 1);
    lines->addWidget(m_line2, 1);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(columns);
    layout->addLayout(lines);

    setWindowOrder(canadianNumber);
    connect(m_province, &qt::LookupEntryWidget::committed, this, [this](std::int64_t id) {
        m_form.setProvince(id, m_province->code());
        m_country->setRowId(m_form.record().number(store::emp("PDL_COUNTRY")));
        showCountryLock();
    });
    // showCountryLock is called here for the flags too: it takes the red off both entries once the
    // form no longer flags the province.
    connect(m_country, &qt::LookupEntryWidget::committed, this, [this](std::int64_t id) {
        m_form.setCountry(id, m_country->code());
        showCountryLock();
    });
    connect(m_taxCountry, &qt::LookupEntryWidget::committed, this,
            [this](std::int64_t id) { m_form.setTaxCountry(id, m_taxCountry->code()); });
}

qt::LookupEntryWidget* UpdateRecipientWindow::lookupEntry(std::int64_t topicNumber, qt::LookupMode mode,
                                                          QWidget* parent)
{
    // This shared pointer points at the lookup file but counts as an owner of the whole file set.
    // The set, and the file inside it, stay alive as long as an entry holds the pointer.
    std::shared_ptr<records::RecordFile> lookupFile(m_files, &m_files->file(FileId::Lookup));
    const auto& ldef = store::lookupDef();
    // The positions are given without names, so their order must match the members of
    // LookupLayout: first the four fields, then the three keys.
    const qt::LookupLayout lookupLayout{ldef.fieldIndex(store::loo("AUTOINC")),
                                        ldef.fieldIndex(store::loo("TOPIC")),
                                        ldef.fieldIndex(store::loo("ABBREVIATION")),
                                        ldef.fieldIndex(store::loo("DESC")),
                                        ldef.keyIndex("KeyAutoInc"),
                                        ldef.keyIndex("Key_Code"),
                                        ldef.keyIndex("Key_Desc")};
    return new qt::LookupEntryWidget(lookupFile, lookupLayout, topicNumber, mode,
                                     shell::windowServices(m_ctx, language()), parent);
}

// Recipient: language, type, report code; the numbers and persons follow in its grid.
QGroupBox* UpdateRecipientWindow::buildRecipient(Language l)
{
    auto* recipient = new QGroupBox(QString::fromStdString(recipientGroup.in(l)), body());
    recipient->setObjectName("recipientGroup");
    // The grid has four columns. The language is in row 0, the type box takes the left half of
    // rows 1 to 5, and the report code and the numbers take the right half of those rows. The
    // persons start at row 6, so a row added here moves them.
    auto* rgrid = new QGridLayout(recipient);
    m_french = new QCheckBox(QString::fromStdString(frenchPrompt.in(l)), recipient);
    m_french->setObjectName("languageIsFrench");
    rgrid->addWidget(m_french, 0, 0, 1, 4);
    const auto& def = m_form.record().def();
    bindCheck(def.fieldIndex(store::emp("LANGUAGEISFRENCH")), m_french);

    m_typeGroup = new QGroupBox(QString::fromStdString(typeGroup.in(l)), recipient);
    m_typeGroup->setObjectName("recipientType");
    m_typeGroup->setToolTip(QString::fromStdString(typeTip.in(l)));
    auto* typeLayout = new QVBoxLayout(m_typeGroup);
    auto* typeButtons = new QButtonGroup(m_typeGroup);
    m_typeButtons = typeButtons;
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QString::fromStdString(typeChoices[i].in(l)), m_typeGroup);
        b->setObjectName(QString("type%1").arg(i + 1));
        typeButtons->addButton(b, i);
        typeLayout->addWidget(b);
        m_types.push_back(b);
    }
    // idClicked comes from a click by the user, not from setChecked. loadType can therefore set
    // the buttons without the type being written back to the form.
    connect(typeButtons, &QButtonGroup::idClicked, this, &UpdateRecipientWindow::typeChosen);
    bindCustom(def.fieldIndex(store::emp("RCPTTYPE")),
               {{m_typeGroup},
                [this](const records::Record& from) { loadType(from); },
                [this]() -> std::optional<std::string> {
                    for (int i = 0; i < 5; ++i)
                        if (m_types[static_cast<std::size_t>(i)]->isChecked())
                            return typeCodes[i];
                    // With no choice checked there is no input for OK to take, so a stored type
                    // outside the five is not replaced by a guess.
                    return std::nullopt;
                },
                [this](const records::Record& before) {
                    // Setting the buttons does not run typeChosen, so a recall has to pass the
                    // type to the form and refresh what depends on it by itself.
                    loadType(before);
                    m_form.setType(before.text(store::emp("RCPTTYPE")));
                    showDerived();
                }});
    rgrid->addWidget(m_typeGroup, 1, 0, 5, 2);

    m_reportCode = new QComboBox(recipient);
    m_reportCode->setObjectName("reportCode");
    // Item i stores the code "i".
    bindCustom(def.fieldIndex(store::emp("REPORTCODE")),
               {{m_reportCode},
                [this](const records::Record& from) { m_reportCode->setCurrentIndex(m_form.reportCodeIndex(from)); },
                [this]() -> std::optional<std::string> {
                    // An index of -1 means that no item is selected, and it must not be turned
                    // into the code "-1".
                    if (m_reportCode->currentIndex() < 0)
                        return std::nullopt;
                    return std::to_string(m_reportCode->currentIndex());
                }});
    rgrid->addWidget(m_reportCode, 1, 2, 1, 2);

    return recipient;
}

// The identifier, the SIN and, where the year's slips carry it, the Canadian number; the
// Canadian number entry, nullptr where there is none.
QLineEdit* UpdateRecipientWindow::buildNumbers(QGroupBox* recipient, Language l)
{
    // The cast is unchecked: it relies on buildRecipient having given the group a QGridLayout.
    // buildPersons relies on the same.
    auto* rgrid = static_cast<QGridLayout*>(recipient->layout());
    const auto& def = m_form.record().def();
    auto* identifier = line(store::emp("USER_ID"), "identifier", 6);
    rgrid->addWidget(prompt(identifierPrompt, l, identifier, recipient), 2, 2);
    rgrid->addWidget(identifier, 2, 3);

    auto* sin = line(store::emp("FOREIGNSIN"), "foreignSin", 20);
    sin->setToolTip(QString::fromStdString(m_form.canadianNumber() ? foreignNumberTip(l) : sinTip.in(l)));
    // This prompt is a member because its text depends on the recipient type and is set in
    // applyLayout. As the entry's buddy it passes an access key in that text on to the entry.
    m_sinPrompt = new QLabel(recipient);
    m_sinPrompt->setObjectName("sinPrompt");
    m_sinPrompt->setBuddy(sin);
    m_sinPrompt->setToolTip(sin->toolTip());
    rgrid->addWidget(m_sinPrompt, 3, 2);
    rgrid->addWidget(sin, 3, 3);

    // The kind of Canadian number, then the number, where the year's slips carry it.
    QLineEdit* canadianNumber = nullptr;
    if (m_form.canadianNumber()) {
        m_canadianKind = new QComboBox(recipient);
        m_canadianKind->setObjectName("canadianNumberKind");
        for (const auto& item : m_form.canadianNumberKinds())
            m_canadianKind->addItem(QString::fromStdString(item));
        m_canadianKind->setToolTip(QString::fromStdString(canadianNumberTip.in(l)));
        // Shared by the load and the recall steps of the binding, so both pick the item in the
        // same way.
        const auto showKind = [this](const records::Record& from) {
            m_canadianKind->setCurrentIndex(m_form.canadianNumberKindIndex(from));
        };
        bindCustom(def.fieldIndex(store::empLater("CINKIND")),
                   {{m_canadianKind},
                    showKind,
                    [this]() -> std::optional<std::string> {
                        const int index = m_canadianKind->currentIndex();
                        // The position in the list is also the index into canadianNumberKindCodes.
                        // The check covers both -1, when nothing is selected, and a list longer
                        // than the table of codes.
                        if (index < 0 || index >= static_cast<int>(std::size(store::canadianNumberKindCodes)))
                            return std::nullopt;
                        return std::string(store::canadianNumberKindCodes[index]);
                    },
                    [this, showKind](const records::Record& before) {
                        showKind(before);
                        m_form.setCanadianNumberKind(m_form.canadianNumberKindIndex(before));
                    }});
        // The number is judged by the kind chosen, before OK.
        connect(m_canadianKind, &QComboBox::activated, this, [this](int index) {
            if (m_form.editable())
                m_form.setCanadianNumberKind(index);
        });
        canadianNumber = line(store::empLater("CIN"), "canadianNumber", 15);
        canadianNumber->setToolTip(m_canadianKind->toolTip());
        rgrid->addWidget(prompt(canadianNumberPrompt, l, m_canadianKind, recipient), 4, 2);
        rgrid->addWidget(m_canadianKind, 4, 3);
        rgrid->addWidget(prompt(canadianNumberOfKindPrompt, l, canadianNumber, recipient), 5, 2);
        rgrid->addWidget(canadianNumber, 5, 3);
    }

    return canadianNumber;
}

void UpdateRecipientWindow::buildPersons(QGroupBox* recipient, Language l)
{
    auto* rgrid = static_cast<QGridLayout*>(recipient->layout());
    // Rows 0 to 5 are taken by the type box and the numbers beside it. Each person then takes two
    // rows: the first 6 and 7, the second 8 and 9, which leaves row 10 for the stretch.
    int row = 6;
    auto person = [&](records::FieldRef given, records::FieldRef initial, records::FieldRef surname, const char* suffix,
                      std::vector<QWidget*>& widgets) {
        auto* g = line(given, (std::string("given") + suffix).c_str(), 12);
        auto* i = line(initial, (std::string("initial") + suffix).c_str(), 1);
        i->setMaximumWidth(i->fontMetrics().averageCharWidth() * 4 + 8);
        // line() has set a minimum width of three characters for this entry; it is dropped so that
        // the layout may make the one-letter field narrower still.
        i->setMinimumWidth(0);
        auto* s = line(surname, (std::string("surname") + suffix).c_str(), 20);
        auto* gp = prompt(givenPrompt, l, g, recipient);
        auto* sp = prompt(surnamePrompt, l, s, recipient);
        auto* names = new QHBoxLayout;
        names->addWidget(g, 1);
        names->addWidget(i);
        rgrid->addWidget(gp, row, 0, 1, 2);
        rgrid->addLayout(names, row, 2, 1, 2);
        rgrid->addWidget(sp, row + 1, 0, 1, 2);
        rgrid->addWidget(s, row + 1, 2, 1, 2);
        row += 2;
        // The prompts are in the list along with the entries, so that applyLayout hides a person's
        // captions together with the fields.
        widgets = {gp, g, i, sp, s};
    };
    person(store::emp("GIVEN_1"), store::emp("INITIAL_1"), store::emp("SURNAME_1"), "1", m_person1);
    person(store::emp("GIVEN_2"), store::emp("INITIAL_2"), store::emp("SURNAME_2"), "2", m_person2);
    rgrid->setRowStretch(row, 1);
    rgrid->setColumnStretch(3, 1);
}

// Name and address.
QGroupBox* UpdateRecipientWindow::buildAddress(Language l)
{
    auto* address = new QGroupBox(QString::fromStdString(addressGroup.in(l)), body());
    address->setObjectName("addressGroup");
    auto* agrid = new QGridLayout(address);
    auto* name1 = line(store::emp("NAME_01"), "name1", 30);
    auto* name2 = line(store::emp("NAME_02"), "name2", 30);
    auto* addr1 = line(store::emp("ADDR_01"), "address1", 30);
    auto* addr2 = line(store::emp("ADDR_02"), "address2", 30);
    auto* city = line(store::emp("CITY"), "city", 26);
    auto* pcode = line(store::emp("PCODE"), "postalCode", 10);
    m_province = lookupEntry(store::topic::provState, qt::LookupMode::Code, address);
    m_province->setObjectName("province");
    // A two-letter code.
    m_province->edit()->setMaximumWidth(m_province->fontMetrics().averageCharWidth() * 6 + 12);
    m_country = lookupEntry(store::topic::country, qt::LookupMode::Description, address);
    m_country->setObjectName("country");
    agrid->addWidget(prompt(namePrompt, l, name1, address), 0, 0);
    agrid->addWidget(name1, 0, 1, 1, 3);
    agrid->addWidget(name2, 1, 1, 1, 3);
    agrid->addWidget(prompt(addressPrompt, l, addr1, address), 2, 0);
    agrid->addWidget(addr1, 2, 1, 1, 3);
    agrid->addWidget(addr2, 3, 1, 1, 3);
    agrid->addWidget(prompt(cityPrompt, l, city, address), 4, 0);
    agrid->addWidget(city, 4, 1, 1, 3);
    agrid->addWidget(prompt(provincePrompt, l, m_province->edit(), address), 5, 0);
    agrid->addWidget(m_province, 5, 1);
    agrid->addWidget(prompt(postalCodePrompt, l, pcode, address), 5, 2);
    agrid->addWidget(pcode, 5, 3);
    agrid->addWidget(prompt(countryPrompt, l, m_country->edit(), address), 6, 0);
    agrid->addWidget(m_country, 6, 1, 1, 3);
    agrid->setColumnStretch(3, 1);

    // Province and country are lookups and so are not in m_lines; this list puts them in their
    // places among the address lines for the Tab key. name1 must stay first, because
    // setWindowOrder uses the front entry to tell where the address begins.
    m_addressOrder = {name1, name2, addr1, addr2, city, m_province->edit(), pcode, m_country->edit()};
    return address;
}

// Builds one of the two income boxes; income.n, 0 or 1, picks the slot in the slip arrays. The
// suffix makes the object names distinct: "26" gives "gross26" and "withheld26". When the
// recipient can have slip codes of its own, currency is not assigned, as the currency entry takes
// the place of that label.
QGroupBox* UpdateRecipientWindow::buildIncomeLine(const IncomeLine& income, Language l, QLabel*& currency,
                                                  QLabel*& description)
{
    const int n = income.n;
    auto* group = new QGroupBox(body());
    group->setObjectName(income.groupName);
    auto* grid = new QGridLayout(group);
    if (m_form.slipCodes()) {
        // The recipient's own code and currency; blank shows the payer's as a placeholder.
        auto entry = [&](std::int64_t topicNumber, const std::string& name, const Text& tip) {
            auto* e = lookupEntry(topicNumber, qt::LookupMode::Code, group);
            e->setObjectName(QString::fromStdString(name));
            // Blank is a real answer here: it means that the payer's code or currency applies.
            e->setAllowBlank(true);
            e->edit()->setMaximumWidth(e->fontMetrics().averageCharWidth() * 5 + 12);
            e->setToolTip(QString::fromStdString(tip.in(l)));
            return e;
        };
        m_slipCode[n] = entry(store::topic::incomeNR4, std::string("slipIncomeCode") + income.suffix, incomeCodeTip);
        m_slipCurrency[n] = entry(store::topic::currency, std::string("slipCurrency") + income.suffix, currencyTip);
        grid->addWidget(prompt(incomeCodePrompt, l, m_slipCode[n]->edit(), group), 0, 0);
        auto* codes = new QHBoxLayout;
        codes->addWidget(m_slipCode[n]);
        codes->addSpacing(12);
        codes->addWidget(prompt(currencyPrompt, l, m_slipCurrency[n]->edit(), group));
        codes->addWidget(m_slipCurrency[n]);
        codes->addStretch(1);
        grid->addLayout(codes, 0, 1);
    } else {
        currency = new QLabel(group);
        currency->setObjectName((std::string("currency") + income.suffix).c_str());
        grid->addWidget(currency, 0, 1);
    }
    auto* g = line(income.gross, (std::string("gross") + income.suffix).c_str(), amountChars);
    auto* w = line(income.withheld, (std::string("withheld") + income.suffix).c_str(), amountChars);
    auto* e = line(income.exempt, (std::string("exemptCode") + income.suffix).c_str(), 1);
    e->setMinimumWidth(0);
    e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 4 + 8);
    description = new QLabel(group);
    description->setObjectName((std::string("exemptDescription") + income.suffix).c_str());
    grid->addWidget(prompt(income.grossPrompt, l, g, group), 1, 0);
    grid->addWidget(g, 1, 1);
    grid->addWidget(prompt(income.withheldPrompt, l, w, group), 2, 0);
    grid->addWidget(w, 2, 1);
    grid->addWidget(prompt(income.exemptPrompt, l, e, group), 3, 0);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(e);
    codeRow->addWidget(description, 1);
    grid->addLayout(codeRow, 3, 1);
    grid->setColumnStretch(1, 1);
    return group;
}

// Window order: the tab key follows the table of controls.
void UpdateRecipientWindow::setWindowOrder(QLineEdit* canadianNumber)
{
    // Tab order is put together in three parts: the recipient group, the address with the tax
    // country, and the income lines. Line entries come from m_lines in creation order, while
    // buttons, combo boxes and lookups are not in that list and are added by hand.
    const auto& def = m_form.record().def();
    QWidget* const name1 = m_addressOrder.front();
    std::vector<QWidget*> order = {m_french};
    order.insert(order.end(), m_types.begin(), m_types.end());
    order.push_back(m_reportCode);
    for (const auto& b : m_lines) {
        if (b.edit == name1)
            break;
        // The kind of Canadian number comes before the number.
        if (b.edit == canadianNumber)
            order.push_back(m_canadianKind);
        order.push_back(b.edit);
    }
    order.insert(order.end(), m_addressOrder.begin(), m_addressOrder.end());
    order.push_back(m_taxCountry->edit());
    const int grossFields[2] = {def.fieldIndex(store::emp("BOX16_GROSS")), def.fieldIndex(store::emp("BOX26_GROSS"))};
    for (const auto& b : m_lines) {
        // Entries placed by the first pass or as part of the address are skipped, which leaves the
        // boxes of the two income lines.
        if (std::find(order.begin(), order.end(), b.edit) != order.end())
            continue;
        // Each income line reads down: its own code and currency, then its boxes.
        for (int n = 0; n < 2; ++n)
            if (b.field == grossFields[n] && m_slipCode[n]) {
                order.push_back(m_slipCode[n]->edit());
                order.push_back(m_slipCurrency[n]->edit());
            }
        order.push_back(b.edit);
    }
    // Qt sets the order pair by pair, so each entry is chained to the one before it, from the
    // second on.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Binds an income code or currency entry of the recipient's own. Unlike bindLookup there is no id
// field: the record holds just the code, and the entry finds the row from it. line is 1 or 2, as
// m_form counts the income lines.
void UpdateRecipientWindow::bindSlipCode(qt::LookupEntryWidget* entry, records::FieldRef field, int line, bool currency)
{
    const int index = m_form.record().field(field);
    const auto show = [entry, index](const records::Record& from) {
        // The stored text is trimmed, so a field of blanks counts as empty and clears the entry by
        // way of row 0 instead of looking up a code made of spaces.
        const std::string code(text::trimBlanks(from.text(index)));
        if (code.empty())
            entry->setRowId(0);
        else
            entry->setCode(code);
    };
    // Used both for a newly entered code and for a recalled one. The income lines are shown again
    // because the code can change their titles and lock or open their boxes.
    const auto commit = [this, line, currency](const std::string& code) {
        if (currency)
            m_form.setSlipCurrency(line, code);
        else
            m_form.setSlipIncomeCode(line, code);
        showIncomeLines();
    };
    // The entry commits into the record itself: OK takes no input from it.
    bindCustom(index,
               {{entry},
                show,
                [] { return std::optional<std::string>(); },
                [entry, index, show, commit](const records::Record& before) {
                    if (!entry->isEnabled())
                        return;
                    commit(std::string(text::trimBlanks(before.text(index))));
                    show(before);
                }});
    connect(entry, &qt::LookupEntryWidget::committed, this, [entry, commit](std::int64_t) { commit(entry->code()); });
}

bool UpdateRecipientWindow::start(std::int64_t id) { return m_form.open(id); }

void UpdateRecipientWindow::started()
{
    // Cleared first so that filling the list again cannot double its items. The order of the items
    // matters, as an item's position is the code that gets stored.
    m_reportCode->clear();
    for (const auto& item : m_form.reportCodes())
        m_reportCode->addItem(QString::fromStdString(item));
    showIncomeLines();
}

void UpdateRecipientWindow::focusFirst() { m_french->setFocus(); }

// Gives the text that stands for a field's stored value, with decimals in the window's language.
// lineFinished compares an entry with it to tell whether the user changed anything.
QString UpdateRecipientWindow::display(int field, const records::Record& from) const
{
    const auto& f = from.def().field(field);
    if (f.type == records::FieldType::Decimal)
        return QString::fromStdString(text::formatDecimal(from.number(field), f.scale, false, language()));
    if (f.type == records::FieldType::Text)
        return QString::fromStdString(std::string(from.text(field)));
    return QString::number(from.number(field));
}

// Once a field shows its stored value again, the remembered refusal is dropped. If the user types
// the same text anew, it is judged and reported again.
void UpdateRecipientWindow::fieldShown(int field) { m_refused.erase(field); }

void UpdateRecipientWindow::loadType(const records::Record& from)
{
    const std::string type(from.text(store::emp("RCPTTYPE")));
    // A type outside the five leaves every choice blank.
    m_typeButtons->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so with exclusivity on, the
    // old choice would stay for a blank or unknown type. With it off, type "3" checks the third
    // button and clears the rest.
    for (int i = 0; i < 5; ++i)
        m_types[static_cast<std::size_t>(i)]->setChecked(type == typeCodes[i]);
    // Back on, so that the user's next click clears the previous choice.
    m_typeButtons->setExclusive(true);
}

void UpdateRecipientWindow::showLookup(qt::LookupEntryWidget* lookup, const records::Record& from,
                                       records::FieldRef idField, records::FieldRef codeField)
{
    // The row id is tried first, and the stored code serves only when the id finds no row.
    lookup->setRowId(from.number(idField));
    // A row id the lookup file does not know (or no lookup file): the stored code.
    if (lookup->rowId() == 0 && !from.text(codeField).empty())
        lookup->setCode(std::string(from.text(codeField)));
}

void UpdateRecipientWindow::shown()
{
    // The record read again may hold other codes of its own.
    if (m_form.slipCodes())
        showIncomeLines();
    // The flags of an earlier refusal go first, because showCountryLock leaves the country's
    // colour alone while the entry is flagged.
    m_province->setFlagged(false);
    m_country->setFlagged(false);
    applyLayout();
    showCountryLock();
    // The focus stays where the caller puts it.
    const auto& r = m_form.record();
    showExemption(r.field(store::emp("BOX18_EXEMPTCODE")), false);
    showExemption(r.field(store::emp("BOX28_EXEMPTCODE")), false);
}

// Puts into effect what the recipient type decides: the prompt of the number, which persons are
// visible, and whether the two name lines can be typed in. It can be called again at any time, as
// it sets both the on and the off state.
void UpdateRecipientWindow::applyLayout()
{
    const auto layout = m_form.layout();
    m_sinPrompt->setText(QString::fromStdString(layout.sinPrompt));
    // A type that hides a person keeps its room: the form keeps its size and
    // every other control its place when the type changes.
    auto show = [](QWidget* w, bool visible) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->setVisible(visible);
    };
    for (auto* w : m_person1)
        show(w, layout.firstPerson);
    for (auto* w : m_person2)
        show(w, layout.secondPerson);
    for (const auto& b : m_lines) {
        if (b.field != m_form.record().field(store::emp("NAME_01"))
            && b.field != m_form.record().field(store::emp("NAME_02")))
            continue;
        // A name line is read-only for either of two reasons, but it turns pale only when the
        // layout locks it. In a form that is merely being viewed, an unlocked name line keeps the
        // normal background.
        b.edit->setReadOnly(layout.nameLinesLocked || !m_form.editable());
        setBackground(b.edit, layout.nameLinesLocked ? &pale : nullptr);
    }
}

void UpdateRecipientWindow::showIncomeLines()
{
    QGroupBox* groups[] = {m_line1, m_line2};
    QLabel* currencies[] = {m_currency1, m_currency2};
    for (int n = 0; n < 2; ++n) {
        // The form counts the income lines from 1, the arrays here from 0.
        const auto& line = m_form.incomeLine(n + 1);
        groups[n]->setTitle(QString::fromStdString(line.title));
        if (currencies[n])
            currencies[n]->setText(QString::fromStdString(line.currency));
        if (m_slipCode[n]) {
            // A placeholder shows only while the entry is empty. The payer's value is thus visible
            // without becoming the recipient's own, and it gives way to whatever is typed.
            m_slipCode[n]->edit()->setPlaceholderText(QString::fromStdString(line.payerCode));
            m_slipCurrency[n]->edit()->setPlaceholderText(QString::fromStdString(line.payerCurrency));
        }
    }
    bool unlocked = false;
    for (const auto& b : m_lines) {
        if (m_form.boxLocked(b.field)) {
            // The set records which entries were locked here. When a line opens again, only those
            // are reset, so the name lines and other read-only entries keep their state.
            m_lockedBoxes.insert(b.edit);
            b.edit->setReadOnly(true);
            // Without a focus policy the Tab key passes over the locked box.
            b.edit->setFocusPolicy(Qt::NoFocus);
            setBackground(b.edit, &pale);
        } else if (m_lockedBoxes.erase(b.edit) > 0) {
            // The recipient's own code opened the line again.
            b.edit->setReadOnly(!m_form.editable());
            b.edit->setFocusPolicy(Qt::StrongFocus);
            setBackground(b.edit, nullptr);
            unlocked = true;
        }
    }
    // Opening a box has just reset its background, and showExemption had left a locked box
    // uncoloured, so both exemption codes are judged again for their yellow. The focus is not
    // moved.
    if (unlocked) {
        const auto& r = m_form.record();
        showExemption(r.field(store::emp("BOX18_EXEMPTCODE")), false);
        showExemption(r.field(store::emp("BOX28_EXEMPTCODE")), false);
    }
}

void UpdateRecipientWindow::showExemption(int field, bool takeFocus)
{
    const auto exemption = m_form.exemption(field);
    // Callers pass the index of one of the two exemption fields; anything that is not box 18 is
    // taken for box 28.
    QLabel* label = field == m_form.record().field(store::emp("BOX18_EXEMPTCODE")) ? m_exempt18 : m_exempt28;
    label->setText(QString::fromStdString(exemption.description));
    for (const auto& b : m_lines) {
        if (b.field != field)
            continue;
        // A locked box keeps its pale background and takes no focus. Its description has already
        // been updated above.
        if (m_form.boxLocked(field))
            return;
        setBackground(b.edit, exemption.error ? &yellow : nullptr);
        if (exemption.error && takeFocus && m_form.editable()) {
            QLineEdit* edit = b.edit;
            // The wait lets the focus change now under way finish; otherwise it could take the
            // focus away again. With the entry as the timer's context, the call is dropped if the
            // entry is destroyed first.
            QTimer::singleShot(0, edit, [edit] {
                edit->setFocus();
                edit->selectAll();
            });
        }
    }
}

void UpdateRecipientWindow::showCountryLock()
{
    // The country is locked either by the province or because the form cannot be edited. Only the
    // first reason colours the entry pale, further down.
    const bool locked = m_form.countryLocked() || !m_form.editable();
    // Read-only also makes commitPending and the recall in bindLookup pass over the country, so
    // neither can overwrite what the province set.
    m_country->edit()->setReadOnly(locked);
    m_country->button()->setEnabled(!locked);
    if (!m_form.provinceFlagged()) {
        m_province->setFlagged(false);
        m_country->setFlagged(false);
    }
    // Red while flagged; a country the province implies is never flagged.
    if (!m_country->edit()->property("flagged").toBool())
        setBackground(m_country->edit(), m_form.countryLocked() ? &pale : nullptr);
}

void UpdateRecipientWindow::showDerived()
{
    const auto& r = m_form.record();
    // The two name lines can be built from other fields, so they are read again from the record
    // after each accepted edit or change of type. applyLayout then sets their lock and colour.
    showField(r.field(store::emp("NAME_01")));
    showField(r.field(store::emp("NAME_02")));
    applyLayout();
}

void UpdateRecipientWindow::typeChosen(int index)
{
    // The range check protects the access to typeCodes below.
    if (index < 0 || index >= 5 || !m_form.editable())
        return;
    m_form.setType(typeCodes[index]);
    showDerived();
}

// Passes a line to the form when the user leaves it, so that a mistake shows before OK. Unchanged
// text is ignored, refused text is remembered and gets the focus back, and accepted text is shown
// again as stored.
void UpdateRecipientWindow::lineFinished(const LineBinding& b)
{
    if (closing() || !m_form.editable() || b.edit->isReadOnly())
        return;
    const QString text = b.edit->text();
    // Tabbing through an untouched field ends here, so nothing is judged or redrawn. If "12.00" is
    // stored, a typed "12" still differs and goes on to accept.
    if (text == display(b.field, m_form.record()))
        return;
    // Leaving a field whose refusal was just shown does not show it again; OK will.
    if (auto it = m_refused.find(b.field); it != m_refused.end() && it->second == text)
        return;
    if (!m_form.accept(b.field, text.toStdString())) {
        // Stored before the focus returns, so that leaving the field again with the same text
        // finds it here and is let through without a second message. Different text is judged as
        // usual.
        m_refused[b.field] = text;
        QLineEdit* edit = b.edit;
        QTimer::singleShot(0, edit, [edit] {
            edit->setFocus();
            edit->selectAll();
        });
        return;
    }
    m_refused.erase(b.field);
    // Amounts and codes show as stored ("12" becomes "12.00", "g" becomes "G").
    showField(b.field);
    const auto& r = m_form.record();
    // An unknown exemption code is accepted into the record but marked, and the focus goes back to
    // it, unlike the calls made while a record is being shown.
    if (b.field == r.field(store::emp("BOX18_EXEMPTCODE")) || b.field == r.field(store::emp("BOX28_EXEMPTCODE")))
        showExemption(b.field, true);
    showDerived();
}

bool UpdateRecipientWindow::commitPending()
{
    // The province comes before the country, so a country that gets locked while the province is
    // committed is read-only by its own turn and is skipped. The slip entries are null when the
    // recipient has no codes of its own.
    for (auto* lookup :
         {m_province, m_country, m_taxCountry, m_slipCode[0], m_slipCurrency[0], m_slipCode[1], m_slipCurrency[1]}) {
        if (!lookup || lookup->edit()->isReadOnly() || !lookup->isEnabled())
            continue;
        // Only what the user typed since the field last showed a row.
        if (!lookup->edit()->isModified())
            continue;
        // The first entry that cannot be committed stops the loop and gets the focus with its text
        // selected. Entries committed before it keep their new values.
        if (!lookup->commit()) {
            m_ctx.ui.beep(ui::Beep::Exclamation);
            lookup->edit()->setFocus();
            lookup->edit()->selectAll();
            return false;
        }
    }
    return true;
}

windows::OkOutcome UpdateRecipientWindow::submit(const std::vector<windows::FieldInput>& inputs)
{
    return m_form.ok(inputs);
}

void UpdateRecipientWindow::refused(const windows::OkOutcome& outcome)
{
    // When the outcome asks for a reload, the values held here are about to be replaced, so
    // refreshing the derived fields is left out.
    if (!outcome.reload)
        showDerived();
    // The refusal concerns the pair, so both entries are flagged. They stay red until
    // showCountryLock finds the province no longer flagged, or until the record is shown again.
    if (m_form.mismatchRefused()) {
        m_province->setFlagged(true);
        m_country->setFlagged(true);
    }
    // Leaving the field now does not show the same refusal a second time.
    for (const auto& b : m_lines)
        if (b.field == outcome.focus)
            m_refused[b.field] = b.edit->text();
}

void UpdateRecipientWindow::help()
{
    // Without a help handler in the context, the request does nothing.
    if (m_ctx.showHelp)
        m_ctx.showHelp(helpTopic);
}

}  // namespace nr4::maintenance
