/*
 * Checks a recipient record against the rules shared by its callers and derives the values that
 * depend on it: the slip flag, the name lines and the filed postal code. The checks return
 * nothing: each appends findings to the caller's vector, so one pass gathers the faults of several
 * fields and earlier findings stay. RecipientRules resolves field indexes once for a layout, and
 * its check() and checkCodes() build on the free functions here for provinces, addresses and
 * listed codes. checkYearFields() stands apart from check() and takes the year's description, so a
 * caller wanting both sets of rules calls both.
 */
#include "store/recipient_rules.h"

#include "store/field_captions.h"
#include "store/year_records.h"

#include "platform/text/windows1252.h"
#include "store/recipient_file.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace nr4::store {

// One positive box is enough, and the boxes are not summed: a negative amount neither makes a slip
// nor cancels one. With -50 in box 16 and 10 in box 26 the answer is true; with -50 alone it is
// false.
bool hasSlipData(const records::Record& recipient)
{
    for (records::FieldRef box : {store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"), store::emp("BOX26_GROSS"),
                                  store::emp("BOX27_WITHHELD")})
        if (recipient.number(box) > 0)
            return true;
    return false;
}

// The flag is overwritten both ways, so a recipient whose amounts were cleared goes back to 0.
// Call it after the amounts are set, since it looks at what the record holds at that moment.
void setSlipFlag(records::Record& recipient)
{
    recipient.setNumber(store::emp("PRINT_NR"), hasSlipData(recipient) ? 1 : 0);
}

