/*
 * Edits one payer record on two tabs, with the record and its rules held by m_form and the
 * controls held here. Opening runs through start, which has m_form open the record, and started,
 * which builds the tabs; the controls need the record's field definitions, so they can't be built
 * sooner. Plain entries are bound to fields and read back, while the six lookup entries pass a
 * committed value straight to a rule of m_form. After such a change showDerived redraws what the
 * rules decided, such as the country and its lock. commitPending takes lookup text still being
 * typed, and closeEvent reports the id of the payer and whether it was saved.
 */
#include "maintenance/update_payer_window.h"

#include "maintenance/pick_list_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "platform/text/placeholders.h"
#include "platform/text/windows1252.h"
#include "shell/qt_controls.h"
#include "shell/qt_window_services.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <tuple>

namespace nr4::maintenance {
namespace {

using shell::controls::prompt;

using records::FieldType;
using shell::Text;

constexpr Text insertCaption{"Adding a Payer", "Ajouter un payeur"};
constexpr Text changeCaption{"Changing a Payer", "Modification des données de payeur"};
constexpr Text viewCaption = shell::ourFrench("View Record", "Consultation d'un enregistrement");
constexpr Text nameTab{"  &Name", "   &Nom"};
constexpr Text summaryTab{"  &Summary", "  &Sommaire"};
constexpr Text dataTypeText
    = shell::ourFrench("ALL of the recipient data is of type", "TOUTES les données des bénéficiaires sont de type");
constexpr Text originalOption{"Original"};
constexpr Text amendedOption = shell::ourFrench("Amended", "Modifié");
constexpr Text cancelledOption = shell::ourFrench("Cancelled", "Annulé");
constexpr Text amendmentNotePrompt{"Amendment note", "Note de modification"};
// %Count is replaced in buildDataType by the length the form gives for the note, so both languages
// have to keep the placeholder.
constexpr Text amendmentNoteTip{"Sent with amended data only, up to %Count characters",
                                "Transmise avec des données modifiées seulement, jusqu'à %Count caractères"};
constexpr Text identificationGroup{"&Identification", "&Feuillets"};
constexpr Text identifierPrompt{"Internal identifier", "Interne"};
constexpr Text identifierTip = shell::ourFrench("Your internal identifier", "Votre code d'identification interne");
constexpr Text payerPrompt{"Payer", "Payeur"};
constexpr Text addressPrompt{"Address", "Adresse"};
constexpr Text cityPrompt{"City", "Ville"};
constexpr Text provincePrompt{"Prov/State", "Prov/État"};
constexpr Text postalCodePrompt{"Postal Code", "Code postal"};
constexpr Text countryPrompt{"Country", "Pays"};
constexpr Text incomeLine1Group = shell::ourFrench("Income line 1", "Revenu, ligne 1");
constexpr Text incomeLine2Group = shell::ourFrench("Income line 2", "Revenu, ligne 2");
constexpr Text codePrompt{"Code"};
constexpr Text descriptionPrompt{"Description"};
constexpr Text currency1Prompt{"Currency", "Devise étrangere"};
// The second line says what the first says.
constexpr Text currency2Prompt = currency1Prompt;
constexpr Text onFilePrompt{"Recipients on file", "Bénéficiaires totaux"};
constexpr Text onFileTip = shell::ourFrench("Number of recipients on file", "Nombre de bénéficiaires au fichier");
constexpr Text slipsPrompt{"Number of NR4 slips", "Nombre des feuillets"};
constexpr Text slipsTip = shell::ourFrench("Number of slips to be printed", "Nombre de feuillets à imprimer");
constexpr Text generalGroup = shell::ourFrench("&General", "&Général");
constexpr Text estatePrompt
    = shell::ourFrench("Is this an estate or trust?", "S'agit-il d'une succession ou d'une fiducie?");
constexpr Text periodEndPrompt = shell::ourFrench("Period ending  (yyyymmdd)", "Fin de la période  (aaaammjj)");
constexpr Text accountPrompt{"NR account number", "Numéro de compte NR"};
constexpr Text accountTip{"Format: 3 letters, 6 numbers", "Format : 3 lettres, 6 chiffres"};
constexpr Text languagePrompt{"Language", "Langue"};
constexpr Text remitterPrompt{"Remitter type", "Type de remise"};
constexpr Text filingPrompt = shell::ourFrench("Filing method", "Mode de production");
constexpr Text summaryTypePrompt{"Summary type", "Type de sommaire"};
constexpr Text financialGroup = shell::ourFrench("&Financial boxes", "Cases &financières");
constexpr Text remittancesPrompt
    = shell::ourFrench("82 - Tax remittances for year", "82 - Versements d'impôt de l'année");
// In Qt a single & marks the access key of a text, so an ampersand meant to be seen is written
// twice.
constexpr Text grossPrompt = shell::ourFrench("26 - Gross - NR601 && NR602", "26 - Revenu brut - NR601 && NR602");
constexpr Text taxPrompt = shell::ourFrench("28 - Tax - NR601 &&602", "28 - Impôt - NR601 && NR602");
constexpr Text memoPrompt{"Memo", "Notes"};
constexpr Text memoTip{"Notes to yourself", "Notes à vous-même"};
constexpr Text certificationGroup{"Certification", "Attestation"};
constexpr Text printDatePrompt{"Print date?", "Imprime la date?"};
constexpr Text defaultTitlePrompt{"Use default title?", "Utilisez le titre implicite?"};
constexpr Text titlePrompt{"Title", "Titre"};
constexpr Text contactGroup{"Contact", "Personne-ressource"};
constexpr Text defaultNamePrompt{"Use default name?", "Utilisez le nom implicite?"};
constexpr Text namePrompt{"Name", "Nom"};
constexpr Text telephonePrompt{"Telephone", "Téléphone"};
constexpr Text okCaption{"OK"};
constexpr Text cancelCaption{"Cancel", "Annuler"};

constexpr const char* helpTopic = "UpdatePayer.htm";
// The display fields' pale background.
const QColor displayColour(225, 255, 255);
// Amounts of up to 13 digits with their separators.
constexpr int amountChars = 17;

// fromStdString reads its input as UTF-8, so the texts and lists passed through here have to be in
// that encoding.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Three upper-case letters, then six digits; letters typed in lower case are raised.
class AccountNumberValidator : public QValidator {
public:
    using QValidator::QValidator;

