#pragma once

class QWidget;

namespace nr4::qt {

// Alt and a letter press the button (or reach the field of the prompt) of
// window whose caption has that access letter, before the main menu's: the
// window in front speaks first. Safe to call more than once.
void preferOwnAccessKeys(QWidget* window);

}  // namespace nr4::qt
