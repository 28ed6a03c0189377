#pragma once

#include "maintenance/transmitter_form.h"
#include "platform/qt/form_window.h"
#include "shell/qt_desktop.h"

#include <cstdint>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace nr4::store {
class FileSet;
}
namespace nr4::qt {
class LookupEntryWidget;
}

namespace nr4::maintenance {

// UpdateTransmitter: the one transmitter record, its identity, contacts and
// filing numbers.
class UpdateTransmitterWindow : public qt::FormWindow {
    Q_OBJECT

public:
    // Opens the first transmitter in change mode, or a new one in insert mode
    // when the file is empty, on the window's own files. nullptr when the
    // transmitter file could not be read (the message was shown); a missing
    // lookup file is reported and the form opens all the same.
    static UpdateTransmitterWindow* create(shell::DesktopContext& ctx);

    UpdateTransmitterWindow(shell::DesktopContext& ctx, Language language, std::shared_ptr<store::FileSet> files,
                            windows::FormMode mode);

    qt::LookupEntryWidget* province() const { return m_province; }
    qt::LookupEntryWidget* country() const { return m_country; }
    QTabWidget* tabs() const { return m_tabs; }

protected:
    void help() override;
    void shown() override;

private:
    // The defaults of a new record, once the session has primed it.
    void setNewRecordDefaults(const shell::GlobalValues& globals);
    // Controls the form's bindings cannot fill by themselves.
    void showSpecialControls();
    void setMirror(QLineEdit* mirror, const std::string& value);
    void setMirrorNumber(QLineEdit* mirror, std::int64_t value);
    void countryFollows(const CountryState& state);
    QLineEdit* mirror(records::FieldRef field);
    // The shape the chosen kind of filing account takes.
    void showLoginPattern();
    int field(records::FieldRef name) const;
    // The groups of the tabs, each binding its fields in the window order.
    QGroupBox* buildOrganization(QWidget* parent, Language l, const windows::WindowServices& services);
    QGroupBox* buildContacts(QWidget* parent, Language l);
    QGroupBox* buildFederal(QWidget* parent, Language l);
    QGroupBox* buildLogin(QWidget* parent, Language l);
    QGroupBox* buildSerials(QWidget* parent, Language l);
    QGroupBox* buildQuebec(QWidget* parent, Language l);
    // What the province, country, salutation, account kind and Quebec identifier do when used.
    void connectSpecialControls();

    shell::DesktopContext& m_ctx;
    std::shared_ptr<store::FileSet> m_files;
    TransmitterForm m_form;
    QTabWidget* m_tabs = nullptr;
    qt::LookupEntryWidget* m_province = nullptr;
    qt::LookupEntryWidget* m_country = nullptr;
    QRadioButton* m_male = nullptr;
    QRadioButton* m_female = nullptr;
    QLineEdit* m_queIdentifier = nullptr;
    std::vector<QLineEdit*> m_blankWhenZero;
    QComboBox* m_loginKind = nullptr;
    std::vector<std::string> m_loginCodes;
    QLabel* m_loginPattern = nullptr;
    // Hidden entries bound to the fields that other controls edit, so that
    // OK, Cancel and the field history see them like any other input.
    QLineEdit* m_provMirror = nullptr;
    QLineEdit* m_provIdMirror = nullptr;
    QLineEdit* m_countryIdMirror = nullptr;
    QLineEdit* m_techSexMirror = nullptr;
    QLineEdit* m_queIdentifierMirror = nullptr;
};

}  // namespace nr4::maintenance
