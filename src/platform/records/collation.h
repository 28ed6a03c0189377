#pragma once

struct sqlite3;

namespace nr4::records {

// The collation of text key components: no regard to letter case or accents.
// Every connection to a record file registers it, or its keys cannot be used.
inline constexpr const char* keyCollation = "NR4KEY";
int registerKeyCollation(sqlite3* db);

}  // namespace nr4::records
