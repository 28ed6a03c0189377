/*
 * Builds and runs the two-tab form that edits the transmitter record. The static create opens the
 * files, decides between changing a record and inserting one, constructs the window and opens its
 * session. Most controls are bound straight to a field of the transmitter file. Province, country,
 * salutation and the Quebec identifier are not: their handlers put the value into hidden line
 * edits, the mirrors, and the mirrors are what is bound. When a record is shown,
 * showSpecialControls goes the other way, filling both the mirrors and the visible special
 * controls from the session's record.
 */
#include "maintenance/update_transmitter_window.h"

#include "maintenance/pick_list_window.h"
#include "platform/qt/lookup_entry_widget.h"
#include "shell/qt_controls.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/transmitter_file.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace nr4::maintenance {
namespace {

using shell::controls::digitsEntry;
using shell::controls::entry;
using shell::controls::prompt;

using shell::Text;

constexpr Text insertCaption{"Adding the Transmitter", "Ajouter un transmetteur"};
constexpr Text changeCaption{"Changing the Transmitter", "Modification - données de transmetteur"};
constexpr Text viewCaption = shell::ourFrench("View Record", "Consultation d'un enregistrement");
constexpr Text okCaption{"OK"};
constexpr Text cancelCaption{"Cancel", "&Annuler"};

// In a tab label the letter after & becomes its shortcut: Alt+G in both languages here, while the
// filing tab has Alt+F in English and Alt+D in French. The two tabs must not share a letter within
// one language.
constexpr Text generalTab = shell::ourFrench("  &General", "  &Général");
constexpr Text organizationGroup{"Organization", "Société"};
constexpr Text namePrompt{"Name", "Nom"};
constexpr Text addressPrompt{"Address", "Adresse"};
constexpr Text cityPrompt{"City", "Ville"};
constexpr Text provincePrompt{"Province"};
constexpr Text postalCodePrompt{"Postal Code", "Code postal"};
constexpr Text countryPrompt{"Country", "Pays"};
constexpr Text contactsGroup{"Contacts", "Liaisons"};
constexpr Text languagePrompt{"Language", "Langues"};
constexpr Text faxPrompt{"Fax", "Télécopieur"};
constexpr Text emailPrompt{"E-Mail", "Courriel"};
constexpr Text salutationGroup = shell::ourFrench("Salutation", "Civilité");
constexpr Text maleCaption = shell::ourFrench("Male", "Homme");
constexpr Text femaleCaption = shell::ourFrench("Female", "Femme");
constexpr Text technicalPrompt{"Technical", "Technique"};
constexpr Text telephonePrompt{"Telephone", "Téléphone"};
constexpr Text extensionPrompt{"Extn", "Poste"};
constexpr Text accountingPrompt{"Accounting", "Comptabilité"};

constexpr Text filingTab{"   &Filing data", "   &Données de remise"};
constexpr Text federalGroup{"Federal", "Fédéral"};
constexpr Text numberPrompt{"Number", "Numéro"};
constexpr Text federalPrefix{"MM"};
constexpr Text dataTypePrompt{"Data type", "Type de données"};
constexpr Text transmitterTypePrompt{"Transmitter type", "Transmetteur"};
constexpr Text loginGroup{"Filing account", "Compte de transmission"};
constexpr Text loginKindPrompt{"Account kind", "Genre de compte"};
constexpr Text loginAccountPrompt{"Account number", "Numéro de compte"};
constexpr Text repIdPrompt{"RepID", "ID de représentant"};
constexpr Text serialGroup{"RL3 serial numbers", "Numéro de Série RL3"};
constexpr Text laserPrompt{"Laser"};
constexpr Text diskFilingPrompt{"Disk filing", "Disquette"};
constexpr Text quebecGroup{"Quebec", "Québec"};
constexpr Text quebecPrefix{"NP"};
constexpr Text enterprisePrompt{"Enterprise number", "Numéro d'entreprise du Québec"};
constexpr Text identifierPrompt{"Identifier", "Numéro d'identification"};
constexpr Text slipSourcePrompt{"Relevé source", "Provenance du relevé"};

constexpr const char* helpTopic = "Transmitter.htm";
// Each of these limits both what can be typed into its lookup entry and, with a little added, how
// wide the entry is drawn.
constexpr int provinceChars = 2;
constexpr int countryChars = 30;
// "########## RS ####": ten digits, " RS ", four digits.
constexpr int identifierDigits = 14;

// The captions are taken by position, so their order must follow the members of FormDeclaration:
// insert, change, view, then one member left empty, then OK and Cancel.
qt::FormDeclaration formDeclaration(Language l)
{
    return {insertCaption.in(l), changeCaption.in(l), viewCaption.in(l), {}, okCaption.in(l), cancelCaption.in(l)};
}

// Items go in exactly in list order and the box is not sorted, so position i in the box belongs to
// codes[i] of the same list. showLoginPattern relies on this to turn the current index back into a
// code.
QComboBox* choice(QWidget* parent, const char* name, const ChoiceList& list)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const auto& item : list.items)
        box->addItem(QString::fromStdString(item));
    return box;
}

