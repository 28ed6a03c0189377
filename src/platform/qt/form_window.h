#pragma once

#include "platform/windows/form_session.h"
#include "platform/windows/toolbar_action.h"
#include "platform/windows/window_services.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace nr4::qt {

struct FormDeclaration {
    // Window captions by mode, already in the window's language; a form with
    // no delete caption shows the view caption in delete mode.
    std::string insertCaption;
    std::string changeCaption;
    std::string viewCaption;
    std::string deleteCaption;
    std::string ok;
    std::string cancel;
};

// A control the plain bindings do not cover (a group of option buttons, a
// lookup entry, a date of its own picture): the form says how it shows a
// value, what it gives OK and what the field history does.
struct CustomBinding {
    // The controls that make it up; the first takes the focus.
    std::vector<QWidget*> controls;
    std::function<void(const records::Record&)> show;
    // What OK takes; nothing leaves the record's value as it is (a list with
    // nothing chosen, a control that commits into the record itself).
    std::function<std::optional<std::string>()> read;
    // Ctrl+H with the values from before this edit. Plain: show(before).
    std::function<void(const records::Record& before)> recall;
    // A second field the control stands for (a lookup's row id beside its code).
    int otherField = -1;
};

// An update form: controls bound to fields of one record, OK and Cancel, the
// field history (Ctrl+H), help (F1) and the insert, change, view and delete
// modes. The rules live in windows::FormSession; a form of the system lays out
// its controls in body(), binds them and calls open().
class FormWindow
    : public QWidget
    , public windows::ToolbarTarget {
    Q_OBJECT

public:
    // A plain form: the window holds the session on the file.
    FormWindow(FormDeclaration declaration, std::shared_ptr<records::RecordFile> file, windows::FormMode mode,
               windows::WindowServices services, QWidget* parent = nullptr);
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
    void bindCustom(int field, CustomBinding binding);
    // One control: show puts the field's value into it, read gives what
    // setFromInput should take. History reaches control and its children; a
    // container passes the focus on through its focus proxy.
    void bindCustom(int field, QWidget* control, std::function<void(const records::Record&)> show,
                    std::function<std::string()> read);

    // Starts the session (an insert primes, the other modes read the record)
    // and shows the record. False when it could not: the message was shown and
    // the window should not be shown.
    bool open(std::int64_t id = 0);

    windows::FormSession& session() { return *m_session; }
    windows::FormMode mode() const { return m_mode; }
    bool editable() const { return m_mode == windows::FormMode::Insert || m_mode == windows::FormMode::Change; }
    Language language() const { return m_session->services().language; }
    // What the bound controls hold now, as OK takes it.
    std::vector<windows::FieldInput> inputs() const;
    // What messages call a field: the caption of the prompt of its control
    // (its access key removed), else of the group around it; empty when none.
    std::string fieldCaption(int field) const;

    void ok();
    void cancel();
    // The field whose control has the focus gets its value from before this edit.
    bool recallHistory();
    void closeWindow();
    // OK or Cancel went through, or the form did not open.
    bool closing() const { return m_finished; }

    bool toolbarAction(windows::ToolbarAction action) override;

signals:
    // The record was stored or deleted; the form closes.
    void saved(std::int64_t id);

protected:
    // A form whose logic holds the session: the window's constructor hands it
    // over with useSession() before binding anything, and its destructor calls
    // releaseControls() while that logic is still there.
    FormWindow(FormDeclaration declaration, windows::FormMode mode, QWidget* parent = nullptr);
    void useSession(windows::FormSession& session)
    {
        m_session = &session;
        nameFieldsByCaptions(session);
    }

    // Opens the form's record. Plain: the session's open.
    virtual bool start(std::int64_t id);
    // After start, before the controls show the record.
    virtual void started();
    // The controls have just been filled from the record (on opening, and
    // when another station's values are shown).
    virtual void shown();
    // One bound control has just shown a value.
    virtual void fieldShown(int field);
    // Where the focus goes when the form opens. Plain: the first bound control.
    virtual void focusFirst();
    // Before OK takes the inputs: a control holding text it has not taken yet
    // takes it now, or refuses (false: OK stops).
    virtual bool commitPending();
    // OK itself. Plain: the session's.
    virtual windows::OkOutcome submit(const std::vector<windows::FieldInput>& inputs);
    // OK was refused and the form stays open; the focus moves next.
    virtual void refused(const windows::OkOutcome& outcome);
    virtual void help();

    void focusField(int field);
    // The controls bound to this field show the record's value again.
    void showField(int field);
    // Deletes the controls; safe to call more than once.
    void releaseControls();
    QPushButton* okButton() const { return m_ok; }

    void closeEvent(QCloseEvent* event) override;

private:
    enum class Kind { Line, Telephone, Check, Choice, Custom };
    struct Binding {
        int field = -1;
        Kind kind = Kind::Line;
        QWidget* control = nullptr;
        std::vector<std::string> codes;
        int maxChars = 0;
        CustomBinding custom;
    };

    void build();
    void add(Binding binding);
    void load(const Binding& binding, const records::Record& from);
    std::optional<std::string> inputOf(const Binding& binding) const;
    bool holdsFocus(const Binding& binding, const QWidget* focus) const;
    void loadAll();
    // The values of a message with fields and keys named by their captions.
    text::Placeholders withCaptions(int message, text::Placeholders values) const;
    void nameFieldsByCaptions(windows::FormSession& session);

    FormDeclaration m_declaration;
    windows::FormMode m_mode;
    std::shared_ptr<records::RecordFile> m_file;
    std::unique_ptr<windows::FormSession> m_ownSession;
    windows::FormSession* m_session = nullptr;
    std::vector<Binding> m_bindings;
    QWidget* m_body = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_finished = false;
};

}  // namespace nr4::qt