    // The upper-casing is written back through input, so the line edit takes the raised letters:
    // "abc12" becomes "ABC12". As a mere beginning that is Intermediate and may stay while the
    // user types on; "ABC123456" is Acceptable. Text that can't begin an account number is
    // Invalid, and the line edit refuses the keystroke.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        const auto text = input.toStdString();
        if (!accountNumberBeginning(text))
            return Invalid;
        return accountNumberComplete(text) ? Acceptable : Intermediate;
    }
};

// Two extra characters leave room for the frame and margins: 8 characters ask for 10 average
// widths. It measures the font the widget has at the time of the call.
int charsWide(const QWidget* w, int chars) { return w->fontMetrics().averageCharWidth() * (chars + 2); }

}  // namespace

// Gives nullptr when the record could not be opened. The window takes over the file set, and on
// failure it is deleted here, which runs the destructor and so m_form.abandon() as for a window
// closed without saving.
UpdatePayerWindow* UpdatePayerWindow::create(shell::DesktopContext& ctx, windows::FormMode mode, std::int64_t id)
{
    const auto language = ctx.globals.get().language;
    auto files = std::make_shared<store::FileSet>(ctx.globals.fileNamesSource());
    auto* form = new UpdatePayerWindow(ctx, language, std::move(files), mode);
    if (!form->open(id)) {
        delete form;
        return nullptr;
    }
    return form;
}

// The caption is chosen here by mode and fills all three caption slots, so the title is the same
// whichever slot the base form reads.
static qt::FormDeclaration formDeclaration(Language l, windows::FormMode mode)
{
    const Text* caption = mode == windows::FormMode::Insert ? &insertCaption
        : mode == windows::FormMode::Change                 ? &changeCaption
                                                            : &viewCaption;
    return {caption->in(l), caption->in(l), caption->in(l), {}, okCaption.in(l), cancelCaption.in(l)};
}

// m_form is built on *m_files, so m_files must be declared before it in the class: members are
// initialized in order of declaration, not in the order written here. The controls are not built
// yet, as no record is open.
UpdatePayerWindow::UpdatePayerWindow(shell::DesktopContext& ctx, Language l, std::shared_ptr<store::FileSet> files,
                                     windows::FormMode mode)
    : FormWindow(formDeclaration(l, mode), mode)
    , m_ctx(ctx)
    , m_files(std::move(files))
    , m_form(*m_files, mode, lookupWindowServices(ctx, l), ctx.globals, {ctx.setStatusZone2, ctx.setStatusZone3})
{
    // The base form was constructed without a file, so it is given the session of m_form to work
    // on.
    useSession(m_form.session());
    setObjectName("UpdatePayer");
    // Remembered until the window closes, when closeEvent needs to know whether there is a saved
    // id to report.
    connect(this, &FormWindow::saved, this, [this] { m_saved = true; });
}

UpdatePayerWindow::~UpdatePayerWindow()
{
    // A form destroyed without OK or Cancel gives a reserved id back.
    m_form.abandon();
    // Has to happen while the members still exist. Qt deletes the child widgets in the base
    // destructor, after m_form is gone, and the bindings capture this and lead back to m_form.
    releaseControls();
}

// The record is opened by m_form, and its result goes back to the base form as the outcome of the
// opening.
bool UpdatePayerWindow::start(std::int64_t id) { return m_form.open(id); }

// The id is kept before the controls are built because closeEvent reports it when nothing was
// saved. build must come after the opening: line() reads each field's type from the record to
// decide how to bind it.
void UpdatePayerWindow::started()
{
    m_id = m_form.record().number(store::pyr("AUTOINC"));
    build();
}

