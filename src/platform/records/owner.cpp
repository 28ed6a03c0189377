#include "platform/records/owner.h"

#include "platform/records/collation.h"
#include "platform/records/file_changes.h"
#include "platform/records/file_def.h"
#include "platform/records/backend.h"
#include "platform/records/record_file.h"
#include "platform/records/sql.h"

#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace nr4::records {
namespace {

// Page cache of a file outside a writing transaction, in kilobytes
// (SQLite's own default).
constexpr int readCacheKb = 2000;

// With a connection, code is ignored: text and number describe the connection's latest error.
// Callers therefore build these values before they roll back, detach or close.
text::Placeholders fileError(const std::string& file, sqlite3* db, int code)
{
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    std::string textOf = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {{"File", file}, {"ErrorText", textOf}, {"ErrorCode", std::to_string(extended)}};
}

// What a failure to open or attach a file means to the caller.
Status openStatus(int extendedCode)
{
    // The low byte is the primary result code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, which is
    // SQLITE_BUSY.
    switch (extendedCode & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Status::NotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Status::Locked;
    case SQLITE_READONLY: return Status::ReadOnly;
    default: return Status::Error;
    }
}

// sqlite3_exec runs the statements of the string in turn and stops at the first that fails, so a
// failed batch can leave its BEGIN open.
int exec(sqlite3* db, const std::string& statement)
{
    return sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr);
}

// The row id column must read exactly INTEGER PRIMARY KEY, or SQLite does not make it the row id.
// The collation stands on the column so that indexes made on it inherit it. Decimals and dates get
// integer columns like the whole numbers.
std::string columnType(const FieldDef& f, bool keyText, bool rowId)
{
    if (rowId)
        return "INTEGER PRIMARY KEY";
    if (f.type == FieldType::Text)
        return std::string("TEXT NOT NULL DEFAULT ''") + (keyText ? std::string(" COLLATE ") + keyCollation : "");
    return "INTEGER NOT NULL DEFAULT 0";
}

struct IndexShape {
    bool found = false;
    bool unique = false;
    bool partial = false;
    std::vector<std::pair<std::string, std::string>> columns;  // name, collation
};

// nr4_stored(value, rowid, field): the stored value as a read of the record
// takes it, for statements that copy records inside the storage; a value that
// a read refuses fails the statement and is kept for the caller.
void storedValueFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    auto* owner = static_cast<Owner*>(sqlite3_user_data(context));
    const RecordFile* file = owner->convertingFile();
    if (!file) {
        sqlite3_result_error(context, "no file converts stored values", -1);
        return;
    }
    const int field = sqlite3_value_int(args[2]);
    std::int64_t number = 0;
    std::string_view text;
    Result r = file->convertStored(args[0], field, sqlite3_value_int64(args[1]), number, text);
    if (!r) {
        owner->refuseStoredValue(std::move(r));
        sqlite3_result_error(context, "a stored value does not fit its field", -1);
        return;
    }
    if (file->def().field(field).type == FieldType::Text)
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_int64(context, number);
}

void registerStoredValue(sqlite3* db, Owner* owner)
{
    // Direct only: a trigger or view inside a file cannot call it.
    sqlite3_create_function_v2(db, "nr4_stored", 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, owner, storedValueFunction,
                               nullptr, nullptr, nullptr);
}

// The columns of a record file's table as its layout declares them, with
// their declared types.
std::vector<std::pair<std::string, std::string>> declaredColumns(const FileDef& def, int fields)
{
    std::vector<std::pair<std::string, std::string>> columns;
    for (int i = 0; i < fields; ++i)
        columns.emplace_back(std::string(def.field(i).name), def.field(i).type == FieldType::Text ? "TEXT" : "INTEGER");
    columns.emplace_back("_rev", "INTEGER");
    columns.emplace_back("_reserved", "INTEGER");
    return columns;
}

