/*
 * Shows one record in a window, takes the user's entries and hands them to a form session that
 * decides whether they are accepted. The bindings tie fields to controls: load carries values from
 * a record to the controls, and inputs gathers them again for the session. A form is built, its
 * fields are bound, and open then starts the session, fills the controls and sets the focus. OK,
 * Cancel and closing by the frame share m_finished, so that the session is not asked again once
 * the form has ended. The short methods at the end are the steps that open, load and ok call on
 * their way.
 */
#include "platform/qt/form_window.h"
#include "platform/qt/access_keys.h"
#include "platform/qt/document_window.h"

#include "platform/text/telephone.h"
#include "platform/text/date.h"
#include "platform/text/decimal.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace nr4::qt {

using records::FieldType;

namespace {

constexpr int titleBarButtonsWidth = 110;
// Of the record and file message table.
constexpr int duplicateKeyMessage = 15;
// "The value of %Field is too long: it can hold at most %Message characters."
constexpr int fieldTooLongMessage = 101;

// "&Name :" gives "Name" and "R&&D" gives "R&D". The blanks are trimmed a second time because one
// may stand before the colon.
QString withoutAccessKey(QString caption)
{
    caption.replace(QRegularExpression(QStringLiteral("&(?!&)")), QString());
    caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
    caption = caption.trimmed();
    while (caption.endsWith(':'))
        caption.chop(1);
    return caption.trimmed();
}

}  // namespace

// The file must not be null: the session is built on a reference to it, and m_file keeps it for as
// long as the window needs it.
FormWindow::FormWindow(FormDeclaration declaration, std::shared_ptr<records::RecordFile> file, windows::FormMode mode,
                       windows::WindowServices services, QWidget* parent)
    : QWidget(parent)
    , m_declaration(std::move(declaration))
    , m_mode(mode)
    , m_file(std::move(file))
    , m_ownSession(std::make_unique<windows::FormSession>(*m_file, mode, std::move(services)))
    , m_session(m_ownSession.get())
{
    nameFieldsByCaptions(*m_ownSession);
    build();
}

// Leaves the form without a session. m_session has to be set before bindLine or load runs, since
// both read the field's definition through it.
FormWindow::FormWindow(FormDeclaration declaration, windows::FormMode mode, QWidget* parent)
    : QWidget(parent)
    , m_declaration(std::move(declaration))
    , m_mode(mode)
{
    build();
}

void FormWindow::build()
{
    // Qt deletes the window once its close is accepted, so the window must not be counted on after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    preferOwnAccessKeys(this);
    // The view caption is the fallback: a form in Delete mode without a caption of its own shows
    // it too.
    const std::string* caption = &m_declaration.viewCaption;
    if (m_mode == windows::FormMode::Insert)
        caption = &m_declaration.insertCaption;
    else if (m_mode == windows::FormMode::Change)
        caption = &m_declaration.changeCaption;
    else if (m_mode == windows::FormMode::Delete && !m_declaration.deleteCaption.empty())
        caption = &m_declaration.deleteCaption;
    setWindowTitle(QString::fromStdString(*caption));
    // Wide enough for the whole caption beside the frame's title-bar buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + titleBarButtonsWidth);

    auto* layout = new QVBoxLayout(this);
    m_body = new QWidget(this);
    layout->addWidget(m_body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QString::fromStdString(m_declaration.ok), this);
    m_ok->setObjectName("okButton");
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QString::fromStdString(m_declaration.cancel), this);
    m_cancel->setObjectName("cancelButton");
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &FormWindow::ok);
    connect(m_cancel, &QPushButton::clicked, this, &FormWindow::cancel);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The key works while the focus is inside this form, so that several forms open in one frame
    // do not claim the same Esc.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FormWindow::cancel);
    // Ctrl+H, and Ctrl+' as the French message names it.
    for (const auto& keys : {QKeySequence(Qt::CTRL | Qt::Key_H), QKeySequence(Qt::CTRL | Qt::Key_Apostrophe)}) {
        auto* history = new QShortcut(keys, this);
        history->setContext(Qt::WidgetWithChildrenShortcut);
        connect(history, &QShortcut::activated, this, &FormWindow::recallHistory);
    }
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, [this] { help(); });
}