// Turns the stored number into the text shown in the identifier entry. Zero and negative values
// give an empty text, so a record without an identifier shows a blank entry.
std::string identifierText(std::int64_t value)
{
    if (value <= 0)
        return {};
    std::string digits = std::to_string(value);
    // More digits than the picture holds are shown as they are rather than lost.
    if (digits.size() > identifierDigits)
        return digits;
    // The number cannot hold leading zeros, so they are put back up to 14 digits. For example
    // 1234567890001 has 13 digits, becomes 01234567890001 and is shown as "0123456789 RS 0001".
    digits.insert(0, identifierDigits - digits.size(), '0');
    return digits.substr(0, 10) + " RS " + digits.substr(10);
}

// The reverse of identifierText: spaces and the letters RS drop out, so "1234567890 RS 0001" gives
// "12345678900001". The cast to char fits because the validator set in buildQuebec admits only 0
// to 9 as digits.
std::string digitsOf(const QString& typed)
{
    std::string digits;
    for (const QChar c : typed)
        if (c.isDigit())
            digits += static_cast<char>(c.unicode());
    return digits;
}

}  // namespace

// Returns a window whose session is already open, or nullptr when the transmitter file, the choice
// of record or the session fails. The files are opened anew for this window and live in a shared
// FileSet, which the window keeps alive.
UpdateTransmitterWindow* UpdateTransmitterWindow::create(shell::DesktopContext& ctx)
{
    const auto values = ctx.globals.get();
    const auto language = values.language;
    const auto services = lookupWindowServices(ctx, language);
    auto files = std::make_shared<store::FileSet>(ctx.globals.fileNamesSource());
    // A successful open can still carry a notice. It is shown and the work goes on; just an open
    // that failed ends here.
    const auto opened = files->open(store::FileId::Transmitter);
    if (!opened || opened.hasNotice())
        services.show(opened.failure());
    if (!opened)
        return nullptr;
    // The lookup file is treated more mildly than the transmitter file: a failure is shown, but
    // the form still opens. showSpecialControls copes with this by falling back to the stored
    // province code.
    const auto lookupOpened = files->open(store::FileId::Lookup);
    if (!lookupOpened || lookupOpened.hasNotice())
        services.show(lookupOpened.failure());

    const auto toOpen = transmitterToOpen(files->file(store::FileId::Transmitter));
    if (!toOpen.result) {
        services.show(toOpen.result.failure());
        return nullptr;
    }
    // A positive id means there is a record to change. With any other id the form starts in Insert
    // mode, and that same id is handed to open().
    const auto mode = toOpen.id > 0 ? windows::FormMode::Change : windows::FormMode::Insert;
    auto* form = new UpdateTransmitterWindow(ctx, language, files, mode);
    if (!form->open(toOpen.id)) {
        // No one else holds the window yet, so it has to be released here when its session cannot
        // be opened.
        delete form;
        return nullptr;
    }
    // Must follow open(), since the defaults are written into the record and the session then
    // takes them as its starting values. A record being changed never gets them.
    if (mode == windows::FormMode::Insert)
        form->setNewRecordDefaults(values);
    return form;
}