void UpdatePayerWindow::focusFirst()
{
    // The identifier is looked up by its object name, so the name given in buildIdentification has
    // to match. A form that only shows the record starts on OK; a control that isn't found leaves
    // the focus alone.
    if (QWidget* first = editable() ? static_cast<QWidget*>(findChild<QLineEdit*>("identifier")) : okButton())
        first->setFocus();
}

// Creates an entry and binds it according to the type of its field, so callers must not bind it
// again. chars sets the width, and for a Text field also the limit on what can be typed.
QLineEdit* UpdatePayerWindow::line(records::FieldRef field, const char* name, int chars, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // The width is capped at 40 characters so that long fields don't stretch the window: the memo
    // holds 255 but asks for 42 average widths, counting the 2 that charsWide adds.
    edit->setMinimumWidth(charsWide(edit, std::min(chars, 40)));
    const int index = m_form.record().field(field);
    const auto& def = m_form.record().def().field(index);
    if (def.type == FieldType::Date) {
        // Typed and shown as yyyymmdd, blank for none.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,8}$")), edit));
        edit->setMaxLength(8);
        // A date is stored as a number, 20231231 being shown as typed and 0 as an empty entry.
        // Reading back returns the text even when it is empty, so clearing the entry reaches the
        // record; a nullopt would leave the old date standing.
        bindCustom(index,
                   {{edit},
                    [edit, index](const records::Record& from) {
                        const auto date = from.number(index);
                        edit->setText(date > 0 ? QString::number(date) : QString());
                    },
                    [edit]() -> std::optional<std::string> { return edit->text().toStdString(); }});
        return edit;
    }
    // Right-aligned so that the digits of amounts line up below each other.
    if (def.type == FieldType::Decimal)
        edit->setAlignment(Qt::AlignRight);
    // For other types than Text chars is a display width and no limit, so 0 is passed in its
    // place.
    bindLine(index, edit, def.type == FieldType::Text ? chars : 0);
    return edit;
}

// Makes a control for a value the user can read but not enter. It is bound to no field and takes
// no focus, so Tab passes over it; showDerived fills it.
QLineEdit* UpdatePayerWindow::display(const char* name, int chars, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(charsWide(edit, chars));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, displayColour);
    edit->setPalette(palette);
    return edit;
}

qt::LookupEntryWidget* UpdatePayerWindow::lookupEntry(std::int64_t topicNumber, bool byCode, const char* name,
                                                      int chars, QWidget* parent)
{
    // Shares ownership of the whole file set while pointing at the lookup file in it, so the
    // widget can't outlive the file it reads.
    std::shared_ptr<records::RecordFile> lookup(m_files, &m_files->file(store::FileId::Lookup));
    auto* widget = new qt::LookupEntryWidget(lookup, lookupLayout(), topicNumber,
                                             byCode ? qt::LookupMode::Code : qt::LookupMode::Description,
                                             m_form.services(), parent);
    widget->setObjectName(name);
    // The minimum is set on the inner edit, since that is where the text appears. With a code of 2
    // characters the edit gets between 4 and 5 average widths, as charsWide adds 2 to both the 2
    // here and the 3 of the maximum below.
    widget->edit()->setMinimumWidth(charsWide(widget->edit(), chars));
    // A code entry is as wide as its code.
    if (byCode)
        widget->edit()->setMaximumWidth(charsWide(widget->edit(), chars + 1));
    return widget;
}

// Ties a lookup entry to two fields of the record, the row id and the code. changed is the rule of
// m_form that stores both, and it runs for a value the user commits as well as for one put back
// from an earlier record. The order of the calls matters, because commitPending goes through
// m_lookups in that order.
void UpdatePayerWindow::bindLookup(qt::LookupEntryWidget* widget, bool byCode, records::FieldRef idField,
                                   records::FieldRef codeField,
                                   std::function<void(const std::string&, std::int64_t)> changed)
{
    const auto& r = m_form.record();
    m_lookups.push_back({widget, byCode, r.field(idField), r.field(codeField), changed});
    // A copy, since the next bindLookup may make the vector move its elements; a reference
    // captured by the lambdas would then dangle.
    const LookupBinding binding = m_lookups.back();
    // The entry commits into the record itself: OK takes no input from it.
    bindCustom(binding.codeField,
               {{widget},
                [this, binding](const records::Record& from) { showLookup(binding, from); },
                [] { return std::optional<std::string>(); },
                [this, binding](const records::Record& before) {
                    binding.changed(std::string(before.text(binding.codeField)), before.number(binding.idField));
                    showLookup(binding, before);
                    showDerived();
                },
                binding.idField});
    // A committed entry hands its new code and row id to the rule, and only then are the derived
    // displays redrawn, because the rule may have changed the country or its lock.
    connect(widget, &qt::LookupEntryWidget::committed, this, [this, widget, changed](std::int64_t id) {
        changed(widget->code(), id);
        showDerived();
    });
}

// The name tab must stay the first one: commitPending turns to tab 0 when it refuses a lookup
// entry, and the six lookup entries are on that tab.
void UpdatePayerWindow::build()
{
    const Language l = language();
    m_tabs = new QTabWidget(body());
    m_tabs->setObjectName("tabs");
    m_tabs->addTab(buildNameTab(), q(nameTab.in(l)));
    m_tabs->addTab(buildSummaryTab(), q(summaryTab.in(l)));
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs, 1);
}

