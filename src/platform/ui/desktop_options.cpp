/*
 * Reads and sets the Windows option for drawing a window's contents while it is dragged, with
 * stubs for other platforms.
 */
#include "platform/ui/desktop_options.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace nr4::ui {

#ifdef _WIN32
bool showContentsWhileDragging()
{
    // Stays FALSE when the call fails, so an unreadable option counts as off.
    BOOL on = FALSE;
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &on, 0);
    return on != FALSE;
}

void setShowContentsWhileDragging(bool on)
{
    // The flags store the value in the user's profile and announce it to other windows, so the
    // change outlasts the program.
    SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, on ? TRUE : FALSE, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}
#else
bool showContentsWhileDragging() { return false; }
void setShowContentsWhileDragging(bool) { }
#endif

}  // namespace nr4::ui