// The base class receives a shared_ptr that points at the transmitter file but shares ownership of
// the whole FileSet, so the file cannot disappear while the form still uses it. The base is
// initialised before m_files, which is why it works from the parameter and the parameter is
// copied, not moved.
UpdateTransmitterWindow::UpdateTransmitterWindow(shell::DesktopContext& ctx, Language l,
                                                 std::shared_ptr<store::FileSet> files, windows::FormMode mode)
    : FormWindow(formDeclaration(l),
                 std::shared_ptr<records::RecordFile>(files, &files->file(store::FileId::Transmitter)), mode,
                 lookupWindowServices(ctx, l))
    , m_ctx(ctx)
    , m_files(files)
    , m_form(files->file(store::FileId::Transmitter), files->file(store::FileId::Lookup))
{
    m_tabs = new QTabWidget(body());
    m_tabs->setObjectName("tabs");
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_tabs);

    // Each group binds its fields as it is built: the window order, the first takes the focus.
    // General: the organisation and its contacts.
    auto* general = new QWidget(m_tabs);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(buildOrganization(general, l, lookupWindowServices(ctx, l)));
    generalLayout->addWidget(buildContacts(general, l));
    generalLayout->addStretch(1);
    m_tabs->addTab(general, QString::fromStdString(generalTab.in(l)));

    // Filing data: the federal and Quebec numbers and codes.
    auto* filing = new QWidget(m_tabs);
    auto* filingLayout = new QVBoxLayout(filing);
    filingLayout->addWidget(buildFederal(filing, l));
    filingLayout->addWidget(buildLogin(filing, l));
    filingLayout->addWidget(buildSerials(filing, l));
    filingLayout->addWidget(buildQuebec(filing, l));
    filingLayout->addStretch(1);
    m_tabs->addTab(filing, QString::fromStdString(filingTab.in(l)));

    // The mirrors are bound after the groups, so they come last in the binding order and the first
    // visible entry keeps its place at the front. Each stands in for a field whose visible control
    // cannot be bound as a plain line.
    m_provMirror = mirror(store::tra("PROV"));
    m_provIdMirror = mirror(store::tra("PDL_PROV"));
    m_countryIdMirror = mirror(store::tra("PDL_COUNTRY"));
    m_techSexMirror = mirror(store::tra("TECHSEX"));
    m_queIdentifierMirror = mirror(store::tra("QUEIDENTIFIER"));

    // These controls have no binding of their own, so whether they can be used is set here from
    // the session. The identifier is made read-only instead of disabled, which still lets its text
    // be selected and copied. The list type is spelled out because the pointers are of different
    // classes.
    const bool editable = session().editable();
    for (QWidget* w : std::initializer_list<QWidget*>{m_province, m_country, m_male, m_female})
        w->setEnabled(editable);
    m_queIdentifier->setReadOnly(!editable);
    connectSpecialControls();
}

// Bindings find their field by name in the file's definition, so they do not depend on where the
// field stands in the record.
int UpdateTransmitterWindow::field(records::FieldRef name) const
{
    return m_files->file(store::FileId::Transmitter).def().fieldIndex(name);
}

// Lays out the name and address entries and binds the plain ones. Province and country are left
// out of the bindings at the end: their fields are written through the mirrors made later in the
// constructor.
QGroupBox* UpdateTransmitterWindow::buildOrganization(QWidget* parent, Language l,
                                                      const windows::WindowServices& services)
{
    // Points at the lookup file but shares ownership of the FileSet, so both lookup entries keep
    // the set alive for as long as they hold it.
    std::shared_ptr<records::RecordFile> lookup(m_files, &m_files->file(store::FileId::Lookup));
    auto* organization = new QGroupBox(QString::fromStdString(organizationGroup.in(l)), parent);
    organization->setObjectName("organizationGroup");
    auto* name1 = entry(organization, "name1", 30);
    auto* name2 = entry(organization, "name2", 30);
    auto* addr1 = entry(organization, "address1", 30);
    auto* addr2 = entry(organization, "address2", 30);
    auto* city = entry(organization, "city", 28);
    // The province is entered by its code, the country by its description. Both read the same
    // lookup file and are told apart by topic.
    m_province = new qt::LookupEntryWidget(lookup, lookupLayout(), store::topic::provState, qt::LookupMode::Code,
                                           services, organization);
    m_province->setObjectName("province");
    m_province->edit()->setMaxLength(provinceChars);
    m_province->edit()->setFixedWidth(m_province->edit()->fontMetrics().averageCharWidth() * (provinceChars + 4));
    auto* postCode = entry(organization, "postalCode", 10);
    postCode->setMaximumWidth(postCode->fontMetrics().averageCharWidth() * 14);
    m_country = new qt::LookupEntryWidget(lookup, lookupLayout(), store::topic::country, qt::LookupMode::Description,
                                          services, organization);
    m_country->setObjectName("country");
    m_country->edit()->setMaxLength(countryChars);
    m_country->edit()->setMinimumWidth(m_country->edit()->fontMetrics().averageCharWidth() * (countryChars + 2));
    auto* org = new QGridLayout(organization);
    org->addWidget(prompt(namePrompt, l, name1, organization), 0, 0);
    org->addWidget(name1, 0, 1, 1, 3);
    org->addWidget(name2, 1, 1, 1, 3);
    org->addWidget(prompt(addressPrompt, l, addr1, organization), 2, 0);
    org->addWidget(addr1, 2, 1, 1, 3);
    org->addWidget(addr2, 3, 1, 1, 3);
    org->addWidget(prompt(cityPrompt, l, city, organization), 4, 0);
    org->addWidget(city, 4, 1, 1, 3);
    org->addWidget(prompt(provincePrompt, l, m_province->edit(), organization), 5, 0);
    org->addWidget(m_province, 5, 1, Qt::AlignLeft);
    org->addWidget(prompt(postalCodePrompt, l, postCode, organization), 5, 2, Qt::AlignRight);
    org->addWidget(postCode, 5, 3, Qt::AlignLeft);
    org->addWidget(prompt(countryPrompt, l, m_country->edit(), organization), 6, 0);
    org->addWidget(m_country, 6, 1, 1, 3);
    org->setColumnStretch(3, 1);

    bindLine(field(store::tra("NAME01")), name1);
    bindLine(field(store::tra("NAME02")), name2);
    bindLine(field(store::tra("ADDR01")), addr1);
    bindLine(field(store::tra("ADDR02")), addr2);
    bindLine(field(store::tra("CITY")), city);
    bindLine(field(store::tra("POSTCODE")), postCode);
    return organization;
}

