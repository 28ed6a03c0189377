/*
 * Builds labels and line edits with uniform sizing for forms. Each control is created under the
 * given parent, which deletes it, so callers must not delete it after the parent has done so.
 */
#include "shell/qt_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace nr4::shell::controls {

QLabel* prompt(const Text& text, Language language, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(QString::fromStdString(text.in(language)), parent);
    label->setBuddy(buddy);
    return label;
}

QLineEdit* entry(QWidget* parent, const char* name, int chars)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Two extra character widths leave room beyond the text itself, measured in the edit's font at
    // this moment.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * (chars + 2));
    return edit;
}

QLineEdit* digitsEntry(QWidget* parent, const char* name, int digits)
{
    auto* edit = entry(parent, name, digits);
    edit->setMaximumWidth(edit->fontMetrics().averageCharWidth() * (digits + 4));
    edit->setMaxLength(digits);
    // The pattern accepts an empty entry as well as digits only. The edit is the validator's
    // parent and so frees it.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,%1}$").arg(digits)), edit));
    return edit;
}

}  // namespace nr4::shell::controls
