/*
 * Lets the user enter a row of a lookup file by typing its code or description or by picking it
 * from a list. The committed id, code, description and display text change together, while the
 * text in the line edit may run ahead of them until commit() finds its row. Enter, Tab and loss of
 * focus arrive through an event filter; the keys fall back on the pick list when nothing matches.
 * Searches share the file's record buffer, so a found row must be read from it before the next
 * search. m_busy keeps focus changes during dialogs from committing again.
 */
#include "platform/qt/lookup_entry_widget.h"

#include "platform/text/windows1252.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>

#include <utility>

namespace nr4::qt {

using records::Position;
using records::Record;
using records::Result;

namespace {

// The colour of a field to be corrected.
const QColor flaggedColour(255, 0, 0);

// One function serves all entries of the program. It is empty until setPickList() assigns through
// this reference, and until then pickRow() chooses nothing.
LookupEntryWidget::PickList& installedPickList()
{
    static LookupEntryWidget::PickList pickList;
    return pickList;
}

// Cuts the value to as many characters as were typed, then compares: "mon" is held against the
// "Mon" of "Montreal". Lengths are counted in characters, since an accented letter takes more than
// one byte in UTF-8.
bool beginsWith(std::string_view value, std::string_view typed)
{
    return text::compareFolded(text::firstCharacters(value, text::characterCount(typed)), typed) == 0;
}

bool sameFolded(std::string_view a, std::string_view b)
{
    return text::compareFolded(text::trimRight(a), text::trimRight(b)) == 0;
}

// Passes the entry's keys and focus changes to the widget without it having
// to be the entry's own class.
class EntryFilter : public QObject {
public:
    EntryFilter(QObject* parent, std::function<bool(int)> key, std::function<void()> left)
        : QObject(parent)
        , m_key(std::move(key))
        , m_left(std::move(left))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(event);
            // Shift is let through because Shift+Tab has to reach the handler as Backtab.
            if ((k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0 && m_key(k->key()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A menu, a dialog or another application coming up is not the user leaving the field.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                m_left();
        }
        // A focus change is always passed on, as the line edit needs it for its own cursor and
        // selection.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(int)> m_key;
    std::function<void()> m_left;
};

}  // namespace

LookupEntryWidget::LookupEntryWidget(std::shared_ptr<records::RecordFile> lookup, LookupLayout layout,
                                     std::int64_t topic, LookupMode mode, windows::WindowServices services,
                                     QWidget* parent)
    : QWidget(parent)
    , m_lookup(std::move(lookup))
    , m_layout(layout)
    , m_topic(topic)
    , m_mode(mode)
    , m_services(std::move(services))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("lookupEdit");
    // The entry accepts no more characters than the size of the field it shows. The definition is
    // read through m_lookup because the parameter has been moved from.
    const int shownField = mode == LookupMode::Code ? layout.codeField : layout.descriptionField;
    m_edit->setMaxLength(m_lookup->def().field(shownField).size);
    m_button = new QToolButton(this);
    m_button->setObjectName("lookupButton");
    m_button->setText(QStringLiteral("..."));
    // Clicking the button must not count as leaving the entry.
    m_button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    setFocusProxy(m_edit);