namespace {

constexpr Bilingual recipientTypeField{"Recipient type", "Genre de bénéficiaire"};
constexpr Bilingual surnameField{"Surname", "Nom de famille"};
constexpr Bilingual secondSurnameField{"Surname of the second person", "Nom de famille de la deuxième personne"};
constexpr Bilingual nameLine1Field{"Name, line 1", "Nom, ligne 1"};
constexpr Bilingual countryField{"Country", "Pays"};
constexpr Bilingual taxCountryField{"Tax country", "Pays de résidence aux fins de l'impôt"};
constexpr Bilingual taxNumberField{"Tax identification number", "Numéro d'identification aux fins de l'impôt"};
constexpr Bilingual provinceLabel{"Province or state", "Province ou État"};
constexpr Bilingual postalCodeLabel{"Postal code", "Code postal"};
constexpr Bilingual amountsField{"Amounts", "Montants"};
// Indexed by person: entry 0 goes with INITIAL_1 and entry 1 with INITIAL_2, in the order of the
// index array in check().
constexpr Bilingual initialFields[2]
    = {{"Initial", "Initiale"}, {"Initial of the second person", "Initiale de la deuxième personne"}};
// Entry 0 is box 18 and entry 1 is box 28; checkExemptions() pairs them by index with its own
// array.
constexpr Bilingual exemptionFields[2] = {{"Box 18, exemption code", "Case 18, code d'exemption"},
                                          {"Box 28, exemption code", "Case 28, code d'exemption"}};

// The order matters twice: boxLabels runs parallel to it, and check() takes index / 2 as the slip
// line, so boxes 16 and 17 must stay at 0 and 1, and boxes 26 and 27 at 2 and 3.
constexpr records::FieldRef boxFields[4] = {store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"),
                                            store::emp("BOX26_GROSS"), store::emp("BOX27_WITHHELD")};
constexpr Bilingual boxLabels[4] = {{"Box 16, gross income", "Case 16, revenu brut"},
                                    {"Box 17, tax withheld", "Case 17, impôt retenu"},
                                    {"Box 26, gross income", "Case 26, revenu brut"},
                                    {"Box 27, tax withheld", "Case 27, impôt retenu"}};

constexpr Bilingual blankText{"Required, but blank.", "Obligatoire, mais vide."};
constexpr Bilingual recipientTypeText{"Must be 1 to 5 (now \"%Value\").",
                                      "Doit être de 1 à 5 (actuellement « %Value »)."};
constexpr Bilingual canadaTaxCountryText{"A non-resident's tax country cannot be Canada.",
                                         "Le pays de résidence d'un non-résident ne peut être le Canada."};
constexpr Bilingual negativeText{"Negative amount (%Value): it cannot be filed.",
                                 "Montant négatif (%Value) : il ne peut être produit."};
constexpr Bilingual provinceText{"\"%Value\" is not a province or territory of Canada.",
                                 "« %Value » n'est pas une province ou un territoire du Canada."};
constexpr Bilingual stateText{"\"%Value\" is not a state of the United States.",
                              "« %Value » n'est pas un État des États-Unis."};
constexpr Bilingual postalCodeText{"A Canadian postal code has the form A9A 9A9 (now \"%Value\").",
                                   "Un code postal canadien a la forme A9A 9A9 (actuellement « %Value »)."};
constexpr Bilingual countryText{"\"%Value\" is not a country code of the lookup list.",
                                "« %Value » n'est pas un code de pays de la liste de consultation."};
constexpr Bilingual exemptionText{"\"%Value\" is not an exemption code of the lookup list.",
                                  "« %Value » n'est pas un code d'exemption de la liste de consultation."};
constexpr Bilingual initialText{"An initial is one letter (now \"%Value\").",
                                "Une initiale est une seule lettre (actuellement « %Value »)."};
constexpr Bilingual line2OnlyText{"Income on line 2 and none on line 1.", "Revenu à la ligne 2 et aucun à la ligne 1."};
constexpr Bilingual noAmountText{"The recipient is marked as having a slip but has no amount.",
                                 "Le bénéficiaire est marqué comme ayant un feuillet, mais n'a aucun montant."};

constexpr Bilingual incomeCodeText{"\"%Value\" is not an income code of the lookup list.",
                                   "« %Value » n'est pas un code de revenu de la liste de consultation."};
constexpr Bilingual currencyText{"\"%Value\" is not a currency code of the lookup list.",
                                 "« %Value » n'est pas un code de devise de la liste de consultation."};
constexpr Bilingual canadianNumberKindText{"\"%Value\" is not a kind of Canadian number (sin, bn or trust).",
                                           "« %Value » n'est pas un genre de numéro canadien (sin, bn ou trust)."};
constexpr Bilingual numberWithoutKindText{"A Canadian number is given without its kind.",
                                          "Un numéro canadien est donné sans son genre."};
constexpr Bilingual kindWithoutNumberText{"The kind of Canadian number is given without the number.",
                                          "Le genre de numéro canadien est donné sans le numéro."};
constexpr Bilingual canadianNumberShapeText{
    "A Canadian number of this kind has the shape %Value (9 a digit, A a letter).",
    "Un numéro canadien de ce genre a la forme %Value (9 un chiffre, A une lettre)."};

// The label and the text are views that the finding keeps without copying their characters, so
// they must point to text that outlives the findings, such as the constants above. Only the value
// is owned by the finding, which is why callers build a string for it.
void add(std::vector<Finding>& findings, bool warning, int field, Bilingual label, Bilingual what,
         std::string value = {})
{
    findings.push_back({warning, field, label, what, std::move(value)});
}

// A code that is not blank is one of the topic's list.
void listedCode(const CodeLists& codes, std::int64_t topicNumber, std::string_view code, int field, Bilingual label,
                Bilingual what, std::vector<Finding>& findings)
{
    // A blank code passes here; a caller for which the field is mandatory has to report the blank
    // itself, as check() does for the two countries.
    if (!code.empty() && !codes.listed(topicNumber, code))
        add(findings, false, field, label, what, std::string(code));
}

// Returns an owned copy, so the result can be joined and reassigned without depending on the
// record's text.
std::string clipped(std::string_view s) { return std::string(text::trimRight(s)); }

std::string personLine(const records::Record& r, records::FieldRef given, records::FieldRef initial,
                       records::FieldRef surname, std::size_t width)
{
    // Surname "Doe", given name "Jane" and initial "Q" make "Doe, Jane Q". Without an initial the
    // line ends in a blank, which the next trim removes.
    std::string line = clipped(r.text(surname)) + ", " + clipped(r.text(given)) + " " + std::string(r.text(initial));
    line = clipped(line);
    // When all three parts are blank, only the comma survives the trim. That is one character, so
    // the line comes back empty instead of as a lone comma.
    if (text::characterCount(line) < 2)
        return {};
    // The width counts characters, not bytes, so an accented letter is not split. The cut can fall
    // just after a blank, hence the second trim.
    return clipped(text::firstCharacters(line, width));
}

// The field's caption, which lives as long as the program.
Bilingual captionOf(const records::Record& r, int field)
{
    // A field without a caption gives an empty label, not a failure, so the finding is still
    // reported.
    const auto* caption = findFieldCaption(r.def().qualifiedName(field));
    return caption ? Bilingual{caption->english, caption->french} : Bilingual{};
}

// The recipient's own income codes and currencies, where its layout holds them.
constexpr struct {
    // These fields are named through empLater() because not every layout has them. A reader must
    // therefore test the index it gets for being negative before using it.
    records::FieldRef field;
    std::int64_t topic;
    Bilingual what;
} ownCodes[] = {
    {empLater("SLIPINCCODE01"), topic::incomeNR4, incomeCodeText},
    {empLater("SLIPINCCODE02"), topic::incomeNR4, incomeCodeText},
    {empLater("SLIPCURRENCY01"), topic::currency, currencyText},
    {empLater("SLIPCURRENCY02"), topic::currency, currencyText},
};

void checkOwnCodes(const CodeLists& codes, const records::Record& recipient, std::vector<Finding>& findings)
{
    for (const auto& c : ownCodes) {
        // The index is resolved on the record's own layout at each call, so this function also
        // works for callers that have no RecipientRules object.
        const int field = recipient.field(c.field);
        if (field < 0)
            continue;
        // The caption is looked up for a finding only: this runs for every recipient of a return.
        const auto code = text::trimBlanks(recipient.text(field));
        if (!code.empty() && !codes.listed(c.topic, code))
            add(findings, false, field, captionOf(recipient, field), c.what, std::string(code));
    }
}

}  // namespace

