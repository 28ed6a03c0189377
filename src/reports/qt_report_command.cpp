/*
 * Extends the forms' print command to cover the reports: the usage texts are widened, and each
 * call is sent by its arguments either to the forms or to the report runner, which gets its PDF
 * and printer devices from here.
 */
#include "reports/qt_report_command.h"

#include "forms/qt_print_command.h"
#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"
#include "reports/report_command.h"

#include <QGuiApplication>

namespace nr4::reports {

cli::Command printCommand()
{
    auto command = forms::printCommand();
    command.synopsis = "print slips|summary|recon|status|recipients ... --pdf FILE|--printer NAME";
    command.summary = "print NR4 slips, summaries or the reports without a window\n(nr4 print --help tells every "
                      "option)";
    command.help += reportCommandUsage();
    // The capture copies the forms' handler before command.run is replaced; calling command.run
    // from inside would no longer reach it.
    command.run = [forms = command.run](cli::Invocation& call) {
        if (!isReportCommand(call.args))
            return forms(call);
        std::string error;
        const auto options = parseReportCommand(call.args, error);
        if (!options)
            return cli::usageError(call.err, "print", error);
        // Fonts and a painter, not a display.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(call.argc, call.argv);
        ReportDevices devices;
        devices.pdf = [](const std::filesystem::path& file, const std::string& title) {
            return std::make_unique<qt::PdfSink>(file, title);
        };
        devices.printer = [](const report::PrintTarget& target) { return std::make_unique<qt::PrinterSink>(target); };
        return runReportCommand(*options, call.startupDir, call.settingsDir, devices, call.out, call.err);
    };
    return command;
}

}  // namespace nr4::reports
