#include "reports/menu_reports.h"

#include "reports/payer_status.h"
#include "reports/recipient_list.h"
#include "reports/reconciliation.h"
#include "selection/jobs.h"

namespace nr4::reports {

int selectionJob(MenuReport report)
{
    switch (report) {
    case MenuReport::Reconciliation: return selection::job::reconciliation;
    case MenuReport::RecipientList: return selection::job::recipientList;
    case MenuReport::PayerStatus: break;
    }
    return 0;
}

shell::PrintRunResult runMenuReport(MenuReport report, const ListReportRequest& request,
                                    const std::function<long()>& select, const shell::FileNamesSource& names,
                                    ui::Ui& ui, pages::Output& output)
{
    if (selectionJob(report) != 0 && (!select || select() <= 0)) {
        shell::PrintRunResult none;
        none.end = ui::RunEnd::Cancelled;
        return none;
    }
    switch (report) {
    case MenuReport::Reconciliation: return runReconciliation(request, names, ui, output);
    case MenuReport::RecipientList: return runRecipientList(request, names, ui, output);
    case MenuReport::PayerStatus: break;
    }
    return runPayerStatus(request, names, ui, output);
}

}  // namespace nr4::reports