// A commit over several files writes a super-journal beside the connection's
// main file ("NAME-mj" and nine characters) that lists the files' journals,
// syncs it and only then names it in each journal. A process killed between
// the two leaves a super-journal that no journal names, which SQLite never
// removes. One is removed here only when every file it lists can be locked for
// writing at once: a commit in progress holds those locks, and taking them
// first rolls back what a killed commit left.
void removeIfLeftOver(const std::filesystem::path& super)
{
    std::ifstream in(super, std::ios::binary);
    if (!in)
        return;
    const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::vector<std::string> databases;
    const std::string suffix = "-journal";
    for (std::size_t at = 0; at < listed.size();) {
        const auto end = std::min(listed.find('\0', at), listed.size());
        const std::string journal = listed.substr(at, end - at);
        at = end + 1;
        if (journal.size() <= suffix.size() || journal.compare(journal.size() - suffix.size(), suffix.size(), suffix))
            continue;
        std::error_code ec;
        const std::string database = journal.substr(0, journal.size() - suffix.size());
        if (std::filesystem::exists(database, ec))
            databases.push_back(database);
    }
    std::error_code ec;
    if (listed.empty()) {
        // Killed before writing the list: a commit writes it at once.
        const auto written = std::filesystem::last_write_time(super, ec);
        if (!ec && std::filesystem::file_time_type::clock::now() - written > std::chrono::minutes(1))
            std::filesystem::remove(super, ec);
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    bool attached = true;
    for (std::size_t i = 0; attached && i < databases.size(); ++i) {
        sqlite3_stmt* st = nullptr;
        attached = sqlite3_prepare_v2(db, ("ATTACH DATABASE ?1 AS l" + std::to_string(i)).c_str(), -1, &st, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(st, 1, databases[i].c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
    }
    if (attached && exec(db, "BEGIN IMMEDIATE") == SQLITE_OK) {
        std::filesystem::remove(super, ec);
        exec(db, "ROLLBACK");
    }
    sqlite3_close_v2(db);
}

// Once per folder and process while nothing stays: a directory scan on every
// open would cost a folder of many files (a run's PDFs) on every window's files.
void removeLeftOverSuperJournals(const std::filesystem::path& file)
{
    static std::mutex sweptMutex;
    static std::set<std::filesystem::path> swept;
    {
        std::lock_guard lock(sweptMutex);
        if (!swept.insert(file.parent_path()).second)
            return;
    }
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto mark = name.rfind("-mj");
        if (mark != std::string::npos && mark > 0 && name.size() == mark + 3 + 9
            && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark + 3), name.end(),
                           [](unsigned char c) { return std::isxdigit(c) != 0; }))
            found.push_back(it->path());
    }
    bool kept = false;
    for (const auto& super : found) {
        removeIfLeftOver(super);
        kept = kept || std::filesystem::exists(super, ec);
    }
    // A commit in progress keeps its own: the folder is looked at again.
    if (kept) {
        std::lock_guard lock(sweptMutex);
        swept.erase(file.parent_path());
    }
}

}  // namespace

