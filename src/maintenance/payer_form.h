#pragma once

#include "store/payer_rules.h"
#include "platform/windows/form_session.h"
#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "platform/ui/message.h"
#include "shell/frame_rules.h"
#include "shell/globals.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::store {
class FileSet;
}

// The payer form (UpdatePayer) without its window, and the current payer
// (G:CurrentPayer, G:CurrentPayerName).
namespace nr4::maintenance {

// The frame's status bar zones the current payer is written to; a zone
// without a function is skipped.
struct PayerStatusBar {
    std::function<void(const std::string&)> zone2;  // type of the payer's data
    std::function<void(const std::string&)> zone3;  // "Payer = " and the name
};

using shell::payerStatusText;
using shell::payerTypeStatusText;

// ShowCurrentPayer: the payer's name in zone 3 and its type in zone 2.
void showCurrentPayer(Language language, std::string_view name, std::string_view dataType,
                      const PayerStatusBar& status);
// SetCurrentPayer: the payer in the buffer becomes current and is shown.
void setCurrentPayer(shell::Globals& globals, const records::Record& payer, Language language,
                     const PayerStatusBar& status);
// No current payer: zone 3 reads "Payer = " alone and zone 2 is blank, as
// there is no payer whose type it could show.
void clearCurrentPayer(shell::Globals& globals, Language language, const PayerStatusBar& status);

// The NR account number as the form takes it: the store's pattern, or blank.
bool accountNumberComplete(std::string_view number);
// What may stand in the entry while it is typed: a beginning of that pattern.
using store::accountNumberBeginning;

// A drop-down of the form: its items, and the stored code of each item.
struct PayerChoices {
    std::vector<std::string> items;
    std::vector<std::string> codes;
    // The item the stored value selects, -1 for none.
    int indexOf(std::string_view code) const;
};

class PayerForm {
public:
    // files is the window's own set. The form makes the payer it saves
    // current, in globals and on the status bar.
    PayerForm(store::FileSet& files, windows::FormMode mode, windows::WindowServices services, shell::Globals& globals,
              PayerStatusBar status);

    // Opens the files, then primes a new payer with its defaults or reads the
    // one with this id. A failure has been shown and the form does not open.
    // Without its lookup file the form still opens (that failure is shown):
    // the codes then stay as they are, rather than all fall back on save.
    bool open(std::int64_t id = 0);

    // The window's form base drives OK, Cancel and the history through it.
    windows::FormSession& session() { return m_session; }
    windows::FormMode mode() const { return m_session.mode(); }
    bool editable() const { return m_session.editable(); }
    Language language() const { return m_session.services().language; }
    const windows::WindowServices& services() const { return m_session.services(); }
    records::RecordFile& file();
    records::RecordFile& lookup();
    bool lookupOpen();
    records::Record& record();
    // What the field history recalls: the values as the form opened, or,
    // after a save refused because another station saved first, the user's own.
    const records::Record& before() const { return m_session.before(); }

    // The lookup entries took a new row (its code and id). A new province
    // decides the country (province implies country) and clears the red mark.
    void provinceChanged(std::string_view code, std::int64_t rowId);
    void countryChanged(std::string_view code, std::int64_t rowId);
    void incomeCodeChanged(int line, std::string_view code, std::int64_t rowId);
    void currencyChanged(int line, std::string_view code, std::int64_t rowId);

    // The year of the form's files; where its payers hold one, the amendment
    // note of amended data, up to the length the year's edition takes.
    const store::TaxYearDescription& year() const;
    bool amendmentNote();
    int amendmentNoteLength();

    // The country follows the province except for "ZZ", where the user picks it.
    bool countryLocked() const { return m_countryLocked; }
    // Province and country are marked for correction (red).
    bool mismatchFlagged() const { return m_flagged; }

    // The drop-downs, from the lookup topics; the window's own items when the
    // lookup file has none.
    const PayerChoices& summaryTypes() const { return m_summaryTypes; }
    const PayerChoices& filingMethods() const { return m_filingMethods; }
    const PayerChoices& languages() const { return m_languages; }
    const PayerChoices& remitterTypes() const { return m_remitterTypes; }

    // Would these inputs change what the form showed when it opened?
    bool changed(const std::vector<windows::FieldInput>& inputs) const;
    // OK: in insert and change mode takes every input, completes the form
    // (province and country check, year from the period end, codes from the
    // row ids, the account number's pattern), saves, and makes the payer
    // current; in delete mode deletes the payer with its recipients. A refusal
    // has been shown; the form stays open.
    windows::OkOutcome ok(const std::vector<windows::FieldInput>& inputs);
    // Asks "Changes will be lost!" when there are changes; true when the form
    // may close. A reserved id is given back.
    bool cancel(const std::vector<windows::FieldInput>& inputs);
    // The form closes without OK or Cancel.
    void abandon();
    bool finished() const { return m_session.finished(); }

    std::int64_t savedId() const { return m_session.savedId(); }

    // "Mismatched province and country" in the form's language.
    ui::Message mismatchMessage() const;
    // The account number does not have its pattern.
    ui::Message accountNumberMessage(std::string_view number) const;

private:
    void applyNewPayerDefaults();
    void provinceImpliesCountry();
    void loadChoices();
    void setLine(records::FieldRef codeField, records::FieldRef idField, std::string_view code, std::int64_t rowId);
    // Steps of OK before the save; nothing when the form may save.
    std::optional<windows::OkOutcome> complete();
    windows::FormSteps steps();
    // The name of another payer with this internal identifier; empty when none.
    std::string payerWithIdentifier(std::string_view identifier, std::int64_t self);

    store::FileSet& m_files;
    shell::Globals& m_globals;
    PayerStatusBar m_status;
    // The mode, the values shown and recalled, OK, Cancel and the saved id.
    windows::FormSession m_session;
    PayerChoices m_summaryTypes;
    PayerChoices m_filingMethods;
    PayerChoices m_languages;
    PayerChoices m_remitterTypes;
    bool m_lookupOpen = false;
    bool m_countryLocked = true;
    bool m_flagged = false;
};

}  // namespace nr4::maintenance
