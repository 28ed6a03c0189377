/*
 * Carries one record through a form: open() reads or primes it in the file's buffer and copies it
 * as the values shown, ok() takes the typed inputs into that buffer, checks and stores it, and
 * cancel() compares the inputs with the copy before letting go. The finished flag closes the
 * session, after which ok() and cancel() answer success without touching the record. Where a step
 * is supplied in FormSteps it replaces or extends the plain handling.
 */
#include "platform/windows/form_session.h"

#include "platform/windows/browse_pager.h"

namespace nr4::windows {

using records::Result;
using records::Status;

namespace {

// Message of a form closed with changes, of the record and file message table.
constexpr int changesWillBeLost = 10;

// "Attempts to automatically number this record have failed ... Try Again?"
constexpr int autoNumberingMessage = 35;

}  // namespace

FormSession::FormSession(records::RecordFile& file, FormMode mode, WindowServices services, FormSteps steps)
    : m_file(file)
    , m_mode(mode)
    , m_services(std::move(services))
    , m_steps(std::move(steps))
    , m_shown(file.def())
    , m_before(file.def())
{
}

bool FormSession::open(std::int64_t id)
{
    Result r = m_mode == FormMode::Insert ? m_file.prime() : fetchById(m_file, id);
    // Numbering that failed asks "Try Again?" (message 35): Yes numbers afresh.
    while (!r && m_mode == FormMode::Insert && r.message() == autoNumberingMessage
           && m_services.show(r.failure()) == ui::Button::Yes)
        r = m_file.prime();
    if (!r) {
        // A failed numbering was already shown by the loop above, whose last answer was not Yes;
        // showing it here would ask the same question twice.
        if (r.message() != autoNumberingMessage || m_mode != FormMode::Insert)
            m_services.show(r.failure());
        // Keeps a later cancel() or abandon() from giving back an id for a record that was never
        // primed.
        m_finished = true;
        return false;
    }
    takeShownValues();
    return true;
}

void FormSession::takeShownValues()
{
    m_shown = m_file.record();
    m_before = m_shown;
}

bool FormSession::changed(const std::vector<FieldInput>& inputs) const
{
    if (!editable())
        return false;
    // Works on a copy, so asking leaves the buffer alone. When pickers write straight into the
    // record, starting from the shown values would miss their edits.
    records::Record scratch = m_steps.recordHoldsEdits ? m_file.record() : m_shown;
    for (const auto& input : inputs) {
        // What cannot be stored surely differs from what is stored.
        if (!take(scratch, input))
            return true;
    }
    return !scratch.sameValues(m_shown);
}

Result FormSession::take(records::Record& into, const FieldInput& input) const
{
    if (m_steps.take)
        return m_steps.take(into, input);
    return into.setFromInput(input.field, input.text, decimalComma());
}

void FormSession::showRefusal(const Result& refusal) const
{
    if (m_steps.showRefusal)
        m_steps.showRefusal(refusal);
    else
        m_services.show(refusal.failure());
}

Result FormSession::store()
{
    if (m_steps.store)
        return m_steps.store(m_mode);
    if (m_mode == FormMode::Delete)
        return m_file.remove();
    return m_mode == FormMode::Insert ? m_file.insert() : m_file.change();
}

// Gives -1 when no field can be named. A duplicate is matched by the key's description and leads
// to that key's first component.
int FormSession::focusOf(const Result& failure) const
{
    const auto& def = m_file.def();
    if (const auto field = failure.value("Field"); !field.empty())
        return def.fieldIndex(field);
    if (failure.status() == Status::Duplicate) {
        const auto key = failure.value("Key");
        for (const auto& k : def.keys())
            if (k.description == key && !k.components.empty())
                return k.components.front();
    }
    return -1;
}

OkOutcome FormSession::ok(const std::vector<FieldInput>& inputs)
{
    if (m_finished)
        return {true};
    if (m_mode == FormMode::View) {
        m_finished = true;
        return {true};
    }
    if (m_mode == FormMode::Delete) {
        // Read before the removal, so the saved id does not depend on what store() leaves in the
        // buffer. The inputs play no part in a delete.
        const auto id = m_file.def().rowIdField() >= 0 ? record().number(m_file.def().rowIdField()) : record().rowId();
        if (Result r = store(); !r) {
            m_services.show(r.failure());
            return {};
        }
        m_savedId = id;
        m_finished = true;
        return {true};
    }

    auto& rec = record();
    {
        // If the second of three inputs is refused, the first is already in the record; with the
        // copy, the record has none of them.
        std::optional<records::Record> scratch;
        if (m_steps.allInputsOrNone)
            scratch.emplace(rec);
        records::Record& into = scratch ? *scratch : rec;
        for (const auto& input : inputs) {
            if (Result r = take(into, input); !r) {
                showRefusal(r);
                return {false, input.field};
            }
        }
        if (scratch)
            rec = *scratch;
    }
    // Runs once all inputs are in, and before validate(), so values it completes are checked too.
    // Its outcome is returned unchanged and nothing is shown here.
    if (m_steps.beforeSave)
        if (auto refused = m_steps.beforeSave(rec))
            return *refused;
    if (Result r = rec.validate(); !r) {
        showRefusal(r);
        return {false, focusOf(r)};
    }
    const Result stored = store();
    if (stored) {
        m_savedId = m_file.def().rowIdField() >= 0 ? rec.number(m_file.def().rowIdField()) : rec.rowId();
        m_finished = true;
        if (m_steps.afterSave)
            m_steps.afterSave();
        return {true};
    }
    m_services.show(stored.failure());
    // The refused values are dereferenced below, so without them this ends as an ordinary refusal.
    // Renewing the shown copy makes changed() compare with the reloaded record.
    if (stored.status() == Status::ChangedElsewhere && m_file.refusedChanges()) {
        // The buffer now holds the other station's values; the history offers the user's.
        m_shown = rec;
        m_before = *m_file.refusedChanges();
        if (m_steps.afterReload)
            m_steps.afterReload();
        return {false, -1, true};
    }
    return {false, m_steps.storeFocus ? m_steps.storeFocus(stored) : focusOf(stored)};
}

bool FormSession::cancel(const std::vector<FieldInput>& inputs)
{
    if (m_finished)
        return true;
    // The question is asked only when something changed; any refusal leaves the session open and
    // the reserved id held.
    if (changed(inputs) && !m_services.ui.ask(m_services.messages(changesWillBeLost, {})))
        return false;
    abandon();
    return true;
}

void FormSession::abandon()
{
    if (m_finished)
        return;
    // Set before the id is given back, so a repeated call cannot give it back twice. A failure
    // there is shown but does not keep the form open.
    m_finished = true;
    if (m_mode == FormMode::Insert) {
        if (Result r = m_file.abandonInsert(); !r)
            m_services.show(r.failure());
    }
}

}  // namespace nr4::windows