// Builds the controls first and binds the lookup entries last, because buildIdentification makes
// the province alone and buildIncomeLines makes the other five. Binding earlier would pass null
// pointers.
QWidget* UpdatePayerWindow::buildNameTab()
{
    auto* page = new QWidget;
    page->setObjectName("nameTab");
    auto* layout = new QVBoxLayout(page);
    buildDataType(page, layout);
    // Set by buildIdentification to the row it leaves free; buildIncomeLines then puts the country
    // there.
    int countryRow = 0;
    auto* identification = buildIdentification(page, countryRow);
    layout->addWidget(identification);
    layout->addLayout(buildIncomeLines(page, identification, countryRow));
    layout->addLayout(buildCounts(page));
    layout->addStretch(1);

    // The province is bound before the country on purpose of order: commitPending then takes a
    // typed province first, and a country which that province locks is disabled by the time its
    // turn comes.
    bindLookup(m_province, true, store::pyr("PDL_SLIPPROV"), store::pyr("SLIPPROV"),
               [this](const std::string& c, std::int64_t id) { m_form.provinceChanged(c, id); });
    bindLookup(m_currency[0], false, store::pyr("PDL_CURRENCY01"), store::pyr("CURRENCYCODE01"),
               [this](const std::string& c, std::int64_t id) { m_form.currencyChanged(1, c, id); });
    bindLookup(m_country, false, store::pyr("PDL_SLIPCOUNTRY"), store::pyr("SLIPCOUNTRY_CODE"),
               [this](const std::string& c, std::int64_t id) { m_form.countryChanged(c, id); });
    bindLookup(m_income[0], true, store::pyr("PDL_INCCODE01"), store::pyr("INCCODE01"),
               [this](const std::string& c, std::int64_t id) { m_form.incomeCodeChanged(1, c, id); });
    bindLookup(m_income[1], true, store::pyr("PDL_INCCODE02"), store::pyr("INCCODE02"),
               [this](const std::string& c, std::int64_t id) { m_form.incomeCodeChanged(2, c, id); });
    bindLookup(m_currency[1], false, store::pyr("PDL_CURRENCY02"), store::pyr("CURRENCYCODE02"),
               [this](const std::string& c, std::int64_t id) { m_form.currencyChanged(2, c, id); });
    return page;
}

void UpdatePayerWindow::buildDataType(QWidget* page, QVBoxLayout* layout)
{
    const Language l = language();
    // The type of all of the payer's recipient data.
    auto* typeRow = new QHBoxLayout;
    auto* typeText = new QLabel(q(dataTypeText.in(l)), page);
    typeRow->addWidget(typeText);
    auto* types = new QButtonGroup(page);
    std::vector<QRadioButton*> options;
    int i = 0;
    for (const auto* text : {&originalOption, &amendedOption, &cancelledOption}) {
        auto* option = new QRadioButton(q(text->in(l)), page);
        // The counter is raised before it is used, so names and button ids run from 1 to 3,
        // matching the codes "1" to "3" that the options store.
        option->setObjectName(QString("dataType%1").arg(++i));
        types->addButton(option, i);
        typeRow->addWidget(option);
        options.push_back(option);
    }
    typeRow->addStretch(1);
    layout->addLayout(typeRow);
    // The note of amended data, where the year's payers hold one: open to entry while Amended is chosen.
    if (m_form.amendmentNote()) {
        auto* noteRow = new QHBoxLayout;
        const int length = m_form.amendmentNoteLength();
        auto* note = line(store::pyrLater("AMENDMENTNOTE"), "amendmentNote", length, page);
        note->setToolTip(q(text::replacePlaceholders(amendmentNoteTip.in(l), {{"Count", std::to_string(length)}})));
        // The note starts disabled because toggled is sent only on a change. When the record is
        // shown with Amended stored, checking that option sends the signal and opens the note.
        note->setEnabled(false);
        // Option n has the code n + 1, so the store is asked about "1", "2" and "3", and the
        // option whose code carries a note is the one that opens the entry.
        for (std::size_t n = 0; n < options.size(); ++n)
            if (store::carriesAmendmentNote(std::to_string(n + 1)))
                connect(options[n], &QRadioButton::toggled, note, &QLineEdit::setEnabled);
        noteRow->addWidget(prompt(amendmentNotePrompt, l, note, page));
        noteRow->addWidget(note, 1);
        layout->addLayout(noteRow);
    }
    // Option i stores "1" + i; none chosen leaves the stored value.
    const int dataType = m_form.record().field(store::pyr("DATAORGAMCXL"));
    bindCustom(dataType,
               {{options.begin(), options.end()},
                [options, dataType](const records::Record& from) {
                    // Trailing blanks are cut before comparing, so a stored "2  " matches "2" and
                    // checks options[1], Amended.
                    const auto value = text::trimRight(from.text(dataType));
                    for (std::size_t n = 0; n < options.size(); ++n)
                        options[n]->setChecked(value == std::to_string(n + 1));
                },
                [options]() -> std::optional<std::string> {
                    for (std::size_t n = 0; n < options.size(); ++n)
                        if (options[n]->isChecked())
                            return std::to_string(n + 1);
                    return std::nullopt;
                }});
}

