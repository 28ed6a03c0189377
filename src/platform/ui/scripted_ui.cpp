/*
 * Plays the user from queues filled beforehand and records what the code under test showed. Each
 * call takes the front entry of its own queue; an empty queue gives the default button for a
 * message and no choice for a chooser. Progress objects write their texts back into the ScriptedUi
 * that made them.
 */
#include "platform/ui/scripted_ui.h"

namespace nr4::ui {
namespace {

class ScriptedProgress : public Progress {
public:
    ScriptedProgress(long long cancelAfter, std::vector<std::string>& texts)
        : m_cancelAfter(cancelAfter)
        , m_texts(texts)
    {
    }
    void setText(const std::string& text) override { m_texts.push_back(text); }
    void setProgress(long long done, long long) override { m_done = done; }
    // With m_cancelAfter 3, done 2 goes on and done 3 cancels. At 0 it is cancelled before any
    // progress is reported; a negative value never cancels.
    bool cancelled() const override { return m_cancelAfter >= 0 && m_done >= m_cancelAfter; }
    // The scripted Cancel happens once.
    void resume() override { m_cancelAfter = -1; }

private:
    long long m_cancelAfter;
    std::vector<std::string>& m_texts;
    long long m_done = 0;
};

}  // namespace

Button ScriptedUi::show(const Message& message)
{
    // Only real sounds are recorded, so beeps() holds no None from silent messages.
    if (message.beep != Beep::None)
        m_beeps.push_back(message.beep);
    Button answer = message.defaultButton;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    // Message and answer are stored together, whether the answer was queued or the default.
    m_shown.push_back({message, answer});
    return answer;
}

std::optional<std::filesystem::path> ScriptedUi::chooseFolder(const std::string& title, const std::filesystem::path&)
{
    m_folderTitles.push_back(title);
    if (m_folders.empty())
        return std::nullopt;
    // The entry may itself be empty, which plays a user who closes the chooser. It is copied out
    // before pop_front destroys it.
    auto f = m_folders.front();
    m_folders.pop_front();
    return f;
}

std::optional<std::filesystem::path> ScriptedUi::chooseFileToSave(const std::string&, const std::filesystem::path&,
                                                                  const std::string&)
{
    if (m_saveFiles.empty())
        return std::nullopt;
    auto f = m_saveFiles.front();
    m_saveFiles.pop_front();
    return f;
}

std::optional<PrinterChoice> ScriptedUi::choosePrinter(const std::string&, const PrinterChoice&)
{
    if (m_printers.empty())
        return std::nullopt;
    auto p = m_printers.front();
    m_printers.pop_front();
    return p;
}

std::unique_ptr<Progress> ScriptedUi::progress(const std::string& title)
{
    m_progressTitles.push_back(title);
    // Each progress gets its own copy of the limit, so resume() on one leaves later ones
    // cancellable. The texts are shared by reference, so this Ui must outlive the progress.
    return std::make_unique<ScriptedProgress>(m_cancelAfter, m_progressTexts);
}

void ScriptedUi::beep(Beep beep) { m_beeps.push_back(beep); }

}  // namespace nr4::ui
