#pragma once

namespace nr4::ui {

// The desktop's option to show window contents while dragging. The program
// turns it off while it runs and back on at exit if it was on. Where the
// platform has no such option, reading gives false and setting does nothing.
bool showContentsWhileDragging();
void setShowContentsWhileDragging(bool on);

}  // namespace nr4::ui
