#pragma once

#include "platform/windows/window_services.h"
#include "platform/records/record.h"
#include "platform/records/record_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nr4::windows {

enum class FormMode { Insert, Change, View, Delete };

// What the user typed into one bound control, as Record::setFromInput takes it.
struct FieldInput {
    int field = -1;
    std::string text;
};

struct OkOutcome {
    bool done = false;  // saved, deleted or only viewed: the form closes
    int focus = -1;  // the field whose control takes the focus
    bool reload = false;  // the record changed elsewhere: the controls show record() again
};

// What a form adds to the steps of a FormSession; a step left empty does what
// a plain form does.
struct FormSteps {
    // Takes one input into a record. Plain: Record::setFromInput, with the
    // decimal comma in French.
    std::function<records::Result(records::Record&, const FieldInput&)> take;
    // Shows a refusal of take or of the record's checks. Plain: the message table's.
    std::function<void(const records::Result&)> showRefusal;
    // Every input is taken into a copy first, so that a refusal leaves the
    // record as it was.
    bool allInputsOrNone = false;
    // Controls outside the inputs (pickers) commit into the record: the change
    // check starts from the record rather than from the values shown.
    bool recordHoldsEdits = false;
    // After the inputs, before the record's checks: completes the record, or
    // refuses (the message shown) with the outcome OK gives.
    std::function<std::optional<OkOutcome>(records::Record&)> beforeSave;
    // Stores the record: insert, change, or remove in delete mode. Plain: the file's own.
    std::function<records::Result(FormMode)> store;
    // The field a refused store puts the focus on. Plain: the field the
    // failure names, or the first field of a duplicated key.
    std::function<int(const records::Result&)> storeFocus;
    // After the record was stored (not after a delete).
    std::function<void()> afterSave;
    // After a change refused because another station saved first: the record
    // holds its values and the history the user's.
    std::function<void()> afterReload;
};

// One opening of a form on one record, without widgets: the mode, the record
// in the file's buffer, the values the field history recalls, and what OK and
// Cancel do. Every message it shows goes through the window's services.
class FormSession {
public:
    FormSession(records::RecordFile& file, FormMode mode, WindowServices services, FormSteps steps = {});
    // The steps may speak of the form that holds the session: it stays where it is.
    FormSession(const FormSession&) = delete;
    FormSession& operator=(const FormSession&) = delete;

    // Insert: a new record with its defaults and its id reserved. The other
    // modes read the record with this id. A failure has been shown and the form
    // does not open.
    bool open(std::int64_t id = 0);

    FormMode mode() const { return m_mode; }
    bool editable() const { return m_mode == FormMode::Insert || m_mode == FormMode::Change; }
    bool decimalComma() const { return m_services.language == Language::French; }
    const WindowServices& services() const { return m_services; }
    // The values of every message this session shows pass through naming
    // first (a window names the fields by the captions of its controls).
    void nameFields(std::function<text::Placeholders(int message, text::Placeholders values)> naming)
    {
        m_services.messages = [source = m_services.messages, naming = std::move(naming)](
                                  int id, const text::Placeholders& values) { return source(id, naming(id, values)); };
    }
    records::RecordFile& file() { return m_file; }
    // The record the controls show and OK stores.
    records::Record& record() { return m_file.record(); }
    const records::Record& record() const { return m_file.record(); }
    // A form that sets values of its own after open() (defaults of a new
    // record) makes them the values the form started with.
    void takeShownValues();

    // The values the field history recalls: as the form opened, or after a
    // change refused because another station saved first, the user's own.
    const records::Record& before() const { return m_before; }
    // Would saving these inputs change the record shown?
    bool changed(const std::vector<FieldInput>& inputs) const;

    // Takes every input, then the file's checks, then stores the record. A
    // refusal has been shown; the form stays open with the user's input.
    OkOutcome ok(const std::vector<FieldInput>& inputs);
    // Asks "Changes will be lost!" when there are changes; true when the form
    // may close (only Yes cancels). A reserved id is given back.
    bool cancel(const std::vector<FieldInput>& inputs);
    // The form closes without OK or Cancel: a reserved id is given back.
    void abandon();

    // The form could not open, or closed: OK and Cancel do nothing more and
    // no id is given back.
    void finish() { m_finished = true; }
    bool finished() const { return m_finished; }

    // The id of the record stored by OK, 0 until then.
    std::int64_t savedId() const { return m_savedId; }

private:
    int focusOf(const records::Result& failure) const;
    records::Result take(records::Record& into, const FieldInput& input) const;
    void showRefusal(const records::Result& refusal) const;
    records::Result store();

    records::RecordFile& m_file;
    FormMode m_mode;
    WindowServices m_services;
    FormSteps m_steps;
    records::Record m_shown;
    records::Record m_before;
    std::int64_t m_savedId = 0;
    bool m_finished = false;
};

}  // namespace nr4::windows
