/*
 * Builds the text, title and buttons of messages from fixed tables and returns them as values;
 * nothing here shows a box. A record message is looked up by id in one language's table, gets its
 * placeholders replaced and, when fatal, a closing sentence, then takes its buttons from its kind.
 * The table in use is a single atomic pointer shared by all threads, with English standing in
 * until one is installed. The legacy messages are composed directly in English under their own
 * numbering. The report dialog texts come from an INI section, with built-in defaults behind it.
 */
#include "shell/messages.h"

#include "store/field_captions.h"

#include "platform/settings/ini_file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace nr4::shell {

namespace {

// Starts with two spaces because recordMessage appends it directly to the finished text of a fatal
// entry.
constexpr std::string_view kClosingEnglish = "  Press OK to end this application";
constexpr std::string_view kClosingFrench = "  Appuyez sur OK pour terminer cette application";

// A table over entries it does not own: it keeps only a span, so the array behind it must outlive
// the table and be sorted by ascending id, which find relies on.
class StaticMessageTable final : public MessageTable {
public:
    StaticMessageTable(Language language, std::span<const MessageEntry> entries)
        : m_language(language)
        , m_entries(entries)
    {
    }

    Language language() const override { return m_language; }

    const MessageEntry* find(int id) const override
    {
        // lower_bound stops at the first entry whose id is not below the wanted one, which need
        // not be a match. In the English table a search for 22 stops at 23, so the id is compared
        // again below and the result is nullptr; a search for 200 stops at the end, which must be
        // tested before it is dereferenced.
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), id,
                                         [](const MessageEntry& entry, int wanted) { return entry.id < wanted; });
        return it != m_entries.end() && it->id == id ? &*it : nullptr;
    }

    // Gives the ids in table order, which is ascending.
    std::vector<int> ids() const override
    {
        std::vector<int> result;
        result.reserve(m_entries.size());
        for (const auto& entry : m_entries)
            result.push_back(entry.id);
        return result;
    }

private:
    Language m_language;
    std::span<const MessageEntry> m_entries;
};

// nullptr until the first install: the English table is the default.
std::atomic<const MessageTable*> g_installed{nullptr};

// Derives the buttons from the kind alone, so kind must be set first. A question gets Yes and No
// with Yes as default and an exclamation icon; a notice and a fatal message both get a single Ok
// and keep the icon that Message starts with.
void setButtons(Message& message)
{
    if (message.kind == MessageKind::Question) {
        message.buttons = {Button::Yes, Button::No};
        message.defaultButton = Button::Yes;
        message.icon = ui::Icon::Exclamation;
    } else {
        message.buttons = {Button::Ok};
        message.defaultButton = Button::Ok;
    }
}

// Both the record and the legacy messages are put together here, so the same kind has the same
// buttons in either set.
Message makeMessage(int id, MessageKind kind, std::string title, std::string text)
{
    Message message;
    message.id = id;
    message.kind = kind;
    message.title = std::move(title);
    message.text = std::move(text);
    setButtons(message);
    return message;
}

// A caller asking for a message that does not exist is a programming fault, but
// the user still gets a box that says which one, rather than nothing.
Message unknownMessage(Language language, int id)
{
    // The number goes into the text as well as into the message's id, so the user can report it.
    const auto number = std::to_string(id);
    if (language == Language::French)
        return makeMessage(id, MessageKind::Notice, "Erreur", "Le message " + number + " n'existe pas.");
    return makeMessage(id, MessageKind::Notice, "Error", "Message " + number + " does not exist.");
}

struct DisplayDefault {
    std::string_view key;
    std::string_view value;
};