// The payer's name and address; countryRow is the grid row left for the country.
QGroupBox* UpdatePayerWindow::buildIdentification(QWidget* page, int& countryRow)
{
    const Language l = language();
    auto* identification = new QGroupBox(q(identificationGroup.in(l)), page);
    identification->setObjectName("identificationGroup");
    auto* grid = new QGridLayout(identification);
    // focusFirst finds this entry by the name "identifier".
    auto* identifier = line(store::pyr("USER_ID"), "identifier", 8, identification);
    identifier->setToolTip(q(identifierTip.in(l)));
    auto* name1 = line(store::pyr("SLIPNAME_01"), "name1", 30, identification);
    auto* name2 = line(store::pyr("SLIPNAME_02"), "name2", 30, identification);
    auto* address1 = line(store::pyr("SLIPADDR_01"), "address1", 30, identification);
    auto* address2 = line(store::pyr("SLIPADDR_02"), "address2", 30, identification);
    auto* city = line(store::pyr("SLIPCITY"), "city", 26, identification);
    // Binding order of the lookup fields: province, currency 1, country, income 1, income 2, currency 2.
    m_province = lookupEntry(store::topic::provState, true, "province", 2, identification);
    auto* postalCode = line(store::pyr("SLIPPCODE"), "postalCode", 10, identification);
    int row = 0;
    grid->addWidget(prompt(identifierPrompt, l, identifier, identification), row, 0);
    identifier->setMaximumWidth(charsWide(identifier, 10));
    grid->addWidget(identifier, row++, 1, Qt::AlignLeft);
    grid->addWidget(prompt(payerPrompt, l, name1, identification), row, 0);
    grid->addWidget(name1, row++, 1, 1, 3);
    grid->addWidget(name2, row++, 1, 1, 3);
    grid->addWidget(prompt(addressPrompt, l, address1, identification), row, 0);
    grid->addWidget(address1, row++, 1, 1, 3);
    grid->addWidget(address2, row++, 1, 1, 3);
    grid->addWidget(prompt(cityPrompt, l, city, identification), row, 0);
    grid->addWidget(city, row++, 1, 1, 3);
    // The prompt is given the inner edit and not the lookup widget around it, as the edit is what
    // takes the typing.
    grid->addWidget(prompt(provincePrompt, l, m_province->edit(), identification), row, 0);
    grid->addWidget(m_province, row, 1, Qt::AlignLeft);
    grid->addWidget(prompt(postalCodePrompt, l, postalCode, identification), row, 2, Qt::AlignRight);
    grid->addWidget(postalCode, row++, 3);
    // Row 7: the identifier is in row 0, the names in 1 and 2, the address in 3 and 4, the city in
    // 5, and province and postal code share row 6.
    countryRow = row++;
    grid->setColumnStretch(3, 1);

    return identification;
}

// Builds the two income groups and also the country entry, which belongs to the identification
// group but is created here to keep its place between currency 1 and income 1. Fills m_country and
// both slots of m_income, m_currency and m_incomeDescription.
QHBoxLayout* UpdatePayerWindow::buildIncomeLines(QWidget* page, QGroupBox* identification, int countryRow)
{
    const Language l = language();
    // The cast holds because buildIdentification installs a QGridLayout on this group; another
    // kind of layout there would break it.
    auto* grid = static_cast<QGridLayout*>(identification->layout());
    auto* lines = new QHBoxLayout;
    for (int n = 0; n < 2; ++n) {
        auto* group = new QGroupBox(q((n == 0 ? incomeLine1Group : incomeLine2Group).in(l)), page);
        group->setObjectName(n == 0 ? "incomeLine1" : "incomeLine2");
        auto* g = new QGridLayout(group);
        if (n == 0) {
            m_currency[0] = lookupEntry(store::topic::currency, false, "currency1", 35, group);
            // The country field comes third in binding order.
            m_country = lookupEntry(store::topic::country, false, "country", 30, identification);
            grid->addWidget(prompt(countryPrompt, l, m_country->edit(), identification), countryRow, 0);
            grid->addWidget(m_country, countryRow, 1, 1, 3);
            m_income[0] = lookupEntry(store::topic::incomeNR4, true, "incomeCode1", 2, group);
        } else {
            // In the second line the code is created before the currency, the reverse of the first
            // line, to follow the binding order.
            m_income[1] = lookupEntry(store::topic::incomeNR4, true, "incomeCode2", 2, group);
            m_currency[1] = lookupEntry(store::topic::currency, false, "currency2", 35, group);
        }
        // The description is no field of its own on this form: showDerived copies it from the
        // lookup entry of the same line.
        m_incomeDescription[n] = display(n == 0 ? "incomeDescription1" : "incomeDescription2", 35, group);
        g->addWidget(prompt(codePrompt, l, m_income[n]->edit(), group), 0, 0);
        g->addWidget(m_income[n], 0, 1, Qt::AlignLeft);
        g->addWidget(prompt(descriptionPrompt, l, m_incomeDescription[n], group), 1, 0);
        g->addWidget(m_incomeDescription[n], 1, 1);
        g->addWidget(prompt(n == 0 ? currency1Prompt : currency2Prompt, l, m_currency[n]->edit(), group), 2, 0);
        g->addWidget(m_currency[n], 2, 1);
        g->setColumnStretch(1, 1);
        lines->addWidget(group);
    }
    // Each income line reads down: its code, then its currency.
    setTabOrder(m_country->edit(), m_income[0]->edit());
    setTabOrder(m_income[0]->edit(), m_currency[0]->edit());
    // Tab now goes from the country to code 1, currency 1 and code 2. Currency 2 needs no call,
    // since it was created after code 2 and already follows it.
    setTabOrder(m_currency[0]->edit(), m_income[1]->edit());

    return lines;
}

