#pragma once

#include "shell/texts.h"

class QLabel;
class QLineEdit;
class QWidget;

// The small controls every form builds the same way.
namespace nr4::shell::controls {

// A prompt in the window's language; its buddy makes "&" an access key and "&&" an ampersand.
QLabel* prompt(const Text& text, Language language, QWidget* buddy, QWidget* parent);
// An entry wide enough for chars characters.
QLineEdit* entry(QWidget* parent, const char* name, int chars);
// An entry that takes up to digits digits and nothing else.
QLineEdit* digitsEntry(QWidget* parent, const char* name, int digits);

}  // namespace nr4::shell::controls
