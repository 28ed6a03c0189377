/*
 * Describes the "file" subcommand and runs it: the arguments are parsed first, and a Qt
 * application is created only when the reports are wanted as PDF files.
 */
#include "filing/qt_file_command.h"

#include "filing/file_command.h"
#include "platform/qt/pdf_file.h"

#include <QGuiApplication>

#include <optional>

namespace nr4::filing {

cli::Command fileCommand()
{
    return {"file", "file --submission N --payers all|IDS [...]",
            "write the electronic return without a window\n(nr4 file --help tells every option)", fileCommandUsage(),
            [](cli::Invocation& call) {
                std::string error;
                const auto options = parseFileCommand(call.args, error);
                // Arguments that do not parse end the command here with a usage error, before
                // runFileCommand is reached.
                if (!options)
                    return cli::usageError(call.err, "file", error);
                if (options->reportsPdfDirectory.empty())
                    return runFileCommand(*options, call.startupDir, call.settingsDir, call.out, call.err);
                // Fonts and a painter for the reports, not a display.
                if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                    qputenv("QT_QPA_PLATFORM", "offscreen");
                // The platform plugin is chosen while this object is constructed, so the variable
                // has to be set before it; a value the user has set is kept. The object lives
                // until runFileCommand has returned, as the PDF sinks need it for their fonts.
                QGuiApplication app(call.argc, call.argv);
                const PdfFileSink pdf = [](const std::filesystem::path& file, const std::string& title) {
                    return std::make_unique<qt::PdfSink>(file, title);
                };
                return runFileCommand(*options, call.startupDir, call.settingsDir, call.out, call.err, pdf);
            }};
}

}  // namespace nr4::filing
