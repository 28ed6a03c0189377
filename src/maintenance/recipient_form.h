#pragma once

#include "platform/windows/form_session.h"
#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "platform/records/result.h"
#include "platform/ui/message.h"
#include "shell/globals.h"
#include "store/lookup_file.h"
#include "store/recipient_file.h"
#include "store/recipient_rules.h"
#include "store/tax_year_description.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::store {
class FileSet;
}

// UpdateRecipient without its window: a new recipient's defaults, the layout by
// recipient type, the name lines built from the persons, the payer's income
// lines, the exemption codes, taking what the user typed, and completing the
// form (saving, with the payer's counts kept in step).
namespace nr4::maintenance {

// How the form looks for one recipient type ('1' to '5').
struct RecipientLayout {
    bool firstPerson = true;  // given name, initial and surname of the first person shown
    bool secondPerson = false;  // the same of the second person (joint account)
    bool nameLinesLocked = true;  // built from the persons: locked, pale background
    std::string sinPrompt;  // prompt of EMP:FOREIGNSIN: "SIN" or "Business number"
};

// The prompt and tip of EMP:FOREIGNSIN in a year whose slips carry the
// recipient's Canadian number apart: the field is then its foreign tax number.
std::string foreignNumberPrompt(Language language);
std::string foreignNumberTip(Language language);

RecipientLayout recipientLayout(std::string_view type, Language language);

// Name lines 1 and 2 as the persons make them for types '1' and '2'; nothing
// for the other types, whose name lines are typed.
struct NameLines {
    std::string line1;
    std::string line2;
};
std::optional<NameLines> nameLinesFromPersons(const records::Record& recipient);

// One of the slip's two income lines, whose code and currency are the
// recipient's own where its layout holds them and they are set, else the payer's.
struct IncomeLine {
    std::string title;  // "00 - No income code"; the window's own "Line 1" when the code is unknown
    std::string currency;  // "CAD"
    bool locked = false;  // no income code ("00"): the line's boxes take no entry
    std::string payerCode;  // the payer's code and currency, which a blank own one means
    std::string payerCurrency;
};

// The description shown beside an exemption code.
struct Exemption {
    std::string description;  // blank for no code, "Error" for a code outside the table
    bool error = false;  // yellow, and the focus goes there
};

// Stores the recipient in the file's buffer (insert, change or remove) and
// counts the payer's recipients afresh, in one transaction that locks the
// files first, so that a lock held elsewhere stops the save before anything
// is written. A save that went through is kept even when the count could not
// be stored; counted then tells (the "NR4" totals store them again).
enum class RecipientStore { Insert, Change, Remove };
[[nodiscard]] records::Result storeRecipient(store::FileSet& files, RecipientStore how, std::int64_t payerId,
                                             records::Result& counted);

class RecipientForm {
public:
    // files is the window's own set; payerId the payer of the list that opened
    // the form (a new recipient belongs to it).
    RecipientForm(store::FileSet& files, windows::FormMode mode, windows::WindowServices services,
                  shell::GlobalValues globals, std::int64_t payerId);

    // Opens the files, then primes a new recipient with its defaults or reads
    // the one with this id, and sets up the layout, the name lines, the income
    // lines and the exemption descriptions. A failure has been shown and the
    // form does not open. A lookup file that cannot be opened is shown and the
    // form opens without descriptions.
    bool open(std::int64_t id = 0);

    // The window's form base drives Cancel and the history through it.
    windows::FormSession& session() { return m_session; }
    windows::FormMode mode() const { return m_session.mode(); }
    bool editable() const { return m_session.editable(); }
    Language language() const { return m_session.services().language; }
    const windows::WindowServices& services() const { return m_session.services(); }
    records::RecordFile& file();
    records::RecordFile& lookup();
    records::Record& record() { return file().record(); }
    const records::Record& record() const;
    // What the field history recalls: the values as the form opened, or,
    // after a save refused because another station saved first, the user's own.
    const records::Record& before() const { return m_session.before(); }

    // By the recipient type; EMP:FOREIGNSIN is the foreign tax number where the
    // year's recipients hold a Canadian number of their own.
    RecipientLayout layout() const;
    // The type option changed: the name lines are rebuilt for the new type.
    void setType(std::string_view type);

    // Takes what the user typed into one field and runs what follows from it
    // (name lines, exemption description). A value that does not fit is
    // refused with a message naming the field as the form names it; the field
    // keeps its old value and the other fields are untouched.
    bool accept(int field, std::string_view input);
    // The form's caption of a field, as messages name it ("16 Gross income").
    std::string caption(int field) const;