// Lays out the contacts and binds them in the order of the bind calls, which is separate from
// their place in the grid. The salutation buttons have no bind call; their choice reaches TECHSEX
// through its mirror.
QGroupBox* UpdateTransmitterWindow::buildContacts(QWidget* parent, Language l)
{
    auto& lookupFile = m_files->file(store::FileId::Lookup);
    auto* contacts = new QGroupBox(QString::fromStdString(contactsGroup.in(l)), parent);
    contacts->setObjectName("contactsGroup");
    const auto languages = transmitterList(TransmitterList::Language, lookupFile);
    auto* language = choice(contacts, "language", languages);
    auto* fax = entry(contacts, "fax", 14);
    auto* email = entry(contacts, "email", 40);
    auto* salutation = new QGroupBox(QString::fromStdString(salutationGroup.in(l)), contacts);
    salutation->setObjectName("salutationGroup");
    // Radio buttons exclude each other among siblings, so both must have the salutation box as
    // parent. That also keeps them apart from any radio button added elsewhere on the form.
    m_male = new QRadioButton(QString::fromStdString(maleCaption.in(l)), salutation);
    m_male->setObjectName("male");
    m_female = new QRadioButton(QString::fromStdString(femaleCaption.in(l)), salutation);
    m_female->setObjectName("female");
    auto* salutationLayout = new QHBoxLayout(salutation);
    salutationLayout->addWidget(m_male);
    salutationLayout->addWidget(m_female);
    salutationLayout->addStretch(1);
    auto* techName = entry(contacts, "technicalName", 22);
    auto* techPhone = entry(contacts, "technicalPhone", 14);
    auto* techExtension = digitsEntry(contacts, "technicalExtension", 4);
    auto* acctgName = entry(contacts, "accountingName", 22);
    auto* acctgPhone = entry(contacts, "accountingPhone", 14);
    auto* acctgExtension = digitsEntry(contacts, "accountingExtension", 4);
    auto* con = new QGridLayout(contacts);
    con->addWidget(prompt(languagePrompt, l, language, contacts), 0, 0);
    con->addWidget(language, 0, 1);
    con->addWidget(prompt(faxPrompt, l, fax, contacts), 0, 2, Qt::AlignRight);
    con->addWidget(fax, 0, 3, 1, 2);
    con->addWidget(prompt(emailPrompt, l, email, contacts), 1, 0);
    con->addWidget(email, 1, 1, 1, 4);
    con->addWidget(salutation, 2, 0, 1, 2);
    con->addWidget(prompt(technicalPrompt, l, techName, contacts), 3, 0);
    con->addWidget(techName, 3, 1);
    con->addWidget(prompt(telephonePrompt, l, techPhone, contacts), 3, 2, Qt::AlignRight);
    con->addWidget(techPhone, 3, 3);
    con->addWidget(prompt(extensionPrompt, l, techExtension, contacts), 3, 4, Qt::AlignRight);
    con->addWidget(techExtension, 3, 5);
    con->addWidget(prompt(accountingPrompt, l, acctgName, contacts), 4, 0);
    con->addWidget(acctgName, 4, 1);
    con->addWidget(prompt(telephonePrompt, l, acctgPhone, contacts), 4, 2, Qt::AlignRight);
    con->addWidget(acctgPhone, 4, 3);
    con->addWidget(prompt(extensionPrompt, l, acctgExtension, contacts), 4, 4, Qt::AlignRight);
    con->addWidget(acctgExtension, 4, 5);
    con->setColumnStretch(1, 1);

    // The codes must come from the same list that filled the box, as a choice is matched to its
    // code by position.
    bindChoice(field(store::tra("LANGUAGEISFRENCH")), language, languages.codes);
    bindTelephone(field(store::tra("TECHFAX")), fax);
    bindLine(field(store::tra("TECHEMAIL")), email);
    bindLine(field(store::tra("TECHNAME")), techName);
    bindTelephone(field(store::tra("TECHPHONE")), techPhone);
    bindLine(field(store::tra("TECHEXTENSION")), techExtension, 4);
    bindLine(field(store::tra("ACCTGNAME")), acctgName);
    bindTelephone(field(store::tra("ACCTGPHONE")), acctgPhone);
    bindLine(field(store::tra("ACCTGEXTENSION")), acctgExtension, 4);
    // Entries listed here are emptied by showSpecialControls when they show a bare "0", so a
    // number not yet given looks blank.
    m_blankWhenZero.push_back(techExtension);
    return contacts;
}

