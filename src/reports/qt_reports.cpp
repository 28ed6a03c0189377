#include "reports/qt_reports.h"

#include "platform/qt/page_renderer.h"
#include "platform/qt/qt_output.h"
#include "reports/menu_reports.h"
#include "selection/qt_tagging.h"

#include <QApplication>
#include <QTimer>

namespace nr4::reports {
namespace {

QWidget* activeWindow() { return QApplication::activeWindow(); }

// The report as G:RunMode and the preferences stand when it starts.
void runPrint(shell::DesktopContext& ctx, MenuReport report)
{
    const auto g = ctx.globals.get();
    ListReportRequest request;
    request.user = g.user;
    request.runMode = g.runMode;
    request.greenBar = g.greenBar;
    request.language = g.language;
    request.preview = g.previewReports;
    request.printer = qt::defaultPrinter();
    request.texts = shell::ReportTexts::besideSettings(ctx.settingsDir / "Kestrin.ini");
    const auto select = [&]() -> long {
        const auto tagged = selection::tagPayers(ctx, selectionJob(report), true);
        return tagged ? tagged->count : 0;
    };
    qt::QtOutput output(request.language, g.programDir / "VANTRO.INI", activeWindow);
    runMenuReport(report, request, select, ctx.globals.fileNamesSource(), ctx.ui, output);
}

void add(shell::WindowRegistry& registry, const char* command, MenuReport report)
{
    // A selection and a job, not a window: each starts once the menu has returned.
    registry.add(command, [report](shell::DesktopContext& ctx) -> QWidget* {
        QTimer::singleShot(0, qApp, [&ctx, report] { runPrint(ctx, report); });
        return nullptr;
    });
}

}  // namespace

void registerReportWindows(shell::WindowRegistry& registry)
{
    // Both commands of a pair start the same report, and the command itself is not passed on. The
    // order by name or identifier comes from the run mode in the globals at the start.
    for (const char* command : {"?RPTRECONNAME", "?RPTRECONIDENTIFIER"})
        add(registry, command, MenuReport::Reconciliation);
    for (const char* command : {"?RPTSTATUSFEDNAME", "?RPTSTATUSFEDIDENTIFIER"})
        add(registry, command, MenuReport::PayerStatus);
    for (const char* command : {"?RPTRCPTLISTNAME", "?RPTRCPTLISTIDENTIFIER"})
        add(registry, command, MenuReport::RecipientList);
}

}  // namespace nr4::reports
