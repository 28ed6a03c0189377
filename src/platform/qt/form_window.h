#pragma once

#include "platform/forms/form_session.h"
#include "platform/forms/toolbar_action.h"
#include "platform/forms/window_services.h"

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

namespace nr4::qt {

struct FormSpec {
    // Window captions by mode, already in the window's language; a form with
    // no delete caption shows the view caption in delete mode.
    std::string insertCaption;
    std::string changeCaption;
    std::string viewCaption;
    std::string deleteCaption;
    std::string ok;
    std::string cancel;
};

// An update form: controls bound to fields of one record, OK and Cancel, the
// field history (Ctrl+H) and the insert, change, view and delete modes. The
// rules live in windows::FormSession; a form of the system lays out its controls in
// body(), binds them and calls open().
class FormWindow : public QWidget, public windows::ToolbarTarget {
    Q_OBJECT

public:
    FormWindow(FormSpec declaration, std::shared_ptr<records::RecordFile> file, windows::FormMode mode, windows::WindowServices services,
               QWidget* parent = nullptr);
    ~FormWindow() override;

    // Where the form puts its controls (give it a layout).
    QWidget* body() const { return m_body; }

    // Text and numbers; maxChars limits what may be typed (0: the field's size).
    void bindLine(int field, QLineEdit* edit, int maxChars = 0);
    // Ten digits shown as "(###) ###-####", blank for zero.
    void bindTelephone(int field, QLineEdit* edit);
    // A byte flag: 1 checked, 0 not.
    void bindCheck(int field, QCheckBox* box);
    // A coded value: item i of the box stores codes[i].
    void bindChoice(int field, QComboBox* box, std::vector<std::string> codes);
    // Any other control (a group of option buttons, a lookup entry): show puts
    // the field's value into it, read gives what setFromInput should take.
    // History reaches control and its children; a container passes the focus
    // on through its focus proxy.
    void bindCustom(int field, QWidget* control, std::function<void(const records::Record&)> show,
                    std::function<std::string()> read);

    // Starts the session (an insert primes, the other modes read the record)
    // and shows the record. False when it could not: the message was shown and
    // the window should not be shown.
    bool open(std::int64_t id = 0);

    windows::FormSession& session() { return m_session; }
    windows::FormMode mode() const { return m_session.mode(); }
    Language language() const { return m_session.services().language; }
    std::vector<windows::FieldInput> inputs() const;
    // What messages call a field: the caption of the prompt of its control
    // (its access key removed), else of the group around it; empty when none.
    std::string fieldCaption(int field) const;

    void ok();
    void cancel();
    // The field whose control has the focus gets its value from before this edit.
    bool recallHistory();
    void closeWindow();

    bool toolbarAction(windows::ToolbarAction action) override;

signals:
    // The record was stored or deleted; the form closes.
    void saved(std::int64_t id);

protected:
    virtual void help();
    // The controls have just been filled from the record (on opening, and
    // when another station's values are shown).
    virtual void shown();

    void closeEvent(QCloseEvent* event) override;

private:
    enum class Kind { Line, Telephone, Check, Choice, Custom };
    struct Binding {
        int field = -1;
        Kind kind = Kind::Line;
        QWidget* control = nullptr;
        std::vector<std::string> codes;
        int maxChars = 0;
        std::function<void(const records::Record&)> show;
        std::function<std::string()> read;
    };

    void add(Binding binding);
    void load(const Binding& binding, const records::Record& from);
    std::string inputOf(const Binding& binding) const;
    void loadAll();
    void focusField(int field);
    // The values of a message with fields and keys named by their captions.
    text::Placeholders withCaptions(int message, text::Placeholders values) const;

    FormSpec m_spec;
    std::shared_ptr<records::RecordFile> m_file;
    windows::FormSession m_session;
    std::vector<Binding> m_bindings;
    QWidget* m_body = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_finished = false;
};

}  // namespace nr4::qt
