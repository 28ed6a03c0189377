/*
 * Writes the SQL of the server function by which text keys are indexed and compared. The body is
 * generated from the program's own folding table, so that both sides fold alike.
 * Table::schemaObjects creates the function, or compares an existing body with this text character
 * for character.
 */
#include "platform/records/pg/key_order.h"

#include "platform/text/windows1252.h"

#include <vector>

namespace nr4::records::pg {
namespace {

// A quote inside the literal is doubled, so it's becomes 'it''s'.
std::string literal(const std::string& utf8)
{
    std::string out = "'";
    for (char c : utf8) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace

std::string keyFunctionBody()
{
    // Built from the one folding table: each letter folded to one character
    // by translate(), the ligatures spelled out by replace().
    std::string from;
    std::string to;
    std::vector<std::pair<std::string, std::string>> spelled;
    // Byte 0 is left out because the server's text cannot hold it. Characters that fold to
    // themselves need no entry.
    for (int b = 1; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const auto folded = text::foldedByte(byte);
        if (folded.size() == 1 && static_cast<unsigned char>(folded[0]) == byte)
            continue;
        const std::string character = text::fromWindows1252(std::string(1, static_cast<char>(byte)));
        if (folded.size() == 1) {
            from += character;
            to += text::fromWindows1252(folded);
        } else {
            spelled.emplace_back(character, text::fromWindows1252(folded));
        }
    }
    std::string folding = "pg_catalog.translate($1, " + literal(from) + ", " + literal(to) + ")";
    for (const auto& [character, spelling] : spelled)
        folding = "pg_catalog.replace(" + folding + ", " + literal(character) + ", " + literal(spelling) + ")";
    return " SELECT pg_catalog.convert_to(" + folding + ", 'WIN1252') ";
}

std::string keyFunctionSql(const std::string& quotedSchema)
{
    // Dollar quoting lets the body keep its single quotes as they are.
    return "CREATE FUNCTION " + quotedSchema + "." + keyFunction
        + "(pg_catalog.text) RETURNS pg_catalog.bytea LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $nr4$"
        + keyFunctionBody() + "$nr4$";
}

}  // namespace nr4::records::pg