FormWindow::~FormWindow() { releaseControls(); }

void FormWindow::releaseControls()
{
    // Controls go while the record they were bound to is still here; a
    // control losing its focus on the way out changes nothing.
    m_finished = true;
    // The bindings hold plain pointers to the controls, so they go first.
    m_bindings.clear();
    delete m_body;
    // Null tells withCaptions that there are no captions left to read, and makes a second call
    // harmless, the destructor's included.
    m_body = nullptr;
}

// The common end of the bind methods. A custom binding may have several controls; the first stands
// for it where one is needed, as for its caption or the focus.
void FormWindow::add(Binding binding)
{
    const bool readOnly = !editable();
    std::vector<QWidget*> controls
        = binding.kind == Kind::Custom ? binding.custom.controls : std::vector<QWidget*>{binding.control};
    if (binding.kind == Kind::Custom && !controls.empty())
        binding.control = controls.front();
    // A line that may not be changed turns read-only, so its text can still be selected and
    // copied. Other controls are disabled instead.
    for (QWidget* control : controls) {
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setReadOnly(readOnly);
            // Enter moves on, as Tab does; OK is pressed on purpose, not by the end of a line.
            connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
        } else {
            control->setEnabled(!readOnly);
        }
    }
    m_bindings.push_back(std::move(binding));
}

// Without a limit from the caller, a text field takes its size in the record. For other types
// maxChars stays 0 and load then sets no limit.
void FormWindow::bindLine(int field, QLineEdit* edit, int maxChars)
{
    const auto& f = m_session->file().def().field(field);
    if (maxChars <= 0 && f.type == FieldType::Text)
        maxChars = f.size;
    add({field, Kind::Line, edit, {}, maxChars});
    // Typing or pasting past the field's width says what the field holds,
    // rather than leaving the user to wonder why the letters stop.
    connect(edit, &QLineEdit::inputRejected, this, [this, edit, name = std::string(f.name)] {
        // The signal also comes for reasons other than length, so the message appears just when
        // the entry is full and could be changed.
        if (edit->isReadOnly() || edit->text().size() < edit->maxLength())
            return;
        const auto message = m_session->services().messages(
            fieldTooLongMessage,
            withCaptions(fieldTooLongMessage, {{"Field", name}, {"Message", std::to_string(edit->maxLength())}}));
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), QString::fromStdString(message.text), edit);
    });
}

void FormWindow::bindTelephone(int field, QLineEdit* edit)
{
    // Up to ten digits, with blanks, parentheses and hyphens anywhere among them. Ten digits fit a
    // long long, so the stoll below stays in range.
    static const QRegularExpression picture(QStringLiteral("^[ ()\\-]*([0-9][ ()\\-]*){0,10}$"));
    edit->setValidator(new QRegularExpressionValidator(picture, edit));
    connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        // An entry of punctuation alone is emptied here, because stoll throws on an empty string.
        const auto digits = text::telephoneDigits(edit->text().toStdString());
        edit->setText(digits.empty() ? QString() : QString::fromStdString(text::formatTelephone(std::stoll(digits))));
    });
    add({field, Kind::Telephone, edit, {}, 0});
}

void FormWindow::bindCheck(int field, QCheckBox* box) { add({field, Kind::Check, box, {}, 0}); }

// The codes run parallel to the items of the box: codes[i] is the stored value of item i. Adding
// or sorting items without the codes would store wrong values.
void FormWindow::bindChoice(int field, QComboBox* box, std::vector<std::string> codes)
{
    add({field, Kind::Choice, box, std::move(codes), 0});
}

void FormWindow::bindCustom(int field, CustomBinding binding)
{
    Binding b{field, Kind::Custom, nullptr, {}, 0, std::move(binding)};
    add(std::move(b));
}

// The simple form, for one control. Without a read function the field is still handed to the
// session, as an empty string; a CustomBinding without one leaves the field out altogether.
void FormWindow::bindCustom(int field, QWidget* control, std::function<void(const records::Record&)> show,
                            std::function<std::string()> read)
{
    CustomBinding custom{{control}, std::move(show), {}, {}};
    if (read)
        custom.read = [read = std::move(read)]() -> std::optional<std::string> { return read(); };
    else
        custom.read = [] { return std::optional<std::string>(std::string()); };
    bindCustom(field, std::move(custom));
}

