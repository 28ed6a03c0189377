#pragma once

class QWidget;

namespace nr4::qt {

// Closes a document window: the frame's sub-window it sits in, or the window
// itself when it stands alone (a test, a dialog).
void closeDocument(QWidget* window);

}  // namespace nr4::qt
