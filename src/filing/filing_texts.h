#pragma once

#include "platform/records/record.h"
#include "platform/text/placeholders.h"
#include "platform/ui/ui.h"
#include "shell/texts.h"

#include <memory>
#include <string>

// Texts and small helpers shared by the steps of the electronic return.
namespace nr4::filing {

inline constexpr shell::Text returnTitle{"Electronic Return", "Déclaration électronique"};
inline constexpr shell::Text progressTitle{"Processing Records", "Traitement des enregistrements"};

// How a payer or recipient is named in messages and in the check's list: its
// first name line, with the user's own identifier when it has one.
std::string payerLabel(const records::Record& payer);
std::string recipientLabel(const records::Record& recipient);

// A notice of the electronic return, its text filled in.
void showNotice(ui::Ui& ui, Language language, const shell::Text& text, const text::Placeholders& values = {});

// The progress window of a step: "0% Completed" at first, the percentage
// redrawn only when it changes.
class StepProgress {
public:
    StepProgress(ui::Ui& ui, Language language);
    void update(long long done, long long total);
    bool cancelled() const { return m_progress && m_progress->cancelled(); }

private:
    std::unique_ptr<ui::Progress> m_progress;
    int m_percent = -1;
};

}  // namespace nr4::filing