void checkYearFields(const TaxYearDescription& year, const CodeLists& codes, const records::Record& recipient,
                     std::vector<Finding>& findings)
{
    const auto label = [&](int field) { return captionOf(recipient, field); };
    // Done before the early return below, because the income codes and currencies do not depend on
    // the year having a rule for Canadian numbers.
    checkOwnCodes(codes, recipient, findings);
    const int kind = recipient.field(empLater("CINKIND"));
    const int number = recipient.field(empLater("CIN"));
    // Both fields and the year's rule are needed. If one is missing, the Canadian number is not
    // examined and nothing is reported for it.
    if (kind < 0 || number < 0 || !year.has(EditionRule::CanadianNumber))
        return;
    const auto& shape = year.canadianNumber;
    const auto kindText = recipient.text(kind);
    // The fault decides which field the finding points to: the kind field when the kind is unknown
    // or absent, the number field when the number is absent or has the wrong shape.
    switch (checkCanadianNumber(shape, kindText, recipient.text(number))) {
    case CanadianNumberFault::None: break;
    case CanadianNumberFault::UnknownKind:
        add(findings, false, kind, label(kind), canadianNumberKindText, std::string(text::trimBlanks(kindText)));
        break;
    case CanadianNumberFault::NumberWithoutKind: add(findings, false, kind, label(kind), numberWithoutKindText); break;
    case CanadianNumberFault::KindWithoutNumber:
        add(findings, false, number, label(number), kindWithoutNumberText);
        break;
    case CanadianNumberFault::WrongShape: {
        // The shape is the description's.
        const auto trimmedKind = text::trimBlanks(kindText);
        // An unknown kind has its own fault above, so whatever is neither "bn" nor "trust" here is
        // taken as "sin". A new kind would need its own branch, or its message would show the sin
        // shape.
        const auto& picture = trimmedKind == "bn" ? shape.businessNumberShape
            : trimmedKind == "trust"              ? shape.trustShape
                                                  : shape.sinShape;
        // The value put into the text is the expected shape, not the number that was entered.
        add(findings, false, number, label(number), canadianNumberShapeText, picture);
        break;
    }
    }
}

