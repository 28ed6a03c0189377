#pragma once

#include <string>

namespace nr4::records::pg {

// The NR4 key order on the server: a text key component is indexed and
// compared as keyFunction(text), its folded Windows-1252 bytes. Bytes compare
// as the record files' key collation compares folded characters, so that
// keys sort, match and collide (letter case and accents aside) exactly as in
// a file on disk, row ids breaking ties.
inline constexpr const char* keyFunction = "nr4_key";

// The body of keyFunction: a schema's function of another body orders its
// keys otherwise, and is not this program's.
std::string keyFunctionBody();
// CREATE FUNCTION of keyFunction in the schema quoted so.
std::string keyFunctionSql(const std::string& quotedSchema);

}  // namespace nr4::records::pg
