/*
 * Reads the rows of the two lookup files into memory and finds one by its code or its description.
 * load fills the code lists and a map from topic and folded description to row, and has to run
 * before a search. match tries the code before the description, so a value that could be both is
 * taken as the code.
 */
#include "interchange/lookup_index.h"

#include "interchange/recipient_columns.h"
#include "platform/records/record_file.h"
#include "platform/text/windows1252.h"
#include "store/file_names.h"
#include "store/lookup_file.h"

namespace nr4::interchange {

// Bytes above 0x7F, such as those of accents in UTF-8, fall outside the range test and pass
// through.
std::string upperAscii(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

records::Result LookupIndex::load(records::Owner& owner, const std::filesystem::path& programDir)
{
    for (const auto name : {store::englishLookupFileName, store::frenchLookupFileName}) {
        records::RecordFile file(owner, store::lookupDef());
        file.setPath(programDir / std::string(name));
        if (auto r = file.open(records::OpenMode::MustExist); !r)
            return r;
        const int id = file.def().requiredFieldIndex(store::loo("AUTOINC")),
                  topic = file.def().requiredFieldIndex(store::loo("TOPIC"));
        const int code = file.def().requiredFieldIndex(store::loo("ABBREVIATION")),
                  desc = file.def().requiredFieldIndex(store::loo("DESC"));
        auto r = file.set(file.def().keyIndex("KeyAutoInc"));
        while (r && (r = file.next())) {
            const auto& rec = file.record();
            CodeRow row{rec.number(id), std::string(text::trimRight(rec.text(code)))};
            m_codes.add(rec.number(topic), row.code, row.id);
            // emplace keeps the first row of a key: where both languages fold to one description,
            // the English row stands because its file is read first.
            m_descriptions.emplace(std::to_string(rec.number(topic)) + "|" + foldHeading(rec.text(desc)), row);
        }
        file.pause();
        // The loop ends with this status when nothing went wrong; another one is a read failure.
        if (r.status() != records::Status::EndOfFile)
            return r;
        if (name == store::englishLookupFileName && !m_codes.complete())
            return store::incompleteProvinceCodes(file.displayName());
    }
    return records::Result::success();
}

std::optional<CodeRow> LookupIndex::byCode(std::int64_t topic, std::string_view code) const
{
    return m_codes.find(topic, code);
}

std::optional<CodeRow> LookupIndex::match(std::int64_t topic, std::string_view value) const
{
    if (auto row = byCode(topic, value))
        return row;
    const auto folded = foldHeading(value);
    // Without this, a value of punctuation alone would look up "1|" and could hit a row whose
    // description is blank.
    if (folded.empty())
        return std::nullopt;
    const auto it = m_descriptions.find(std::to_string(topic) + "|" + folded);
    if (it == m_descriptions.end())
        return std::nullopt;
    return it->second;
}

}  // namespace nr4::interchange