std::optional<std::pair<std::string, std::string>> recipientNameLines(const records::Record& r)
{
    // Only trailing blanks are dropped, and the comparison is on text: any type other than exactly
    // "1" or "2" gives no name lines.
    const auto type = text::trimRight(r.text(store::emp("RCPTTYPE")));
    if (type != "1" && type != "2")
        return std::nullopt;
    // The declared size of NAME_01 limits both lines; the second line is not measured against a
    // field of its own.
    const auto width = static_cast<std::size_t>(r.def().field(r.field(store::emp("NAME_01"))).size);
    std::pair<std::string, std::string> lines;
    lines.first = personLine(r, store::emp("GIVEN_1"), store::emp("INITIAL_1"), store::emp("SURNAME_1"), width);
    // For type "1" the second line stays an empty string, so a caller that stores both lines also
    // clears what an earlier second person left there.
    if (type == "2")
        lines.second = personLine(r, store::emp("GIVEN_2"), store::emp("INITIAL_2"), store::emp("SURNAME_2"), width);
    return lines;
}

std::optional<std::string> filedCanadianPostalCode(std::string_view code)
{
    // " A1B 2C3 " is trimmed to "A1B 2C3", has seven characters with a blank at index 3, and
    // becomes "A1B2C3". "A1B-2C3" keeps its seven characters and is refused by the length test.
    std::string compact(text::trimBlanks(code));
    if (compact.size() == 7 && compact[3] == ' ')
        compact.erase(3, 1);
    if (compact.size() != 6)
        return std::nullopt;
    // Even positions must be capital letters and odd ones digits. Lower case is refused, not
    // converted, so "a1b2c3" gives nothing. Only the pattern is tested, not whether the letters
    // are ones in postal use.
    for (std::size_t i = 0; i < 6; ++i)
        if (i % 2 == 0 ? !text::isAsciiUpper(compact[i]) : !text::isAsciiDigit(compact[i]))
            return std::nullopt;
    return compact;
}

bool validInitial(std::string_view initial)
{
    // Blanks around the initial are ignored, and a field of blanks only is valid, since an initial
    // is optional.
    const std::string_view value = text::trimBlanks(initial);
    if (value.empty())
        return true;
    // A single byte must be a plain letter, so a digit or a full stop is refused, and so is "J.",
    // which fails the two-byte test below.
    if (value.size() == 1)
        return text::isAsciiUpper(value[0]) || (value[0] >= 'a' && value[0] <= 'z');
    // One accented letter of Latin-1, as UTF-8: À to ÿ without × and ÷.
    if (value.size() != 2 || static_cast<unsigned char>(value[0]) < 0xC3 || static_cast<unsigned char>(value[0]) > 0xC3)
        return false;
    // The lead byte 0xC3 covers U+00C0 to U+00FF, and the second byte picks the character: é is C3
    // A9 and passes, while × is C3 97 and ÷ is C3 B7. Letters with another lead byte, such as Œ,
    // are refused.
    const auto c = static_cast<unsigned char>(value[1]);
    return c >= 0x80 && c <= 0xBF && c != 0x97 && c != 0xB7;
}

// The country must come in as the bare code, because it is compared exactly with "CAN" and "USA".
// For other countries, or a blank one, the province is not judged.
void checkProvince(const CodeLists& codes, std::string_view country, std::string_view province, int provinceField,
                   std::vector<Finding>& findings)
{
    const std::string prov(text::trimBlanks(province));
    if (country == "CAN" && !codes.canadian(prov))
        add(findings, false, provinceField, provinceLabel, provinceText, prov);
    else if (country == "USA" && !codes.unitedStates(prov))
        add(findings, false, provinceField, provinceLabel, stateText, prov);
}

void checkAddress(const CodeLists& codes, std::string_view country, std::string_view province,
                  std::string_view postalCode, int provinceField, int postalCodeField, std::vector<Finding>& findings)
{
    checkProvince(codes, country, province, provinceField, findings);
    // The postal code is held to a form for Canada alone; for the United States only the state is
    // checked. A blank code does not have the form, so it is reported for a Canadian address.
    if (country == "CAN" && !validCanadianPostalCode(postalCode))
        add(findings, false, postalCodeField, postalCodeLabel, postalCodeText,
            std::string(text::trimBlanks(postalCode)));
}