// The recipients on file and the slips, as counted.
QGridLayout* UpdatePayerWindow::buildCounts(QWidget* page)
{
    const Language l = language();
    auto* counts = new QGridLayout;
    m_onFile = display("onFile", 7, page);
    m_onFile->setToolTip(q(onFileTip.in(l)));
    m_slips = display("slips", 7, page);
    m_slips->setToolTip(q(slipsTip.in(l)));
    // Both displays get a maximum equal to their minimum width, so the counts stay narrow and
    // right-aligned.
    for (auto* count : {m_onFile, m_slips}) {
        count->setAlignment(Qt::AlignRight);
        count->setMaximumWidth(charsWide(count, 7));
    }
    counts->addWidget(prompt(onFilePrompt, l, m_onFile, page), 0, 0);
    counts->addWidget(m_onFile, 0, 1);
    counts->addWidget(prompt(slipsPrompt, l, m_slips, page), 0, 2);
    counts->addWidget(m_slips, 0, 3);
    // Column 4 holds nothing; it takes the spare width so that the counts stay together on the
    // left.
    counts->setColumnStretch(4, 1);
    return counts;
}

// The entries made here are bound as they are created, by line() or by the builders of the groups.
// No lookup entry is on this tab, so it has no part in commitPending.
QWidget* UpdatePayerWindow::buildSummaryTab()
{
    const Language l = language();
    auto* page = new QWidget;
    page->setObjectName("summaryTab");
    auto* layout = new QVBoxLayout(page);

    auto* top = new QHBoxLayout;
    top->addWidget(buildGeneral(page), 1);
    top->addWidget(buildFinancial(page), 1);
    layout->addLayout(top);

    auto* memoRow = new QHBoxLayout;
    // 255 limits the typing if the field is Text; the width asked for is far less, and the stretch
    // in the row lets the entry grow with the window.
    auto* memo = line(store::pyr("MEMO"), "memo", 255, page);
    memo->setToolTip(q(memoTip.in(l)));
    memoRow->addWidget(prompt(memoPrompt, l, memo, page));
    memoRow->addWidget(memo, 1);
    layout->addLayout(memoRow);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(buildCertification(page), 1);
    bottom->addWidget(buildContact(page), 1);
    layout->addLayout(bottom);
    layout->addStretch(1);
    return page;
}

