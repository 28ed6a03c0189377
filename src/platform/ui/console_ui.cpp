/*
 * Answers the user interface calls without a person: messages are flattened to one line and
 * written to the stream given at construction, choosers give nothing, and progress and beeps do
 * nothing. The stream is held by reference, so it must outlive the object.
 */
#include "platform/ui/console_ui.h"

#include "platform/text/utf8.h"

#include <ostream>

namespace nr4::ui {
namespace {

class SilentProgress : public Progress {
public:
    void setText(const std::string&) override { }
    void setProgress(long long, long long) override { }
    // With no Cancel to press, a job run through the inherited runJob() ends as Completed.
    bool cancelled() const override { return false; }
};

}  // namespace

ConsoleUi::ConsoleUi(std::ostream& errors)
    : m_errors(errors)
{
}

std::string messageLine(const Message& message)
{
    std::string text = message.text;
    if (message.kind == MessageKind::Fatal) {
        for (const char* closing :
             {"  Press OK to end this application", "  Appuyez sur OK pour terminer cette application"}) {
            const std::string c(closing);
            if (text.size() >= c.size() && text.compare(text.size() - c.size(), c.size(), c) == 0)
                text.erase(text.size() - c.size());
        }
    }
    // Nor does the command line go back to a window.
    for (const char* closing : {"  Returning to previous window.", " Returning to previous window."}) {
        // The form with two blanks is tried first; the other way round, one blank would stay at
        // the end of the text.
        const std::string c(closing);
        if (text.size() >= c.size() && text.compare(text.size() - c.size(), c.size(), c) == 0)
            text.erase(text.size() - c.size());
    }
    std::string line = message.title + ": ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '|') {
            // A blank is added only where none stands yet, so "A||B" gives "A B", and a leading
            // "|" adds nothing after the title's ": ".
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += text[i];
        }
    }
    // A value filled in from the records or a file never drives the terminal.
    return text::visibleText(line);
}

Button ConsoleUi::show(const Message& message)
{
    ++m_shown;
    m_errors << messageLine(message) << '\n';
    // ask() is therefore true only for a question whose default is Yes.
    return message.defaultButton;
}

std::optional<std::filesystem::path> ConsoleUi::chooseFolder(const std::string&, const std::filesystem::path&)
{
    return std::nullopt;
}

std::optional<PrinterChoice> ConsoleUi::choosePrinter(const std::string&, const PrinterChoice&) { return std::nullopt; }

std::unique_ptr<Progress> ConsoleUi::progress(const std::string&) { return std::make_unique<SilentProgress>(); }

void ConsoleUi::beep(Beep) { }

}  // namespace nr4::ui
