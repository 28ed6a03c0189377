#pragma once

#include "maintenance/recipient_form.h"
#include "platform/qt/form_window.h"
#include "shell/qt_desktop.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace nr4::store {
class FileSet;
}
namespace nr4::qt {
class LookupEntryWidget;
enum class LookupMode;
}  // namespace nr4::qt
namespace nr4::shell {
struct Text;
}

namespace nr4::maintenance {

// UpdateRecipient: the recipient form. The rules are RecipientForm's; the
// window lays out its controls, binds them and shows what the rules decide.
class UpdateRecipientWindow : public qt::FormWindow {
    Q_OBJECT

public:
    // Opens the form on its own files: a new recipient of the payer, or the
    // one with this id. nullptr when it could not (the message was shown).
    static UpdateRecipientWindow* create(shell::DesktopContext& ctx, windows::FormMode mode, std::int64_t id,
                                         std::int64_t payerId);

    UpdateRecipientWindow(shell::DesktopContext& ctx, Language language, std::shared_ptr<store::FileSet> files,
                          windows::FormMode mode, std::int64_t payerId);
    ~UpdateRecipientWindow() override;

    RecipientForm& form() { return m_form; }

protected:
    bool start(std::int64_t id) override;
    void started() override;
    void shown() override;
    void fieldShown(int field) override;
    void focusFirst() override;
    bool commitPending() override;
    windows::OkOutcome submit(const std::vector<windows::FieldInput>& inputs) override;
    void refused(const windows::OkOutcome& outcome) override;
    void help() override;

private:
    struct LineBinding {
        int field = -1;
        QLineEdit* edit = nullptr;
    };

    // What sets one income line apart from the other.
    struct IncomeLine {
        const char* groupName;
        records::FieldRef gross;
        records::FieldRef withheld;
        records::FieldRef exempt;
        const shell::Text& grossPrompt;
        const shell::Text& withheldPrompt;
        const shell::Text& exemptPrompt;
        const char* suffix;
        int n;
    };

    void build();
    // The groups of the form, each binding its fields in the order the form checks them.
    QGroupBox* buildRecipient(Language l);
    QLineEdit* buildNumbers(QGroupBox* recipient, Language l);
    void buildPersons(QGroupBox* recipient, Language l);
    QGroupBox* buildAddress(Language l);
    QGroupBox* buildIncomeLine(const IncomeLine& income, Language l, QLabel*& currency, QLabel*& description);
    qt::LookupEntryWidget* lookupEntry(std::int64_t topicNumber, qt::LookupMode mode, QWidget* parent);
    void setWindowOrder(QLineEdit* canadianNumber);
    QLineEdit* line(records::FieldRef field, const char* name, int chars);
    QString display(int field, const records::Record& from) const;
    void loadType(const records::Record& from);
    void bindLookup(qt::LookupEntryWidget* lookup, records::FieldRef idField, records::FieldRef codeField);
    void showLookup(qt::LookupEntryWidget* lookup, const records::Record& from, records::FieldRef idField,
                    records::FieldRef codeField);
    void lookupRecalled(qt::LookupEntryWidget* lookup);
    void lineFinished(const LineBinding& b);
    void applyLayout();
    void showDerived();
    void showIncomeLines();
    void showExemption(int field, bool takeFocus);
    void showCountryLock();
    void typeChosen(int index);
    // The recipient's own income code or currency of a line, committed into the record.
    void bindSlipCode(qt::LookupEntryWidget* entry, records::FieldRef field, int line, bool currency);

    shell::DesktopContext& m_ctx;
    std::shared_ptr<store::FileSet> m_files;
    RecipientForm m_form;

    std::vector<LineBinding> m_lines;
    std::vector<QWidget*> m_addressOrder;  // the address group's entries in the window order
    std::map<int, QString> m_refused;  // the text last refused, by field: not refused again on leaving
    QCheckBox* m_french = nullptr;
    QGroupBox* m_typeGroup = nullptr;
    QButtonGroup* m_typeButtons = nullptr;
    std::vector<QRadioButton*> m_types;
    QComboBox* m_reportCode = nullptr;
    QLabel* m_sinPrompt = nullptr;
    std::vector<QWidget*> m_person1;
    std::vector<QWidget*> m_person2;
    qt::LookupEntryWidget* m_province = nullptr;
    qt::LookupEntryWidget* m_country = nullptr;
    qt::LookupEntryWidget* m_taxCountry = nullptr;
    QGroupBox* m_line1 = nullptr;
    QGroupBox* m_line2 = nullptr;
    QLabel* m_currency1 = nullptr;
    QLabel* m_currency2 = nullptr;
    QLabel* m_exempt18 = nullptr;
    QLabel* m_exempt28 = nullptr;
    // Where the year's recipients hold them: their own code and currency of
    // each line, the kind of Canadian number.
    qt::LookupEntryWidget* m_slipCode[2] = {nullptr, nullptr};
    qt::LookupEntryWidget* m_slipCurrency[2] = {nullptr, nullptr};
    QComboBox* m_canadianKind = nullptr;
    // The boxes locked by their line's income code "00".
    std::set<QLineEdit*> m_lockedBoxes;
};

}  // namespace nr4::maintenance
