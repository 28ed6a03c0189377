#pragma once

#include "platform/records/result.h"
#include "platform/text/placeholders.h"
#include "platform/text/language.h"
#include "platform/ui/ui.h"

#include <functional>

namespace nr4::windows {

// The record and file message with this id, in the window's language, with its
// placeholders filled in. The shell supplies it; the platform has no texts of its own.
using MessageSource = std::function<ui::Message(int id, const text::Placeholders& values)>;

// What a list or form needs of the program around it.
struct WindowServices {
    ui::Ui& ui;
    Language language = Language::English;
    MessageSource messages;

    ui::Button show(const records::Failure& failure) const
    {
        return ui.show(messages(failure.message, failure.values));
    }
    ui::Button show(int message, const text::Placeholders& values = {}) const
    {
        return ui.show(messages(message, values));
    }
};

}  // namespace nr4::windows
