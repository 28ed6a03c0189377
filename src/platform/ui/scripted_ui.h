#pragma once

#include "platform/ui/ui.h"

#include <deque>
#include <vector>

namespace nr4::ui {

// A Ui for tests: answers from queues and records everything it was shown.
// A message with no queued answer gets its default button.
class ScriptedUi : public Ui {
public:
    // One message as it was passed to show(), with the button that was returned for it.
    struct Shown {
        Message message;
        Button answer;
    };

    void answer(Button button) { m_answers.push_back(button); }
    // Queueing nullopt is an answer of its own: it uses up one call and returns no folder, as does
    // an empty queue.
    void chooseFolderNext(std::optional<std::filesystem::path> folder) { m_folders.push_back(std::move(folder)); }
    void choosePrinterNext(std::optional<PrinterChoice> printer) { m_printers.push_back(std::move(printer)); }
    void chooseFileToSaveNext(std::optional<std::filesystem::path> file) { m_saveFiles.push_back(std::move(file)); }
    // Takes effect for progress objects made after this call; those already handed out keep the
    // limit they were made with. It stays in force until set again.
    void cancelProgressAfter(long long steps) { m_cancelAfter = steps; }

    // A reference to the live list, which grows with later calls; copy it to compare before and
    // after.
    const std::vector<Shown>& shown() const { return m_shown; }
    const std::vector<Beep>& beeps() const { return m_beeps; }
    const std::vector<std::string>& folderTitles() const { return m_folderTitles; }
    // The titles of the progress windows shown, and every text they showed.
    const std::vector<std::string>& progressTitles() const { return m_progressTitles; }
    const std::vector<std::string>& progressTexts() const { return m_progressTexts; }
    // Needs at least one message shown since the start or the last clear(), as back() on an empty
    // vector is undefined.
    const Message& lastMessage() const { return m_shown.back().message; }
    // Forgets messages and beeps only. Queued answers, recorded titles and texts and the cancel
    // limit stay, so a test can drop the setup's messages and go on with its script.
    void clear()
    {
        m_shown.clear();
        m_beeps.clear();
    }

    Button show(const Message& message) override;
    std::optional<std::filesystem::path> chooseFolder(const std::string& title,
                                                      const std::filesystem::path& start) override;
    std::optional<PrinterChoice> choosePrinter(const std::string& title, const PrinterChoice& current) override;
    std::optional<std::filesystem::path> chooseFileToSave(const std::string& title, const std::filesystem::path& start,
                                                          const std::string& filter) override;
    std::unique_ptr<Progress> progress(const std::string& title) override;
    void beep(Beep beep) override;

private:
    // Used from the front, one entry for each show(), whatever the message's kind or buttons.
    std::deque<Button> m_answers;
    std::deque<std::optional<std::filesystem::path>> m_folders;
    std::deque<std::optional<PrinterChoice>> m_printers;
    std::deque<std::optional<std::filesystem::path>> m_saveFiles;
    std::vector<Shown> m_shown;
    std::vector<Beep> m_beeps;
    std::vector<std::string> m_folderTitles;
    std::vector<std::string> m_progressTitles;
    std::vector<std::string> m_progressTexts;
    // Negative means that no progress is cancelled.
    long long m_cancelAfter = -1;
};

}  // namespace nr4::ui
