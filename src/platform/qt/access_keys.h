#pragma once

class QWidget;

namespace nr4::qt {

// The keyboard rule of every window: Alt and a letter belong to the window in
// front. They press its button (reach the field of its prompt, select its tab,
// enter its group) whose caption has that access letter; a letter no control
// of the window owns opens the main menu with that letter, else does nothing.
// The main menu is always reached by Alt alone, then the letter. An Alt chord
// is never typed into a text field, in any window. Safe to call more than once.
void preferOwnAccessKeys(QWidget* window);

// The part of the rule every window of the program keeps, its own or not: an
// Alt chord that no shortcut takes does nothing. Once for the application.
void keepAltChordsOutOfTextFields();

}  // namespace nr4::qt