// The indexes belong to the layout given here, so the object may only be used on records of that
// layout. The fields resolved in this list are required ones; those that only some layouts hold
// are looked up in the body.
RecipientRules::RecipientRules(const records::FileDef& d, CodeLists codes)
    : m_codes(std::move(codes))
    , m_printNr(d.requiredFieldIndex(store::emp("PRINT_NR")))
    , m_autoInc(d.requiredFieldIndex(store::emp("AUTOINC")))
    , m_name01(d.requiredFieldIndex(store::emp("NAME_01")))
    , m_userId(d.requiredFieldIndex(store::emp("USER_ID")))
    , m_rcptType(d.requiredFieldIndex(store::emp("RCPTTYPE")))
    , m_surname1(d.requiredFieldIndex(store::emp("SURNAME_1")))
    , m_surname2(d.requiredFieldIndex(store::emp("SURNAME_2")))
    , m_country(d.requiredFieldIndex(store::emp("COUNTRY_CODE")))
    , m_taxCountry(d.requiredFieldIndex(store::emp("TAXCOUNTRYCODE")))
    , m_foreignSin(d.requiredFieldIndex(store::emp("FOREIGNSIN")))
    , m_prov(d.requiredFieldIndex(store::emp("PROV")))
    , m_pcode(d.requiredFieldIndex(store::emp("PCODE")))
    , m_initial1(d.requiredFieldIndex(store::emp("INITIAL_1")))
    , m_initial2(d.requiredFieldIndex(store::emp("INITIAL_2")))
    , m_exempt18(d.requiredFieldIndex(store::emp("BOX18_EXEMPTCODE")))
    , m_exempt28(d.requiredFieldIndex(store::emp("BOX28_EXEMPTCODE")))
    , m_amount{d.requiredFieldIndex(boxFields[0]), d.requiredFieldIndex(boxFields[1]),
               d.requiredFieldIndex(boxFields[2]), d.requiredFieldIndex(boxFields[3])}
{
    // fieldIndex() gives a negative index for a field the layout lacks, and such a field is left
    // out, so the list of fields read holds valid indexes only.
    for (const auto& c : ownCodes)
        if (const int field = d.fieldIndex(c.field); field >= 0)
            m_ownCodes.push_back(field);
}

// A record loaded with these fields alone serves both check() and checkCodes(). A rule added to
// either that reads another field needs its index here too. CINKIND and CIN, which
// checkYearFields() reads, are not in the list.
std::vector<int> RecipientRules::fieldsRead() const
{
    std::vector<int> read{m_printNr,  m_autoInc,    m_name01,     m_userId,    m_rcptType,  m_surname1, m_surname2,
                          m_country,  m_taxCountry, m_foreignSin, m_prov,      m_pcode,     m_initial1, m_initial2,
                          m_exempt18, m_exempt28,   m_amount[0],  m_amount[1], m_amount[2], m_amount[3]};
    read.insert(read.end(), m_ownCodes.begin(), m_ownCodes.end());
    return read;
}

