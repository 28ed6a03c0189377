/*
 * Copies the text from left to right, swapping each known %Name for its value, and resumes after
 * the name in the source text.
 */
#include "platform/text/placeholders.h"

namespace nr4::text {

std::string replacePlaceholders(std::string_view text, const Placeholders& values)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t percent = text.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, percent - i));

        // Messages hold a handful of placeholders, so trying every name is cheap.
        const std::string_view rest = text.substr(percent + 1);
        const std::pair<const std::string, std::string>* best = nullptr;
        for (const auto& entry : values) {
            // An empty name would match after every percent sign, so it is skipped.
            if (!entry.first.empty() && rest.starts_with(entry.first)
                && (!best || entry.first.size() > best->first.size()))
                best = &entry;
        }
        if (best) {
            out.append(best->second);
            i = percent + 1 + best->first.size();
        } else {
            // Only the percent sign is consumed, so in "%%File" the second one still starts a
            // placeholder.
            out += '%';
            i = percent + 1;
        }
    }
    return out;
}

}  // namespace nr4::text
