#pragma once

#include "platform/text/language.h"

namespace nr4::qt {

// Puts Qt's own texts (standard buttons, file, print and page set-up dialogs)
// in the language given, from Qt's installed translations; English removes
// them. False when the French translations are not installed: Qt's texts then
// stay English.
bool useQtTranslations(Language language);

}  // namespace nr4::qt