// Binds the estate box, the date and the account number directly, and the four drop-down lists
// through one local helper. The lists come from m_form and differ only in their field and choices.
QGroupBox* UpdatePayerWindow::buildGeneral(QWidget* page)
{
    const Language l = language();
    const auto& r = m_form.record();
    auto* general = new QGroupBox(q(generalGroup.in(l)), page);
    general->setObjectName("generalGroup");
    auto* g = new QGridLayout(general);
    auto* estate = new QCheckBox(q(estatePrompt.in(l)), general);
    estate->setObjectName("estateOrTrust");
    bindCheck(r.field(store::pyr("ISESTATEORTRUST")), estate);
    auto* periodEnd = line(store::pyr("PERIODENDDATE"), "periodEnd", 8, general);
    auto* account = line(store::pyr("NR_ACCTNUMBER"), "accountNumber", 9, general);
    account->setToolTip(q(accountTip.in(l)));
    // line() has bound the entry; the validator comes on top and steers what can be typed, letters
    // being raised as they are entered.
    account->setValidator(new AccountNumberValidator(account));
    // Makes a drop-down list that shows items and stores the code at the same position. The
    // bindings capture choices by reference, so the lists handed over by m_form must live as long
    // as the bindings do.
    auto combo = [&](records::FieldRef field, const char* name, const PayerChoices& choices) {
        auto* box = new QComboBox(general);
        box->setObjectName(name);
        for (const auto& item : choices.items)
            box->addItem(q(item));
        // Nothing chosen leaves the stored value as it is.
        const int index = r.field(field);
        bindCustom(index,
                   {{box},
                    [box, index, &choices](const records::Record& from) {
                        // Codes are compared as text, so a numeric field is turned into text
                        // first: a stored 1 is looked up as "1".
                        const auto& f = from.def().field(index);
                        const std::string value = f.type == FieldType::Text ? std::string(from.text(index))
                                                                            : std::to_string(from.number(index));
                        box->setCurrentIndex(choices.indexOf(value));
                    },
                    [box, &choices]() -> std::optional<std::string> {
                        // currentIndex is -1 when nothing is chosen. That, or a position past the
                        // last code, gives nullopt, so a stored value that is not in the list
                        // survives an OK.
                        const int chosen = box->currentIndex();
                        if (chosen < 0 || chosen >= static_cast<int>(choices.codes.size()))
                            return std::nullopt;
                        return choices.codes[static_cast<std::size_t>(chosen)];
                    }});
        return box;
    };
    auto* languageBox = combo(store::pyr("LANGUAGEISFRENCH"), "language", m_form.languages());
    auto* remitter = combo(store::pyr("REMITTERTYPE"), "remitterType", m_form.remitterTypes());
    auto* filing = combo(store::pyr("FILINGMETHOD"), "filingMethod", m_form.filingMethods());
    auto* summaryType = combo(store::pyr("SUMMARYTYPE"), "summaryType", m_form.summaryTypes());
    int row = 0;
    g->addWidget(estate, row++, 0, 1, 2);
    g->addWidget(prompt(periodEndPrompt, l, periodEnd, general), row, 0);
    g->addWidget(periodEnd, row++, 1, Qt::AlignLeft);
    g->addWidget(prompt(accountPrompt, l, account, general), row, 0);
    g->addWidget(account, row++, 1, Qt::AlignLeft);
    g->addWidget(prompt(languagePrompt, l, languageBox, general), row, 0);
    g->addWidget(languageBox, row++, 1);
    g->addWidget(prompt(remitterPrompt, l, remitter, general), row, 0);
    g->addWidget(remitter, row++, 1);
    g->addWidget(prompt(filingPrompt, l, filing, general), row, 0);
    g->addWidget(filing, row++, 1);
    g->addWidget(prompt(summaryTypePrompt, l, summaryType, general), row, 0);
    g->addWidget(summaryType, row++, 1);
    g->setColumnStretch(1, 1);

    return general;
}

QGroupBox* UpdatePayerWindow::buildFinancial(QWidget* page)
{
    const Language l = language();
    auto* financial = new QGroupBox(q(financialGroup.in(l)), page);
    financial->setObjectName("financialGroup");
    auto* f = new QGridLayout(financial);
    int row = 0;
    // The three amounts differ only in field, object name and prompt. The prompts are passed as
    // pointers, so the tuples hold no copies of the texts.
    for (const auto& [field, name, text] :
         {std::tuple{store::pyr("TAXREMITTANCES"), "taxRemittances", &remittancesPrompt},
          std::tuple{store::pyr("GROSSNR601_602"), "grossNR601", &grossPrompt},
          std::tuple{store::pyr("TAXNR601_602"), "taxNR601", &taxPrompt}}) {
        // 17 characters fit 13 digits with separators, as in 99,999,999,999.99: 13 digits, 3
        // commas and a point. The maximum set next equals the minimum from line(), which fixes the
        // width.
        auto* amount = line(field, name, amountChars, financial);
        amount->setMaximumWidth(charsWide(amount, amountChars));
        f->addWidget(prompt(*text, l, amount, financial), row, 0);
        f->addWidget(amount, row++, 1);
    }
    // Column 2 and the row after the last amount are empty and take the spare room, keeping the
    // amounts at the top left.
    f->setColumnStretch(2, 1);
    f->setRowStretch(row, 1);

    return financial;
}

// The two boxes and the title are bound to three separate fields, so ticking the default box does
// not by itself replace the title in the entry.
QGroupBox* UpdatePayerWindow::buildCertification(QWidget* page)
{
    const Language l = language();
    const auto& r = m_form.record();
    auto* certification = new QGroupBox(q(certificationGroup.in(l)), page);
    certification->setObjectName("certificationGroup");
    auto* c = new QGridLayout(certification);
    auto* printDate = new QCheckBox(q(printDatePrompt.in(l)), certification);
    printDate->setObjectName("printDate");
    auto* defaultTitle = new QCheckBox(q(defaultTitlePrompt.in(l)), certification);
    defaultTitle->setObjectName("defaultTitle");
    bindCheck(r.field(store::pyr("CERTIFYDATE")), printDate);
    bindCheck(r.field(store::pyr("CERTIFYDEFAULT")), defaultTitle);
    auto* title = line(store::pyr("CERTIFYTITLE"), "certifyTitle", 22, certification);
    c->addWidget(printDate, 0, 0, 1, 2);
    c->addWidget(defaultTitle, 1, 0, 1, 2);
    c->addWidget(prompt(titlePrompt, l, title, certification), 2, 0);
    c->addWidget(title, 2, 1);
    return certification;
}

