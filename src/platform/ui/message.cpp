/*
 * Builds the two common kinds of message and prepares message text for display. Both builders
 * leave the id at 0, and neither makes a Fatal message.
 */
#include "platform/ui/message.h"

namespace nr4::ui {

Message notice(std::string title, std::string text, Beep beep)
{
    Message m;
    m.kind = MessageKind::Notice;
    m.title = std::move(title);
    m.text = std::move(text);
    m.buttons = {Button::Ok};
    m.defaultButton = Button::Ok;
    m.icon = Icon::Information;
    m.beep = beep;
    return m;
}

// The default should be Yes or No, the buttons offered here; a Ui that asks nobody returns it as
// the answer.
Message question(std::string title, std::string text, Button defaultButton, Beep beep)
{
    Message m;
    m.kind = MessageKind::Question;
    m.title = std::move(title);
    m.text = std::move(text);
    m.buttons = {Button::Yes, Button::No};
    m.defaultButton = defaultButton;
    m.icon = Icon::Exclamation;
    m.beep = beep;
    return m;
}

// Works on a copy, one character for one. "|" is ASCII, so it cannot be part of a longer UTF-8
// character.
std::string displayText(const std::string& text)
{
    std::string out = text;
    for (auto& c : out)
        if (c == '|')
            c = '\n';
    return out;
}

}  // namespace nr4::ui