    // The province, country and tax country pickers committed a row.
    void setProvince(std::int64_t rowId, std::string_view code);
    void setCountry(std::int64_t rowId, std::string_view code);
    void setTaxCountry(std::int64_t rowId, std::string_view code);
    // The province implies the country (Canada or the United States): the
    // country takes no entry.
    bool countryLocked() const { return m_countryLocked; }
    bool provinceFlagged() const { return m_provinceFlagged; }

    // line 1 or 2.
    const IncomeLine& incomeLine(int line) const { return m_lines[line == 2 ? 1 : 0]; }

    // The year of the form's files, and what its recipients hold beyond the
    // earliest layout: an income code and currency of their own per line, a
    // Canadian number.
    const store::TaxYearDescription& year() const;
    bool slipCodes() const;
    bool canadianNumber() const;
    // The lookup entries of the recipient's own code and currency of a line
    // committed a code; blank for the payer's.
    void setSlipIncomeCode(int line, std::string_view code);
    void setSlipCurrency(int line, std::string_view code);
    // The kinds of Canadian number as the list shows them, item i storing
    // store::canadianNumberKindCodes[i]; the item of a record's kind (-1: a
    // stored kind of no item) and the user's choice.
    std::vector<std::string> canadianNumberKinds() const;
    int canadianNumberKindIndex(const records::Record& from) const;
    void setCanadianNumberKind(int index);
    bool boxLocked(int field) const;
    // field is EMP:BOX18_EXEMPTCODE or EMP:BOX28_EXEMPTCODE.
    Exemption exemption(int field) const;
    Exemption exemptionOf(std::string_view code) const;

    // The report-code list: its items and the one EMP:REPORTCODE selects (-1: none).
    const std::vector<std::string>& reportCodes() const { return m_reportCodes; }
    int reportCodeIndex() const;
    int reportCodeIndex(const records::Record& from) const;

    // Would these inputs change what the form showed when it opened?
    bool changed(const std::vector<windows::FieldInput>& inputs) const;
    // OK: takes every input, then completes the form and saves it.
    windows::OkOutcome ok(const std::vector<windows::FieldInput>& inputs);
    // The last OK was refused for a province that does not go with the country.
    bool mismatchRefused() const { return m_mismatchRefused; }
    // Cancel: asks "Changes will be lost!" when there are changes; true when
    // the form may close. A reserved id is given back.
    bool cancel(const std::vector<windows::FieldInput>& inputs);
    // The form closes without OK or Cancel.
    void abandon();

    std::int64_t savedId() const { return m_session.savedId(); }
    std::int64_t payerId() const { return m_payerId; }

private:
    records::Result take(records::Record& into, int field, std::string_view input) const;
    void showRefusal(const records::Result& refusal) const;
    void rebuildNameLines(records::Record& into) const;
    void impliedCountry();
    void readIncomeLines();
    void refreshIncomeLines();
    // The first fault the year's rules find in the fields only later years
    // hold (on field alone, when given).
    std::optional<store::Finding> yearFault(const records::Record& r, int field = -1) const;
    void showFault(const store::Finding& fault) const;
    bool personField(int field) const;
    void codesFromRowIds(records::Record& into);
    bool lookupOpen();
    windows::FormSteps steps();
    // Steps of OK between the inputs and the record's checks; nothing when the form may save.
    std::optional<windows::OkOutcome> complete(records::Record& r);
    records::Result store(windows::FormMode mode);

    store::FileSet& m_files;
    shell::GlobalValues m_globals;
    std::int64_t m_payerId;
    // The mode, the values shown and recalled, OK, Cancel and the saved id.
    windows::FormSession m_session;
    IncomeLine m_lines[2];
    // The payer of the recipient, blank when it could not be read.
    std::optional<records::Record> m_payer;
    // The lookup lists the recipient's own codes are held against.
    std::optional<store::CodeLists> m_codes;
    std::vector<std::string> m_reportCodes;
    bool m_countryLocked = false;
    bool m_provinceFlagged = false;
    bool m_lookupOpen = false;
    // The last OK stopped at a mismatched province and country.
    bool m_mismatchRefused = false;
};

// The message of a province "ZZ" with country "CAN" or "USA".
ui::Message mismatchedProvinceMessage(Language language);

}  // namespace nr4::maintenance
