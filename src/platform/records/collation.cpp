/*
 * Gives SQLite the key collation by handing both texts to text::compareFolded as views of their
 * raw bytes.
 */
#include "platform/records/collation.h"

#include "platform/text/windows1252.h"

#include <sqlite3.h>

#include <string_view>

namespace nr4::records {
namespace {

// SQLite does not promise a closing zero, so the lengths mark the ends.
int compareKeys(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return text::compareFolded(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
                               std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

}  // namespace

int registerKeyCollation(sqlite3* db)
{
    return sqlite3_create_collation_v2(db, keyCollation, SQLITE_UTF8, nullptr, compareKeys, nullptr);
}

}  // namespace nr4::records
