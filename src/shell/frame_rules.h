#pragma once

#include "platform/ui/message.h"
#include "shell/globals.h"

namespace nr4::shell {

// "&Recipients" needs a current payer: the message shown instead, with its beep.
ui::Message payerRequiredMessage(Language language);

// A command whose window later versions bring.
ui::Message notAvailableMessage(Language language);

// The frame's title: "NR4 - 2016".
std::string frameTitle(const GlobalValues& values);

}  // namespace nr4::shell