// The record is a parameter because recallHistory fills a single control from the session's
// earlier record, while loadAll and showField use the current one.
void FormWindow::load(const Binding& binding, const records::Record& from)
{
    const auto& f = m_session->file().def().field(binding.field);
    switch (binding.kind) {
    case Kind::Line: {
        auto* edit = static_cast<QLineEdit*>(binding.control);
        QString value;
        switch (f.type) {
        case FieldType::Text: value = QString::fromStdString(std::string(from.text(binding.field))); break;
        case FieldType::Decimal:
            value = QString::fromStdString(text::formatDecimal(from.number(binding.field), f.scale, false, language()));
            break;
        case FieldType::Date:
            value = QString::fromStdString(text::formatIsoDate(static_cast<long>(from.number(binding.field))));
            break;
        default: value = QString::number(from.number(binding.field)); break;
        }
        // A stored value longer than the entry allows is shown whole, never cut.
        if (binding.maxChars > 0)
            edit->setMaxLength(std::max(binding.maxChars, static_cast<int>(value.size())));
        // This comes after the limit is set, since QLineEdit cuts a text to its maximum length.
        // With maxChars 20 and a stored value of 25 characters, the limit becomes 25.
        edit->setText(value);
        // A value wider than the entry shows its beginning rather than its end.
        edit->setCursorPosition(0);
        break;
    }
    case Kind::Telephone:
        static_cast<QLineEdit*>(binding.control)
            ->setText(QString::fromStdString(text::formatTelephone(from.number(binding.field))));
        break;
    case Kind::Check: static_cast<QCheckBox*>(binding.control)->setChecked(from.number(binding.field) != 0); break;
    case Kind::Choice: {
        const std::string value = f.type == FieldType::Text ? std::string(from.text(binding.field))
                                                            : std::to_string(from.number(binding.field));
        // A value that is not among the codes leaves the box with nothing chosen: with codes "A"
        // and "B", a stored "C" gives index -1, which inputOf reads back as an empty string.
        const auto it = std::find(binding.codes.begin(), binding.codes.end(), value);
        static_cast<QComboBox*>(binding.control)
            ->setCurrentIndex(it == binding.codes.end() ? -1 : static_cast<int>(it - binding.codes.begin()));
        break;
    }
    case Kind::Custom:
        if (binding.custom.show)
            binding.custom.show(from);
        break;
    }
    // Told once the control holds its new value, so that whatever depends on the field can read it
    // from there.
    fieldShown(binding.field);
}

// No value and an empty string differ: without a value the field is left out of the inputs, while
// an empty string is handed over as the field's entry.
std::optional<std::string> FormWindow::inputOf(const Binding& binding) const
{
    switch (binding.kind) {
    case Kind::Line: return static_cast<QLineEdit*>(binding.control)->text().toStdString();
    case Kind::Telephone: return text::telephoneDigits(static_cast<QLineEdit*>(binding.control)->text().toStdString());
    case Kind::Check: return static_cast<QCheckBox*>(binding.control)->isChecked() ? "1" : "0";
    case Kind::Choice: {
        const int index = static_cast<QComboBox*>(binding.control)->currentIndex();
        return index >= 0 && index < static_cast<int>(binding.codes.size())
            ? binding.codes[static_cast<std::size_t>(index)]
            : std::string();
    }
    case Kind::Custom: return binding.custom.read ? binding.custom.read() : std::nullopt;
    }
    return std::nullopt;
}

std::vector<windows::FieldInput> FormWindow::inputs() const
{
    std::vector<windows::FieldInput> result;
    result.reserve(m_bindings.size());
    for (const auto& b : m_bindings)
        if (auto input = inputOf(b))
            result.push_back({b.field, std::move(*input)});
    return result;
}

void FormWindow::loadAll()
{
    for (const auto& b : m_bindings)
        load(b, m_session->record());
    shown();
}

// The loop does not stop at the first match, so a field bound to several controls is refreshed in
// them all.
void FormWindow::showField(int field)
{
    for (const auto& b : m_bindings)
        if (b.field == field)
            load(b, m_session->record());
}