    m_edit->installEventFilter(new EntryFilter(
        this, [this](int key) { return keyPressed(key); }, [this] { focusLeft(); }));
    connect(m_button, &QToolButton::clicked, this, &LookupEntryWidget::pick);
}

LookupEntryWidget::~LookupEntryWidget() = default;

void LookupEntryWidget::setPickList(PickList pickList) { installedPickList() = std::move(pickList); }

// m_display and the line edit get the same text here, so a later difference between them means the
// user has edited. No signal is sent; callers that act for the user emit committed() themselves.
void LookupEntryWidget::setCommitted(std::int64_t id, std::string code, std::string description, std::string display)
{
    m_rowId = id;
    m_code = std::move(code);
    m_description = std::move(description);
    m_display = std::move(display);
    m_edit->setText(QString::fromStdString(m_display));
    m_edit->setCursorPosition(0);
}

// A search by id is not bound to a topic, so a row of another topic is refused here and the entry
// stays as it was.
bool LookupEntryWidget::showRow(const Record& row)
{
    if (row.number(m_layout.topicField) != m_topic)
        return false;
    std::string code(text::trimRight(row.text(m_layout.codeField)));
    std::string description(text::trimRight(row.text(m_layout.descriptionField)));
    // A copy of its own, made before the code and the description are moved away in the next call.
    std::string display = m_mode == LookupMode::Code ? code : description;
    setCommitted(row.number(m_layout.idField), std::move(code), std::move(description), std::move(display));
    setFlagged(false);
    return true;
}

// Leaves the id at 0 but keeps the code, a pair by which commit() can tell that blanking the entry
// is a change.
void LookupEntryWidget::showUnresolved(const std::string& code)
{
    // A stored code that names no row is shown as it is, so that it can be corrected.
    setCommitted(0, std::string(text::trimBlanks(code)), {}, std::string(text::trimBlanks(code)));
}

// An id of zero or less, a closed file, an id not found and a row of another topic all end in an
// empty entry.
void LookupEntryWidget::setRowId(std::int64_t id)
{
    if (id > 0 && m_lookup->isOpen()) {
        auto& rec = m_lookup->record();
        // Clears what an earlier search left in the shared buffer before the key value is set.
        rec.clear();
        if (rec.setNumber(m_layout.idField, id) && m_lookup->fetch(m_layout.keyById) && showRow(rec))
            return;
    }
    setCommitted(0, {}, {}, {});
}

bool LookupEntryWidget::setCode(const std::string& code)
{
    const std::string wanted = std::string(text::trimBlanks(code));
    if (!wanted.empty() && m_lookup->isOpen()) {
        auto& rec = m_lookup->record();
        rec.clear();
        if (rec.setNumber(m_layout.topicField, m_topic) && rec.setText(m_layout.codeField, wanted)
            && m_lookup->fetch(m_layout.keyByCode) && sameFolded(rec.text(m_layout.codeField), wanted) && showRow(rec))
            return true;
    }
    showUnresolved(wanted);
    return false;
}

// Called only from commit() and pickRow(); setRowId() and setCode() do not open a closed file.
Result LookupEntryWidget::ensureOpen()
{
    if (m_lookup->isOpen())
        return Result::success();
    // The file may have been put in place since the window opened.
    return m_lookup->open(records::OpenMode::MustExist);
}

// On success the row is in the file's record buffer, where commit() reads it. After a failure the
// buffer's content means nothing.
bool LookupEntryWidget::findTyped(const std::string& typed)
{
    auto& rec = m_lookup->record();
    rec.clear();
    if (!rec.setNumber(m_layout.topicField, m_topic))
        return false;
    if (m_mode == LookupMode::Code) {
        // A text the field cannot hold is no code of the topic.
        return rec.setText(m_layout.codeField, typed) && m_lookup->fetch(m_layout.keyByCode)
            && sameFolded(rec.text(m_layout.codeField), typed);
    }
    if (!rec.setText(m_layout.descriptionField, typed))
        return false;
    // The full description is tried first, so "Red" finds its own row even when "Reddish" exists
    // as well.
    if (m_lookup->fetch(m_layout.keyByDescription) && sameFolded(rec.text(m_layout.descriptionField), typed))
        return true;
    // The beginning of one description names that row; of several, none.
    rec.clear();
    rec.setNumber(m_layout.topicField, m_topic);
    rec.setText(m_layout.descriptionField, typed);
    // Rows with the same beginning follow each other in key order, so reading two is enough. With
    // "Montreal" and "Monza" on file, "mont" finds one row, while "mon" fits both and finds none.
    if (!m_lookup->set(m_layout.keyByDescription, Position::AtBuffer, 1) || !m_lookup->next()
        || !beginsWith(rec.text(m_layout.descriptionField), typed)) {
        m_lookup->pause();
        return false;
    }
    // rec refers to the file's buffer, which the next read overwrites. The copy is put back
    // afterwards for the caller.
    const Record candidate = rec;
    const bool another = m_lookup->next() && beginsWith(rec.text(m_layout.descriptionField), typed);
    m_lookup->pause();
    rec = candidate;
    return !another;
}

// True means the entry now holds an accepted value, which may be blank if blanks are allowed. The
// signal is sent only when the value changes, so typing the committed row again merely restores
// its display text.
bool LookupEntryWidget::commit()
{
    const std::string typed = std::string(text::trimBlanks(m_edit->text().toStdString()));
    if (typed.empty()) {
        if (!m_allowBlank)
            return false;
        // A code that named no row has id 0, so the id alone would miss that something was
        // cleared.
        const bool changed = m_rowId != 0 || !m_code.empty();
        setCommitted(0, {}, {}, {});
        setFlagged(false);
        if (changed)
            emit committed(0);
        return true;
    }
    if (Result open = ensureOpen(); !open) {
        // The message box may take the focus from the entry; the flag makes focusLeft() ignore
        // that.
        m_busy = true;
        m_services.show(open.failure());
        m_busy = false;
        return false;
    }
    if (!findTyped(typed))
        return false;
    const std::int64_t before = m_rowId;
    if (!showRow(m_lookup->record()))
        return false;
    if (m_rowId != before)
        emit committed(m_rowId);
    return true;
}

void LookupEntryWidget::pick() { pickRow(); }

// Returns true only if a row was taken. After a cancel, a failed open or with no pick list
// installed, the typed text stays as it is and the focus returns to the entry.
bool LookupEntryWidget::pickRow()
{
    if (m_busy)
        return false;
    m_busy = true;
    const Result open = ensureOpen();
    if (!open)
        m_services.show(open.failure());
    const auto& pickList = installedPickList();
    std::int64_t chosen = 0;
    if (open && pickList)
        chosen = pickList(*m_lookup, m_layout, m_topic, m_mode,
                          std::string(text::trimBlanks(m_edit->text().toStdString())), m_services, window());
    m_busy = false;
    m_edit->setFocus(Qt::OtherFocusReason);
    if (chosen <= 0)
        return false;
    // The pick list worked on the same file and may have left any row in the buffer, so the chosen
    // one is fetched again by its id.
    auto& rec = m_lookup->record();
    rec.clear();
    const std::int64_t before = m_rowId;
    if (!rec.setNumber(m_layout.idField, chosen) || !m_lookup->fetch(m_layout.keyById) || !showRow(rec))
        return false;
    if (m_rowId != before)
        emit committed(m_rowId);
    return true;
}

// True means the key is used up. A read-only or disabled entry uses none, so Tab still moves
// through it.
bool LookupEntryWidget::keyPressed(int key)
{
    if (m_edit->isReadOnly() || !isEnabled())
        return false;
    const bool edited = m_edit->text().toStdString() != m_display;
    switch (key) {
    case Qt::Key_F2: pickRow(); return true;
    case Qt::Key_Return:
    // Enter is used up whatever comes of it. If the file could not be opened, commit() has already
    // reported that and no list is offered.
    case Qt::Key_Enter:
        // A value that names no row opens the list to choose from.
        if (!commit() && m_lookup->isOpen())
            pickRow();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // An unedited entry is left freely, even if its stored code names no row. Otherwise a
        // failed commit leads to the list: picking a row lets Tab go on, while a cancel or a file
        // that is not open keeps the focus here.
        if (!edited || commit())
            return false;
        // Tab goes on to the next field only with a value of the topic.
        return !m_lookup->isOpen() || !pickRow();
    default: return false;
    }
}

void LookupEntryWidget::focusLeft()
{
    if (m_busy || m_edit->isReadOnly() || m_edit->text().toStdString() == m_display)
        return;
    // Whatever the entry shows when the user moves on is what the form keeps:
    // a value that names no row goes back to the committed one.
    m_busy = true;
    // Text that is not blank is committed only if the file is already open, so leaving the field
    // brings up no message about opening it.
    const bool taken = std::string(text::trimBlanks(m_edit->text().toStdString())).empty()
        ? commit()
        : m_lookup->isOpen() && commit();
    // Text without a row either stays and is flagged or gives way to the committed text, depending
    // on m_keepUnmatched; the beep sounds in both cases.
    if (!taken) {
        if (m_keepUnmatched)
            setFlagged(true);
        else
            m_edit->setText(QString::fromStdString(m_display));
        m_services.ui.beep(ui::Beep::Exclamation);
    }
    m_busy = false;
}

// The state is kept as a property of the line edit, which reads as false until first set. A
// repeated call with the same state leaves the palette alone.
void LookupEntryWidget::setFlagged(bool flagged)
{
    if (m_edit->property("flagged").toBool() == flagged)
        return;
    m_edit->setProperty("flagged", flagged);
    if (flagged) {
        QPalette palette = m_edit->palette();
        palette.setColor(QPalette::Base, flaggedColour);
        m_edit->setPalette(palette);
    } else {
        // A palette with no role of its own: the window's colours again.
        m_edit->setPalette(QPalette());
    }
}

}  // namespace nr4::qt