QGroupBox* UpdateTransmitterWindow::buildFederal(QWidget* parent, Language l)
{
    auto& lookupFile = m_files->file(store::FileId::Lookup);
    auto* federal = new QGroupBox(QString::fromStdString(federalGroup.in(l)), parent);
    federal->setObjectName("federalGroup");
    auto* fedNumber = digitsEntry(federal, "federalNumber", 6);
    const auto fedDataTypes = transmitterList(TransmitterList::FedDataType, lookupFile);
    const auto fedTypes = transmitterList(TransmitterList::FedTransmitterType, lookupFile);
    auto* fedDataType = choice(federal, "federalDataType", fedDataTypes);
    auto* fedType = choice(federal, "federalTransmitterType", fedTypes);
    auto* fed = new QGridLayout(federal);
    fed->addWidget(prompt(numberPrompt, l, fedNumber, federal), 0, 0);
    auto* fedNumberRow = new QHBoxLayout;
    // The prefix is a label beside the entry and not part of its text, so the bound field receives
    // only the digits typed.
    fedNumberRow->addWidget(new QLabel(QString::fromStdString(federalPrefix.in(l)), federal));
    fedNumberRow->addWidget(fedNumber);
    fedNumberRow->addStretch(1);
    fed->addLayout(fedNumberRow, 0, 1);
    fed->addWidget(prompt(dataTypePrompt, l, fedDataType, federal), 1, 0);
    fed->addWidget(fedDataType, 1, 1);
    fed->addWidget(prompt(transmitterTypePrompt, l, fedType, federal), 2, 0);
    fed->addWidget(fedType, 2, 1);
    fed->setColumnStretch(1, 1);

    bindLine(field(store::tra("FEDMMNUMBER")), fedNumber, 6);
    bindChoice(field(store::tra("FEDDATATYPE")), fedDataType, fedDataTypes.codes);
    bindChoice(field(store::tra("FEDTRANSMITTERTYPE")), fedType, fedTypes.codes);
    m_blankWhenZero.push_back(fedNumber);
    return federal;
}

