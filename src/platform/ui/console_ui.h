#pragma once

#include "platform/ui/ui.h"

#include <iosfwd>

namespace nr4::ui {

// The command line's Ui: every message becomes one line on the error stream
// and every question takes its default answer; nothing waits for a person.
class ConsoleUi : public Ui {
public:
    explicit ConsoleUi(std::ostream& errors);

    Button show(const Message& message) override;
    std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                      const std::filesystem::path& start) override;
    std::optional<PrinterChoice> choosePrinter(const std::string& title, const PrinterChoice& current) override;
    std::unique_ptr<Progress> progress(const std::string& title) override;
    void beep(Beep beep) override;

    int messagesShown() const { return m_shown; }

private:
    std::ostream& m_errors;
    int m_shown = 0;
};

// A message as one line: "Title: text", line breaks as blanks, without the
// closing sentence of a fatal message (nothing ends on OK here).
std::string messageLine(const Message& message);

}  // namespace nr4::ui
