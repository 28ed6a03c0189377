#pragma once

#include <string>
#include <vector>

namespace nr4::ui {

enum class MessageKind { Notice, Question, Fatal };
enum class Button { Ok, Yes, No, Cancel, Ignore };
enum class Icon { Information, Exclamation, Question };
// The system's sounds that go with a message.
enum class Beep { None, Exclamation, Asterisk };

// A message box as a value: whoever shows it (a window, a line on standard
// error, a scripted test) gets it whole. "|" in the text is a line break.
struct Message {
    int id = 0;
    MessageKind kind = MessageKind::Notice;
    std::string title;
    std::string text;
    std::vector<Button> buttons;
    Button defaultButton = Button::Ok;
    Icon icon = Icon::Information;
    Beep beep = Beep::None;
};

// A notice: information icon, OK.
Message notice(std::string title, std::string text, Beep beep = Beep::None);
// A question: exclamation icon, Yes and No, with the given default.
Message question(std::string title, std::string text, Button defaultButton = Button::Yes, Beep beep = Beep::None);

// The text with each "|" turned into a line break.
std::string displayText(const std::string& text);

}  // namespace nr4::ui