// The account the sender logs in with, as the upload of today names it.
QGroupBox* UpdateTransmitterWindow::buildLogin(QWidget* parent, Language l)
{
    auto* login = new QGroupBox(QString::fromStdString(loginGroup.in(l)), parent);
    login->setObjectName("loginGroup");
    const auto loginKinds = loginKindList(l);
    auto* loginKind = choice(login, "loginKind", loginKinds);
    auto* loginAccount = entry(login, "loginAccount", 15);
    // Created empty. showLoginPattern fills it with the pattern for the chosen account kind, both
    // when a record is shown and when the choice changes.
    m_loginPattern = new QLabel(login);
    m_loginPattern->setObjectName("loginPattern");
    auto* repId = entry(login, "repId", 7);
    auto* log = new QGridLayout(login);
    log->addWidget(prompt(loginKindPrompt, l, loginKind, login), 0, 0);
    log->addWidget(loginKind, 0, 1, 1, 2);
    log->addWidget(prompt(loginAccountPrompt, l, loginAccount, login), 1, 0);
    log->addWidget(loginAccount, 1, 1);
    log->addWidget(m_loginPattern, 1, 2);
    log->addWidget(prompt(repIdPrompt, l, repId, login), 2, 0);
    log->addWidget(repId, 2, 1);
    log->setColumnStretch(2, 1);

    bindChoice(field(store::tra("LOGINKIND")), loginKind, loginKinds.codes);
    bindLine(field(store::tra("LOGINACCOUNT")), loginAccount);
    bindLine(field(store::tra("REPID")), repId);
    // Kept for showLoginPattern. The codes have to stay in the order of the box's items, since
    // they are looked up by its current index.
    m_loginKind = loginKind;
    m_loginCodes = loginKinds.codes;
    return login;
}

QGroupBox* UpdateTransmitterWindow::buildSerials(QWidget* parent, Language l)
{
    auto* serials = new QGroupBox(QString::fromStdString(serialGroup.in(l)), parent);
    serials->setObjectName("serialGroup");
    auto* laser = digitsEntry(serials, "serialLaser", 13);
    auto* diskFiling = digitsEntry(serials, "serialDiskFiling", 13);
    auto* ser = new QGridLayout(serials);
    ser->addWidget(prompt(laserPrompt, l, laser, serials), 0, 0);
    ser->addWidget(laser, 0, 1);
    ser->addWidget(prompt(diskFilingPrompt, l, diskFiling, serials), 1, 0);
    ser->addWidget(diskFiling, 1, 1);
    // Column 2 holds no widget. Giving it the spare width keeps the two entries beside their
    // prompts when the window grows.
    ser->setColumnStretch(2, 1);

    bindLine(field(store::tra("SERIAL_R3_LASER")), laser, 13);
    bindLine(field(store::tra("SERIAL_R3_MFILE")), diskFiling, 13);
    return serials;
}

QGroupBox* UpdateTransmitterWindow::buildQuebec(QWidget* parent, Language l)
{
    auto& lookupFile = m_files->file(store::FileId::Lookup);
    auto* quebec = new QGroupBox(QString::fromStdString(quebecGroup.in(l)), parent);
    quebec->setObjectName("quebecGroup");
    auto* queNumber = digitsEntry(quebec, "quebecNumber", 6);
    auto* enterprise = entry(quebec, "enterpriseNumber", 10);
    const auto queDataTypes = transmitterList(TransmitterList::QueDataType, lookupFile);
    const auto queTypes = transmitterList(TransmitterList::QueTransmitterType, lookupFile);
    const auto slipSources = transmitterList(TransmitterList::QueSlipSource, lookupFile);
    auto* queDataType = choice(quebec, "quebecDataType", queDataTypes);
    // Not bound below, because the text carries " RS " while the field holds a number;
    // takeIdentifier converts between them. The limit of 18 is the full picture: ten digits, four
    // characters for " RS " and four digits.
    m_queIdentifier = entry(quebec, "quebecIdentifier", 18);
    m_queIdentifier->setMaxLength(18);
    // Accepts up to ten digits, an optional RS in either case and up to four more digits, with
    // spaces allowed between them. So "12345678900001" and "1234567890 rs 0001" both pass, and no
    // more than 14 digits can be entered.
    m_queIdentifier->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^ *([0-9] *){0,10}([Rr] *[Ss] *)?([0-9] *){0,4}$")), m_queIdentifier));
    auto* queType = choice(quebec, "quebecTransmitterType", queTypes);
    auto* slipSource = choice(quebec, "quebecSlipSource", slipSources);
    auto* que = new QGridLayout(quebec);
    que->addWidget(prompt(numberPrompt, l, queNumber, quebec), 0, 0);
    auto* queNumberRow = new QHBoxLayout;
    queNumberRow->addWidget(new QLabel(QString::fromStdString(quebecPrefix.in(l)), quebec));
    queNumberRow->addWidget(queNumber);
    queNumberRow->addStretch(1);
    que->addLayout(queNumberRow, 0, 1);
    que->addWidget(prompt(enterprisePrompt, l, enterprise, quebec), 1, 0);
    que->addWidget(enterprise, 1, 1, Qt::AlignLeft);
    que->addWidget(prompt(dataTypePrompt, l, queDataType, quebec), 2, 0);
    que->addWidget(queDataType, 2, 1);
    que->addWidget(prompt(identifierPrompt, l, m_queIdentifier, quebec), 3, 0);
    que->addWidget(m_queIdentifier, 3, 1, Qt::AlignLeft);
    que->addWidget(prompt(transmitterTypePrompt, l, queType, quebec), 4, 0);
    que->addWidget(queType, 4, 1);
    que->addWidget(prompt(slipSourcePrompt, l, slipSource, quebec), 5, 0);
    que->addWidget(slipSource, 5, 1);
    que->setColumnStretch(1, 1);

    bindLine(field(store::tra("QUENPNUMBER")), queNumber, 6);
    bindLine(field(store::tra("QUEENTERPRISENUM")), enterprise);
    bindChoice(field(store::tra("QUEDATATYPE")), queDataType, queDataTypes.codes);
    bindChoice(field(store::tra("QUETRANSMITTERTYPE")), queType, queTypes.codes);
    bindChoice(field(store::tra("QUERELEVESOURCE")), slipSource, slipSources.codes);
    return quebec;
}

