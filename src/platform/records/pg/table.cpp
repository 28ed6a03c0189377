/*
 * Keeps one record file as a table of the schema and offers its reads, writes, cursor and locks as
 * SQL over a Connection. open() comes first: in one transaction it creates or checks the table,
 * its layout entry and its indexes, and only then sets m_oid, which writes and cursors require. A
 * write runs between writing(), which begins a transaction and takes the shared file lock, and
 * finish(), which commits or rolls back. The _rev column reveals changes by other stations, and
 * _reserved marks rows that hold a number but are not yet records.
 */
#include "platform/records/pg/table.h"

#include "platform/records/pg/key_order.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>

namespace nr4::records::pg {
namespace {

// Holds one row per record file of the schema, with the signature of the layout its table was made
// with.
constexpr const char* layoutTable = "nr4_layout";

// Kinds of advisory lock of one table (or of the schema).
constexpr int fileLock = 0;
// Held exclusively from the choice of the next number until the transaction ends, so that two
// stations cannot both read the same highest number.
constexpr int numberingLock = 1;
constexpr int schemaLock = 3;

// The names must be spelled as the server's format_type() prints them, because checkTable()
// compares the two as text.
std::string typeOf(const FieldDef& f) { return f.type == FieldType::Text ? "text" : "bigint"; }

std::string defaultOf(const FieldDef& f) { return f.type == FieldType::Text ? "''" : "0"; }

// COPY's text form of a value: backslash, tab and line ends escaped.
void appendCopyValue(std::string& out, std::string_view value)
{
    // In COPY's text form a tab ends a column and a line break ends a row. Unescaped, a text of
    // backslash and N would arrive as NULL.
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Gives 0 for a failed query, for no row and for NULL alike. Callers look at ok() to tell a
// failure from an object that is not there.
std::uint32_t oidOf(const Rows& rows)
{
    if (!rows.ok() || rows.count() == 0 || rows.isNull(0, 0))
        return 0;
    return static_cast<std::uint32_t>(rows.number(0, 0));
}

}  // namespace

// The connection and the layout are kept as pointers, so both must outlive the table. The
// destructor may still use the connection to unlock.
Table::Table(Connection& connection, const FileDef& def, std::string fileName)
    : m_db(&connection)
    , m_def(&def)
    , m_fileName(std::move(fileName))
{
    const std::filesystem::path path(m_fileName);
    // The table is named without the extension: orders.dat becomes orders.
    m_name = path.has_extension() ? path.stem().string() : path.filename().string();
    m_table = m_db->qualified(m_name);
    // loadRow() relies on this order: the row id, the revision, then the fields as declared.
    m_columns = rowIdColumn() + ", \"_rev\"";
    for (int i = 0; i < def.fieldCount(); ++i)
        m_columns += ", " + column(i);
}

Table::~Table()
{
    // A handle let go keeps no lock for the rest of the session.
    if (m_locked)
        unlock();
}

std::string Table::displayName() const { return m_fileName + " (" + m_db->shown() + ")"; }

std::string Table::rowIdColumn() const
{
    // A layout without a row id field gets a hidden column, which create() lets the server number.
    return m_def->rowIdField() >= 0 ? column(m_def->rowIdField()) : std::string("\"_rowid\"");
}

std::string Table::column(int field) const { return m_db->quoted(m_def->field(field).name); }

// The index definitions and the queries both take their text from here. If they differed, the
// server could not use the index for the query.
std::string Table::keyExpression(int field) const
{
    if (m_def->field(field).type != FieldType::Text)
        return column(field);
    return m_db->quoted(m_db->schema()) + "." + keyFunction + "(" + column(field) + ")";
}

// Parameter 2 gives $2::bigint for a number, and the key function applied to $2::text for a text.
// The casts matter because statements are prepared without parameter types.
std::string Table::keyParameter(int field, int number) const
{
    const std::string p = "$" + std::to_string(number);
    if (m_def->field(field).type != FieldType::Text)
        return p + "::bigint";
    return m_db->quoted(m_db->schema()) + "." + keyFunction + "(" + p + "::text)";
}

Param Table::value(const Record& record, int field) const
{
    if (m_def->field(field).type == FieldType::Text)
        return std::string(record.text(field));
    return std::to_string(record.number(field));
}

Result Table::storedValueFailure(int field, std::int64_t rowId, const std::string& what) const
{
    return Result::failure(Status::Invalid, 111,
                           {{"File", displayName()},
                            {"Record", std::to_string(rowId)},
                            {"Field", m_def->qualifiedName(field)},
                            {"Message", what}});
}

// The same conversion as a read of a file on disk: a blank is a blank, a
// number must be whole and within what its field holds.
Result Table::loadRow(const Rows& rows, int row, Record& into) const
{
    // Columns 0 and 1 are the row id and the revision, as m_columns lists them.
    const std::int64_t rowId = rows.number(row, 0);
    for (int i = 0; i < m_def->fieldCount(); ++i) {
        auto& slot = into.m_slots[static_cast<std::size_t>(i)];
        // Field 0 is in column 2, after the row id and the revision. A row id that is also a field
        // is therefore selected twice.
        const int c = i + 2;
        if (m_def->field(i).type == FieldType::Text) {
            into.assignText(i, rows.isNull(row, c) ? std::string_view() : rows.text(row, c));
            continue;
        }
        if (rows.isNull(row, c)) {
            slot.number = 0;
            continue;
        }
        const auto t = rows.text(row, c);
        std::int64_t stored = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), stored);
        // The whole text must be used up: 12x parses as 12 but stops at the x, and is refused.
        if (ec != std::errc() || end != t.data() + t.size())
            return storedValueFailure(i, rowId, "the text \"" + std::string(t) + "\" where a number belongs");
        // A stored 0 is the blank value, so it is accepted without asking whether the field's
        // range includes it.
        if (stored != 0 && !into.checkNumber(i, stored))
            return storedValueFailure(i, rowId, std::to_string(stored) + ", outside what the field holds");
        slot.number = stored;
    }
    // The identity is set last. After a failure, into may hold some of the new field values but
    // keeps its old row id and revision.
    into.m_rowId = rowId;
    into.m_revision = rows.number(row, 1);
    into.m_reserved = false;
    return Result::success();
}

