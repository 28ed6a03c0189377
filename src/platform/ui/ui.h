#pragma once

#include "platform/ui/message.h"
#include "platform/ui/run_end.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nr4::ui {

// A long job's progress window: shown while the job runs, Cancel honoured
// between records.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setText(const std::string& text) = 0;
    // done of total; total 0 when unknown.
    virtual void setProgress(long long done, long long total) = 0;
    virtual bool cancelled() const = 0;
    // The caption of the Cancel button, in the job's language.
    virtual void setCancelText(const std::string&) { }
    // The user took a Cancel back: the job goes on and Cancel can be pressed again.
    virtual void resume() { }
};

struct PrinterChoice {
    std::string deviceName;
    int paperBin = 0;
};

// What a procedure needs of the person in front of it: messages and
// questions, choosers, progress. The desktop answers with dialogs; tests with
// a script.
class Ui {
public:
    virtual ~Ui() = default;
    // Shows the message (with its beep) and returns the button chosen.
    virtual Button show(const Message& message) = 0;
    virtual std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                              const std::filesystem::path& start)
        = 0;
    virtual std::optional<PrinterChoice> choosePrinter(const std::string& title, const PrinterChoice& current) = 0;
    // A file to write, asked for by name; filter: "Name (*.csv);;All files (*)".
    // Nothing when the user gives none, as where no one can be asked.
    virtual std::optional<std::filesystem::path> chooseFileToSave(const std::string& title,
                                                                  const std::filesystem::path& start,
                                                                  const std::string& filter)
    {
        (void)title, (void)start, (void)filter;
        return std::nullopt;
    }
    virtual std::unique_ptr<Progress> progress(const std::string& title) = 0;
    virtual void beep(Beep beep) = 0;

    bool ask(const Message& message) { return show(message) == Button::Yes; }

    // Runs a long job under a progress window titled title. The desktop runs
    // work on a worker thread and keeps the main window usable meanwhile, so
    // work opens its own record files and reaches the user only through this
    // Ui; elsewhere it runs in place. Cancel is seen by work through
    // Progress::cancelled() between records. An empty title: the window that
    // started the job shows its progress and its Cancel itself.
    virtual RunEnd runJob(const std::string& title, const std::function<void(Progress&)>& work)
    {
        auto p = progress(title);
        work(*p);
        return p->cancelled() ? RunEnd::Cancelled : RunEnd::Completed;
    }
};

}  // namespace nr4::ui