// Connects the controls that have no binding. Each handler ends by writing a mirror, since that is
// the way its value gets to the bound field; a handler that skipped it would change the screen but
// not the field.
void UpdateTransmitterWindow::connectSpecialControls()
{
    // The rules see the new province first, because their answer says whether the country is now
    // fixed by it. Code and row id go to separate fields and are written together so that they
    // keep naming the same province. The country is adjusted last.
    connect(m_province, &qt::LookupEntryWidget::committed, this, [this](std::int64_t id) {
        const auto state = m_form.setProvince(m_province->code(), id);
        setMirror(m_provMirror, m_province->code());
        setMirrorNumber(m_provIdMirror, id);
        countryFollows(state);
    });
    connect(m_country, &qt::LookupEntryWidget::committed, this, [this](std::int64_t id) {
        m_form.setCountry(id);
        setMirrorNumber(m_countryIdMirror, id);
    });
    connect(m_loginKind, &QComboBox::currentIndexChanged, this, [this] { showLoginPattern(); });
    // Changing from one button to the other makes both emit toggled, one with false and one with
    // true. Acting only on true means the button being left cannot overwrite the new value.
    connect(m_male, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMirror(m_techSexMirror, "M");
    });
    connect(m_female, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMirror(m_techSexMirror, "F");
    });
    // Puts the bare digits into the mirror and rewrites the entry in its full picture: typing
    // "123" leaves "123" in the mirror and shows "0000000000 RS 0123". An empty entry is handled
    // apart because std::stoll throws on an empty string; 14 digits fit easily in its result.
    auto takeIdentifier = [this] {
        const auto digits = digitsOf(m_queIdentifier->text());
        setMirror(m_queIdentifierMirror, digits);
        m_queIdentifier->setText(digits.empty() ? QString()
                                                : QString::fromStdString(identifierText(std::stoll(digits))));
    };
    connect(m_queIdentifier, &QLineEdit::editingFinished, this, takeIdentifier);
    // Enter is OK here as in the other entries, with the value just typed.
    connect(m_queIdentifier, &QLineEdit::returnPressed, this, [this, takeIdentifier] {
        // QLineEdit emits returnPressed before editingFinished. Without this call ok() would still
        // find the previous value in the mirror.
        takeIdentifier();
        ok();
    });
}

// Makes a hidden line edit bound to the field, which lets a special control use the same path as
// an ordinary entry. The body owns it, and its object name is built from the field's name.
QLineEdit* UpdateTransmitterWindow::mirror(records::FieldRef field)
{
    auto* edit = new QLineEdit(body());
    edit->setObjectName(QStringLiteral("mirror_%1")
                            .arg(QString::fromLatin1(field.name.data(), static_cast<qsizetype>(field.name.size()))));
    // The edit is in no layout, so unless hidden it would appear over the corner of the body once
    // the window is shown.
    edit->hide();
    bindLine(m_files->file(store::FileId::Transmitter).def().fieldIndex(field), edit);
    return edit;
}

void UpdateTransmitterWindow::setMirror(QLineEdit* mirror, const std::string& value)
{
    mirror->setText(QString::fromStdString(value));
}

// Zero is written as "0", not as an empty text. The identifier, which is to be blank when absent,
// therefore goes through setMirror.
void UpdateTransmitterWindow::setMirrorNumber(QLineEdit* mirror, std::int64_t value)
{
    mirror->setText(QString::number(value));
}

