#pragma once

#include "reports/list_report.h"

// RptPayerStatus: one line for every payer on file, of every operator and
// year, with the state of its filing, and the totals once at the end.
namespace nr4::reports {

inline constexpr const char* payerStatusJobName = "RptPayerStatus";

// The filing-method code read as a number (blank or not a number reads 0):
// above 2 the Internet, even the filing done.
struct FilingState {
    std::string method;  // "Paper", "Internet"; "Papier" in French
    std::string done;  // "No", "Yes"; "Non", "Oui"
};
FilingState filingState(std::string_view filingMethod, Language language);
// "Original", "Amended", "Cancelled" for "1", "2", "3"; "Original" for any other.
std::string reportDataType(std::string_view dataType, Language language);

ListReportSetup payerStatusSetup(const ListReportRequest& options);
records::Result writePayerStatus(const ListReportRequest& options, store::FileSet& files, ListReport& report,
                                 ReportSteps& steps);
shell::PrintRunResult runPayerStatus(const ListReportRequest& request, const shell::FileNamesSource& names, ui::Ui& ui,
                                     pages::Output& output);

}  // namespace nr4::reports