bool FormWindow::open(std::int64_t id)
{
    if (!start(id)) {
        // With no record open there is nothing to cancel, so a later close must not ask the
        // session.
        m_finished = true;
        return false;
    }
    // Comes before the controls are filled, so that what this step changes in the record is shown.
    started();
    loadAll();
    focusFirst();
    return true;
}

void FormWindow::nameFieldsByCaptions(windows::FormSession& session)
{
    // Messages name fields and keys as the user sees them on this form.
    session.nameFields([window = QPointer<FormWindow>(this)](int id, text::Placeholders values) {
        // The session keeps this callback and could call it when the window is gone; the guarded
        // pointer is then null and the names pass unchanged.
        return window ? window->withCaptions(id, std::move(values)) : values;
    });
}

void FormWindow::focusFirst()
{
    // The first control that takes input, in the order the user tabs through them.
    QWidget* first = nullptr;
    // The focus chain is a ring through the whole top-level window, so it also leads through
    // widgets outside this form. The walk ends when it is back at the form.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w == m_ok || w == m_cancel)
            continue;
        // Read-only lines are passed over on a form that can be edited. On one that cannot, its
        // bound lines are read-only as well, and the first of them may take the focus.
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->isReadOnly() && editable())
            continue;
        // A widget with a proxy (a tab widget, a lookup entry) is reached through it.
        if (!w->isVisibleTo(this) || w->focusProxy() || qobject_cast<QTabBar*>(w)
            || qobject_cast<QTabBar*>(w->parentWidget()))
            continue;
        first = w;
        break;
    }
    // With no control fit for input, the first one bound gets the focus.
    if (!first && !m_bindings.empty())
        first = m_bindings.front().control;
    if (first) {
        first->setFocus();
        // The frame gives the focus to the window it opens: it passes it on here.
        setFocusProxy(first);
    }
}

// Looks for the nearest text the user would take as the field's name: a label whose buddy is the
// control, lies inside it or hands its focus to it; then the control's own text, as on a check
// box; then the innermost titled group around it. Empty when there is none.
std::string FormWindow::fieldCaption(int field) const
{
    for (const auto& b : m_bindings) {
        if (b.field != field)
            continue;
        for (const QLabel* label : findChildren<QLabel*>()) {
            const QWidget* buddy = label->buddy();
            if (buddy && (buddy == b.control || b.control->isAncestorOf(buddy) || buddy->focusProxy() == b.control))
                return withoutAccessKey(label->text()).toStdString();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(b.control); button && !button->text().isEmpty())
            return withoutAccessKey(button->text()).toStdString();
        for (const QWidget* w = b.control->parentWidget(); w && w != this; w = w->parentWidget())
            if (auto* group = qobject_cast<const QGroupBox*>(w); group && !group->title().isEmpty())
                return withoutAccessKey(group->title()).toStdString();
    }
    return {};
}

text::Placeholders FormWindow::withCaptions(int message, text::Placeholders values) const
{
    // The session may not be set yet, or the controls may be gone already; the message then keeps
    // the declared names.
    if (!m_session || !m_body)
        return values;
    const auto& def = m_session->file().def();
    if (auto it = values.find("Field"); it != values.end()) {
        // A name that is no field of this file, or whose field has no caption on the form, stays
        // as it came.
        const int field = def.fieldIndex(it->second);
        if (const auto caption = field >= 0 ? fieldCaption(field) : std::string(); !caption.empty())
            it->second = caption;
    }
    if (message == duplicateKeyMessage) {
        // The key by the captions of its fields that the user typed, not by its declared name.
        for (const auto& key : def.keys()) {
            // The key is recognised by its description, which may come under either placeholder.
            if (key.description != values["Key"] && key.description != values["Message"])
                continue;
            std::string named;
            for (const int component : key.components) {
                const auto caption = fieldCaption(component);
                // Fields captioned "&Name:" and "City" give "Name, City". A component without a
                // caption is left out, and if none has one the message stays as it was.
                if (!caption.empty())
                    named += (named.empty() ? "" : ", ") + caption;
            }
            if (!named.empty())
                values["Message"] = named;
            break;
        }
    }
    return values;
}