// duplicateFailure() recognises a key by this name and buildMissingKeys() looks for it, so another
// naming would affect existing tables.
std::string Table::indexName(const Key& key) const { return m_name + "_" + key.name; }

// Such a key is served by the table's primary key, so it gets no index of its own.
bool Table::isRowIdKey(const Key& key) const
{
    return m_def->rowIdField() >= 0 && key.primary && key.components.size() == 1
        && key.components[0] == m_def->rowIdField();
}

std::string Table::indexSql(const Key& key) const
{
    // The index covers real records only. Rows reserved with blank fields would otherwise collide
    // with one another in a unique key.
    std::string s = std::string("CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX " + m_db->quoted(indexName(key))
        + " ON " + m_table + " (";
    for (std::size_t i = 0; i < key.components.size(); ++i)
        s += (i ? ", " : "") + std::string("(") + keyExpression(key.components[i]) + ")";
    // Equal keys are read in row id order, from the index too.
    if (!key.unique)
        s += ", " + rowIdColumn();
    return s + ") WHERE \"_reserved\" = 0";
}

// The key whose index refused the record, as the server names it.
Result Table::duplicateFailure(const Rows& refused) const
{
    const std::string index = refused.constraint();
    const Key* found = nullptr;
    // The primary key is created without a name, and the server then calls its index after the
    // table with _pkey added.
    for (const auto& k : m_def->keys())
        if (!found && k.unique && (isRowIdKey(k) ? index == m_name + "_pkey" : index == indexName(k)))
            found = &k;
    // When the name fits no key, the first unique one is reported, so that the message still names
    // a key if there is one.
    for (const auto& k : m_def->keys())
        if (!found && k.unique)
            found = &k;
    return Result::failure(Status::Duplicate, 15,
                           {{"File", displayName()},
                            {"Message", found ? found->description : std::string()},
                            {"Key", found ? found->description : std::string()}});
}

// All steps share one transaction. The server's table definitions are transactional, so a failure
// at any step takes back tables, functions and indexes made before it.
Result Table::open(OpenMode mode)
{
    // Opening again is harmless and does not look at the mode.
    if (m_oid != 0)
        return Result::success();
    const std::string file = displayName();
    if (Result r = m_db->begin(); !r)
        return r;
    auto fail = [&](Result failed) {
        m_db->rollback();
        return failed;
    };
    auto storage = [&](const Rows& rows, int message) { return fail(m_db->failure(rows, message, file)); };
    // The schema's object id serves twice: as the key of the layout lock and to find the indexes
    // later.
    Rows ns = m_db->run("SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = $1", {m_db->schema()});
    const std::uint32_t schemaOid = oidOf(ns);
    if (schemaOid == 0)
        return ns.ok()
            ? fail(Result::failure(
                Status::Error, 26,
                {{"File", file}, {"ErrorText", "the server has no schema " + m_db->schema()}, {"ErrorCode", "3F000"}}))
            : storage(ns, 26);
    // Stations opening files of one schema lay it out one at a time.
    if (Result r = m_db->lockForTransaction(Connection::lockKey(schemaOid, schemaLock), false, file); !r)
        return fail(r);
    if (Result r = schemaObjects(file); !r)
        return fail(r);
    // A missing table gives NULL here. Selecting from it instead would raise an error and abort
    // the transaction that create() still needs.
    Rows found = m_db->run("SELECT pg_catalog.to_regclass($1)::oid", {m_table});
    if (!found.ok())
        return storage(found, 26);
    std::uint32_t oid = oidOf(found);
    if (oid == 0) {
        if (mode == OpenMode::MustExist)
            return fail(Result::failure(Status::FileMissing, 26,
                                        {{"File", file}, {"ErrorText", "File Not Found"}, {"ErrorCode", "2"}}));
        if (Result r = create(); !r)
            return fail(r);
        // The new table's id is needed for the checks below and for the lock keys afterwards.
        Rows again = m_db->run("SELECT pg_catalog.to_regclass($1)::oid", {m_table});
        oid = oidOf(again);
        if (oid == 0)
            return storage(again, 12);
    }
    // The layout goes first because it may add the later fields, which the check of the whole
    // table then expects to find.
    if (Result r = checkLayout(oid, file); !r)
        return fail(r);
    if (Result r = checkTable(oid, m_def->fieldCount()); !r)
        return fail(r);
    bool rebuilt = false;
    // A table just created has its indexes already, so a notice about rebuilt keys concerns a file
    // that existed before.
    if (Result r = buildMissingKeys(schemaOid, rebuilt); !r)
        return fail(r);
    if (Result r = m_db->commit(); !r)
        return r;
    // Set only after the commit, so that a failed open leaves the table closed and open() can be
    // called again.
    m_oid = oid;
    return rebuilt ? Result::withNotice(30, {{"File", file}}) : Result::success();
}

// The table of layouts and the function that orders keys as this program does,
// made where the schema has none yet.
Result Table::schemaObjects(const std::string& file)
{
    // The layout table must exist before checkLayout() reads from it. The caller holds the schema
    // lock, so two stations do not create it at once.
    Rows made = m_db->runPlain("CREATE TABLE IF NOT EXISTS " + m_db->qualified(layoutTable)
                               + " (file text PRIMARY KEY, layout text NOT NULL, label text NOT NULL)");
    if (!made.ok())
        return m_db->failure(made, 26, file);
    // The lookup gives NULL, not an error, when the function does not exist.
    Rows function = m_db->run("SELECT pg_catalog.to_regprocedure($1)::oid",
                              {m_db->quoted(m_db->schema()) + "." + keyFunction + "(text)"});
    if (!function.ok())
        return m_db->failure(function, 26, file);
    if (oidOf(function) == 0) {
        Rows created = m_db->runPlain(keyFunctionSql(m_db->quoted(m_db->schema())));
        if (!created.ok())
            return m_db->failure(created, 26, file);
    } else {
        Rows body
            = m_db->run("SELECT prosrc FROM pg_catalog.pg_proc WHERE oid = $1::oid", {std::to_string(oidOf(function))});
        if (!body.ok())
            return m_db->failure(body, 26, file);
        // Indexes already in the schema were built with the stored body. Querying them with
        // another folding would miss records or let duplicates in, so any difference refuses the
        // file.
        if (body.count() != 1 || body.text(0, 0) != keyFunctionBody())
            return Result::failure(
                Status::LayoutMismatch, 26,
                {{"File", file},
                 {"ErrorText",
                  std::string("the schema's function ") + keyFunction + " orders keys otherwise than this program"},
                 {"ErrorCode", "47"}});
    }
    return Result::success();
}

// The layout the file was made with is this one, an earlier one gaining its added fields.
Result Table::checkLayout(std::uint32_t oid, const std::string& file)
{
    Rows layout = m_db->run("SELECT layout FROM " + m_db->qualified(layoutTable) + " WHERE file = $1", {m_name});
    if (!layout.ok())
        return m_db->failure(layout, 26, file);
    const bool haveLayout = layout.count() > 0;
    std::string stored = haveLayout ? std::string(layout.text(0, 0)) : std::string();
    // An empty earlier signature means that the layout has no predecessor to upgrade from.
    if (haveLayout && !m_def->earlierSignature().empty() && stored == m_def->earlierSignature()) {
        if (Result r = addLaterFields(oid); !r)
            return r;
        // The upgrade has stored the new signature, so the comparison below must see that one.
        stored = m_def->layoutSignature();
    }
    // A table without a layout entry is refused even if its columns happen to fit.
    if (!haveLayout || stored != m_def->layoutSignature())
        return Result::failure(
            Status::LayoutMismatch, 107,
            {{"File", file},
             {"ErrorText", haveLayout ? "the record layout differs" : "not a record file of this program"},
             {"ErrorCode", "47"}});
    return Result::success();
}

Result Table::create()
{
    std::string sql = "CREATE TABLE " + m_table + " (";
    for (int i = 0; i < m_def->fieldCount(); ++i) {
        const auto& f = m_def->field(i);
        // A text column is declared text NOT NULL DEFAULT '' and a number bigint NOT NULL DEFAULT
        // 0, so a blank is stored as a value and not as NULL.
        sql += column(i) + " " + typeOf(f) + " NOT NULL DEFAULT " + defaultOf(f) + ", ";
    }
    // Inserts leave this column out, and the server then numbers the row.
    if (m_def->rowIdField() < 0)
        sql += "\"_rowid\" bigint GENERATED BY DEFAULT AS IDENTITY, ";
    sql += "\"_rev\" bigint NOT NULL DEFAULT 0, \"_reserved\" bigint NOT NULL DEFAULT 0, PRIMARY KEY (" + rowIdColumn()
        + "))";
    Rows made = m_db->runPlain(sql);
    if (!made.ok())
        return m_db->failure(made, 12, displayName());
    for (const auto& k : m_def->keys()) {
        if (isRowIdKey(k))
            continue;
        Rows index = m_db->runPlain(indexSql(k));
        if (!index.ok())
            return m_db->failure(index, 12, displayName());
    }
    // Written in the same transaction as the table, so other stations do not see one without the
    // other.
    Rows noted = m_db->run("INSERT INTO " + m_db->qualified(layoutTable) + " (file, layout, label) VALUES ($1, $2, $3)",
                           {m_name, m_def->layoutSignature(), m_def->label()});
    if (!noted.ok())
        return m_db->failure(noted, 12, displayName());
    return Result::success();
}

// The table as it is, against the layout's first fields: each column there
// with its type, the row id the primary key, nothing else.
Result Table::checkTable(std::uint32_t oid, int fields) const
{
    auto mismatch = [&](const std::string& why) {
        return Result::failure(Status::LayoutMismatch, 26,
                               {{"File", displayName()}, {"ErrorText", why}, {"ErrorCode", "47"}});
    };
    // Positive column numbers leave out the system columns, and dropped columns still have an
    // entry that must be skipped. The third value tells whether the column is part of the primary
    // key.
    Rows columns = m_db->run("SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
                             "EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = a.attrelid AND "
                             "i.indisprimary AND a.attnum = ANY (i.indkey)) "
                             "FROM pg_catalog.pg_attribute a WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT "
                             "a.attisdropped ORDER BY a.attnum",
                             {std::to_string(oid)});
    if (!columns.ok())
        return m_db->failure(columns, 26, displayName());
    struct Column {
        std::string type;
        bool primary = false;
        bool seen = false;
    };
    std::map<std::string, Column> actual;
    std::vector<std::string> order;
    for (int r = 0; r < columns.count(); ++r) {
        const std::string name(columns.text(r, 0));
        actual[name] = {std::string(columns.text(r, 1)), columns.text(r, 2) == "t", false};
        order.push_back(name);
    }
    // What the layout asks for: its first fields, then the program's own columns. They are
    // compared by name and not by position, because fields added later stand behind _reserved.
    std::vector<std::pair<std::string, std::string>> declared;
    for (int i = 0; i < fields; ++i)
        declared.emplace_back(std::string(m_def->field(i).name), typeOf(m_def->field(i)));
    if (m_def->rowIdField() < 0)
        declared.emplace_back("_rowid", "bigint");
    declared.emplace_back("_rev", "bigint");
    declared.emplace_back("_reserved", "bigint");
    const std::string rowId
        = m_def->rowIdField() >= 0 ? std::string(m_def->field(m_def->rowIdField()).name) : std::string("_rowid");
    for (const auto& [name, type] : declared) {
        auto it = actual.find(name);
        if (it == actual.end())
            return mismatch("the table has no column " + name);
        it->second.seen = true;
        if (it->second.type != type)
            return mismatch("the column " + name + " is of type " + it->second.type + ", not " + type);
        // This works both ways: the row id must be in the primary key, and no other column may be.
        if ((name == rowId) != it->second.primary)
            return mismatch(name == rowId ? "the column " + name + " is not the row id"
                                          : "the column " + name + " is the row id");
    }
    // Columns left unseen are extra. Going through order reports the first one as the table has
    // them.
    for (const auto& name : order)
        if (!actual[name].seen)
            return mismatch("the table has a column " + name + " that the layout does not declare");
    return Result::success();
}

// Inside open()'s transaction and under the whole-file lock, so that no
// station writes meanwhile: the table must be the earlier layout exactly, and
// gains every added column with its default and the new signature, or none.
Result Table::addLaterFields(std::uint32_t oid)
{
    const std::string file = displayName();
    if (Result r = m_db->lockForTransaction(Connection::lockKey(oid, fileLock), false, file); !r)
        return r;
    // With 12 fields of which 2 were added, the first 10 must match the table, and fields 10 and
    // 11 are then created.
    const int earlier = m_def->fieldCount() - m_def->addedFieldCount();
    if (Result r = checkTable(oid, earlier); !r)
        return r;
    for (int i = earlier; i < m_def->fieldCount(); ++i) {
        const auto& f = m_def->field(i);
        // The default also fills the rows already there, without which NOT NULL would be refused
        // on a table with records.
        Rows added = m_db->runPlain("ALTER TABLE " + m_table + " ADD COLUMN " + column(i) + " " + typeOf(f)
                                    + " NOT NULL DEFAULT " + defaultOf(f));
        if (!added.ok())
            return m_db->failure(added, 26, file);
    }
    // Only added fields whose default is not blank need an update, since the column default has
    // already written the blanks.
    for (const auto& [index, value] : m_def->defaults()) {
        if (index < earlier)
            continue;
        const bool isText = m_def->field(index).type == FieldType::Text;
        if ((isText && value.text.empty()) || (!isText && value.number == 0))
            continue;
        // There is no condition, so existing rows all get the value, and their revisions stay as
        // they were.
        Rows set = m_db->run("UPDATE " + m_table + " SET " + column(index) + " = $1" + (isText ? "" : "::bigint"),
                             {isText ? std::string(value.text) : std::to_string(value.number)});
        if (!set.ok())
            return m_db->failure(set, 26, file);
    }
    // Without the new signature the next open would take the file for the earlier layout and fail
    // its check on the added columns.
    Rows noted = m_db->run("UPDATE " + m_db->qualified(layoutTable) + " SET layout = $1 WHERE file = $2",
                           {m_def->layoutSignature(), m_name});
    if (!noted.ok())
        return m_db->failure(noted, 26, file);
    return Result::success();
}

// Makes indexes that the schema lacks. If the records already contain duplicates of a unique key,
// the build fails, and open() then rolls back.
Result Table::buildMissingKeys(std::uint32_t schemaOid, bool& rebuilt)
{
    rebuilt = false;
    for (const auto& k : m_def->keys()) {
        if (isRowIdKey(k))
            continue;
        Rows found = m_db->run("SELECT 1 FROM pg_catalog.pg_class WHERE relname = $1 AND relnamespace = $2::oid AND "
                               "relkind = 'i'",
                               {indexName(k), std::to_string(schemaOid)});
        if (!found.ok())
            return m_db->failure(found, 29, displayName());
        if (found.count() > 0)
            continue;
        Rows built = m_db->runPlain(indexSql(k));
        if (!built.ok())
            return m_db->failure(built, 29, displayName());
        rebuilt = true;
    }
    return Result::success();
}

// Starts each write. On success the caller must end with finish(); on failure nothing is left
// open. Within a caller's transaction begin() makes a savepoint, so a failed write undoes itself
// and not the caller's earlier work.
Result Table::writing()
{
    if (m_oid == 0)
        return Result::failure(Status::NotOpen, 42, {{"File", displayName()}});
    if (Result r = m_db->begin(); !r)
        return r;
    // Shared among writers, exclusive against a station's whole-file lock.
    if (Result r = m_db->lockForTransaction(Connection::lockKey(m_oid, fileLock), true, displayName()); !r) {
        m_db->rollback();
        return r;
    }
    return Result::success();
}

// Unlike writing(), this begins nothing: it needs a transaction that is already open and fails
// without one. The lock then lasts until that transaction ends.
Result Table::lockForTransaction()
{
    if (m_oid == 0)
        return Result::failure(Status::NotOpen, 42, {{"File", displayName()}});
    return m_db->lockForTransaction(Connection::lockKey(m_oid, fileLock), true, displayName());
}

// A failed outcome is returned unchanged after the rollback. A good one counts only if the commit
// succeeds too, otherwise the commit's failure takes its place.
Result Table::finish(Result outcome)
{
    if (!outcome) {
        m_db->rollback();
        return outcome;
    }
    if (Result r = m_db->commit(); !r)
        return r;
    return outcome;
}

// Inserts at revision 1 and returns the row id. With numbered set, the caller must hold the
// numbering lock, or two stations could compute the same number.
Rows Table::insertRow(const Record& record, bool numbered, bool reserved)
{
    std::string names;
    std::string values;
    std::vector<Param> params;
    for (int i = 0; i < m_def->fieldCount(); ++i) {
        names += column(i) + ", ";
        if (numbered && i == m_def->rowIdField()) {
            // The highest number is taken over reserved rows as well, so a number held by another
            // station is not given out twice.
            values += "(SELECT coalesce(max(" + column(i) + "), 0) + 1 FROM " + m_table + "), ";
            continue;
        }
        // Placeholders follow the count of params and not the field index. For a numbered id, a
        // text and a number, the values are the subquery, $1 and $2::bigint.
        params.push_back(value(record, i));
        values
            += "$" + std::to_string(params.size()) + (m_def->field(i).type == FieldType::Text ? "" : "::bigint") + ", ";
    }
    return m_db->run("INSERT INTO " + m_table + " (" + names + "\"_rev\", \"_reserved\") VALUES (" + values + "1, "
                         + (reserved ? "1" : "0") + ") RETURNING " + rowIdColumn(),
                     params);
}

// Puts a row in the table ahead of time so that the record has its number before it is saved.
// insert() turns the row into a record, and release() gives it up.
Result Table::reserve(Record& record)
{
    // Without automatic numbers there is nothing to hold. The record stays unreserved and insert()
    // treats it as new.
    if (m_def->autoNumberKey() < 0)
        return Result::success();
    if (Result r = writing(); !r)
        return r;
    if (Result r = m_db->lockForTransaction(Connection::lockKey(m_oid, numberingLock), false, displayName()); !r)
        return finish(r);
    Rows r = insertRow(record, true, true);
    if (!r.ok())
        return finish(m_db->failure(r, 35, displayName()));
    const std::int64_t id = r.number(0, 0);
    // The row id field is used as an index without asking, so a layout with an automatic number
    // key must declare one.
    record.m_slots[static_cast<std::size_t>(m_def->rowIdField())].number = id;
    record.m_rowId = id;
    record.m_revision = 1;
    record.m_reserved = true;
    return finish(Result::success());
}

Result Table::release(std::int64_t rowId)
{
    if (Result r = writing(); !r)
        return r;
    // The condition on _reserved keeps a real record with this id from being deleted. A row
    // already gone is no failure.
    Rows r = m_db->run("DELETE FROM " + m_table + " WHERE " + rowIdColumn() + " = $1::bigint AND \"_reserved\" = 1",
                       {std::to_string(rowId)});
    return finish(r.ok() ? Result::success() : m_db->failure(r, 13, displayName()));
}

Result Table::insert(Record& record)
{
    if (Result r = writing(); !r)
        return r;
    if (record.m_reserved && record.m_rowId != 0 && m_def->rowIdField() >= 0) {
        // The reserved row becomes the record; when it is gone (the file was
        // emptied meanwhile) the record is numbered anew.
        std::string sets;
        std::vector<Param> params;
        // The number reserved is authoritative, so a value changed in the record meanwhile is put
        // back.
        record.m_slots[static_cast<std::size_t>(m_def->rowIdField())].number = record.m_rowId;
        for (int i = 0; i < m_def->fieldCount(); ++i) {
            params.push_back(value(record, i));
            sets += column(i) + " = $" + std::to_string(params.size())
                + (m_def->field(i).type == FieldType::Text ? "" : "::bigint") + ", ";
        }
        params.push_back(std::to_string(record.m_rowId));
        // The reserved row was written at revision 1 and becomes a record at revision 2. Clearing
        // _reserved brings it into the indexes, so duplicates show up at this point.
        Rows r = m_db->run("UPDATE " + m_table + " SET " + sets + "\"_rev\" = 2, \"_reserved\" = 0 WHERE "
                               + rowIdColumn() + " = $" + std::to_string(params.size())
                               + "::bigint AND \"_reserved\" = 1 RETURNING \"_rev\"",
                           params);
        if (!r.ok())
            return finish(r.state() == "23505" ? duplicateFailure(r) : m_db->failure(r, 4, displayName()));
        record.m_reserved = false;
        // With no row updated, control falls through to an ordinary insert inside the transaction
        // already begun.
        if (r.count() == 1) {
            record.m_revision = 2;
            return finish(Result::success());
        }
    }
    const bool numbered = m_def->autoNumberKey() >= 0;
    if (numbered) {
        // Highest plus one, as a file on disk numbers: one station at a time
        // until its transaction ends.
        if (Result r = m_db->lockForTransaction(Connection::lockKey(m_oid, numberingLock), false, displayName()); !r)
            return finish(r);
    }
    Rows r = insertRow(record, numbered, false);
    if (!r.ok())
        return finish(r.state() == "23505" ? duplicateFailure(r) : m_db->failure(r, 4, displayName()));
    const std::int64_t id = r.number(0, 0);
    // Without automatic numbers the field keeps the value the caller gave, and only m_rowId
    // follows the server's answer.
    if (numbered)
        record.m_slots[static_cast<std::size_t>(m_def->rowIdField())].number = id;
    record.m_rowId = id;
    record.m_revision = 1;
    record.m_reserved = false;
    return finish(Result::success());
}

// A record that does not exist is a success with found false, which lets callers choose their own
// failure for it.
Result Table::fetchById(std::int64_t rowId, Record& into, bool& found)
{
    found = false;
    // Reserved rows are hidden from reads until insert() makes them records.
    Rows r = m_db->run("SELECT " + m_columns + " FROM " + m_table + " WHERE " + rowIdColumn()
                           + " = $1::bigint AND \"_reserved\" = 0",
                       {std::to_string(rowId)});
    if (!r.ok())
        return m_db->failure(r, 1, displayName());
    if (r.count() == 0)
        return Result::success();
    Result loaded = loadRow(r, 0, into);
    found = loaded.ok();
    return loaded;
}

// Gives the record as it stands in the table now, and reports one that is gone as deleted by
// someone else.
Result Table::fetchStored(const Record& record, Record& stored)
{
    bool found = false;
    if (Result r = fetchById(record.m_rowId, stored, found); !r)
        return r;
    if (!found)
        return Result::failure(Status::DeletedElsewhere, 9,
                               {{"File", displayName()}, {"ErrorText", "Record Not Found"}, {"ErrorCode", "35"}});
    return Result::success();
}

Result Table::change(Record& record, Record* refused)
{
    // A record never read, one removed, or one merely reserved has no stored version to change.
    if (record.m_rowId == 0 || record.m_reserved)
        return Result::failure(
            Status::NotFound, 28,
            {{"File", displayName()}, {"ErrorText", "the record was not read from the file"}, {"ErrorCode", "35"}});
    if (Result r = writing(); !r)
        return r;
    std::string sets;
    std::vector<Param> params;
    for (int i = 0; i < m_def->fieldCount(); ++i) {
        params.push_back(value(record, i));
        sets += column(i) + " = $" + std::to_string(params.size())
            + (m_def->field(i).type == FieldType::Text ? "" : "::bigint") + ", ";
    }
    params.push_back(std::to_string(record.m_rowId));
    params.push_back(std::to_string(record.m_revision));
    // With three fields the row id is $4 and the revision is $5.
    const auto n = params.size();
    // The row is updated only if its revision is still the one read. If two stations read revision
    // 3, the first save makes it 4, and the second then matches no row.
    Rows r = m_db->run("UPDATE " + m_table + " SET " + sets + "\"_rev\" = \"_rev\" + 1 WHERE " + rowIdColumn() + " = $"
                           + std::to_string(n - 1) + "::bigint AND \"_rev\" = $" + std::to_string(n)
                           + "::bigint AND \"_reserved\" = 0 RETURNING \"_rev\"",
                       params);
    if (!r.ok())
        return finish(r.state() == "23505" ? duplicateFailure(r) : m_db->failure(r, 28, displayName()));
    if (r.count() == 0) {
        // Someone else saved first: keep what the user typed, show theirs.
        Record theirs(*m_def);
        bool found = false;
        if (Result read = fetchById(record.m_rowId, theirs, found); !read)
            return finish(read);
        if (!found)
            return finish(
                Result::failure(Status::DeletedElsewhere, 9,
                                {{"File", displayName()}, {"ErrorText", "Record Not Found"}, {"ErrorCode", "35"}}));
        // The user's version must be copied out before record is overwritten on the next line.
        if (refused)
            *refused = record;
        // This brings their revision along, so a second attempt from this record is measured
        // against the version now stored.
        record = theirs;
        return finish(Result::failure(Status::ChangedElsewhere, 8, {{"File", displayName()}}));
    }
    record.m_revision = r.number(0, 0);
    // The row id field is among the columns written, so the record's identity follows a changed
    // value.
    if (m_def->rowIdField() >= 0)
        record.m_rowId = record.number(m_def->rowIdField());
    return finish(Result::success());
}

Result Table::remove(Record& record)
{
    if (record.m_rowId == 0 || record.m_reserved)
        return Result::failure(
            Status::NotFound, 13,
            {{"File", displayName()}, {"ErrorText", "the record was not read from the file"}, {"ErrorCode", "35"}});
    if (Result r = writing(); !r)
        return r;
    // The revision is checked as in change(), so a record that another station has altered since
    // it was read is not deleted unseen.
    Rows r = m_db->run("DELETE FROM " + m_table + " WHERE " + rowIdColumn()
                           + " = $1::bigint AND \"_rev\" = $2::bigint AND \"_reserved\" = 0",
                       {std::to_string(record.m_rowId), std::to_string(record.m_revision)});
    if (!r.ok())
        return finish(m_db->failure(r, 13, displayName()));
    // This statement returns no rows, so the number deleted comes from the command's own count,
    // given as text.
    if (std::string_view(PQcmdTuples(r.get())) == "0") {
        Record stored(*m_def);
        bool found = false;
        if (Result read = fetchById(record.m_rowId, stored, found); !read)
            return finish(read);
        return finish(
            found ? Result::failure(Status::ChangedElsewhere, 7, {{"File", displayName()}})
                  : Result::failure(Status::DeletedElsewhere, 9,
                                    {{"File", displayName()}, {"ErrorText", "Record Not Found"}, {"ErrorCode", "35"}}));
    }
    // With the identity cleared, a later change() or remove() of this record is refused.
    record.m_rowId = 0;
    record.m_revision = 0;
    return finish(Result::success());
}

// The key fields of record are the search values, and a hit then overwrites the whole record. When
// nothing is found the record is left as it was.
Result Table::fetch(int key, Record& record)
{
    if (m_oid == 0)
        return Result::failure(Status::NotOpen, 42, {{"File", displayName()}});
    if (key < 0 || key >= static_cast<int>(m_def->keys().size()))
        return Result::failure(Status::Error, 1,
                               {{"File", displayName()}, {"ErrorText", "no such key"}, {"ErrorCode", "0"}});
    const Key& k = m_def->key(key);
    std::string where;
    std::string order;
    std::vector<Param> params;
    for (int f : k.components) {
        params.push_back(value(record, f));
        where += " AND " + keyExpression(f) + " = " + keyParameter(f, static_cast<int>(params.size()));
        order += keyExpression(f) + ", ";
    }
    // Among equal keys the lowest row id wins, so a repeated fetch gives the same record.
    Rows r = m_db->run("SELECT " + m_columns + " FROM " + m_table + " WHERE \"_reserved\" = 0" + where + " ORDER BY "
                           + order + rowIdColumn() + " LIMIT 1",
                       params);
    if (!r.ok())
        return m_db->failure(r, 1, displayName());
    if (r.count() == 0)
        return Result::failure(
            Status::NotFound, 1,
            {{"File", displayName()}, {"ErrorText", "Record Not Found"}, {"ErrorCode", "35"}, {"Key", k.description}});
    return loadRow(r, 0, record);
}

// Only notes where to start; the first query is made by next() or previous(). A previous cursor
// and its page are dropped.
Result Table::set(int key, Position from, int rangeComponents, const Record& start)
{
    if (m_oid == 0)
        return Result::failure(Status::NotOpen, 42, {{"File", displayName()}});
    if (key < 0 || key >= static_cast<int>(m_def->keys().size()))
        return Result::failure(Status::Error, 1,
                               {{"File", displayName()}, {"ErrorText", "no such key"}, {"ErrorCode", "0"}});
    m_cursor = std::make_unique<Cursor>(*m_def);
    m_cursor->key = key;
    m_cursor->from = from;
    // A range of 5 on a key of two components becomes 2, and a negative one becomes 0, which means
    // the whole file.
    m_cursor->range = std::clamp(rangeComponents, 0, static_cast<int>(m_def->key(key).components.size()));
    // A copy, so the caller may reuse its record while stepping.
    m_cursor->start = start;
    return Result::success();
}

Result Table::next(Record& into) { return step(true, into); }
Result Table::previous(Record& into) { return step(false, into); }

// Hands out records from a page held in memory and queries for the next page when it is used up.
// Each query starts from the last record handed out, so no server cursor or open transaction is
// needed between calls.
Result Table::step(bool forward, Record& into)
{
    if (!m_cursor)
        return Result::failure(Status::Error, 1,
                               {{"File", displayName()}, {"ErrorText", "no position was set"}, {"ErrorCode", "0"}});
    Cursor& c = *m_cursor;
    const Key& k = m_def->key(c.key);
    const int n = static_cast<int>(k.components.size());
    // A page was read in one direction and cannot serve the other. Turning around queries afresh
    // from the last record, so previous() after next() gives the one before it.
    const bool samePage = c.page.get() && c.forward == forward;
    // The last page was short, so the end is known without asking the server again.
    if (samePage && c.at >= c.page.count() && c.pageWasLast)
        return Result::failure(Status::EndOfFile, 0, {{"File", displayName()}});
    if (!samePage || c.at >= c.page.count()) {
        // Anchor: after the last record read (exclusive, row id breaking
        // ties), or the start values when positioned there (inclusive).
        const bool fromLast = c.haveLast;
        const bool fromValues = !fromLast && c.from == Position::AtBuffer;
        std::string where = " WHERE \"_reserved\" = 0";
        std::vector<Param> params;
        // The leading components of the range are held equal to the start values, which keeps the
        // cursor from leaving the range.
        for (int i = 0; i < c.range; ++i) {
            const int f = k.components[static_cast<std::size_t>(i)];
            params.push_back(value(c.start, f));
            where += " AND " + keyExpression(f) + " = " + keyParameter(f, static_cast<int>(params.size()));
        }
        std::string lhs;
        std::string rhs;
        int compared = 0;
        // The remaining components are compared as one row value. For a non-unique key of A and B
        // with a range of one, last read at B = 7 in row 12, the condition is A = $1 and (B, row
        // id) > (7, 12).
        if (fromLast || fromValues) {
            const Record& source = fromLast ? c.last : c.start;
            for (int i = c.range; i < n; ++i) {
                const int f = k.components[static_cast<std::size_t>(i)];
                params.push_back(value(source, f));
                lhs += (compared ? ", " : "") + keyExpression(f);
                rhs += (compared ? ", " : "") + keyParameter(f, static_cast<int>(params.size()));
                ++compared;
            }
            // Without the row id, the other records with an equal key would be skipped. A unique
            // key has no such ties.
            if (fromLast && !k.unique) {
                params.push_back(std::to_string(c.last.m_rowId));
                lhs += (compared ? ", " : "") + rowIdColumn();
                rhs += (compared ? ", " : "") + std::string("$") + std::to_string(params.size()) + "::bigint";
                ++compared;
            }
            // The range fixes the whole of a unique key, so the record already read was the only
            // one.
            if (compared == 0 && fromLast)
                return Result::failure(Status::EndOfFile, 0, {{"File", displayName()}});
            if (compared > 0) {
                // Strict after a record already handed out, inclusive at start values, so that a
                // record equal to them is found.
                const char* op = forward ? (fromLast ? ">" : ">=") : (fromLast ? "<" : "<=");
                where += " AND (" + lhs + ") " + op + " (" + rhs + ")";
            }
        }
        std::string order;
        for (int i = 0; i < n; ++i)
            order += (i ? ", " : "") + keyExpression(k.components[static_cast<std::size_t>(i)])
                + (forward ? "" : " DESC");
        // The row id must be sorted the same way as the components, or the row comparison above
        // would not match the order.
        if (!k.unique)
            order += ", " + rowIdColumn() + (forward ? "" : " DESC");
        Rows page = m_db->run("SELECT " + m_columns + " FROM " + m_table + where + " ORDER BY " + order + " LIMIT "
                                  + std::to_string(rowsPerPage),
                              params);
        if (!page.ok())
            return m_db->failure(page, page.state() == "55P03" ? 31 : 1, displayName());
        c.page = std::move(page);
        c.at = 0;
        c.forward = forward;
        // A short page is the last one. If the records end exactly with a full page, one more
        // query finds nothing.
        c.pageWasLast = c.page.count() < rowsPerPage;
        if (c.page.count() == 0)
            return Result::failure(Status::EndOfFile, 0, {{"File", displayName()}});
    }
    if (Result r = loadRow(c.page, c.at, into); !r) {
        // Without a page, the next call queries again from the last record that could be read.
        c.page = Rows();
        return r;
    }
    ++c.at;
    // Only the key fields and the row id are needed to find the place again.
    for (int f : k.components)
        c.last.copyField(into, f);
    c.last.m_rowId = into.m_rowId;
    c.haveLast = true;
    return Result::success();
}

// The key -1 leaves out the range, so the empty record passed along is not looked at.
ValueOr<std::int64_t> Table::count()
{
    Record none(*m_def);
    return countRange(-1, 0, none);
}

ValueOr<std::int64_t> Table::countRange(int key, int rangeComponents, const Record& values)
{
    if (m_oid == 0)
        return Result::failure(Status::NotOpen, 42, {{"File", displayName()}});
    std::string where = " WHERE \"_reserved\" = 0";
    std::vector<Param> params;
    if (key >= 0) {
        const Key& k = m_def->key(key);
        // A range longer than the key is cut to its components, and 0 counts the whole file.
        for (int i = 0; i < rangeComponents && i < static_cast<int>(k.components.size()); ++i) {
            const int f = k.components[static_cast<std::size_t>(i)];
            params.push_back(value(values, f));
            where += " AND " + keyExpression(f) + " = " + keyParameter(f, static_cast<int>(params.size()));
        }
    }
    Rows r = m_db->run("SELECT count(*) FROM " + m_table + where, params);
    if (!r.ok())
        return m_db->failure(r, 1, displayName());
    return r.number(0, 0);
}

// values must be in the order of fields, with the first bound as parameter firstParam. With no
// fields the condition holds for every record that is not just reserved.
std::string Table::matchWhere(const std::vector<int>& fields, int firstParam) const
{
    std::string where = " WHERE \"_reserved\" = 0";
    for (std::size_t i = 0; i < fields.size(); ++i)
        where += " AND " + keyExpression(fields[i]) + " = " + keyParameter(fields[i], firstParam + static_cast<int>(i));
    return where;
}

// The matches are all held in memory, in row id order. If a row cannot be read, found keeps those
// loaded before it.
Result Table::matching(const std::vector<int>& fields, const std::vector<Param>& values, std::vector<Record>& found)
{
    found.clear();
    if (m_oid == 0)
        return Result::failure(Status::NotOpen, 42, {{"File", displayName()}});
    Rows r = m_db->run(
        "SELECT " + m_columns + " FROM " + m_table + matchWhere(fields, 1) + " ORDER BY " + rowIdColumn(), values);
    if (!r.ok())
        return m_db->failure(r, 1, displayName());
    for (int row = 0; row < r.count(); ++row) {
        Record record(*m_def);
        if (Result loaded = loadRow(r, row, record); !loaded)
            return loaded;
        found.push_back(std::move(record));
    }
    return Result::success();
}

// Deletes whatever matches, without a check of revisions. An empty list of fields empties the file
// of its records.
ValueOr<std::int64_t> Table::removeMatching(const std::vector<int>& fields, const std::vector<Param>& values)
{
    if (Result r = writing(); !r)
        return r;
    Rows r = m_db->run("DELETE FROM " + m_table + matchWhere(fields, 1), values);
    if (!r.ok())
        return finish(m_db->failure(r, 13, displayName()));
    std::int64_t removed = 0;
    const std::string_view tuples(PQcmdTuples(r.get()));
    std::from_chars(tuples.data(), tuples.data() + tuples.size(), removed);
    // The count is returned only once the commit has succeeded.
    if (Result done = finish(Result::success()); !done)
        return done;
    return removed;
}

// Sets fields to newValues wherever they now equal values. Both lists must be in the order of
// fields and of the same length.
ValueOr<std::int64_t> Table::changeMatching(const std::vector<int>& fields, const std::vector<Param>& values,
                                            const std::vector<Param>& newValues)
{
    if (Result r = writing(); !r)
        return r;
    std::string sets;
    std::vector<Param> params = newValues;
    for (std::size_t i = 0; i < fields.size(); ++i)
        sets += column(fields[i]) + " = $" + std::to_string(i + 1)
            + (m_def->field(fields[i]).type == FieldType::Text ? ", " : "::bigint, ");
    // The new values come first: for two fields they are $1 and $2, and the values searched for
    // are $3 and $4.
    params.insert(params.end(), values.begin(), values.end());
    // Raising the revision makes a change() by a station that read such a record earlier fail, so
    // the new values are not overwritten.
    Rows r = m_db->run("UPDATE " + m_table + " SET " + sets + "\"_rev\" = \"_rev\" + 1"
                           + matchWhere(fields, static_cast<int>(fields.size()) + 1),
                       params);
    if (!r.ok())
        return finish(r.state() == "23505" ? duplicateFailure(r) : m_db->failure(r, 28, displayName()));
    std::int64_t changed = 0;
    const std::string_view tuples(PQcmdTuples(r.get()));
    std::from_chars(tuples.data(), tuples.data() + tuples.size(), changed);
    if (Result done = finish(Result::success()); !done)
        return done;
    return changed;
}

// Loads many records with one COPY. It runs in one transaction, so a single refused record means
// that none is stored.
Result Table::copyIn(std::vector<Record>& records)
{
    if (Result r = writing(); !r)
        return r;
    const bool numbered = m_def->autoNumberKey() >= 0;
    std::int64_t next = 0;
    if (numbered) {
        if (Result r = m_db->lockForTransaction(Connection::lockKey(m_oid, numberingLock), false, displayName()); !r)
            return finish(r);
        Rows highest = m_db->runPlain("SELECT coalesce(max(" + rowIdColumn() + "), 0) FROM " + m_table);
        if (!highest.ok())
            return finish(m_db->failure(highest, 4, displayName()));
        // Numbers are counted on here and not by a query for each record. If the highest is 40,
        // the first record gets 41; the numbering lock keeps others out until the end.
        next = highest.number(0, 0);
    }
    std::string names;
    for (int i = 0; i < m_def->fieldCount(); ++i)
        names += column(i) + ", ";
    Rows started = m_db->runPlain("COPY " + m_table + " (" + names + "\"_rev\", \"_reserved\") FROM STDIN");
    // A successful start has the status PGRES_COPY_IN, which Rows::ok() does not count as success.
    if (!started.get() || PQresultStatus(started.get()) != PGRES_COPY_IN)
        return finish(m_db->failure(started, 4, displayName()));
    PGconn* conn = m_db->handle();
    std::string buffer;
    bool sent = true;
    for (auto& record : records) {
        if (numbered)
            record.m_slots[static_cast<std::size_t>(m_def->rowIdField())].number = ++next;
        for (int i = 0; i < m_def->fieldCount(); ++i) {
            if (m_def->field(i).type == FieldType::Text)
                appendCopyValue(buffer, record.text(i));
            else
                buffer += std::to_string(record.number(i));
            buffer += '\t';
        }
        // Each row ends with revision 1 and not reserved, the last two columns named in the COPY.
        buffer += "1\t0\n";
        // Sending in pieces of about 64 KiB avoids one call per record without building the whole
        // load in memory.
        if (buffer.size() >= 65536) {
            sent = PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size())) == 1;
            buffer.clear();
            if (!sent)
                break;
        }
    }
    if (sent && !buffer.empty())
        sent = PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size())) == 1;
    // An error text makes the server fail the COPY, so a broken transfer ends as a failure and not
    // as a shorter load.
    PQputCopyEnd(conn, sent ? nullptr : "the records could not be sent");
    Rows ended(PQgetResult(conn));
    // libpq accepts no new command until the results have been read to the end, and finish() is
    // about to send one.
    while (PGresult* more = PQgetResult(conn))
        PQclear(more);
    if (!ended.ok())
        return finish(ended.state() == "23505" ? duplicateFailure(ended) : m_db->failure(ended, 4, displayName()));
    for (auto& record : records) {
        // COPY does not return the numbers the server gave to hidden row ids. Such records keep 0
        // and must be read before they can be changed or removed.
        record.m_rowId = m_def->rowIdField() >= 0 ? record.number(m_def->rowIdField()) : 0;
        record.m_revision = 1;
        record.m_reserved = false;
    }
    return finish(Result::success());
}

Result Table::lock() { return lock(m_db->lockWait()); }

Result Table::lock(std::chrono::milliseconds wait)
{
    if (m_oid == 0)
        return Result::failure(Status::NotOpen, 42, {{"File", displayName()}});
    // The server counts session locks, so a second one would need a second unlock. The flag keeps
    // it at one.
    if (m_locked)
        return Result::success();
    // The lock is exclusive against the shared lock that other sessions' writers take. Writes of
    // this same session still pass, because a session does not conflict with its own locks.
    if (Result r = m_db->lockSession(Connection::lockKey(m_oid, fileLock), wait, displayName()); !r)
        return r;
    m_locked = true;
    return Result::success();
}

Result Table::unlock()
{
    if (!m_locked)
        return Result::success();
    // Cleared before the server is asked, so that the destructor does not repeat an unlock that
    // failed.
    m_locked = false;
    return m_db->unlockSession(Connection::lockKey(m_oid, fileLock), displayName());
}

}  // namespace nr4::records::pg
