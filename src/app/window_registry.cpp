/*
 * Puts the desktop program together from its subsystems. The start-up code calls registerWindows
 * before it builds the main frame, which is then handed the filled registry, the user interface
 * and the help opener.
 */
#include "app/window_registry.h"

#include "filing/qt_return_run.h"
#include "forms/qt_printed_forms.h"
#include "interchange/import_window.h"
#include "maintenance/browse_operators_window.h"
#include "maintenance/browse_payers_window.h"
#include "maintenance/browse_recipients_window.h"
#include "maintenance/qt_settings_windows.h"
#include "platform/qt/qt_ui.h"
#include "reports/qt_reports.h"
#include "shell/data_directory_window.h"
#include "shell/help_viewer_window.h"
#include "shell/info_windows_window.h"
#include "shell/main_window.h"
#include "shell/qt_desktop.h"
#include "transfer/transfer_windows.h"

#include <memory>

namespace nr4::app {

void registerWindows(shell::WindowRegistry& registry)
{
    // Each subsystem adds its own windows to the one registry; a new subsystem needs its call here
    // to have its windows added.
    shell::registerDataDirectoryWindows(registry);
    maintenance::registerOperatorWindows(registry);
    maintenance::registerPayerWindows(registry);
    maintenance::registerRecipientWindows(registry);
    maintenance::registerLookupAndSettingsWindows(registry);
    filing::registerReturnWindows(registry);
    forms::registerPrintedFormsWindows(registry);
    reports::registerReportWindows(registry);
    interchange::registerInterchangeWindows(registry);
    transfer::registerTransferWindows(registry);
    shell::registerInfoWindows(registry);
}

// The caller owns the result and must keep it alive as long as anything shows messages through it.
std::unique_ptr<ui::Ui> makeDesktopUi() { return std::make_unique<qt::QtUi>(); }

shell::HelpOpener helpOpener() { return shell::openHelpCommand; }

}  // namespace nr4::app