QGroupBox* UpdatePayerWindow::buildContact(QWidget* page)
{
    const Language l = language();
    const auto& r = m_form.record();
    auto* contact = new QGroupBox(q(contactGroup.in(l)), page);
    contact->setObjectName("contactGroup");
    auto* k = new QGridLayout(contact);
    auto* defaultName = new QCheckBox(q(defaultNamePrompt.in(l)), contact);
    defaultName->setObjectName("defaultName");
    bindCheck(r.field(store::pyr("CONTACTDEFAULT")), defaultName);
    auto* name = line(store::pyr("CONTACTNAME"), "contactName", 22, contact);
    // Not made by line(), which would bind the entry as plain text; a telephone number has a
    // binding of its own, and a field should be bound once.
    auto* phone = new QLineEdit(contact);
    phone->setObjectName("contactPhone");
    phone->setMinimumWidth(charsWide(phone, 14));
    bindTelephone(r.field(store::pyr("CONTACTPHONE")), phone);
    k->addWidget(defaultName, 0, 0, 1, 2);
    k->addWidget(prompt(namePrompt, l, name, contact), 1, 0);
    k->addWidget(name, 1, 1);
    k->addWidget(prompt(telephonePrompt, l, phone, contact), 2, 0);
    k->addWidget(phone, 2, 1);
    return contact;
}

// With the lookup file open the row id decides what is shown, and the code stored beside it is not
// consulted.
void UpdatePayerWindow::showLookup(const LookupBinding& b, const records::Record& from)
{
    // Without the lookup file the stored code is shown as it is.
    if (m_form.lookupOpen())
        b.widget->setRowId(from.number(b.idField));
    else
        b.widget->setCode(std::string(from.text(b.codeField)));
}

// The bindings have filled the controls from the record by their own functions; what depends on
// several fields or on the rules is added here.
void UpdatePayerWindow::shown() { showDerived(); }

// Redraws what follows from the record and its rules and is not bound to a single control. It runs
// after the record is shown, after a lookup value is committed or put back, and after a refused
// OK. The country entry is given a new row only when its row differs from the record's, so it is
// otherwise left undisturbed. Without the lookup file that comparison is skipped, since there are
// no rows to match.
void UpdatePayerWindow::showDerived()
{
    const auto& r = m_form.record();
    // The province may have decided the country.
    if (m_form.lookupOpen() && m_country->rowId() != r.number(store::pyr("PDL_SLIPCOUNTRY")))
        m_country->setRowId(r.number(store::pyr("PDL_SLIPCOUNTRY")));
    // Two conditions must hold for the user to pick a country: the form allows editing and the
    // province has not fixed the country. A disabled entry is also passed over by commitPending.
    m_country->setEnabled(m_form.editable() && !m_form.countryLocked());
    // A mismatch concerns province and country as a pair, so both are flagged or cleared together.
    m_province->setFlagged(m_form.mismatchFlagged());
    m_country->setFlagged(m_form.mismatchFlagged());
    // Taken from the lookup entries, so these have to show their rows before this runs.
    for (int n = 0; n < 2; ++n)
        m_incomeDescription[n]->setText(q(m_income[n]->description()));
    m_onFile->setText(QString::number(r.number(store::pyr("NUMBERONFILE"))));
    m_slips->setText(QString::number(r.number(store::pyr("NUMBERSLIPSNR"))));
}

// Goes through the lookup entries in binding order and returns false at the first value that is
// refused, leaving the later entries untouched. Values taken before that point stay taken.
bool UpdatePayerWindow::commitPending()
{
    // A value typed and not yet taken (no Tab or Enter) is taken now, or refused.
    for (const auto& b : m_lookups) {
        // Disabled entries can't hold anything the user is typing, such as a country locked by the
        // province.
        if (!b.widget->isEnabled())
            continue;
        // Text equal to what the entry last took needs no commit. A code entry is compared with
        // its code and the others with their description: "ON" typed over a taken "QC" differs and
        // is committed.
        const auto shown = b.widget->edit()->text().toStdString();
        if (shown == (b.byCode ? b.widget->code() : b.widget->description()))
            continue;
        if (!b.widget->commit()) {
            m_ctx.ui.beep(ui::Beep::Exclamation);
            // The user may be on the summary tab, so the name tab is brought forward first; focus
            // set on a hidden page would not show. The text is then selected so that typing
            // replaces it.
            m_tabs->setCurrentWidget(m_tabs->widget(0));
            b.widget->edit()->setFocus();
            b.widget->edit()->selectAll();
            return false;
        }
    }
    return true;
}

// When nothing is reloaded the controls keep what the user entered, and only the derived displays
// are brought up to date with the record.
void UpdatePayerWindow::refused(const windows::OkOutcome& outcome)
{
    if (!outcome.reload)
        showDerived();
}

// The base form runs first because it may refuse to close; finished is then not sent and the
// window stays. Otherwise it is sent with the saved id after a save, or with the id noted in
// started when nothing was saved.
void UpdatePayerWindow::closeEvent(QCloseEvent* event)
{
    FormWindow::closeEvent(event);
    if (event->isAccepted())
        emit finished(m_saved, m_saved ? m_form.savedId() : m_id);
}

void UpdatePayerWindow::help()
{
    // showHelp is optional; without it the help request does nothing.
    if (m_ctx.showHelp)
        m_ctx.showHelp(helpTopic);
}

}  // namespace nr4::maintenance
