#pragma once

#include "platform/records/result.h"

#include <string>
#include <string_view>

namespace nr4::records::pg {

// A data directory setting that names a database instead of a folder: a
// "postgresql://host/db?schema=office1" address, "service=name", or libpq's
// "key=value" pairs, each with an optional schema.
struct ConnectionSetting {
    std::string conninfo;  // for libpq, without the schema; may name a passfile, never a password
    std::string schema = "public";
    std::string shown;  // for messages and logs: the server, database, user and schema only
};

// Whether the setting is a connection rather than a folder.
bool isConnectionSetting(std::string_view setting);

// Reads a connection setting. A setting that holds a password is refused
// (message 117): the password comes from libpq's password file or PGPASSWORD,
// never from an INI file. One that libpq cannot read is refused with message 26.
Result parseConnectionSetting(std::string_view setting, ConnectionSetting& parsed);

// The setting as it may be shown or logged: any password replaced by "***".
std::string maskedSetting(std::string_view setting);

}  // namespace nr4::records::pg
