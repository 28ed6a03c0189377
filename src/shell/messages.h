#pragma once

#include "platform/text/placeholders.h"
#include "platform/text/language.h"
#include "platform/ui/message.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace nr4::settings {
class IniFile;
}

// The record and file messages in English and French, the English-only legacy
// set of the report procedures, and the report dialog texts. A message is a
// value; whoever shows it (a message box, a line on standard error) gets it whole.
namespace nr4::shell {

using nr4::Language;
using ui::Button;
using ui::Message;  // a fatal text ends with the closing sentence
using ui::MessageKind;

struct MessageEntry {
    int id;
    MessageKind kind;
    const char* title;
    const char* text;
};

class MessageTable {
public:
    virtual ~MessageTable() = default;
    virtual Language language() const = 0;
    // nullptr when the table has no entry with that id.
    virtual const MessageEntry* find(int id) const = 0;
    virtual std::vector<int> ids() const = 0;
};

const MessageTable& messageTable(Language language);

// The table the error reporter uses now. Installing is atomic: a message built on
// any thread comes whole from one table or the other.
void installMessageTable(Language language);
const MessageTable& installedMessageTable();

// Entry id of the installed table with its placeholders replaced (%File, %Key,
// %Field, %Message, %ErrorText, %ErrorCode, %FileError, %FileErrorCode).
Message recordMessage(int id, const text::Placeholders& values = {});
Message recordMessage(const MessageTable& table, int id, const text::Placeholders& values = {});

// Legacy English-only messages 1 to 5, 30, 35 and 36.
Message legacyMessage(int id, const std::string& fileName, const std::string& errorText = {});

// Section "DISPLAY STRINGS 2.0" of "WIN.INI": value of key, or its built-in
// English default when the key (or the file) is absent. Never written.
std::string displayString(const settings::IniFile& winIni, const std::string& key);
std::string displayStringDefault(const std::string& key);

// The texts of the report dialogs (progress title and text, empty report)
// as "WIN.INI" overrides them, else their defaults: every report reads them here.
class ReportTexts {
public:
    ReportTexts() = default;  // the built-in defaults
    explicit ReportTexts(std::filesystem::path winIni)
        : m_winIni(std::move(winIni))
    {
    }
    // The "WIN.INI" of the settings directory that holds settingsFile ("Kestrin.ini").
    static ReportTexts besideSettings(const std::filesystem::path& settingsFile);
    std::string operator()(const std::string& key) const;

private:
    std::filesystem::path m_winIni;
};

namespace detail {
// The entries of each language, sorted by id (message_table_en.cpp, message_table_fr.cpp).
std::span<const MessageEntry> englishMessageEntries();
std::span<const MessageEntry> frenchMessageEntries();
}  // namespace detail

}  // namespace nr4::shell