// Searched from the top by displayStringDefault, so the first entry with a key wins. In these
// values "|" is a line break in the texts and a separator in the button lists and file masks.
constexpr DisplayDefault kDisplayDefaults[] = {
    {"ProgWinTitlePrvw", "Generating Report"},
    {"ProgWinTitlePrnt", "Printing Report"},
    {"ProgWinPctText", "% Completed"},
    {"ProgWinRecText", "Records Read"},
    {"ProgWinUsrText", ""},
    {"PrinterDlgTitle", "Report Destination"},
    {"AskPrvwDialogTitle", "Preview"},
    {"AskPrvwDialogText", "Do you wish to PREVIEW this Report?"},
    {"CancelAreYouSureTitle", "Question"},
    {"CancelAreYouSureText", "Are you sure you want to CANCEL this Report?"},
    {"CancelPrvwPartialTitle", "Question"},
    {"CancelPrvwPartialText", "Report Cancellation Requested!||Preview Report generated so far?"},
    {"NoDfltPrtrTitle", "WARNING!"},
    {"NoDfltPrtrText",
     "Warning:  No DEFAULT Printer Driver Found!||Printing may not occur correctly (or at all)|without a Default printer assigned.||Use CONTROL PANEL (PRINTERS) to set a|printer as your Default.||Continue with report anyway?"},
    {"NothingToPrvwTitle", "NOTE..."},
    {"NothingToPrvwText", "Nothing to Preview."},
    {"NothingToPrntTitle", "NOTE..."},
    {"NothingToPrntText", "Nothing to Print."},
    {"AsciiOutTitle", "Save to what Filename?"},
    {"AsciiOutMasks", "Text|*.TXT|All Files|*.*"},
    {"DynLblErrTitle", "Problem!"},
    {"DynLblErrText1", "Sorry!||"},
    {"DynLblErrText2", "||Does not support paper type:"},
    {"ButtonYesNoCancel", "&Yes|&No|&Cancel"},
    {"ButtonYesNo", "&Yes|&No"},
    {"ButtonYes", "&Yes"},
    {"ButtonYesNoIgnore", "&Yes|&No|&Ignore"},
    {"ButtonOk", "&Ok"},
};

constexpr std::string_view kDisplaySection = "DISPLAY STRINGS 2.0";

