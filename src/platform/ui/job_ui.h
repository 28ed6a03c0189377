#pragma once

#include "platform/ui/ui.h"

namespace nr4::ui {

// The Ui a job's work passes on to the steps it runs: messages and choosers
// go to the Ui that runs the job, and every progress a step asks for is the
// job's own window, so that one Cancel stops them all.
class JobUi : public Ui {
public:
    JobUi(Ui& ui, Progress& progress)
        : m_ui(ui)
        , m_progress(progress)
    {
    }

    Button show(const Message& message) override { return m_ui.show(message); }
    std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                      const std::filesystem::path& start) override
    {
        return m_ui.chooseFolder(title, start);
    }
    std::optional<std::filesystem::path> chooseFileToSave(const std::string& title, const std::filesystem::path& start,
                                                          const std::string& filter) override
    {
        return m_ui.chooseFileToSave(title, start, filter);
    }
    std::optional<PrinterChoice> choosePrinter(const std::string& title, const PrinterChoice& current) override
    {
        return m_ui.choosePrinter(title, current);
    }
    std::unique_ptr<Progress> progress(const std::string& title) override;
    void beep(Beep beep) override { m_ui.beep(beep); }
    // A job within the job runs in place, under the same window.
    RunEnd runJob(const std::string& title, const std::function<void(Progress&)>& work) override;

private:
    Ui& m_ui;
    Progress& m_progress;
};

}  // namespace nr4::ui
