#pragma once

#include "shell/qt_desktop.h"

namespace nr4::reports {

// The Reports menu's items: the reconciliation list, the payer status report
// and the recipient list, each by name or by identifier.
void registerReportWindows(shell::WindowRegistry& registry);

}  // namespace nr4::reports
