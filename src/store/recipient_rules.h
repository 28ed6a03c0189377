#pragma once

#include "platform/records/record.h"
#include "store/lookup_file.h"
#include "store/tax_year_description.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Rules about a recipient that maintenance, the demonstration data, the
// reports, the imports and the electronic return share: what the tax
// authority would refuse in a recipient or an address among them.
namespace nr4::store {

// Whether the recipient has a slip: any of boxes 16, 17, 26 and 27 above zero.
bool hasSlipData(const records::Record& recipient);
// EMP:PRINT_NR set from the amounts, as saving a recipient does.
void setSlipFlag(records::Record& recipient);

// The description of an exemption code (boxes 18 and 28), in English in both
// languages: empty for a blank code, nothing for a code outside the table.
std::optional<std::string_view> exemptionDescription(std::string_view code);

// A text in both languages; an empty French text means the English one.
struct Bilingual {
    std::string_view en;
    std::string_view fr = {};
};

struct Finding {
    bool warning = false;
    int field = -1;  // the field at fault; -1 for the record as a whole
    Bilingual label;  // how the field is named to the user
    Bilingual what;  // what is wrong; %Value stands for value
    std::string value;
};

// A Canadian postal code as it is filed: A9A9A9, from A9A 9A9 or A9A9A9 with
// blanks around it aside; nothing for a code of another form.
std::optional<std::string> filedCanadianPostalCode(std::string_view code);
// A Canadian postal code: A9A 9A9, with or without the blank.
inline bool validCanadianPostalCode(std::string_view code) { return filedCanadianPostalCode(code).has_value(); }

// An initial is blank or one letter.
bool validInitial(std::string_view initial);

// The province or state for the country code: a Canadian province, a state
// of the United States, as the Lookup file lists them; -1 when not known.
void checkProvince(const CodeLists& codes, std::string_view country, std::string_view province, int provinceField,
                   std::vector<Finding>& findings);

// Province and postal code for the country code: a Canadian province and
// postal code, a state of the United States, as the Lookup file lists them.
// Fields are -1 when not known.
void checkAddress(const CodeLists& codes, std::string_view country, std::string_view province,
                  std::string_view postalCode, int provinceField, int postalCodeField, std::vector<Finding>& findings);

// Name lines 1 and 2 as the persons make them for types '1' and '2' (surname,
// a comma and a blank, given name, a blank, initial; a line of fewer than two
// characters is blank); nothing for the other types, whose name lines are typed.
std::optional<std::pair<std::string, std::string>> recipientNameLines(const records::Record& recipient);

// The fields a later year's recipient holds (store/year_records.h), as saving
// and the imports refuse them: its own income codes and currencies are blank
// or of the lookup lists, its Canadian number of the year's shape. A layout
// without them has nothing to find.
void checkYearFields(const TaxYearDescription& year, const CodeLists& codes, const records::Record& recipient,
                     std::vector<Finding>& findings);

// The recipient fields the rules read, resolved once per layout.
class RecipientRules {
public:
    RecipientRules(const records::FileDef& def, CodeLists codes);
    // Every field read, for reads that load only these.
    std::vector<int> fieldsRead() const;
    // Rules of a recipient that has a slip: type, names and initials,
    // countries and exemption codes as the Lookup file lists them, tax
    // number, address and amounts.
    void check(const records::Record& recipient, std::vector<Finding>& findings) const;
    // The coded fields alone, each as check() holds it when it is not blank:
    // countries, exemption codes, the province or state and, where the layout
    // holds them, the recipient's own income codes and currencies. What a copy of
    // stored recipients takes, whose other fields may still be unfinished.
    void checkCodes(const records::Record& recipient, std::vector<Finding>& findings) const;
    // Amounts on line 2 and none on line 1: a warning, found by check().
    int printNr() const { return m_printNr; }
    int autoInc() const { return m_autoInc; }

private:
    void checkExemptions(const records::Record& recipient, std::vector<Finding>& findings) const;

    CodeLists m_codes;
    int m_printNr, m_autoInc, m_name01, m_userId, m_rcptType, m_surname1, m_surname2, m_country, m_taxCountry,
        m_foreignSin, m_prov, m_pcode, m_initial1, m_initial2, m_exempt18, m_exempt28;
    int m_amount[4];
    std::vector<int> m_ownCodes;  // those of its layout
};

}  // namespace nr4::store
