#pragma once

#include "reports/list_report.h"

// RptRcptList: for each tagged payer (job 103) every recipient with its name,
// identification number and address, each payer's pages numbered from 1.
namespace nr4::reports {

inline constexpr const char* recipientListJobName = "RptRcptList";

ListReportSetup recipientListSetup(const ListReportRequest& options);
records::Result writeRecipientList(const ListReportRequest& options, store::FileSet& files, ListReport& report,
                                   ReportSteps& steps);
shell::PrintRunResult runRecipientList(const ListReportRequest& request, const shell::FileNamesSource& names,
                                       ui::Ui& ui, pages::Output& output);

}  // namespace nr4::reports
