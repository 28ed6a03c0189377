#pragma once

#include "reports/list_report.h"

#include <functional>

// The reports of the Reports menu, as the menu and the command line start them.
namespace nr4::reports {

enum class MenuReport { Reconciliation, PayerStatus, RecipientList };

// The tag number of the report's payer selection; 0 for the payer status report, which lists every payer.
int selectionJob(MenuReport report);

// The payer selection first where the report has one (select gives the number
// of payers tagged; none: the report ends without output or message), then the report.
shell::PrintRunResult runMenuReport(MenuReport report, const ListReportRequest& request,
                                    const std::function<long()>& select, const shell::FileNamesSource& names,
                                    ui::Ui& ui, pages::Output& output);

}  // namespace nr4::reports
