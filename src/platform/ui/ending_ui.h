#pragma once

#include "platform/ui/ui.h"

#include <functional>

namespace nr4::ui {

// The desktop's Ui: a fatal message ("... Press OK to end this application")
// ends the program once it is acknowledged, the way Exit does, so that what
// the message says is what happens.
class EndingUi : public Ui {
public:
    EndingUi(Ui& ui, std::function<void()> end)
        : m_ui(ui)
        , m_end(std::move(end))
    {
    }

    Button show(const Message& message) override
    {
        const Button chosen = m_ui.show(message);
        if (message.kind == MessageKind::Fatal && m_end && !m_ending) {
            m_ending = true;
            m_end();
        }
        return chosen;
    }
    bool ending() const { return m_ending; }

    std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                      const std::filesystem::path& start) override
    {
        return m_ui.chooseFolder(title, start);
    }
    std::optional<PrinterChoice> choosePrinter(const std::string& title, const PrinterChoice& current) override
    {
        return m_ui.choosePrinter(title, current);
    }
    std::optional<std::filesystem::path> chooseFileToSave(const std::string& title, const std::filesystem::path& start,
                                                          const std::string& filter) override
    {
        return m_ui.chooseFileToSave(title, start, filter);
    }
    std::unique_ptr<Progress> progress(const std::string& title) override { return m_ui.progress(title); }
    void beep(Beep beep) override { m_ui.beep(beep); }
    RunEnd runJob(const std::string& title, const std::function<void(Progress&)>& work) override
    {
        return m_ui.runJob(title, [&](Progress& p) { work(p); });
    }

private:
    Ui& m_ui;
    std::function<void()> m_end;
    bool m_ending = false;
};

}  // namespace nr4::ui
