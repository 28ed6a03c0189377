/*
 * Reads the text that names a database, in address or key=value form, into what libpq connects
 * with, the schema, and a text fit to be shown. The schema is taken out first, because libpq
 * refuses a keyword it does not know. libpq then parses the rest without connecting. readSetting()
 * does this work for both parseConnectionSetting(), which returns the failure, and
 * maskedSetting(), which wants the text even when there is one.
 */
#include "platform/records/pg/setting.h"

#include <libpq-fe.h>

#include <cctype>
#include <map>
#include <vector>

namespace nr4::records::pg {
namespace {

// The prefix must be given in lower case, since only s is folded.
bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

bool isUri(std::string_view s) { return startsWithNoCase(s, "postgresql://") || startsWithNoCase(s, "postgres://"); }

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string percentDecoded(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Two hex digits must follow, so of%66ice becomes office, while a stray or cut-off % stays
        // as it is.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The address without its "schema" parameter, which is the program's and not libpq's.
std::string uriWithoutSchema(std::string_view uri, std::string& schema)
{
    const auto question = uri.find('?');
    if (question == std::string_view::npos)
        return std::string(uri);
    std::string kept;
    std::string_view query = uri.substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto eq = part.find('=');
        if (eq != std::string_view::npos && part.substr(0, eq) == "schema") {
            // When the parameter is repeated the last one counts. An empty one replaces the
            // default and is refused later by readSetting().
            schema = percentDecoded(part.substr(eq + 1));
            continue;
        }
        if (!part.empty())
            kept += (kept.empty() ? "" : "&") + std::string(part);
    }
    return std::string(uri.substr(0, question)) + (kept.empty() ? "" : "?" + kept);
}

// "key = value" pairs as libpq reads them: a value is a word or quoted with
// '...', a backslash taking the next character as it is.
struct Pair {
    std::string key;
    // The value as written, with its quotes and backslashes, so that the pairs can be joined again
    // without quoting them anew.
    std::string raw;
    std::string value;
};

// From host = 'a b' come the key host, the raw text 'a b' with its quotes, and the value a b.
// Blank text has no pairs and succeeds.
bool splitPairs(std::string_view s, std::vector<Pair>& pairs)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (true) {
        while (i < n && isBlank(s[i]))
            ++i;
        if (i == n)
            return true;
        Pair p;
        while (i < n && !isBlank(s[i]) && s[i] != '=')
            p.key += s[i++];
        while (i < n && isBlank(s[i]))
            ++i;
        // A word without an equals sign, or an equals sign without a key, is not a pair. An
        // ordinary folder path can end here.
        if (i == n || s[i] != '=' || p.key.empty())
            return false;
        ++i;
        while (i < n && isBlank(s[i]))
            ++i;
        const std::size_t start = i;
        if (i < n && s[i] == '\'') {
            ++i;
            while (i < n && s[i] != '\'') {
                if (s[i] == '\\' && i + 1 < n)
                    ++i;
                p.value += s[i++];
            }
            // The closing quote is missing.
            if (i == n)
                return false;
            ++i;
        } else {
            while (i < n && !isBlank(s[i])) {
                if (s[i] == '\\' && i + 1 < n)
                    ++i;
                p.value += s[i++];
            }
        }
        p.raw = std::string(s.substr(start, i - start));
        pairs.push_back(std::move(p));
    }
}

struct Options {
    PQconninfoOption* list = nullptr;
    ~Options()
    {
        if (list)
            PQconninfoFree(list);
    }
};

// The setting without the schema, and the schema; false when the pairs cannot be read.
bool withoutSchema(std::string_view setting, std::string& stripped, std::string& schema)
{
    if (isUri(setting)) {
        stripped = uriWithoutSchema(setting, schema);
        return true;
    }
    std::vector<Pair> pairs;
    if (!splitPairs(setting, pairs))
        return false;
    stripped.clear();
    for (const auto& p : pairs) {
        if (p.key == "schema") {
            schema = p.value;
            continue;
        }
        stripped += (stripped.empty() ? "" : " ") + p.key + "=" + p.raw;
    }
    return true;
}

constexpr const char* kSecrets[] = {"password", "sslpassword"};

// What a setting is read as; failed tells why it cannot be used (shown may still be set).
void readSetting(std::string_view setting, ConnectionSetting& parsed, Result& failed)
{
    // This brings back the default schema too, so nothing of an earlier setting stays behind in
    // parsed.
    parsed = {};
    failed = Result::success();
    auto unreadable = [&](std::string why) {
        failed = Result::failure(Status::Error, 26,
                                 {{"File", "the data directory setting"}, {"ErrorText", why}, {"ErrorCode", "0"}});
    };
    std::string stripped;
    if (!withoutSchema(setting, stripped, parsed.schema)) {
        unreadable("the connection setting is not a list of key=value pairs");
        return;
    }
    char* error = nullptr;
    // The parser fills in just the options written in the setting. A password from the environment
    // or a password file is therefore not seen here and not refused.
    Options options{PQconninfoParse(stripped.c_str(), &error)};
    if (!options.list) {
        std::string why = error ? error : "the connection setting cannot be read";
        if (error)
            PQfreemem(error);
        while (!why.empty() && isBlank(why.back()))
            why.pop_back();
        unreadable(why);
        return;
    }
    std::map<std::string, std::string> given;
    // An option with an empty value counts as not given.
    for (const PQconninfoOption* o = options.list; o->keyword; ++o)
        if (o->val && *o->val)
            given[o->keyword] = o->val;
    // Only these options are shown with their values. An option not listed here stays out of
    // messages, so a new secret one cannot leak by default.
    for (const char* key : {"service", "host", "hostaddr", "port", "dbname", "user"})
        if (auto it = given.find(key); it != given.end())
            parsed.shown += std::string(parsed.shown.empty() ? "" : " ") + key + "=" + it->second;
    parsed.shown += std::string(parsed.shown.empty() ? "" : " ") + "schema=" + parsed.schema;
    bool secret = false;
    for (const char* key : kSecrets)
        if (given.count(key)) {
            parsed.shown += std::string(" ") + key + "=***";
            secret = true;
        }
    // This comes before conninfo is set, so a setting with a password is not passed on for
    // connecting.
    if (secret) {
        failed = Result::failure(Status::Error, 117, {{"File", parsed.shown}});
        return;
    }
    if (parsed.schema.empty()) {
        unreadable("the schema has no name");
        return;
    }
    parsed.conninfo = stripped;
}

}  // namespace

