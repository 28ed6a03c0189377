#pragma once

#include "reports/menu_reports.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// `nr4 print recon|status|recipients`: the reports of the Reports menu without
// a window and without the preview, the same pages the desktop prints.
namespace nr4::reports {

struct ReportCommandOptions {
    MenuReport report = MenuReport::Reconciliation;
    int runMode = 1;  // 1 by name, 2 by identifier
    bool allPayers = false;
    std::vector<std::string> payers;  // identifiers, or record numbers where no payer has that identifier
    std::filesystem::path pdf;
    std::optional<std::string> printer;  // a printer by name; "" the default
    std::string operatorName;
};

// True when the words name one of these reports (the rest of `nr4 print` is the forms').
bool isReportCommand(const std::vector<std::string>& args);
std::optional<ReportCommandOptions> parseReportCommand(const std::vector<std::string>& args, std::string& error);
const char* reportCommandUsage();

struct ReportDevices {
    std::function<std::unique_ptr<pages::PageSink>(const std::filesystem::path& file, const std::string& title)> pdf;
    std::function<std::unique_ptr<pages::PageSink>(const pages::PrintTarget&)> printer;
};

// Runs in the start-up directory with the settings of settingsDir. Exit
// status: 0 done, 2 when the data, a printer or a file stops it or nothing was printed.
int runReportCommand(const ReportCommandOptions& options, const std::filesystem::path& startupDir,
                     const std::filesystem::path& settingsDir, const ReportDevices& devices, std::ostream& out,
                     std::ostream& err);

}  // namespace nr4::reports
