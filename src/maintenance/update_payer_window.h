#pragma once

#include "maintenance/payer_form.h"
#include "platform/forms/form_session.h"
#include "platform/forms/toolbar_action.h"
#include "shell/qt_desktop.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace nr4::store { class FileSet; }
namespace nr4::qt { class LookupEntryWidget; }

namespace nr4::maintenance {

// UpdatePayer: the payer form, two tabs. The rules are PayerForm's; the
// window binds its controls to the payer's fields and shows what the rules decide.
class UpdatePayerWindow : public QWidget, public windows::ToolbarTarget {
    Q_OBJECT

public:
    // Opens the form on its own files: a new payer, or the one with this id.
    // nullptr when it could not (the message was shown).
    static UpdatePayerWindow* create(shell::DesktopContext& ctx, windows::FormMode mode, std::int64_t id = 0);

    UpdatePayerWindow(shell::DesktopContext& ctx, Language language, std::shared_ptr<store::FileSet> files,
                      windows::FormMode mode);
    ~UpdatePayerWindow() override;

    bool open(std::int64_t id = 0);

    PayerForm& form() { return m_form; }
    Language language() const { return m_form.language(); }
    // What the bound controls hold now, as OK takes it.
    std::vector<windows::FieldInput> inputs() const;

    void ok();
    void cancel();
    // The focused control gets its value from before this edit (Ctrl+H).
    bool recallHistory();
    void closeWindow();

    bool toolbarAction(windows::ToolbarAction action) override;

signals:
    // The payer was stored or deleted; the form closes.
    void saved(std::int64_t id);
    // The form closed, saved or not; id is the payer it showed.
    void finished(bool saved, std::int64_t id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Kind { Line, Date, Telephone, Check, Choice, Option };
    struct Binding {
        int field = -1;
        Kind kind = Kind::Line;
        QWidget* control = nullptr;
        const PayerChoices* choices = nullptr;
        std::vector<QRadioButton*> options;  // Option: item i stores "1" + i
    };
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
    QLineEdit* line(const char* field, const char* name, int chars, QWidget* parent);
    QLineEdit* display(const char* name, int chars, QWidget* parent);
    qt::LookupEntryWidget* lookupEntry(std::int64_t topic, bool byCode, const char* name, int chars, QWidget* parent);
    void bind(Binding binding);
    void bindLookup(qt::LookupEntryWidget* widget, bool byCode, const char* idField, const char* codeField,
                    std::function<void(const std::string&, std::int64_t)> changed);
    void load(const Binding& binding, const records::Record& from);
    std::string inputOf(const Binding& binding) const;
    void loadLookup(const LookupBinding& binding, const records::Record& from);
    void loadAll();
    void showDerived();
    bool commitLookups();
    void focusField(int field);
    void help();

    shell::DesktopContext& m_ctx;
    std::shared_ptr<store::FileSet> m_files;
    PayerForm m_form;
    std::int64_t m_id = 0;
    bool m_finished = false;
    bool m_saved = false;

    std::vector<Binding> m_bindings;
    std::vector<LookupBinding> m_lookups;
    QTabWidget* m_tabs = nullptr;
    qt::LookupEntryWidget* m_province = nullptr;
    qt::LookupEntryWidget* m_country = nullptr;
    qt::LookupEntryWidget* m_income[2] = {nullptr, nullptr};
    qt::LookupEntryWidget* m_currency[2] = {nullptr, nullptr};
    QLineEdit* m_incomeDescription[2] = {nullptr, nullptr};
    QLineEdit* m_onFile = nullptr;
    QLineEdit* m_slips = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace nr4::maintenance
