#pragma once

#include "reports/list_report.h"

// RptRecon: for each tagged payer (job 104) its recipients with their four
// NR4 amounts and the payer's totals, each payer on pages of its own.
namespace nr4::reports {

inline constexpr const char* reconciliationJobName = "RptRecon";

ListReportSetup reconciliationSetup(const ListReportRequest& options);
records::Result writeReconciliation(const ListReportRequest& options, store::FileSet& files, ListReport& report,
                                    ReportSteps& steps);
shell::PrintRunResult runReconciliation(const ListReportRequest& request, const shell::FileNamesSource& names,
                                        ui::Ui& ui, pages::Output& output);

}  // namespace nr4::reports
