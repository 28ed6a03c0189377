/*
 * Lets the user add, change or view one operator of the Users file. create opens a file set of its
 * own, hands the users file to the constructor and then has the base form open the record; the
 * window is returned only when both steps succeed. The constructor lays out five entries and binds
 * them to fields of the record, which leaves the moving of values to the base form. The shared
 * pointer given to the base keeps the file set alive behind it.
 */
#include "maintenance/update_operator_window.h"

#include "shell/qt_window_services.h"
#include "shell/qt_controls.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/users_file.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace nr4::maintenance {
namespace {

using shell::controls::entry;
using shell::controls::prompt;

using shell::Text;

constexpr Text insertCaption{"Adding An Operator", "Ajouter un opérateur"};
constexpr Text changeCaption{"Changing Operator Data", "Modification des données d'opérateur"};
constexpr Text viewCaption = shell::ourFrench("View Record", "Consultation d'un enregistrement");
constexpr Text operatorPrompt{"&Operator", "&Opérateur"};
constexpr Text certifyTitlePrompt{"Certification title", "Titre d'attestation"};
constexpr Text contactGroup{"&Contact", "&Liaison"};
constexpr Text givenNamePrompt{"Given name", "Prénom"};
constexpr Text surnamePrompt{"Surname", "Nom de famille"};
constexpr Text telephonePrompt{"Telephone", "Téléphone"};
// No access letter: "&Operator" has the O, and Enter on the last field reaches OK.
constexpr Text okCaption{"OK"};
constexpr Text cancelCaption{"Cancel", "&Annuler"};

constexpr const char* helpTopic = "Operators.htm";
// The name is entered in fewer characters than the field holds.
constexpr int operatorNameEntry = 22;

qt::FormDeclaration formDeclaration(Language l)
{
    return {insertCaption.in(l), changeCaption.in(l), viewCaption.in(l), {}, okCaption.in(l), cancelCaption.in(l)};
}

}  // namespace

UpdateOperatorWindow* UpdateOperatorWindow::create(shell::DesktopContext& ctx, windows::FormMode mode, std::int64_t id)
{
    const auto language = ctx.globals.get().language;
    auto files = std::make_shared<store::FileSet>(ctx.globals.fileNamesSource());
    const auto opened = files->open(store::FileId::Users);
    // An opening can succeed and still carry a notice, so the message is shown in both cases; the
    // test after it gives up on a failure alone.
    if (!opened || opened.hasNotice())
        shell::windowServices(ctx, language).show(opened.failure());
    if (!opened)
        return nullptr;
    // This pointer aims at the users file inside the set but shares ownership of the whole set.
    // Whoever holds it keeps the set alive, so the local files pointer may go when create returns.
    std::shared_ptr<records::RecordFile> users(files, &files->file(store::FileId::Users));
    auto* form = new UpdateOperatorWindow(ctx, language, std::move(users), mode);
    // Nothing else holds the window yet, so a refused record means deleting it here, which also
    // drops its share of the file set.
    if (!form->open(id)) {
        delete form;
        return nullptr;
    }
    return form;
}

// users is copied to the base and not moved, because the body still reads the field definitions
// through it.
UpdateOperatorWindow::UpdateOperatorWindow(shell::DesktopContext& ctx, Language l,
                                           std::shared_ptr<records::RecordFile> users, windows::FormMode mode)
    : FormWindow(formDeclaration(l), users, mode, shell::windowServices(ctx, l))
    , m_ctx(ctx)
{
    const auto& def = users->def();
    auto* name = entry(body(), "operatorName", operatorNameEntry);
    auto* title = entry(body(), "certifyTitle", 22);
    auto* given = entry(body(), "givenName", 8);
    auto* surname = entry(body(), "surname", 14);
    auto* phone = entry(body(), "telephone", 14);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QGridLayout;
    top->addWidget(prompt(operatorPrompt, l, name, body()), 0, 0);
    top->addWidget(name, 0, 1);
    top->addWidget(prompt(certifyTitlePrompt, l, title, body()), 1, 0);
    top->addWidget(title, 1, 1);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);

    // The three contact entries were created on body(); adding them to a grid installed on the
    // group makes Qt reparent them to the group.
    auto* group = new QGroupBox(QString::fromStdString(contactGroup.in(l)), body());
    group->setObjectName("contactGroup");
    auto* grid = new QGridLayout(group);
    grid->addWidget(prompt(givenNamePrompt, l, given, group), 0, 0);
    grid->addWidget(given, 0, 1);
    grid->addWidget(prompt(surnamePrompt, l, surname, group), 1, 0);
    grid->addWidget(surname, 1, 1);
    grid->addWidget(prompt(telephonePrompt, l, phone, group), 2, 0);
    grid->addWidget(phone, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    layout->addStretch(1);

    // The entry limit of 22 goes to the binding as well as to the control. The other fields are
    // bound without a limit of their own.
    bindLine(def.fieldIndex(store::usr("USERNAME")), name, operatorNameEntry);
    bindLine(def.fieldIndex(store::usr("CERTIFYTITLE")), title);
    bindLine(def.fieldIndex(store::usr("CONTACTGIVENNAME")), given);
    bindLine(def.fieldIndex(store::usr("CONTACTSURNAME")), surname);
    bindTelephone(def.fieldIndex(store::usr("CONTACTPHONE")), phone);
}

void UpdateOperatorWindow::help()
{
    // showHelp may be empty; the request then does nothing.
    if (m_ctx.showHelp)
        m_ctx.showHelp(helpTopic);
}

}  // namespace nr4::maintenance