// Findings come out in the order of the tests below, and no test stops the others, so a recipient
// with several faults gets them all in one call.
void RecipientRules::check(const records::Record& e, std::vector<Finding>& findings) const
{
    const auto required = [&](int field, Bilingual label) {
        if (text::trimBlanks(e.text(field)).empty())
            add(findings, false, field, label, blankText);
    };
    const std::string type(text::trimBlanks(e.text(m_rcptType)));
    // The type becomes a number only if it is a single character from 1 to 5: "3" gives 3, while
    // "12", "0" and a blank give 0. Zero is reported and then matches none of the name rules
    // below, so a bad type does not bring extra name findings.
    const int kind = type.size() == 1 && type[0] >= '1' && type[0] <= '5' ? type[0] - '0' : 0;
    if (kind == 0)
        add(findings, false, m_rcptType, recipientTypeField, recipientTypeText, type);
    if (kind == 1 || kind == 2)
        required(m_surname1, surnameField);
    if (kind == 2)
        required(m_surname2, secondSurnameField);
    // Types 3 to 5 have a typed name line. For types 1 and 2 the surnames are required instead,
    // because recipientNameLines() makes the lines from them.
    if (kind >= 3)
        required(m_name01, nameLine1Field);
    const int initials[2] = {m_initial1, m_initial2};
    for (int i = 0; i < 2; ++i)
        if (!validInitial(e.text(initials[i])))
            add(findings, false, initials[i], initialFields[i], initialText,
                std::string(text::trimBlanks(e.text(initials[i]))));
    const std::string_view country = leadingCode(e.text(m_country));
    // A blank country gets the "required" text; listedCode() would let it pass.
    if (country.empty())
        add(findings, false, m_country, countryField, blankText);
    else
        listedCode(m_codes, topic::country, country, m_country, countryField, countryText, findings);
    const std::string_view taxCountry = leadingCode(e.text(m_taxCountry));
    if (taxCountry.empty())
        add(findings, false, m_taxCountry, taxCountryField, blankText);
    else if (taxCountry == "CAN")
        add(findings, false, m_taxCountry, taxCountryField, canadaTaxCountryText);
    else
        listedCode(m_codes, topic::country, taxCountry, m_taxCountry, taxCountryField, countryText, findings);
    checkExemptions(e, findings);
    required(m_foreignSin, taxNumberField);
    // Uses the country of the address, not the tax country. When it is blank, neither the province
    // nor the postal code is examined, and the blank country is the only finding of the three.
    checkAddress(m_codes, country, e.text(m_prov), e.text(m_pcode), m_prov, m_pcode, findings);

    bool hasAmount[2] = {false, false};
    for (int i = 0; i < 4; ++i) {
        const auto amount = e.money(m_amount[i]);
        if (amount.cents() < 0)
            add(findings, false, m_amount[i], boxLabels[i], negativeText, amount.format());
        if (amount.cents() != 0)
            hasAmount[i / 2] = true;
    }
    if (hasAmount[1] && !hasAmount[0])
        add(findings, true, -1, amountsField, line2OnlyText);
    if (!hasAmount[0] && !hasAmount[1])
        add(findings, true, -1, amountsField, noAmountText);
}

void RecipientRules::checkExemptions(const records::Record& e, std::vector<Finding>& findings) const
{
    const int exemptions[2] = {m_exempt18, m_exempt28};
    for (int i = 0; i < 2; ++i)
        listedCode(m_codes, topic::exemptionCode, text::trimBlanks(e.text(exemptions[i])), exemptions[i],
                   exemptionFields[i], exemptionText, findings);
}

// Unlike check(), this leaves blank countries, names, initials, the tax number, the postal code
// and amounts alone.
void RecipientRules::checkCodes(const records::Record& e, std::vector<Finding>& findings) const
{
    const std::string_view country = leadingCode(e.text(m_country));
    listedCode(m_codes, topic::country, country, m_country, countryField, countryText, findings);
    listedCode(m_codes, topic::country, leadingCode(e.text(m_taxCountry)), m_taxCountry, taxCountryField, countryText,
               findings);
    checkExemptions(e, findings);
    checkProvince(m_codes, country, e.text(m_prov), m_prov, findings);
    checkOwnCodes(m_codes, e, findings);
}

std::optional<std::string_view> exemptionDescription(std::string_view code)
{
    // Only trailing blanks are removed and case counts: "G " is found, while " G" and "g" are not.
    code = text::trimRight(code);
    // An empty description inside a filled optional keeps a blank code apart from an unknown one,
    // which gives nullopt at the end.
    if (code.empty())
        return std::string_view();
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"G", "Artistic royalty"},
        {"H", "Approved agent"},
        {"I", "USA tax treaty"},
        {"J", "Reduced rate"},
        {"M", "Capital gains dividends"},
        {"N", "Transportation leasing"},
        {"O", "R&D cost-sharing"},
        {"P", "Tax treaty - administration fees"},
        {"Q", "Tax treaty - investment income"},
        {"R", "Tax treaty - 212(1)(b) ...."},
        {"S", "Income Tax Act - other"},
        {"T", "Tax treaty - other"},
        {"U", "Non-resident actor"},
    };
    for (const auto& [c, description] : table)
        if (c == code)
            return description;
    return std::nullopt;
}

}  // namespace nr4::store