// INI keys are found without regard to case, so the defaults are too.
bool sameKey(std::string_view a, std::string_view b)
{
    // The form of std::equal with both end iterators also compares the lengths, so a key that is
    // only the beginning of another does not match. The casts are needed because std::tolower is
    // undefined for a negative char, which a letter outside ASCII can be.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

const MessageTable& messageTable(Language language)
{
    // Both tables are built on the first call, which the language makes safe between threads, and
    // live until the program ends. That is why a plain pointer to one can be kept in g_installed
    // and references can be handed out freely.
    static const StaticMessageTable english(Language::English, detail::englishMessageEntries());
    static const StaticMessageTable french(Language::French, detail::frenchMessageEntries());
    return language == Language::French ? static_cast<const MessageTable&>(french) : english;
}

// The release store pairs with the acquire load in installedMessageTable: a thread that sees the
// pointer also sees the fully built table behind it.
void installMessageTable(Language language) { g_installed.store(&messageTable(language), std::memory_order_release); }

const MessageTable& installedMessageTable()
{
    // The pointer is read once into a local, so the null test and the use concern the same table
    // even if another thread installs one in between.
    const MessageTable* table = g_installed.load(std::memory_order_acquire);
    return table != nullptr ? *table : messageTable(Language::English);
}

// Works on the table installed at the time of the call; a caller that needs a given language
// whatever is installed passes its table to the other overload.
Message recordMessage(int id, const text::Placeholders& values)
{
    // One load: the whole message comes from the table installed at this instant.
    return recordMessage(installedMessageTable(), id, values);
}

Message recordMessage(const MessageTable& table, int id, const text::Placeholders& values)
{
    // An unknown id is not an error for the caller: it yields a notice naming the number, in the
    // table's language.
    const MessageEntry* entry = table.find(id);
    if (entry == nullptr)
        return unknownMessage(table.language(), id);

    // A field goes by its caption in the table's language, as the forms name it.
    const text::Placeholders* shown = &values;
    // Declared outside the block below because shown may point to it until the title is built. The
    // caller's values are copied only when a caption was found; without a caption the field's own
    // name is shown.
    text::Placeholders named;
    if (const auto field = values.find("Field"); field != values.end()) {
        if (auto caption = store::fieldCaption(field->second, table.language()); !caption.empty()) {
            named = values;
            named["Field"] = std::move(caption);
            shown = &named;
        }
    }
    // The closing sentence is added after the replacement, so only the table's text is treated as
    // a template.
    std::string text = text::replacePlaceholders(entry->text, *shown);
    if (entry->kind == MessageKind::Fatal)
        text += table.language() == Language::French ? kClosingFrench : kClosingEnglish;
    return makeMessage(id, entry->kind, text::replacePlaceholders(entry->title, *shown), std::move(text));
}

// These ids are separate from those of recordMessage: 1 is a fatal "Invalid File" here but a
// notice about record retrieval there. An id outside the set gives the English "does not exist"
// notice.
Message legacyMessage(int id, const std::string& fileName, const std::string& errorText)
{
    // The fatal texts of this set carry their own closing sentence.
    const std::string closing = ".  Press OK to end this application.";
    // The closing starts with the full stop because the fatal texts end in the file name: id 4
    // with file "PAYER" and error "5" gives "Error: (5) creating PAYER.  Press OK to end this
    // application."
    switch (id) {
    case 1:
        return makeMessage(id, MessageKind::Fatal, "Invalid File",
                           "Error: (" + errorText + ") accessing " + fileName + closing);
    case 2:
        return makeMessage(id, MessageKind::Question, "Invalid Key",
                           fileName + " key file is invalid.  Do you want to rebuild the key?");
    case 3:
        return makeMessage(id, MessageKind::Fatal, "Key Rebuild Error",
                           "Error: (" + errorText + ") repairing key for " + fileName + closing);
    case 4:
        return makeMessage(id, MessageKind::Fatal, "File Creation Error",
                           "Error: (" + errorText + ") creating " + fileName + closing);
    case 5:
        return makeMessage(id, MessageKind::Fatal, "File Creation Error",
                           "Error: (" + errorText + ") opening created file:" + fileName + closing);
    case 30:
        return makeMessage(id, MessageKind::Notice, "File Access Error",
                           "File (" + fileName + ") could not be opened.  Error: " + errorText + ".");
    case 35:
        return makeMessage(id, MessageKind::Notice, "Record Retrieval Error",
                           "Error: (" + errorText + ") attempting to access a record from the " + fileName
                               + " file.  Returning to previous window.");
    // The only message of this set that ignores fileName.
    case 36:
        return makeMessage(id, MessageKind::Notice, "View Open Error",
                           "Error: (" + errorText
                               + ") attempting to open the current VIEW. Filter and Range Limits ignored.");
    default: return unknownMessage(Language::English, id);
    }
}

std::string displayString(const settings::IniFile& winIni, const std::string& key)
{
    // The built-in default is looked up first and handed to the read as its fallback, so a key
    // missing from the section still gives a text.
    return winIni.read(kDisplaySection, key, displayStringDefault(key));
}

ReportTexts ReportTexts::besideSettings(const std::filesystem::path& settingsFile)
{
    // An empty settings path leaves the object without a file, so it answers from the defaults.
    // Otherwise the last part of the path is swapped: "data/Kestrin.ini" leads to "data/WIN.INI".
    return settingsFile.empty() ? ReportTexts() : ReportTexts(settingsFile.parent_path() / "WIN.INI");
}

std::string ReportTexts::operator()(const std::string& key) const
{
    // The IniFile is made anew for each text asked for; the object itself holds nothing but the
    // path.
    return m_winIni.empty() ? displayStringDefault(key) : displayString(settings::IniFile(m_winIni), key);
}

std::string displayStringDefault(const std::string& key)
{
    for (const auto& entry : kDisplayDefaults) {
        if (sameKey(entry.key, key))
            return std::string(entry.value);
    }
    // A key that is not in the list gives an empty string, not an error.
    return {};
}

}  // namespace nr4::shell