bool onLocalDisk(const std::filesystem::path& file)
{
#if defined(__linux__)
    // The folder tells: the file may not exist yet.
    struct statfs fs { };
    if (statfs(file.parent_path().c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:  // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0xF2F52010:  // F2FS
    case 0x2FC12FC1:  // ZFS
    case 0x01021994:  // tmpfs
        return true;
    default: return false;
    }
#else
    (void)file;
    return false;
#endif
}

Owner::Owner(OwnerOptions options)
    : m_options(options)
{
    if (m_options.backend)
        m_backend = m_options.backend(m_options.lockWait);
}

Owner::~Owner()
{
    for (RecordFile* h : m_handles)
        h->ownerGone();
    if (m_backend && m_depth > 0)
        m_backend->rollback();
    if (m_db) {
        if (m_depth > 0)
            exec(m_db, "ROLLBACK");
        sqlite3_close_v2(m_db);
    }
}

int Owner::attachedFiles() const
{
    return static_cast<int>(
        std::count_if(m_attachments.begin(), m_attachments.end(), [](const Attachment& a) { return a.users > 0; }));
}

Result Owner::attach(const std::filesystem::path& path, bool createIfMissing, bool rebuildKeys, const FileDef& def,
                     std::string& alias, bool& readOnly)
{
    // One attachment per file, however its name is spelled (links, "..").
    std::error_code ec;
    auto full = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        full = std::filesystem::absolute(path, ec).lexically_normal();
    const std::string name = path.string();
    for (auto& a : m_attachments) {
        if (a.path == full) {
            if (a.users == 0) {
                // Kept attached while unused; check its layout again for this handle.
                Result schema = prepareSchema(a.alias, def, name, rebuildKeys, false);
                if (!schema)
                    return schema;
            }
            ++a.users;
            alias = a.alias;
            readOnly = a.readOnly;
            return a.readOnly ? Result::withNotice(2, {{"File", name}}) : Result::success();
        }
    }
    if (m_depth > 0)
        return Result::failure(
            Status::Error, 26,
            {{"File", name}, {"ErrorText", "a file cannot be opened inside a transaction"}, {"ErrorCode", "0"}});

    const bool exists = std::filesystem::exists(full, ec);
    if (std::filesystem::is_directory(full, ec))
        return Result::failure(Status::Error, 26,
                               {{"File", name}, {"ErrorText", "this is a folder, not a file"}, {"ErrorCode", "21"}});
    if (!exists && !createIfMissing)
        return Result::failure(Status::FileMissing, 26,
                               {{"File", name}, {"ErrorText", "File Not Found"}, {"ErrorCode", "2"}});

    if (exists)
        removeLeftOverSuperJournals(full);
    const int creationMessage = exists ? 26 : 12;
    // Only a file of no bytes at all may be taken for one just created (by
    // this program, or by another station at this moment); one that holds
    // anything but our layout is damaged, and a file that is never created
    // is never laid out.
    const auto size = exists ? std::filesystem::file_size(full, ec) : 0;
    const bool mayLayOut = createIfMissing && (!exists || (!ec && size == 0));
    std::string newAlias;
    if (!m_db) {
        sqlite3* db = nullptr;
        // An owner is used by one thread at a time: its connection needs no
        // mutex of its own. Files attached later are opened with these flags: they must allow
        // creating, since whether a file may be created was decided above.
        const int rc = sqlite3_open_v2(full.string().c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            auto values = fileError(name, db, rc);
            const int code = db ? sqlite3_extended_errcode(db) : rc;
            sqlite3_close_v2(db);
            return Result::failure(openStatus(code), creationMessage, values);
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, static_cast<int>(m_options.lockWait.count()));
        // A quoted name is a column or an error, never a text: a column missing
        // from a file must not read as its own name.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        registerKeyCollation(db);
        registerStoredValue(db, this);
        // Which files a transaction changed, told when it commits: a
        // statement's own or the one around it.
        sqlite3_update_hook(db, &Owner::rowChanged, this);
        sqlite3_commit_hook(db, &Owner::committing, this);
        sqlite3_rollback_hook(db, &Owner::rolledBack, this);
        m_db = db;
        newAlias = "main";
    } else {
        newAlias = "f" + std::to_string(m_nextAlias++);
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, ("ATTACH DATABASE ?1 AS " + sql::quoted(newAlias)).c_str(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const std::string file = full.string();
            sqlite3_bind_text(st, 1, file.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK) {
            auto values = fileError(name, m_db, rc);
            const int code = sqlite3_extended_errcode(m_db);
            sqlite3_finalize(st);
            if (code == SQLITE_ERROR && values["ErrorText"].find("too many attached") != std::string::npos)
                values["ErrorText"] = "too many files open in one window";
            // An existing file that cannot be read is "could not be opened", not "creating".
            const Status status = openStatus(code);
            return Result::failure(status, status == Status::Error ? creationMessage : 26, values);
        }
        sqlite3_finalize(st);
    }

    Result schema = prepareSchema(newAlias, def, name, rebuildKeys, mayLayOut);
    if (!schema) {
        if (newAlias == "main") {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        } else {
            exec(m_db, "DETACH DATABASE " + sql::quoted(newAlias));
        }
        return schema;
    }
    Attachment a;
    a.alias = newAlias;
    a.path = full;
    a.users = 1;
    a.readOnly = sqlite3_db_readonly(m_db, newAlias.c_str()) == 1;
    a.local = records::onLocalDisk(full);
    m_attachments.push_back(a);
    alias = newAlias;
    readOnly = a.readOnly;
    if (readOnly)
        return Result::withNotice(2, {{"File", name}});
    return schema;
}

Result Owner::prepareSchema(const std::string& alias, const FileDef& def, const std::string& fileName, bool rebuildKeys,
                            bool mayLayOut)
{
    const std::string schema = sql::quoted(alias) + ".";
    auto failWith = [&](Status status, int message, int rc) {
        return Result::failure(status, message, fileError(fileName, m_db, rc));
    };

    // Whatever the file holds, reading its catalogue tells a record file from
    // something else; "not a database" surfaces here.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, ("SELECT count(*) FROM " + schema + "sqlite_master").c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(st);
        const int code = sqlite3_extended_errcode(m_db) & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            return failWith(Status::NotADatabase, 26, rc);
        if (code == SQLITE_BUSY)
            return failWith(Status::Locked, 26, rc);
        return failWith(Status::Error, 26, rc);
    }
    const auto objects = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);

    const bool rowIdKey = def.rowIdField() >= 0;
    auto isKeyText = [&](int field) {
        if (def.field(field).type != FieldType::Text)
            return false;
        for (const auto& k : def.keys())
            if (std::find(k.components.begin(), k.components.end(), field) != k.components.end())
                return true;
        return false;
    };
    auto indexSql = [&](const Key& k) {
        std::string s = std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX " + schema + sql::quoted(k.name)
            + " ON " + sql::table + " (";
        for (std::size_t i = 0; i < k.components.size(); ++i)
            s += (i ? ", " : "") + sql::quoted(def.field(k.components[i]).name);
        return s + ") WHERE _reserved = 0";
    };
    auto createIndexSql = [&](const Key& k) {
        auto s = indexSql(k);
        return s.insert(s.find("INDEX ") + 6, "IF NOT EXISTS ");
    };
    auto isRowIdKey = [&](const Key& k) {
        return rowIdKey && k.primary && k.components.size() == 1 && k.components[0] == def.rowIdField();
    };

    if (objects == 0 && !mayLayOut) {
        return Result::failure(
            Status::NotADatabase, 26,
            {{"File", fileName}, {"ErrorText", "the file is damaged: it holds no record layout"}, {"ErrorCode", "47"}});
    }
    if (objects == 0) {
        if (sqlite3_db_readonly(m_db, alias.c_str()) == 1)
            return Result::failure(Status::ReadOnly, 12,
                                   {{"File", fileName}, {"ErrorText", "the file is read-only"}, {"ErrorCode", "8"}});
        // One transaction, so that a crash leaves an empty file or a whole one.
        // Another owner creating the same file at the same moment waits here and
        // then finds everything made: the layout check below judges its work.
        std::string create = "CREATE TABLE IF NOT EXISTS " + schema + sql::table + " (";
        for (int i = 0; i < def.fieldCount(); ++i)
            create += sql::quoted(def.field(i).name) + " "
                + columnType(def.field(i), isKeyText(i), i == def.rowIdField()) + ", ";
        create += "_rev INTEGER NOT NULL DEFAULT 0, _reserved INTEGER NOT NULL DEFAULT 0); ";
        create += "CREATE TABLE IF NOT EXISTS " + schema + sql::layoutTable
            + " (layout TEXT NOT NULL, label TEXT NOT NULL, lockstamp INTEGER NOT NULL DEFAULT 0); ";
        for (const auto& k : def.keys()) {
            if (!isRowIdKey(k))
                create += createIndexSql(k) + "; ";
        }
        rc = exec(m_db, "BEGIN");
        if (rc == SQLITE_OK)
            rc = exec(m_db, create);
        if (rc == SQLITE_OK) {
            sqlite3_stmt* ins = nullptr;
            rc = sqlite3_prepare_v2(m_db,
                                    ("INSERT INTO " + schema + sql::layoutTable
                                     + " (layout, label) SELECT ?1, ?2 WHERE NOT EXISTS (SELECT 1 FROM " + schema
                                     + sql::layoutTable + ")")
                                        .c_str(),
                                    -1, &ins, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(ins, 1, def.layoutSignature().c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(ins, 2, def.label().c_str(), -1, SQLITE_TRANSIENT);
                rc = sqlite3_step(ins);
                if (rc == SQLITE_DONE)
                    rc = SQLITE_OK;
            }
            sqlite3_finalize(ins);
        }
        if (rc == SQLITE_OK)
            rc = exec(m_db, "COMMIT");
        if (rc != SQLITE_OK) {
            auto values = fileError(fileName, m_db, rc);
            const int code = sqlite3_extended_errcode(m_db);
            if (!sqlite3_get_autocommit(m_db))
                exec(m_db, "ROLLBACK");
            const Status status = openStatus(code);
            return Result::failure(status == Status::NotADatabase ? Status::Error : status, 12, values);
        }
    }

    // An existing file: its layout must be ours, its keys whole.
    rc = sqlite3_prepare_v2(m_db, ("SELECT layout FROM " + schema + sql::layoutTable).c_str(), -1, &st, nullptr);
    std::string stored;
    bool haveLayout = false;
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        stored = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        haveLayout = true;
    }
    sqlite3_finalize(st);
    if (haveLayout && !def.earlierSignature().empty() && stored == def.earlierSignature()) {
        if (Result added = addLaterFields(alias, def, fileName); !added)
            return added;
        stored = def.layoutSignature();
    }
    if (!haveLayout || stored != def.layoutSignature()) {
        return Result::failure(
            Status::LayoutMismatch, 107,
            {{"File", fileName},
             {"ErrorText", haveLayout ? "the record layout differs" : "not a record file of this program"},
             {"ErrorCode", "47"}});
    }
    if (Result shape = checkTable(alias, def, fileName); !shape)
        return shape;
    if (sqlite3_db_readonly(m_db, alias.c_str()) != 1)
        exec(m_db, "PRAGMA " + schema + "journal_mode = DELETE");
    if (m_options.mapKb > 0)
        exec(m_db, "PRAGMA " + schema + "mmap_size = " + std::to_string(std::int64_t(m_options.mapKb) * 1024));

    auto shapeOf = [&](const std::string& name) {
        IndexShape shape;
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(m_db, ("PRAGMA " + schema + "index_list(" + sql::table + ")").c_str(), -1, &q, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(q) == SQLITE_ROW) {
                if (name == reinterpret_cast<const char*>(sqlite3_column_text(q, 1))) {
                    shape.found = true;
                    shape.unique = sqlite3_column_int(q, 2) != 0;
                    shape.partial = sqlite3_column_int(q, 4) != 0;
                }
            }
        }
        sqlite3_finalize(q);
        if (!shape.found)
            return shape;
        if (sqlite3_prepare_v2(m_db, ("PRAGMA " + schema + "index_xinfo(" + sql::quoted(name) + ")").c_str(), -1, &q,
                               nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(q) == SQLITE_ROW) {
                if (sqlite3_column_int(q, 5) == 0)
                    continue;  // the row id every index carries
                const auto* col = sqlite3_column_text(q, 2);
                const auto* coll = sqlite3_column_text(q, 4);
                shape.columns.emplace_back(col ? reinterpret_cast<const char*>(col) : "",
                                           coll ? reinterpret_cast<const char*>(coll) : "");
            }
        }
        sqlite3_finalize(q);
        return shape;
    };

    bool rebuilt = false;
    for (const auto& k : def.keys()) {
        if (isRowIdKey(k))
            continue;
        const IndexShape shape = shapeOf(k.name);
        bool whole
            = shape.found && shape.unique == k.unique && shape.partial && shape.columns.size() == k.components.size();
        for (std::size_t i = 0; whole && i < k.components.size(); ++i) {
            const auto& f = def.field(k.components[i]);
            whole = shape.columns[i].first == f.name
                && shape.columns[i].second == (f.type == FieldType::Text ? keyCollation : "BINARY");
        }
        if (whole)
            continue;
        if (!rebuildKeys)
            return Result::failure(
                Status::KeysInvalid, 30,
                {{"File", fileName}, {"ErrorText", "the key " + k.name + " must be rebuilt"}, {"ErrorCode", "31"}});
        if (sqlite3_db_readonly(m_db, alias.c_str()) == 1)
            return Result::failure(Status::KeysInvalid, 29,
                                   {{"File", fileName},
                                    {"ErrorText", "the key " + k.name + " cannot be rebuilt in a read-only file"},
                                    {"ErrorCode", "8"}});
        rc = exec(m_db,
                  "BEGIN; DROP INDEX IF EXISTS " + schema + sql::quoted(k.name) + "; " + indexSql(k) + "; COMMIT;");
        if (rc != SQLITE_OK) {
            auto values = fileError(fileName, m_db, rc);
            if (!sqlite3_get_autocommit(m_db))
                exec(m_db, "ROLLBACK");
            return Result::failure(Status::KeysInvalid, 29, values);
        }
        rebuilt = true;
    }
    if (rebuilt)
        return Result::withNotice(30, {{"File", fileName}});
    return Result::success();
}

