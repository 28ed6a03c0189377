#pragma once

#include "platform/settings/ini_file.h"
#include "platform/text/language.h"
#include "platform/ui/message.h"
#include "platform/ui/ui.h"

#include <optional>
#include <string>
#include <vector>

// The texts of the label window FnSelectPrinterLabels (its logic is a
// JobPrinterChoice).
namespace nr4::forms {

// The tray names of the printer window, and 15 as "Auto select" too.
std::string labelTrayName(int tray, Language language);

struct LabelPrinterCaptions {
    std::string formData, beside, labelsGroup, onFile, nr4Slips, extras, skip, printerGroup, selectPrinter,
        selectionGroup, printerPrompt, trayPrompt, paperPrompt, continueButton, cancelButton;
};
LabelPrinterCaptions labelPrinterCaptions(Language language);

}  // namespace nr4::forms
