/*
 * Runs the print command for both the forms and the reports. The arguments first decide which side
 * owns them, that side's parser checks them, and only then is Qt started and the matching runner
 * called. Both runners get the same two sink makers, so PDF and printer output pass through one
 * pair of page sinks.
 */
#include "app/print_command.h"

#include "forms/print_command.h"
#include "platform/qt/page_renderer.h"
#include "platform/qt/pdf_file.h"
#include "reports/report_command.h"

#include <QGuiApplication>

#include <filesystem>
#include <memory>
#include <string>

namespace nr4::app {
namespace {

std::unique_ptr<pages::PageSink> pdfSink(const std::filesystem::path& file, const std::string& title)
{
    return std::make_unique<qt::PdfSink>(file, title);
}

std::unique_ptr<pages::PageSink> printerSink(const pages::PrintTarget& target)
{
    return std::make_unique<qt::PrinterSink>(target);
}

int run(cli::Invocation& call)
{
    const bool reports = reports::isReportCommand(call.args);
    std::string error;
    // One parser runs for a given call, so at most one of the two options is filled and error
    // comes from that parser alone.
    const auto formsOptions = reports ? std::nullopt : forms::parsePrintCommand(call.args, error);
    const auto reportOptions = reports ? reports::parseReportCommand(call.args, error) : std::nullopt;
    if (!formsOptions && !reportOptions)
        return cli::usageError(call.err, "print", error);
    // Fonts and a painter, not a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made after the platform variable is set, since Qt reads it here, and after the argument
    // check.
    QGuiApplication app(call.argc, call.argv);
    if (reportOptions)
        return reports::runReportCommand(*reportOptions, call.startupDir, call.settingsDir, {pdfSink, printerSink},
                                         call.out, call.err);
    return forms::runPrintCommand(*formsOptions, call.startupDir, call.settingsDir, {pdfSink, printerSink}, call.out,
                                  call.err);
}

}  // namespace

cli::Command printCommand()
{
    return {"print", "print slips|summary|recon|status|recipients ... --pdf FILE|--printer NAME",
            "print NR4 slips, summaries or the reports without a window\n(nr4 print --help tells every option)",
            std::string(forms::printCommandUsage()) + reports::reportCommandUsage(), run};
}

}  // namespace nr4::app
