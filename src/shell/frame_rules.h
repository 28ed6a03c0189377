#pragma once

#include "platform/ui/message.h"
#include "shell/globals.h"
#include "shell/menu_commands.h"
#include "store/file_names.h"

#include <string>
#include <string_view>

namespace nr4::shell {

// "&Recipients" needs a current payer: the message shown instead, with its beep.
ui::Message payerRequiredMessage(Language language);

// A command whose window later versions bring.
ui::Message notAvailableMessage(Language language);

// The one line the frame shows while no payer is on file: how to start, with
// the menus' own texts.
std::string startHint(const MenuTextContext& context);
// True when the data directory holds no payer (or no payer file yet); a file
// that cannot be read is not taken as empty.
bool noPayerOnFile(const store::FileNames& names);

// "Payer = Acme" / "Payeur = Acme": the current payer in status zone 3.
std::string payerStatusText(Language language, std::string_view name);
// "Type = Original", "Type = AMENDED" for "2", "Type = CANCELLED" for "3": zone 2.
std::string payerTypeStatusText(Language language, std::string_view dataType);

// The frame's title: "NR4 - 2016".
std::string frameTitle(const GlobalValues& values);

}  // namespace nr4::shell
