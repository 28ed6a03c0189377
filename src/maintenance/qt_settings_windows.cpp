/*
 * Ties two registry names to functions that create their windows, so that neither window is built
 * until its function is called.
 */
#include "maintenance/qt_settings_windows.h"

#include "maintenance/preferences_window.h"
#include "maintenance/update_transmitter_window.h"

namespace nr4::maintenance {

void registerLookupAndSettingsWindows(shell::WindowRegistry& registry)
{
    registry.add("?FILEPREFERENCES",
                 [](shell::DesktopContext& ctx) -> QWidget* { return PreferencesWindow::create(ctx); });
    registry.add("?DISKFILETRANSMITTER",
                 [](shell::DesktopContext& ctx) -> QWidget* { return UpdateTransmitterWindow::create(ctx); });
}

}  // namespace nr4::maintenance