// Used by create for a new record, after its session is open. The defaults go into the record
// first; the special controls then read them from there, as no binding fills them.
void UpdateTransmitterWindow::setNewRecordDefaults(const shell::GlobalValues& globals)
{
    m_form.setNewRecordDefaults(globals);
    // The form starts with these values: Cancel right away changes nothing.
    session().takeShownValues();
    showSpecialControls();
}

// When the province fixes the country, both the visible entry and its mirror take the given row,
// so screen and field agree. When it does not, the country already chosen stays and the entry is
// merely opened for editing, provided the session allows editing at all.
void UpdateTransmitterWindow::countryFollows(const CountryState& state)
{
    if (state.locked) {
        m_country->setRowId(state.rowId);
        setMirrorNumber(m_countryIdMirror, state.rowId);
    }
    m_country->setEnabled(session().editable() && !state.locked);
}

void UpdateTransmitterWindow::shown() { showSpecialControls(); }

// Fills everything the plain bindings do not cover from the session's record. It runs each time
// the form is shown and again after the defaults of a new record, so it must give the same result
// when repeated.
void UpdateTransmitterWindow::showSpecialControls()
{
    if (!m_province)
        return;
    auto& rec = session().record();
    setMirror(m_provMirror, std::string(rec.text(store::tra("PROV"))));
    setMirrorNumber(m_provIdMirror, rec.number(store::tra("PDL_PROV")));
    setMirrorNumber(m_countryIdMirror, rec.number(store::tra("PDL_COUNTRY")));
    setMirror(m_techSexMirror, std::string(rec.text(store::tra("TECHSEX"))));
    // A zero identifier leaves the mirror empty, in line with identifierText, which shows a blank
    // entry for zero.
    setMirror(m_queIdentifierMirror,
              rec.number(store::tra("QUEIDENTIFIER")) ? std::to_string(rec.number(store::tra("QUEIDENTIFIER")))
                                                      : std::string());

    m_province->setRowId(rec.number(store::tra("PDL_PROV")));
    // A row id the lookup file does not know (or no lookup file): the stored code as it is.
    if (m_province->rowId() == 0 && !rec.text(store::tra("PROV")).empty())
        m_province->setCode(std::string(rec.text(store::tra("PROV"))));
    m_country->setRowId(rec.number(store::tra("PDL_COUNTRY")));
    m_country->setEnabled(session().editable() && !m_form.countryLocked());

    const std::string sex(rec.text(store::tra("TECHSEX")));
    // Neither button when the stored value is neither: the file's check will say so.
    for (auto* button : {m_male, m_female}) {
        // Qt refuses to uncheck the checked button of an exclusive group. Exclusivity is lifted
        // while both are cleared and restored once the stored value is set; otherwise a button
        // from the value shown before could stay checked.
        button->setAutoExclusive(false);
        button->setChecked(false);
    }
    m_male->setChecked(sex == "M");
    m_female->setChecked(sex == "F");
    for (auto* button : {m_male, m_female})
        button->setAutoExclusive(true);
    // Checking a button above runs its toggled handler, which writes the mirror too. Writing the
    // stored value last makes sure the mirror ends with what the record holds, even when it is
    // neither M nor F.
    setMirror(m_techSexMirror, sex);

    m_queIdentifier->setText(QString::fromStdString(identifierText(rec.number(store::tra("QUEIDENTIFIER")))));
    showLoginPattern();
    // Only a text of exactly "0" is cleared. This has to run after the bound entries have received
    // their values, or there would be no zero to find.
    for (auto* edit : m_blankWhenZero)
        if (edit->text() == QStringLiteral("0"))
            edit->clear();
}

// Shows the account pattern for the selected kind. With nothing selected the index is -1, and the
// bounds check then passes an empty code instead of reading outside the list.
void UpdateTransmitterWindow::showLoginPattern()
{
    const int at = m_loginKind ? m_loginKind->currentIndex() : -1;
    const std::string code = at >= 0 && at < static_cast<int>(m_loginCodes.size())
        ? m_loginCodes[static_cast<std::size_t>(at)]
        : std::string();
    m_loginPattern->setText(QString::fromStdString(loginAccountPattern(code, language())));
}

void UpdateTransmitterWindow::help()
{
    // showHelp may be unset in the desktop context; asking for help then does nothing.
    if (m_ctx.showHelp)
        m_ctx.showHelp(helpTopic);
}

}  // namespace nr4::maintenance