// The table as it is, against the layout: every column there with its type,
// the id field as the row id, nothing else. Another program may have dropped,
// added or retyped a column; reading or writing such a file would store or
// show values that are not the record's.
Result Owner::checkTable(const std::string& alias, const FileDef& def, const std::string& fileName, int fields)
{
    if (fields < 0)
        fields = def.fieldCount();
    auto mismatch = [&](const std::string& why) {
        return Result::failure(Status::LayoutMismatch, 26,
                               {{"File", fileName}, {"ErrorText", why}, {"ErrorCode", "47"}});
    };
    struct Column {
        std::string type;
        bool primary = false;
        bool seen = false;
    };
    std::map<std::string, Column> actual;
    std::vector<std::string> order;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, ("PRAGMA " + sql::quoted(alias) + ".table_info(" + sql::table + ")").c_str(), -1,
                                &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* name = sqlite3_column_text(st, 1);
            const auto* type = sqlite3_column_text(st, 2);
            const std::string n = name ? reinterpret_cast<const char*>(name) : "";
            actual[n] = {type ? reinterpret_cast<const char*>(type) : "", sqlite3_column_int(st, 5) != 0, false};
            order.push_back(n);
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return Result::failure(Status::Error, 26, fileError(fileName, m_db, rc));
    if (actual.empty())
        return mismatch("the file holds no table of records");
    for (const auto& [name, type] : declaredColumns(def, fields)) {
        auto it = actual.find(name);
        if (it == actual.end())
            return mismatch("the table has no column " + name);
        it->second.seen = true;
        std::string stored = it->second.type;
        std::transform(stored.begin(), stored.end(), stored.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (stored != type)
            return mismatch("the column " + name + " is of type " + (stored.empty() ? "none" : stored) + ", not "
                            + type);
        const bool rowId = def.rowIdField() >= 0 && name == def.field(def.rowIdField()).name;
        if (rowId != it->second.primary)
            return mismatch(rowId ? "the column " + name + " is not the row id"
                                  : "the column " + name + " is the row id");
    }
    for (const auto& name : order)
        if (!actual[name].seen)
            return mismatch("the table has a column " + name + " that the layout does not declare");
    return Result::success();
}

// Under the write lock, so that two stations opening the same old file add
// the fields once: the file is read again inside the transaction, must be the
// earlier layout exactly, and gains every added column with its default and
// the new signature, or none of them.
Result Owner::addLaterFields(const std::string& alias, const FileDef& def, const std::string& fileName)
{
    const std::string schema = sql::quoted(alias) + ".";
    if (sqlite3_db_readonly(m_db, alias.c_str()) == 1)
        return Result::failure(Status::ReadOnly, 26,
                               {{"File", fileName},
                                {"ErrorText", "the file lacks fields of this version of the program and is read-only"},
                                {"ErrorCode", "8"}});
    int rc = exec(m_db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        const bool busy = (sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_BUSY;
        return Result::failure(busy ? Status::Locked : Status::Error, 26, fileError(fileName, m_db, rc));
    }
    auto rollBack = [&](Result failed) {
        if (!sqlite3_get_autocommit(m_db))
            exec(m_db, "ROLLBACK");
        return failed;
    };
    auto storageFailed
        = [&](int code) { return rollBack(Result::failure(Status::Error, 26, fileError(fileName, m_db, code))); };

    sqlite3_stmt* st = nullptr;
    std::string stored;
    rc = sqlite3_prepare_v2(m_db, ("SELECT layout FROM " + schema + sql::layoutTable).c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        stored = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (stored == def.layoutSignature()) {
        // Another station added them meanwhile.
        rc = exec(m_db, "COMMIT");
        return rc == SQLITE_OK ? Result::success() : storageFailed(rc);
    }
    if (stored != def.earlierSignature())
        return rollBack(
            Result::failure(Status::LayoutMismatch, 107,
                            {{"File", fileName}, {"ErrorText", "the record layout differs"}, {"ErrorCode", "47"}}));
    const int earlier = def.fieldCount() - def.addedFieldCount();
    if (Result shape = checkTable(alias, def, fileName, earlier); !shape)
        return rollBack(shape);

    for (int i = earlier; i < def.fieldCount(); ++i) {
        const auto& f = def.field(i);
        rc = exec(m_db,
                  "ALTER TABLE " + schema + sql::table + " ADD COLUMN " + sql::quoted(f.name) + " "
                      + columnType(f, false, false));
        if (rc != SQLITE_OK)
            return storageFailed(rc);
    }
    for (const auto& [index, value] : def.defaults()) {
        if (index < earlier)
            continue;
        const bool text = def.field(index).type == FieldType::Text;
        if (text && value.text.empty())
            continue;
        if (!text && value.number == 0)
            continue;
        rc = sqlite3_prepare_v2(
            m_db, ("UPDATE " + schema + sql::table + " SET " + sql::quoted(def.field(index).name) + " = ?1").c_str(),
            -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            if (text)
                sqlite3_bind_text(st, 1, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(st, 1, value.number);
            rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK)
            return storageFailed(rc);
    }
    rc = sqlite3_prepare_v2(m_db, ("UPDATE " + schema + sql::layoutTable + " SET layout = ?1").c_str(), -1, &st,
                            nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, def.layoutSignature().c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        return storageFailed(rc);
    rc = exec(m_db, "COMMIT");
    return rc == SQLITE_OK ? Result::success() : storageFailed(rc);
}

// The count stops at 0. Inside a transaction the file stays attached until the outermost commit or
// rollback calls closeIfUnused again.
void Owner::release(const std::string& alias)
{
    for (auto& a : m_attachments) {
        if (a.alias == alias && a.users > 0)
            --a.users;
    }
    closeIfUnused();
}

void Owner::closeIfUnused()
{
    if (!m_db || m_depth > 0)
        return;
    const bool anyUsed
        = std::any_of(m_attachments.begin(), m_attachments.end(), [](const Attachment& a) { return a.users > 0; });
    if (!anyUsed) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_attachments.clear();
        m_nextAlias = 1;
        return;
    }
    // The main file cannot be detached; it stays until the last file closes.
    for (auto it = m_attachments.begin(); it != m_attachments.end();) {
        // If DETACH fails, for instance while a statement still reads the file, the entry stays
        // with 0 users: attach can take it up again, or a later call here detaches it.
        if (it->users == 0 && it->alias != "main"
            && exec(m_db, "DETACH DATABASE " + sql::quoted(it->alias)) == SQLITE_OK)
            it = m_attachments.erase(it);
        else
            ++it;
    }
}

void Owner::rowChanged(void* owner, int, const char* database, const char* table, long long)
{
    if (table && std::string_view(table) == sql::table)
        static_cast<Owner*>(owner)->m_changedAliases.insert(database);
}

int Owner::committing(void* self)
{
    auto* owner = static_cast<Owner*>(self);
    for (const auto& alias : owner->m_changedAliases)
        for (const auto& a : owner->m_attachments)
            if (a.alias == alias)
                announceChange(a.path);
    owner->m_changedAliases.clear();
    return 0;
}

void Owner::changedOnBackend(const std::filesystem::path& file)
{
    if (m_depth > 0)
        m_backendChanges.insert(file);
    else
        announceChange(file);
}

void Owner::rolledBack(void* owner) { static_cast<Owner*>(owner)->m_changedAliases.clear(); }

Result Owner::lockForWrite(const RecordFile& file)
{
    if (m_writeLocked.count(file.alias()))
        return Result::success();
    const int rc
        = exec(m_db, "UPDATE " + sql::quoted(file.alias()) + "." + sql::layoutTable + " SET lockstamp = lockstamp + 1");
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db) & 0xff;
        const Status status = code == SQLITE_BUSY ? Status::Locked
            : code == SQLITE_READONLY             ? Status::ReadOnly
                                                  : Status::Error;
        return Result::failure(status, 24, fileError(file.displayName(), m_db, rc));
    }
    m_writeLocked.insert(file.alias());
    applyCache(file.alias());
    return Result::success();
}

void Owner::applyCache(const std::string& alias)
{
    // A transaction whose changed pages outgrow the cache writes them to the
    // file before it ends, and each such spill first syncs the journal: a
    // file written in a transaction gets a cache that holds its work.
    int kb = readCacheKb;
    if (m_writeLocked.count(alias))
        kb = m_options.writeCacheKb;
    else if (m_longReads.count(alias) && !mapsLongRead(alias))
        kb = std::max(readCacheKb, m_options.longReadKb);
    exec(m_db, "PRAGMA " + sql::quoted(alias) + ".cache_size = " + std::to_string(-kb));
}

bool Owner::mapsLongRead(const std::string& alias) const
{
    const auto it = std::find_if(m_attachments.begin(), m_attachments.end(),
                                 [&](const Attachment& a) { return a.alias == alias; });
    return m_options.mapLongReads && it != m_attachments.end() && it->local;
}

int Owner::cacheMisses() const
{
    int misses = 0;
    int highest = 0;
    sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
    return misses;
}

void Owner::longReadBegan(const RecordFile& file)
{
    const std::string& alias = file.alias();
    if (++m_longReads[alias] > 1)
        return;
    if (mapsLongRead(alias)) {
        const std::int64_t kb = std::max(m_options.mapKb, m_options.longReadKb);
        exec(m_db, "PRAGMA " + sql::quoted(alias) + ".mmap_size = " + std::to_string(kb * 1024));
        if (mappedKb(file) >= kb)
            return;
        // A storage built without mapping: the cache it is.
        for (auto& a : m_attachments)
            if (a.alias == alias)
                a.local = false;
    }
    applyCache(alias);
}

void Owner::longReadEnded(const RecordFile& file)
{
    const std::string& alias = file.alias();
    const auto it = m_longReads.find(alias);
    if (it == m_longReads.end() || --it->second > 0)
        return;
    m_longReads.erase(it);
    if (mapsLongRead(alias)) {
        exec(m_db,
             "PRAGMA " + sql::quoted(alias) + ".mmap_size = " + std::to_string(std::int64_t(m_options.mapKb) * 1024));
        return;
    }
    applyCache(alias);
#if defined(__GLIBC__)
    // The pages given back lie among the process's other allocations: without
    // a trim the C library would keep them as the process's memory.
    malloc_trim(0);
#endif
}

std::int64_t Owner::pragmaValue(const RecordFile& file, const char* name) const
{
    sqlite3_stmt* st = nullptr;
    std::int64_t value = 0;
    if (m_db
        && sqlite3_prepare_v2(m_db, ("PRAGMA " + sql::quoted(file.alias()) + "." + name).c_str(), -1, &st, nullptr)
            == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

int Owner::cacheKb(const RecordFile& file) const
{
    // A negative size is in kilobytes, a positive one in pages.
    const std::int64_t size = pragmaValue(file, "cache_size");
    return static_cast<int>(size < 0 ? -size : size * pragmaValue(file, "page_size") / 1024);
}

int Owner::mappedKb(const RecordFile& file) const { return static_cast<int>(pragmaValue(file, "mmap_size") / 1024); }

Result Owner::begin(std::initializer_list<RecordFile*> writes) { return begin(std::vector<RecordFile*>(writes)); }

Result Owner::begin(const std::vector<RecordFile*>& writes)
{
    for (auto* f : writes) {
        if (!f->isOpen())
            return Result::failure(Status::NotOpen, 42, {{"File", f->displayName()}});
        if (f->m_owner != this)
            return Result::failure(
                Status::Error, 24,
                {{"File", f->displayName()}, {"ErrorText", "the file belongs to another window"}, {"ErrorCode", "0"}});
    }
    std::string named = m_depth == 0 ? std::string() : m_transactionFiles;
    for (auto* f : writes) {
        const std::string name = f->displayName();
        if (("; " + named + "; ").find("; " + name + "; ") == std::string::npos)
            named += (named.empty() ? "" : "; ") + name;
    }
    if (named.empty())
        named = m_attachments.empty() ? std::string() : m_attachments.front().path.string();
    if (m_backend) {
        if (Result r = m_backend->begin(); !r)
            return r;
        ++m_depth;
        m_transactionFiles = named;
        // In the one order of the files' names, as on disk; the files written
        // later are locked as they are first written.
        std::vector<RecordFile*> ordered(writes);
        std::sort(ordered.begin(), ordered.end(),
                  [](const RecordFile* a, const RecordFile* b) { return a->displayName() < b->displayName(); });
        for (auto* f : ordered) {
            if (Result locked = f->m_backend->lockForTransaction(); !locked) {
                rollback();
                return locked;
            }
        }
        return Result::success();
    }
    if (!m_db)
        return Result::failure(Status::NotOpen, 24,
                               {{"File", named}, {"ErrorText", "no file is open"}, {"ErrorCode", "0"}});
    const std::string statement = m_depth == 0 ? std::string("BEGIN") : "SAVEPOINT nr4_" + std::to_string(m_depth);
    if (exec(m_db, statement) != SQLITE_OK)
        return Result::failure(Status::Error, 24, fileError(named, m_db, SQLITE_ERROR));
    ++m_depth;
    m_transactionFiles = named;
    // Every process takes its write locks in one order, that of the files'
    // names: two jobs that each hold one file and wait for the other's would
    // otherwise both wait out the timeout and fail.
    std::vector<RecordFile*> ordered(writes);
    std::sort(ordered.begin(), ordered.end(),
              [](const RecordFile* a, const RecordFile* b) { return a->displayName() < b->displayName(); });
    for (auto* f : ordered) {
        Result locked = lockForWrite(*f);
        if (!locked) {
            rollback();
            return locked;
        }
    }
    return Result::success();
}

void Owner::restoreReadCaches()
{
    // Once the transaction ends its pages are written: the cache goes back
    // to a reading size and gives the rest of the memory back.
    const auto written = std::exchange(m_writeLocked, {});
    for (const auto& alias : written)
        applyCache(alias);
}

Result Owner::commit()
{
    if (m_depth == 0) {
        const std::string file = m_attachments.empty() ? std::string() : m_attachments.front().path.string();
        return Result::failure(Status::Error, 24,
                               {{"File", file}, {"ErrorText", "no transaction"}, {"ErrorCode", "0"}});
    }
    if (m_backend) {
        Result r = m_backend->commit();
        // A failed commit rolled the transaction back (its savepoint, when nested).
        if (--m_depth == 0) {
            const auto changed = std::exchange(m_backendChanges, {});
            if (r)
                for (const auto& file : changed)
                    announceChange(file);
        }
        return r;
    }
    if (m_depth > 1) {
        --m_depth;
        exec(m_db, "RELEASE nr4_" + std::to_string(m_depth));
        return Result::success();
    }
    const int rc = exec(m_db, "COMMIT");
    if (rc != SQLITE_OK) {
        auto values = fileError(m_transactionFiles, m_db, rc);
        rollback();
        const Status status = (rc & 0xff) == SQLITE_BUSY ? Status::Locked : Status::Error;
        return Result::failure(status, 24, values);
    }
    m_depth = 0;
    restoreReadCaches();
    m_writeLocked.clear();
    closeIfUnused();
    return Result::success();
}

void Owner::rollback()
{
    if (m_depth == 0)
        return;
    if (m_backend) {
        m_backend->rollback();
        if (--m_depth == 0)
            m_backendChanges.clear();
        return;
    }
    if (m_depth > 1) {
        --m_depth;
        const std::string sp = "nr4_" + std::to_string(m_depth);
        if (!sqlite3_get_autocommit(m_db))
            exec(m_db, "ROLLBACK TO " + sp + "; RELEASE " + sp);
        return;
    }
    if (!sqlite3_get_autocommit(m_db))
        exec(m_db, "ROLLBACK");
    m_depth = 0;
    restoreReadCaches();
    m_writeLocked.clear();
    closeIfUnused();
}

Transaction::Transaction(Owner& owner, std::initializer_list<RecordFile*> writes)
    : Transaction(owner, std::vector<RecordFile*>(writes))
{
}

Transaction::Transaction(Owner& owner, const std::vector<RecordFile*>& writes)
    : m_owner(owner)
    , m_begun(owner.begin(writes))
    , m_active(m_begun.ok())
    , m_files(m_active ? owner.transactionFiles() : std::string())
{
}

// Leaving the scope without a commit undoes this level. Levels are told apart by depth alone, so
// nested transactions must end in the reverse order of their beginning.
Transaction::~Transaction()
{
    if (m_active)
        m_owner.rollback();
}

Result Transaction::commit()
{
    if (!m_active)
        return m_begun.ok() ? Result::failure(
                   Status::Error, 24,
                   {{"File", m_files}, {"ErrorText", "the transaction has already ended"}, {"ErrorCode", "0"}})
                            : m_begun;
    m_active = false;
    return m_owner.commit();
}

}  // namespace nr4::records