bool isConnectionSetting(std::string_view setting)
{
    // An address is accepted by its prefix alone. A mistake further on is then reported by
    // parseConnectionSetting() instead of the text being taken for a folder.
    if (isUri(setting))
        return true;
    std::string stripped;
    std::string schema;
    // A path may hold an equals sign too: C:\data=old splits into a pair, but libpq knows no such
    // keyword, so it remains a folder.
    if (setting.find('=') == std::string_view::npos || !withoutSchema(setting, stripped, schema))
        return false;
    char* error = nullptr;
    Options options{PQconninfoParse(stripped.c_str(), &error)};
    if (error)
        PQfreemem(error);
    return options.list != nullptr;
}

Result parseConnectionSetting(std::string_view setting, ConnectionSetting& parsed)
{
    Result failed;
    readSetting(setting, parsed, failed);
    if (!failed)
        parsed.conninfo.clear();
    return failed;
}

std::string maskedSetting(std::string_view setting)
{
    ConnectionSetting parsed;
    Result failed;
    readSetting(setting, parsed, failed);
    // A setting refused for its password still has its shown text. If none could be made, the raw
    // setting is not repeated, since it may contain a password.
    return parsed.shown.empty() ? std::string("(a connection setting that cannot be read)") : parsed.shown;
}

}  // namespace nr4::records::pg
