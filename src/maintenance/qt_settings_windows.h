#pragma once

#include "shell/qt_desktop.h"

namespace nr4::maintenance {

// "?FILEPREFERENCES" (Preferences) and "?DISKFILETRANSMITTER" (UpdateTransmitter).
void registerLookupAndSettingsWindows(shell::WindowRegistry& registry);

}  // namespace nr4::maintenance
