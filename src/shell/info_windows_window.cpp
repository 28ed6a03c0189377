/*
 * Builds the guides, gateway and about windows and registers a factory for each under the name of
 * its menu command. A factory reads the shared values when it runs, and the window takes its texts
 * once in its constructor, so a change of language or brand shows only in windows opened later.
 * Links are labels given an address and an opener, which is passed down from the registration. The
 * helpers at the top convert texts, build the row of buttons and close a window together with the
 * frame around it.
 */
#include "shell/info_windows_window.h"

#include "platform/ui/message.h"
#include "shell/qt_desktop.h"
#include "shell/texts.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace nr4::shell {

namespace {

QString q(const Text& text, Language language) { return QString::fromStdString(text.in(language)); }

// The length is passed along because a view need not end in a null character; the bytes are read
// as UTF-8.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// These windows live inside the frame: closing one closes its frame window too.
void closeDocument(QWidget* window)
{
    // The cast gives null when the window has no parent or a parent of another kind; the window is
    // then closed directly. Inside the frame, closing only the inner widget would leave its empty
    // subwindow behind.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

QPushButton* closeButton(QWidget* window, const QString& caption)
{
    auto* button = new QPushButton(caption, window);
    button->setObjectName("Close");
    button->setDefault(true);
    // The window is also the context of the connection, so the captured pointer is not used once
    // the window is gone.
    QObject::connect(button, &QPushButton::clicked, window, [window] { closeDocument(window); });
    return button;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    // The row has no owner yet; the caller must add it to a layout, which then takes it over. The
    // stretch in front pushes the buttons to the right edge.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (auto* b : buttons)
        row->addWidget(b);
    return row;
}

// The tax authority's pages.
const Text kGuideUrl{
    "https://www.canada.ca/en/revenue-agency/services/forms-publications/publications/t4061.html",
    "https://www.canada.ca/fr/agence-revenu/services/formulaires-publications/publications/t4061.html"};
// Neighbouring literals join into one address, and only the comma parts English from French. A
// comma added or lost within a split address would change which text belongs to which language.
const Text kFilingUrl{
    "https://www.canada.ca/en/revenue-agency/services/e-services/filing-information-returns-electronically-t4-t5-other-types-returns-overview.html",
    "https://www.canada.ca/fr/agence-revenu/services/services-electroniques/"
    "produire-declarations-renseignements-voie-electronique-t4-t5-autres-genres-declarations-apercu.html"};
const Text kGatewayUrl{
    "https://www.canada.ca/en/revenue-agency/services/e-services/filing-information-returns-electronically-t4-t5-other-types-returns-overview/"
    "filing-information-returns-electronically-t4-t5-other-types-returns-file.html",
    "https://www.canada.ca/fr/agence-revenu/services/services-electroniques/produire-declarations-renseignements-voie-electronique-t4-t5-autres-genres-declarations-apercu/"
    "produire-declarations-renseignements-voie-electronique-t4-t5-autres-genres-declarations-comment-produire.html"};

const Text kGuidesTitle = ourFrench("Internet Guides", "Guides sur Internet");
const Text kGuideLink
    = ourFrench("Non-Resident Withholding Tax Guide", "Guide de la retenue d'impôt des non-résidents");
const Text kFilingLink = ourFrench("Filing via internet", "Support Internet - Fédéral");
const Text kGuidesClose = ourFrench("&Close", "&Fermer");

const Text kGatewayTitle{"InternetGateway", "Passerelle Internet"};
const Text kGatewayText{"To file via the internet, go here", "Pour déposer via l'internet, allez ici"};
const Text kGatewayLink{"Canada Revenue Agency", "Fédéral"};
const Text kGatewayClose{"&Close", "&Fermer"};

const Text kAboutClose{"Close", "Annuler"};
const Text kAboutLegal{"&Legal", "&Légal"};
const Text kLegalTitle{"Legal Stuff", "Légal"};
const Text kTelephone{"Telephone", "Téléphone"};
const Text kFax{"Fax", "Télécopieur"};
const Text kEmail{"E-mail", "Courriel"};
const Text kWebSite{"Web site", "Site Web"};
// Used for the label in the about window and for the first line of both legal notices, so a change
// here reaches all of them.
constexpr std::string_view kVersion = "NR4  version  2016.00";
const Text kDescription{
    "Preparation of the NR4 information return for amounts paid or credited to non-residents of Canada",
    "Préparation de la déclaration de renseignements NR4 des sommes payées ou créditées à des non-résidents du Canada"};

// The maker and the brand. Telephone numbers are in the 555-01xx range and the
// addresses on the ".example" domain, both set aside for examples, so that no
// one is ever sent to a stranger.
struct Contact {
    // The only field that depends on the language; the others are shown alike in English and
    // French.
    Text title;
    // These views point at string literals, which last for the whole run. A contact filled from
    // temporary strings would be left with dangling views.
    std::string_view programName;
    std::string_view company;
    std::string_view street;
    std::string_view place;
    std::string_view telephone;
    std::string_view fax;
    // The bare address, as shown to the user; the about window puts "mailto:" in front for the
    // link.
    std::string_view email;
    // Serves as both the visible text and the target of the link, so it has to include the scheme.
    std::string_view web;
};

// The contact shown when ravikBrand is off, which is its default.
const Contact kMaker{{"About Kestrin", "À propos Kestrin"},
                     "Kestrin NR4",
                     "Kestrin Software",
                     "100 Sample Street, Suite 200",
                     "Ottawa ON  K2P 5X0",
                     "(613) 555-0142",
                     "(613) 555-0143",
                     "support@kestrin.example",
                     "https://www.kestrin.example"};

const Contact kBrand{{"About Ravik", "À propos de Ravik"},
                     "Ravik NR4",
                     "Ravik",
                     "250 Example Road, Unit 12",
                     "Toronto ON  M5V 9Z9",
                     "(416) 555-0188",
                     "(416) 555-0189",
                     "help@ravik.example",
                     "https://www.ravik.example"};

std::string legalNotice(const Contact& contact, Language language)
{
    const std::string owner(contact.company);
    if (language == Language::French)
        return std::string(kVersion) + "|Copyright © 2016 " + owner
            + ". Tous droits réservés.||"
              "Ce logiciel est concédé sous licence, et non vendu, pour l'usage du bureau du titulaire "
              "de la licence. Il peut être installé sur les postes qui partagent les répertoires de données "
              "du titulaire; il ne peut être copié pour d'autres, revendu ni modifié.||"
              "Le logiciel est fourni « tel quel », sans garantie d'aucune sorte. Le titulaire demeure "
              "responsable des déclarations, feuillets et sommaires produits auprès de l'Agence du revenu "
              "du Canada et doit les vérifier avant de les produire. La responsabilité de "
            + owner + " se limite au prix payé pour la licence.";
    // Any language other than French ends here. Starting from a std::string lets the literals
    // after it be joined with +.
    return std::string(kVersion) + "|Copyright © 2016 " + owner
        + ". All rights reserved.||"
          "This program is licensed, not sold, for use by the licensee's office. It may be installed on "
          "the stations that share the licensee's data directories; it may not be copied for others, "
          "resold or changed.||"
          "The program is provided \"as is\", without warranty of any kind. The licensee remains "
          "responsible for the returns, slips and summaries filed with the Canada Revenue Agency and "
          "must check them before filing. The liability of "
        + owner + " is limited to the fee paid for the licence.";
}

}  // namespace

// The parameter en carries whatever language the caller passes, French included; the texts and the
// addresses both follow it.
GovtGuidesWindow::GovtGuidesWindow(Language en, UrlOpener opener, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("GovtGuides");
    setWindowTitle(q(kGuidesTitle, en));
    // The opener is copied into each link, not moved, since the second link needs it too.
    auto* guide = new LinkLabel(q(kGuideLink, en), kGuideUrl.in(en), opener, this);
    guide->setObjectName("Guide");
    auto* filing = new LinkLabel(q(kFilingLink, en), kFilingUrl.in(en), opener, this);
    filing->setObjectName("Filing");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(10);
    layout->addWidget(guide);
    layout->addWidget(filing);
    layout->addSpacing(8);
    layout->addLayout(buttonRow({closeButton(this, q(kGuidesClose, en))}));
}

InternetGatewaysWindow::InternetGatewaysWindow(Language language, UrlOpener opener, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("InternetGateways");
    setWindowTitle(q(kGatewayTitle, language));
    auto* text = new QLabel(q(kGatewayText, language), this);
    text->setObjectName("Text");
    // The opener can be moved because this is its last use here; a second link added below would
    // need a copy taken first.
    auto* link = new LinkLabel(q(kGatewayLink, language), kGatewayUrl.in(language), std::move(opener), this);
    link->setObjectName("Gateway");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(10);
    layout->addWidget(text);
    // The spacing sets the link 16 pixels in from the text above, and the stretch after it keeps
    // it at its own width on the left.
    auto* indented = new QHBoxLayout;
    indented->addSpacing(16);
    indented->addWidget(link);
    indented->addStretch(1);
    layout->addLayout(indented);
    layout->addSpacing(8);
    layout->addLayout(buttonRow({closeButton(this, q(kGatewayClose, language))}));
}

AboutWindow::AboutWindow(DesktopContext& ctx, UrlOpener opener, QWidget* parent)
    : QWidget(parent)
{
    // One copy of the values, so that language and brand come from the same moment even if another
    // thread changes them meanwhile.
    const auto values = ctx.globals.get();
    const auto language = values.language;
    // Refers to one of the two constants above, not to the local copy of the values.
    const Contact& contact = values.ravikBrand ? kBrand : kMaker;
    setObjectName("AboutWindow");
    setWindowTitle(q(contact.title, language));

    auto* name = new QLabel(q(contact.programName), this);
    name->setObjectName("ProgramName");
    QFont big = name->font();
    // The size is relative to the default font: 10 points become 16, and a larger default grows in
    // step.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    auto* description = new QLabel(q(kDescription, language), this);
    // Without wrapping, this long sentence on one line would set the minimum width of the window.
    description->setWordWrap(true);
    auto* version = new QLabel(q(kVersion), this);
    version->setObjectName("Version");
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* company = new QLabel(q(contact.company), this);
    company->setObjectName("Company");
    QFont bold = company->font();
    bold.setBold(true);
    company->setFont(bold);
    auto* address = new QLabel(q(contact.street) + "\n" + q(contact.place), this);
    address->setObjectName("Address");
    // The user can select the address with the mouse and copy it.
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    int row = 0;
    // Adds one caption and value to the grid and moves on to the next row, so the order of the
    // calls below is the order on screen. The names come in pairs: the value "Fax" has the caption
    // "FaxLabel". The value's name is set here, so callers need not name it.
    auto addLine = [&](const Text& label, const char* objectName, QWidget* value) {
        auto* caption = new QLabel(q(label, language), this);
        caption->setObjectName(QString(objectName) + "Label");
        value->setObjectName(objectName);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    };
    auto selectable = [this](std::string_view text) {
        auto* label = new QLabel(q(text), this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    addLine(kTelephone, "Telephone", selectable(contact.telephone));
    addLine(kFax, "Fax", selectable(contact.fax));
    addLine(kEmail, "Email", new LinkLabel(q(contact.email), "mailto:" + std::string(contact.email), opener, this));
    addLine(kWebSite, "WebSite", new LinkLabel(q(contact.web), std::string(contact.web), opener, this));
    // Column 2 holds nothing and takes all the spare width, which keeps the values close to their
    // captions when the window is widened.
    grid->setColumnStretch(2, 1);

    auto* legal = new QPushButton(q(kAboutLegal, language), this);
    legal->setObjectName("Legal");
    // Composed once, while the window is built, for the brand and language chosen above.
    const std::string notice = legalNotice(contact, language);
    const std::string legalTitle = kLegalTitle.in(language);
    // The title and the notice are captured by value because the click comes after these locals
    // are gone. The message interface is captured by reference, so the desktop context has to
    // outlive the window.
    connect(legal, &QPushButton::clicked, this,
            [&ui = ctx.ui, legalTitle, notice] { ui.show(ui::notice(legalTitle, notice)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(6);
    layout->addWidget(name);
    layout->addWidget(description);
    layout->addWidget(version);
    layout->addSpacing(4);
    layout->addWidget(rule);
    layout->addSpacing(4);
    layout->addWidget(company);
    layout->addWidget(address);
    layout->addSpacing(4);
    layout->addLayout(grid);
    layout->addSpacing(10);
    // Placed in the order given, so the legal button stands to the left of the closing one.
    layout->addLayout(buttonRow({legal, closeButton(this, q(kAboutClose, language))}));
}

void registerInfoWindows(WindowRegistry& registry, UrlOpener opener)
{
    // Each factory keeps its own copy of the opener, since it runs after this function has
    // returned and can run again for a later window. The language is read inside it, at opening
    // time, not at registration. The window is returned without a parent, for the caller to place.
    registry.add("?HELPGUIDES", [opener](DesktopContext& ctx) -> QWidget* {
        return new GovtGuidesWindow(ctx.globals.get().language, opener);
    });
    registry.add("?INTERNETGATEWAY", [opener](DesktopContext& ctx) -> QWidget* {
        return new InternetGatewaysWindow(ctx.globals.get().language, opener);
    });
    // Receives the whole context, not just a language, because it also needs the brand and the
    // message interface for the legal notice.
    registry.add("?HELPABOUT", [opener](DesktopContext& ctx) -> QWidget* { return new AboutWindow(ctx, opener); });
}

}  // namespace nr4::shell
