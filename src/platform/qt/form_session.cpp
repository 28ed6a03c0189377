/*
 * Carries one record through an insert, change, view or delete, from open() to ok() or cancel().
 * It keeps two copies beside the file's own record: the values as shown, which cancel() compares
 * with the inputs, and the values the field history brings back. ok() writes into the file's
 * record, shows a refusal and leaves the session open for another try; m_finished marks the end,
 * after which ok() and cancel() only report that they are done.
 */
#include "platform/qt/form_session.h"

#include "platform/qt/browse_pager.h"

namespace nr4::qt {

using records::Result;
using records::Status;

namespace {

// Message of a form closed with changes, of the record and file message table.
constexpr int changesWillBeLost = 10;

}  // namespace

FormSession::FormSession(records::RecordFile& file, FormMode mode, WindowServices services)
    : m_file(file)
    , m_mode(mode)
    , m_services(std::move(services))
    , m_shown(file.def())
    , m_before(file.def())
{
}

bool FormSession::open(std::int64_t id)
{
    const Result r = m_mode == FormMode::Insert ? m_file.prime() : fetchById(m_file, id);
    if (!r) {
        m_services.show(r.failure());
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
    // Inputs go into a copy, so asking whether anything changed leaves the file's record alone.
    records::Record scratch = m_shown;
    for (const auto& input : inputs) {
        // What cannot be stored surely differs from what is stored.
        if (!scratch.setFromInput(input.field, input.text, decimalComma()))
            return true;
    }
    return !scratch.sameValues(m_shown);
}

int FormSession::focusOf(const Result& failure) const
{
    const auto& def = m_file.def();
    if (const auto field = failure.value("Field"); !field.empty())
        return def.fieldIndex(field);
    // A key of fields 4 and 2 sends the focus to field 4, its first component.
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
        // Read before remove(), so the id does not depend on what the deletion leaves in the
        // record.
        const auto id = m_file.def().rowIdField() >= 0 ? record().number(m_file.def().rowIdField()) : record().rowId();
        if (Result r = m_file.remove(); !r) {
            m_services.show(r.failure());
            return {};
        }
        m_savedId = id;
        m_finished = true;
        return {true};
    }

    auto& rec = record();
    // A refusal part way leaves the earlier inputs in the record; m_shown is untouched, so
    // cancel() still sees them as changes.
    for (const auto& input : inputs) {
        if (Result r = rec.setFromInput(input.field, input.text, decimalComma()); !r) {
            m_services.show(r.failure());
            return {false, input.field};
        }
    }
    if (Result r = rec.validate(); !r) {
        m_services.show(r.failure());
        return {false, focusOf(r)};
    }
    const Result stored = m_mode == FormMode::Insert ? m_file.insert() : m_file.change();
    if (stored) {
        m_savedId = m_file.def().rowIdField() >= 0 ? rec.number(m_file.def().rowIdField()) : rec.rowId();
        m_finished = true;
        return {true};
    }
    m_services.show(stored.failure());
    if (stored.status() == Status::ChangedElsewhere && m_file.refusedChanges()) {
        // The buffer now holds the other station's values; the history offers the user's.
        m_shown = rec;
        // If the user typed 7 where another station stored 9, the form reloads 9 and the history
        // gives 7.
        m_before = *m_file.refusedChanges();
        return {false, -1, true};
    }
    return {false, focusOf(stored)};
}

bool FormSession::cancel(const std::vector<FieldInput>& inputs)
{
    if (m_finished)
        return true;
    if (changed(inputs) && !m_services.ui.ask(m_services.messages(changesWillBeLost, {})))
        return false;
    abandon();
    return true;
}

void FormSession::abandon()
{
    if (m_finished)
        return;
    // Set first, so a failing abandonInsert() is reported once and not tried again.
    m_finished = true;
    if (m_mode == FormMode::Insert) {
        if (Result r = m_file.abandonInsert(); !r)
            m_services.show(r.failure());
    }
}

}  // namespace nr4::qt
