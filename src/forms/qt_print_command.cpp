/*
 * Connects the print subcommand to Qt: it parses the arguments, starts an application without
 * windows and gives runPrintCommand() the functions that create PDF and printer sinks.
 */
#include "forms/qt_print_command.h"

#include "forms/print_command.h"
#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"

#include <QGuiApplication>

namespace nr4::forms {

cli::Command printCommand()
{
    return {
        "print",
        "print slips|summary|labels --payers all|IDS | --recipients IDS --copies LIST --pdf FILE|--pdf-dir DIR|--printer NAME",
        "print NR4 slips, summaries or mailing labels without a window\n(nr4 print --help tells every option)",
        printCommandUsage(), [](cli::Invocation& call) {
            std::string error;
            const auto options = parsePrintCommand(call.args, error);
            // Wrong arguments end here, before Qt is started.
            if (!options)
                return cli::usageError(call.err, "print", error);
            // Fonts and a painter, not a display.
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // Must come after the variable is set, because Qt picks its platform on construction,
            // and must live until the command has finished painting. A platform already set in the
            // environment is kept.
            QGuiApplication app(call.argc, call.argv);
            PrintDevices devices;
            // Only makers are handed over; a sink is created when one is called.
            devices.pdf = [](const std::filesystem::path& file, const std::string& title) {
                return std::make_unique<qt::PdfSink>(file, title);
            };
            devices.printer
                = [](const report::PrintTarget& target) { return std::make_unique<qt::PrinterSink>(target); };
            return runPrintCommand(*options, call.startupDir, call.settingsDir, devices, call.out, call.err);
        }};
}

}  // namespace nr4::forms