// A negative field means that there is no place to go. A custom binding also answers for its
// otherField, so an error in either leads to the same control.
void FormWindow::focusField(int field)
{
    if (field < 0)
        return;
    for (const auto& b : m_bindings) {
        if (b.field != field && b.custom.otherField != field)
            continue;
        QWidget* target = b.control->focusProxy() ? b.control->focusProxy() : b.control;
        // A control on a page not shown (a tab) brings its page forward.
        for (QWidget* child = target; child && child != this; child = child->parentWidget())
            if (auto* pages = qobject_cast<QStackedWidget*>(child->parentWidget()))
                pages->setCurrentWidget(child);
        // The pages are turned first, through each level of nested stacks, so that the focus does
        // not go to a control out of sight.
        target->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->selectAll();
        return;
    }
}

void FormWindow::ok()
{
    if (m_finished)
        return;
    // Comes before the inputs are read, so that an entry still being completed is among them, or
    // can hold back the OK.
    if (editable() && !commitPending())
        return;
    const auto outcome = submit(inputs());
    if (outcome.done) {
        // Set before the signal and the close: closeEvent would otherwise take the close for a
        // Cancel.
        m_finished = true;
        if (m_mode != windows::FormMode::View)
            emit saved(m_session->savedId());
        closeWindow();
        return;
    }
    // The order matters: loading sets the texts and moves the cursors, which would undo the
    // selection focusField makes. Without a reload the controls keep what the user typed.
    if (outcome.reload)
        loadAll();
    refused(outcome);
    focusField(outcome.focus);
}

void FormWindow::cancel()
{
    if (m_finished)
        return;
    // The session sees the entries as they stand, and its refusal leaves the window open with them
    // untouched.
    if (!m_session->cancel(inputs()))
        return;
    m_finished = true;
    closeWindow();
}

bool FormWindow::holdsFocus(const Binding& binding, const QWidget* focus) const
{
    // For a custom binding this is a copy of its list; the const reference keeps the temporary
    // alive to the end of the function.
    const auto& controls
        = binding.kind == Kind::Custom ? binding.custom.controls : std::vector<QWidget*>{binding.control};
    return std::any_of(controls.begin(), controls.end(),
                       [focus](const QWidget* c) { return c == focus || c->isAncestorOf(focus); });
}

// True means that the focus was in a bound field, even when that field could not be changed; false
// means that there was no such field.
bool FormWindow::recallHistory()
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    for (const auto& b : m_bindings) {
        if (!holdsFocus(b, focus))
            continue;
        // A control the user cannot change keeps its value.
        const auto* edit = qobject_cast<const QLineEdit*>(b.control);
        if (!editable() || (edit && edit->isReadOnly()))
            return true;
        // A custom binding with its own recall does the whole job itself: load is not called, and
        // so fieldShown is not either.
        if (b.kind == Kind::Custom && b.custom.recall)
            b.custom.recall(m_session->before());
        else
            load(b, m_session->before());
        return true;
    }
    return false;
}

void FormWindow::closeWindow() { qt::closeDocument(this); }

// The close that ok and cancel ask for also arrives here; m_finished is set by then, so it is
// accepted without asking the session a second time.
void FormWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window by its frame is a Cancel.
    if (!m_finished) {
        if (!m_session->cancel(inputs())) {
            // The session refused the cancel, so the window stays open and m_finished stays false.
            event->ignore();
            return;
        }
        m_finished = true;
    }
    event->accept();
}

// The result tells whether the form took the action. Help counts as taken even when help does
// nothing, while History depends on where the focus is.
bool FormWindow::toolbarAction(windows::ToolbarAction action)
{
    switch (action) {
    case windows::ToolbarAction::History: return recallHistory();
    case windows::ToolbarAction::Help: help(); return true;
    default: return false;
    }
}

bool FormWindow::start(std::int64_t id) { return m_session->open(id); }
void FormWindow::started() { }
// Runs once after loadAll has filled the controls, whereas fieldShown runs for each control
// loaded.
void FormWindow::shown() { }
void FormWindow::fieldShown(int) { }
// False makes ok stop before it reads the inputs, leaving the form open.
bool FormWindow::commitPending() { return true; }
windows::OkOutcome FormWindow::submit(const std::vector<windows::FieldInput>& inputs) { return m_session->ok(inputs); }
// Called by ok after any reload and before the focus moves to the field at fault.
void FormWindow::refused(const windows::OkOutcome&) { }
void FormWindow::help() { }

}  // namespace nr4::qt
