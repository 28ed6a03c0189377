#pragma once

#include "maintenance/payer_form.h"
#include "platform/qt/form_window.h"
#include "shell/qt_desktop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

namespace nr4::store {
class FileSet;
}
namespace nr4::qt {
class LookupEntryWidget;
}

namespace nr4::maintenance {

// UpdatePayer: the payer form, two tabs. The rules are PayerForm's; the
// window lays out its controls, binds them to the payer's fields and shows
// what the rules decide.
class UpdatePayerWindow : public qt::FormWindow {
    Q_OBJECT

public:
    // Opens the form on its own files: a new payer, or the one with this id.
    // nullptr when it could not (the message was shown).
    static UpdatePayerWindow* create(shell::DesktopContext& ctx, windows::FormMode mode, std::int64_t id = 0);

    UpdatePayerWindow(shell::DesktopContext& ctx, Language language, std::shared_ptr<store::FileSet> files,
                      windows::FormMode mode);
    ~UpdatePayerWindow() override;

    PayerForm& form() { return m_form; }

signals:
    // The form closed, saved or not; id is the payer it showed.
    void finished(bool saved, std::int64_t id);

protected:
    bool start(std::int64_t id) override;
    void started() override;
    void shown() override;
    void focusFirst() override;
    bool commitPending() override;
    void refused(const windows::OkOutcome& outcome) override;
    void help() override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct LookupBinding {
        qt::LookupEntryWidget* widget = nullptr;
        bool byCode = true;  // the entry shows the code, else the description
        int idField = -1;
        int codeField = -1;
        std::function<void(const std::string& code, std::int64_t id)> changed;
    };

    void build();
    QWidget* buildNameTab();
    QWidget* buildSummaryTab();
    // The groups of the tabs, each binding its fields in the window order.
    void buildDataType(QWidget* page, QVBoxLayout* layout);
    QGroupBox* buildIdentification(QWidget* page, int& countryRow);
    QHBoxLayout* buildIncomeLines(QWidget* page, QGroupBox* identification, int countryRow);
    QGridLayout* buildCounts(QWidget* page);
    QGroupBox* buildGeneral(QWidget* page);
    QGroupBox* buildFinancial(QWidget* page);
    QGroupBox* buildCertification(QWidget* page);
    QGroupBox* buildContact(QWidget* page);
    QLineEdit* line(records::FieldRef field, const char* name, int chars, QWidget* parent);
    QLineEdit* display(const char* name, int chars, QWidget* parent);
    qt::LookupEntryWidget* lookupEntry(std::int64_t topic, bool byCode, const char* name, int chars, QWidget* parent);
    void bindLookup(qt::LookupEntryWidget* widget, bool byCode, records::FieldRef idField, records::FieldRef codeField,
                    std::function<void(const std::string&, std::int64_t)> changed);
    void showLookup(const LookupBinding& binding, const records::Record& from);
    void showDerived();

    shell::DesktopContext& m_ctx;
    std::shared_ptr<store::FileSet> m_files;
    PayerForm m_form;
    std::int64_t m_id = 0;
    bool m_saved = false;

    std::vector<LookupBinding> m_lookups;
    QTabWidget* m_tabs = nullptr;
    qt::LookupEntryWidget* m_province = nullptr;
    qt::LookupEntryWidget* m_country = nullptr;
    qt::LookupEntryWidget* m_income[2] = {nullptr, nullptr};
    qt::LookupEntryWidget* m_currency[2] = {nullptr, nullptr};
    QLineEdit* m_incomeDescription[2] = {nullptr, nullptr};
    QLineEdit* m_onFile = nullptr;
    QLineEdit* m_slips = nullptr;
};

}  // namespace nr4::maintenance
