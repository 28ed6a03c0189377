/*
 * Turns a qualified field name such as "PYR:SLIPCITY" into the English and French words shown for
 * it. findFieldCaption cuts the name at the colon, tableOf turns the prefix into the field tables
 * it stands for, and the first row of captions with one of those tables and the same name is the
 * answer. Both fieldCaption overloads rest on that search and turn a missing caption into an empty
 * string. The captions are constants and no call changes any state, so the calls need no order.
 */
#include "store/field_captions.h"

#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/transmitter_file.h"
#include "store/users_file.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace nr4::store {
namespace {

// A row is tied to a field table as well as a name, since one name can need different words:
// LANGUAGEISFRENCH is "Language" for PYR and TRA but "Correspondence in French?" for EMP. Captions
// need not be unique, as NAME_01 and NAME_02 of EMP both read "Name", so a caption cannot be
// turned back into its field. The first match wins, so a second row for the same field would never
// be found.
constexpr FieldCaption captions[] = {
    {pyr("DATAORGAMCXL"), "Type of the recipient data", "Type des données des bénéficiaires"},
    {pyr("USER_ID"), "Internal identifier", "Interne"},
    {pyr("SLIPNAME_01"), "Payer", "Payeur"},
    {pyr("SLIPNAME_02"), "Payer", "Payeur"},
    {pyr("FILERNAME_03"), "Payer", "Payeur"},
    {pyr("SLIPADDR_01"), "Address", "Adresse"},
    {pyr("SLIPADDR_02"), "Address", "Adresse"},
    {pyr("SLIPCITY"), "City", "Ville"},
    {pyr("SLIPPROV"), "Prov/State", "Prov/État"},
    {pyr("SLIPPCODE"), "Postal Code", "Code postal"},
    {pyr("SLIPCOUNTRY_CODE"), "Country", "Pays"},
    {pyr("INCCODE01"), "Income line 1 code", "Code de la ligne de revenu 1"},
    {pyr("INCCODE02"), "Income line 2 code", "Code de la ligne de revenu 2"},
    {pyr("CURRENCYCODE01"), "Income line 1 currency", "Devise de la ligne de revenu 1"},
    {pyr("CURRENCYCODE02"), "Income line 2 currency", "Devise de la ligne de revenu 2"},
    {pyr("NUMBERONFILE"), "Recipients on file", "Bénéficiaires totaux"},
    {pyr("NUMBERSLIPSNR"), "Number of NR4 slips", "Nombre des feuillets"},
    {pyr("ISESTATEORTRUST"), "Is this an estate or trust?", "Est-ce une succession ou une fiducie?"},
    {pyr("PERIODENDDATE"), "Period ending", "Fin de la période"},
    {pyr("NR_ACCTNUMBER"), "NR account number", "Numéro de compte de non-résident"},
    {pyr("LANGUAGEISFRENCH"), "Language", "Langue"},
    {pyr("REMITTERTYPE"), "Remitter type", "Type de remise"},
    {pyr("FILINGMETHOD"), "Filing method", "Mode de production"},
    {pyr("SUMMARYTYPE"), "Summary type", "Type de sommaire"},
    {pyr("TAXREMITTANCES"), "82 - Tax remittances for year", "82 - Versements d'impôt pour l'année"},
    {pyr("GROSSNR601_602"), "26 - Gross - NR601 & NR602", "26 - Revenu brut - NR601 et NR602"},
    {pyr("TAXNR601_602"), "28 - Tax - NR601 & NR602", "28 - Impôt - NR601 et NR602"},
    {pyr("MEMO"), "Memo", "Notes"},
    {pyr("CERTIFYDATE"), "Print date?", "Imprime la date?"},
    {pyr("CERTIFYDEFAULT"), "Use default title?", "Utilisez le titre implicite?"},
    {pyr("CERTIFYTITLE"), "Title", "Titre"},
    {pyr("CONTACTDEFAULT"), "Use default name?", "Utilisez le nom implicite?"},
    {pyr("CONTACTNAME"), "Name", "Nom"},
    {pyr("CONTACTPHONE"), "Telephone", "Téléphone"},
    {pyr("YEAR"), "Tax year", "Année d'imposition"},

    {emp("PAYERAUTOINC"), "Payer", "Payeur"},
    {emp("USER_ID"), "Identifier", "Code de tri"},
    {emp("NAME_01"), "Name", "Nom"},
    {emp("NAME_02"), "Name", "Nom"},
    {emp("ADDR_01"), "Address", "Adresse"},
    {emp("ADDR_02"), "Address", "Adresse"},
    {emp("CITY"), "City", "Ville"},
    {emp("PROV"), "Province", "Province"},
    {emp("PCODE"), "Postal code", "Code postal"},
    {emp("COUNTRY_CODE"), "Country", "Pays"},
    {emp("FOREIGNSIN"), "Tax identification number", "Numéro d'identification aux fins de l'impôt"},
    {empLater("SLIPINCCODE01"), "Income line 1 code", "Code de la ligne de revenu 1"},
    {empLater("SLIPINCCODE02"), "Income line 2 code", "Code de la ligne de revenu 2"},
    {empLater("SLIPCURRENCY01"), "Income line 1 currency", "Devise de la ligne de revenu 1"},
    {empLater("SLIPCURRENCY02"), "Income line 2 currency", "Devise de la ligne de revenu 2"},
    {empLater("CINKIND"), "Kind of Canadian number", "Genre de numéro canadien"},
    {empLater("CIN"), "Canadian identification number", "Numéro d'identification canadien"},
    {pyrLater("AMENDMENTNOTE"), "Amendment note", "Note de modification"},
    {emp("SURNAME_1"), "Surname", "Nom de famille"},
    {emp("GIVEN_1"), "Given name & initial", "Prénom & initiale"},
    {emp("INITIAL_1"), "Given name & initial", "Prénom & initiale"},
    {emp("SURNAME_2"), "Surname", "Nom de famille"},
    {emp("GIVEN_2"), "Given name & initial", "Prénom & initiale"},
    {emp("INITIAL_2"), "Given name & initial", "Prénom & initiale"},
    {emp("PRINT_NR"), "NR4 slip", "Feuillet NR4"},
    {emp("RCPTTYPE"), "Type", "Bénéficiaire"},
    {emp("REPORTCODE"), "Report type", "Type de déclaration"},
    {emp("LANGUAGEISFRENCH"), "Correspondence in French?", "Correspondence en français?"},
    {emp("TAXCOUNTRYCODE"), "Tax country", "Pays de résidence"},
    {emp("BOX16_GROSS"), "16 Gross income", "16 Revenu brut"},
    {emp("BOX17_WITHHELD"), "17 Tax withheld", "17 Impôt retenu"},
    {emp("BOX18_EXEMPTCODE"), "18 Exemption code", "18 Code d'exemption"},
    {emp("BOX26_GROSS"), "26 Gross income", "26 Revenu brut"},
    {emp("BOX27_WITHHELD"), "27 Tax withheld", "27 Impôt retenu"},
    {emp("BOX28_EXEMPTCODE"), "28 Exemption code", "28 Code d'exemption"},

    {tra("NAME01"), "Name", "Nom"},
    {tra("NAME02"), "Name", "Nom"},
    {tra("ADDR01"), "Address", "Adresse"},
    {tra("ADDR02"), "Address", "Adresse"},
    {tra("CITY"), "City", "Ville"},
    {tra("PROV"), "Prov/State", "Prov/État"},
    {tra("POSTCODE"), "Postal Code", "Code postal"},
    {tra("TECHSEX"), "Salutation", "Titre de civilité"},
    {tra("TECHNAME"), "Technical", "Technique"},
    {tra("TECHPHONE"), "Telephone", "Téléphone"},
    {tra("TECHEXTENSION"), "Extn", "Poste"},
    {tra("TECHEMAIL"), "E-Mail", "Courriel"},
    {tra("TECHFAX"), "Fax", "Télécopieur"},
    {tra("ACCTGNAME"), "Accounting", "Comptabilité"},
    {tra("ACCTGPHONE"), "Telephone", "Téléphone"},
    {tra("ACCTGEXTENSION"), "Extn", "Poste"},
    {tra("LANGUAGEISFRENCH"), "Language", "Langue"},
    {tra("FEDMMNUMBER"), "Transmitter number", "Numéro de transmetteur"},
    {tra("FEDDATATYPE"), "Type of data", "Type de données"},
    {tra("FEDTRANSMITTERTYPE"), "Transmitter type", "Genre de transmetteur"},
    {tra("QUENPNUMBER"), "Number", "Numéro"},
    {tra("QUEENTERPRISENUM"), "Enterprise number", "Numéro d'entreprise du Québec"},
    {tra("QUEIDENTIFIER"), "Identifier", "Numéro d'identification"},
    {tra("SERIAL_R3_LASER"), "Laser", "Laser"},
    {tra("SERIAL_R3_MFILE"), "Disk filing", "Disquette"},
    {tra("LOGINKIND"), "Filing account kind", "Genre de compte de transmission"},
    {tra("LOGINACCOUNT"), "Filing account number", "Numéro de compte de transmission"},
    {tra("REPID"), "RepID", "ID de représentant"},

    {usr("USERNAME"), "Operator", "Opérateur"},
    {usr("TAXOFFICE"), "Tax office", "Bureau d'impôt"},
    {usr("CERTIFYTITLE"), "Certification title", "Titre d'attestation"},
    {usr("CONTACTGIVENNAME"), "Given name", "Prénom"},
    {usr("CONTACTSURNAME"), "Surname", "Nom de famille"},
    {usr("CONTACTPHONE"), "Telephone", "Téléphone"},
};

// The declared table of the files whose fields go by this prefix.
// The declared tables of the prefix: the earliest layout and the later one
// that holds every field the later years add.
std::pair<const records::FieldDef*, const records::FieldDef*> tableOf(std::string_view prefix)
{
    // Three prefixes share one set of rows, so PYR2:SLIPCITY and P150:SLIPCITY both get "City".
    // The comparison is exact, so the caller must pass the prefix in capitals.
    if (prefix == "PYR" || prefix == "PYR2" || prefix == "P150")
        return {payerFields, payerAmendmentNoteFields.data()};
    // The two pointers serve as identities: the search compares them with the table of a row and
    // does not read fields through them.
    if (prefix == "EMP" || prefix == "EMP2" || prefix == "C150")
        return {recipientFields, recipientCanadianNumberFields.data()};
    // The null second pointer says that there is no later table, and the search then tests the
    // first one alone.
    if (prefix == "TRA")
        return {transmitterFields, nullptr};
    if (prefix == "USR")
        return {usersFields, nullptr};
    // A null first pointer marks an unknown prefix, so a new prefix needs a branch above before
    // its fields can have captions.
    return {nullptr, nullptr};
}

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has, and would run past a shorter b. The casts are needed because toupper is undefined
    // for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

// For "emp:City" the prefix becomes "EMP", tableOf gives the recipient tables, and "City" matches
// the row CITY, so the result holds "City" and "Ville". The pointer leads into captions, which
// lasts for the whole run: the caller may keep it and must not free it.
const FieldCaption* findFieldCaption(std::string_view qualifiedName)
{
    const auto colon = qualifiedName.find(':');
    // A name without a prefix is refused rather than searched for in every table, as names like
    // CITY and USER_ID occur in more than one.
    if (colon == std::string_view::npos)
        return nullptr;
    // A copy is taken because the view cannot be changed, and tableOf knows its prefixes in
    // capitals only.
    std::string prefix(qualifiedName.substr(0, colon));
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const auto [table, later] = tableOf(prefix);
    if (!table)
        return nullptr;
    // When the colon is the last character, substr starts at the very end and gives an empty name
    // instead of throwing.
    const auto name = qualifiedName.substr(colon + 1);
    // A row passes when its table is either the earliest or the later one, so fields added by
    // later years are found under the same prefix. The test of later keeps a null pointer from
    // taking part in the comparison for TRA and USR.
    for (const auto& c : captions)
        if ((c.field.table == table || (later && c.field.table == later)) && sameName(c.field.name, name))
            return &c;
    return nullptr;
}

std::string fieldCaption(std::string_view qualifiedName, Language language)
{
    const auto* caption = findFieldCaption(qualifiedName);
    // The text is copied out of the row, so the result does not depend on the table. An empty
    // result is the only sign that the field has no caption.
    return caption ? caption->in(language) : std::string();
}

std::string fieldCaption(const records::FileDef& def, int field, Language language)
{
    // Field numbers run from 0 to fieldCount() - 1. Testing the range first means that
    // qualifiedName is not asked for a field outside the layout, and such a number gives the same
    // empty string as a field without a caption.
    return field >= 0 && field < def.fieldCount() ? fieldCaption(def.qualifiedName(field), language) : std::string();
}

}  // namespace nr4::store
