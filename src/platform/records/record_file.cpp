/*
 * Reads and writes one record file through the handle's own buffer, either as an SQLite table
 * attached by the owner or, when the owner has a backend, through that backend's file object.
 * open() comes first and completes the SQL templates with the schema's alias; set() then fixes a
 * position from which next() and previous() read, letting go of the statement after a page and
 * going on from the last key. prime() holds an id by a row marked _reserved, which reads skip and
 * insert() turns into the record. change() and remove() compare _rev to notice another station's
 * save. Cascades run in a transaction of the shared owner.
 */
#include "platform/records/record_file.h"

#include "platform/records/backend.h"
#include "platform/records/file_changes.h"
#include "platform/records/owner.h"
#include "platform/records/sql.h"
#include "platform/text/date.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace nr4::records {
namespace {

// Rows read before a position lets go of its statement, so a long read outside
// a transaction never keeps other stations from writing for long.
constexpr int rowsPerPage = 500;

constexpr const char* defaultExtension = ".TPS";

// rc is an extended code: only a unique index or the row id makes a duplicate;
// a trigger or any other constraint is a failure of the storage.
Status statusOf(int rc)
{
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        return Status::Duplicate;
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
    // which is SQLITE_BUSY. So the variants of one failure get one status.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Status::Locked;
    case SQLITE_READONLY: return Status::ReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Status::KeysInvalid;
    default: return Status::Error;
    }
}

}  // namespace

// The owner keeps a plain pointer to this handle until the destructor takes it out, so a handle
// must stay at its address while the owner lives.
RecordFile::RecordFile(Owner& owner, const FileDef& def)
    : m_owner(&owner)
    , m_def(&def)
    , m_record(def)
{
    owner.m_handles.push_back(this);
    layOut();
    makeBackend();
}

// Prepares what depends on the layout alone. Field i is parameter i + 1 in both templates. With
// two fields A and B the insert is (A, B, _rev, _reserved) VALUES (?1, ?2, 1, ?3), and the update
// sets A = ?1 and B = ?2 where the row id is ?3, _rev is ?4 and _reserved is ?5.
void RecordFile::layOut()
{
    const FileDef& def = *m_def;
    // Row id and revision come first, so field i is found in result column i + 2. loadRow() counts
    // on this order.
    m_columns = "rowid, _rev";
    std::string names;
    std::string params;
    std::string sets;
    for (int i = 0; i < def.fieldCount(); ++i) {
        const auto q = sql::quoted(def.field(i).name);
        m_columns += ", " + q;
        names += q + ", ";
        params += "?" + std::to_string(i + 1) + ", ";
        sets += q + " = ?" + std::to_string(i + 1) + ", ";
    }
    const int n = def.fieldCount();
    // %S stands for the schema, which is known only once the file is attached; open() puts it in.
    m_insertTemplate = "INSERT INTO %S" + std::string(sql::table) + " (" + names + "_rev, _reserved) VALUES (" + params
        + "1, ?" + std::to_string(n + 1) + ")";
    // One statement serves two callers. change() passes 0 as the last parameter and so reaches
    // stored records; insert() passes 1 and turns a reserved row into a record. The raised _rev
    // lets other stations see that their copy is out of date.
    m_updateTemplate = "UPDATE %S" + std::string(sql::table) + " SET " + sets
        + "_rev = _rev + 1, _reserved = 0 WHERE rowid = ?" + std::to_string(n + 1) + " AND _rev = ?"
        + std::to_string(n + 2) + " AND _reserved = ?" + std::to_string(n + 3);
    // The completed statements name the alias of the last open and are useless for another layout.
    m_insertSql.clear();
    m_updateSql.clear();
    m_shapes.assign(static_cast<std::size_t>(n), StoredShape{});
    for (int i = 0; i < n; ++i) {
        auto& shape = m_shapes[static_cast<std::size_t>(i)];
        shape.text = def.field(i).type == FieldType::Text;
        shape.date = def.field(i).type == FieldType::Date;
        // For text and date fields this answers false and sets no bounds; takeStored() judges
        // those by the text and date marks instead.
        numberBounds(def.field(i), shape.low, shape.high);
    }
}

// Layouts are compared by address, so an equal layout at another address is taken over anew. The
// file must be closed, because statements, the position and the alias belong to the old layout.
void RecordFile::relayout(const FileDef& def)
{
    if (&def == m_def)
        return;
    if (m_openCount > 0)
        throw std::logic_error("layout of " + m_def->label() + " changed while it is open");
    m_def = &def;
    m_record = Record(def);
    // These are field numbers of the old layout, and they would name other fields in the new one.
    m_readFields.clear();
    m_loadedFields.clear();
    m_readColumns.clear();
    m_lastRead.reset();
    m_refused.reset();
    layOut();
    makeBackend();
}

// A handle opened several times is closed as many times, so that the last close() gives back the
// reservation, the lock and the attached file.
RecordFile::~RecordFile()
{
    if (!m_owner)
        return;  // the owner went first and closed everything
    while (m_openCount > 0)
        close();
    // No relation of another handle may point here any more.
    auto& handles = m_owner->m_handles;
    handles.erase(std::remove(handles.begin(), handles.end(), this), handles.end());
    // Relations hold plain pointers to the handle on their many side; one left behind would be
    // followed by the next cascade.
    for (RecordFile* h : handles) {
        auto& rel = h->m_relations;
        rel.erase(std::remove_if(rel.begin(), rel.end(), [this](const auto& r) { return r.first == this; }), rel.end());
    }
}

// Leaves the handle closed and without an owner. m_reservedId is dropped without deleting its row,
// as the connection is no longer this handle's to use. The cleared m_owner tells the destructor
// that nothing is left to close, and open() answers NotOpen from then on.
void RecordFile::ownerGone()
{
    finalizeStatements();
    m_cursor.reset();
    m_longRead = false;
    m_openCount = 0;
    m_locked = false;
    m_reservedId = 0;
    m_alias.clear();
    m_relations.clear();
    m_backend.reset();
    m_owner = nullptr;
}

// "CUST" becomes "CUST.TPS", while "CUST.DAT" stays as it is. An empty name stays empty, by which
// requireOpen() knows to show the layout's label instead.
std::filesystem::path pathOnDisk(std::filesystem::path name)
{
    if (!name.empty() && !name.has_extension())
        name += defaultExtension;
    return name;
}

std::string RecordFile::displayName() const
{
    if (m_backend) {
        if (auto shown = m_backend->displayName(); !shown.empty())
            return shown;
    }
    return pathOnDisk(m_path).string();
}

// Opens are counted: a further open() only raises the count, and its mode and repair have no
// effect. The file is let go when close() has been called as many times as open() succeeded.
Result RecordFile::open(OpenMode mode, KeyRepair repair)
{
    if (m_openCount > 0) {
        ++m_openCount;
        return Result::success();
    }
    if (!m_owner)
        return Result::failure(Status::NotOpen, 42, {{"File", displayName()}});
    if (m_path.empty())
        return Result::failure(Status::Error, 26,
                               {{"File", m_def->label()}, {"ErrorText", "no file name"}, {"ErrorCode", "2"}});
    if (m_backend) {
        // A table named after the file, whatever folder the name holds.
        Result r = m_backend->open(pathOnDisk(m_path).filename().string(), mode);
        if (r)
            m_openCount = 1;
        return r;
    }
    // attach() fills in m_alias and m_readOnly. The alias goes into the SQL text, so the templates
    // can be completed only afterwards.
    Result r = m_owner->attach(pathOnDisk(m_path), mode == OpenMode::CreateIfMissing, repair == KeyRepair::Rebuild,
                               *m_def, m_alias, m_readOnly);
    if (!r)
        return r;
    const std::string schema = sql::quoted(m_alias) + ".";
    auto expand = [&](std::string s) {
        // Replaces the first %S, and each template holds one.
        const auto at = s.find("%S");
        return s.replace(at, 2, schema);
    };
    m_insertSql = expand(m_insertTemplate);
    m_updateSql = expand(m_updateTemplate);
    m_openCount = 1;
    return r;
}

void RecordFile::close()
{
    if (m_openCount == 0)
        return;
    // Done while the count is still 1: abandonInsert() asks requireOpen() and needs the file to
    // delete its reserved row.
    if (m_openCount == 1)
        abandonInsert();
    if (--m_openCount > 0)
        return;
    // What was written under the lock was written: closing releases the lock
    // as unlock() does.
    if (m_locked)
        unlock();
    // A backend keeps no SQLite statement here, so there is nothing to pause or finalize.
    if (m_backend) {
        m_cursor.reset();
        m_backend->close();
        m_relations.clear();
        return;
    }
    // The statement first, so that the file can be unmapped.
    pause();
    // Tells the owner that this handle no longer needs the larger reading cache.
    endLongRead();
    m_cursor.reset();
    finalizeStatements();
    m_owner->release(m_alias);
    m_alias.clear();
    // Closing drops the relations, so they have to be declared again with relate() after the file
    // is reopened.
    m_relations.clear();
}

void RecordFile::relate(RecordFile& many, const RelationDef& relation)
{
    // Cascades run in this owner's transaction; another owner's connection would
    // not be part of it.
    if (many.m_owner != m_owner)
        throw std::logic_error("relation of " + m_def->label() + " to " + many.def().label() + " crosses owners");
    // Signatures are compared rather than addresses, so equal layouts kept in two places are
    // accepted. A relation that names no layout for a side isn't held against that side.
    if ((relation.one && relation.one->layoutSignature() != m_def->layoutSignature())
        || (relation.many && relation.many->layoutSignature() != many.def().layoutSignature()))
        throw std::logic_error("relation of " + m_def->label() + " to " + many.def().label() + " is of other layouts");
    for (const auto& [oneField, manyField] : relation.links) {
        if (m_def->fieldIndex(oneField) < 0 || many.def().fieldIndex(manyField) < 0)
            throw std::logic_error("relation of " + m_def->label() + " to " + many.def().label()
                                   + " links unknown field " + oneField + " = " + manyField);
    }
    // Cascading without links would reach every record of many.
    const bool acts = relation.onDelete == RelationAction::Cascade || relation.onUpdate == RelationAction::Cascade;
    if (acts && relation.links.empty())
        throw std::logic_error("relation of " + m_def->label() + " to " + many.def().label()
                               + " cascades without links");
    // The pointer to many stays good because that handle's destructor removes it from the
    // relations of the owner's other handles.
    m_relations.emplace_back(&many, relation);
}

Result RecordFile::requireOpen() const
{
    if (m_openCount == 0)
        return Result::failure(Status::NotOpen, 42, {{"File", displayName().empty() ? m_def->label() : displayName()}});
    return Result::success();
}

// Prepares a statement once for each SQL text and hands out the same one afterwards, reset and
// without bindings. Two uses of one text therefore share one statement, and asking for it again
// ends a read still running on it. The map owns the statement, so callers reset it but don't
// finalize it. Null means failure, with the reason in prepared.
sqlite3_stmt* RecordFile::statement(const std::string& text, Result& prepared)
{
    auto it = m_statements.find(text);
    if (it != m_statements.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* st = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and used many times.
    const int rc = sqlite3_prepare_v3(m_owner->m_db, text.c_str(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        // Preparing stores no record, so Duplicate would mislead the caller and becomes a plain
        // error. The failure is built first, because it reads the connection's latest error.
        prepared = storageFailure(statusOf(rc) == Status::Duplicate ? Status::Error : statusOf(rc), 1);
        sqlite3_finalize(st);
        return nullptr;
    }
    m_statements.emplace(text, st);
    return st;
}

void RecordFile::finalizeStatements()
{
    for (auto& [text, st] : m_statements)
        sqlite3_finalize(st);
    m_statements.clear();
    // The reading statement is one of those in the map and must not be used after they are
    // finalized.
    m_cursorStatement = nullptr;
}

// Takes text and code from the connection's latest error, so it has to be called before another
// statement runs on that connection. With no connection it reports "file not open" and code 0.
Result RecordFile::storageFailure(Status status, int message) const
{
    sqlite3* db = m_owner->m_db;
    std::string errorText = db ? sqlite3_errmsg(db) : "file not open";
    if (status == Status::Locked)
        errorText = "the file is locked by another station (" + errorText + ")";
    return Result::failure(status, message,
                           {{"File", displayName()},
                            {"ErrorText", errorText},
                            {"ErrorCode", std::to_string(db ? sqlite3_extended_errcode(db) : 0)}});
}

// SQLite names the columns of the violated index, not the key, so the key is found by comparing
// column names. The text has to be read before any other statement replaces it.
Result RecordFile::duplicateFailure() const
{
    // "UNIQUE constraint failed: data.TOPIC, data.ABBREVIATION" names the key's columns.
    std::string detail = sqlite3_errmsg(m_owner->m_db);
    std::vector<std::string> columns;
    const auto colon = detail.find(": ");
    if (colon != std::string::npos) {
        std::string rest = detail.substr(colon + 2);
        std::size_t start = 0;
        while (start <= rest.size()) {
            // Splits the list at ", " and cuts the table's name off each part: "data.TOPIC,
            // data.ABBREVIATION" gives TOPIC and ABBREVIATION.
            auto end = rest.find(", ", start);
            std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const auto dot = part.find('.');
            columns.push_back(dot == std::string::npos ? part : part.substr(dot + 1));
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
    }
    const Key* found = nullptr;
    for (const auto& k : m_def->keys()) {
        // Number and order of the columns must both agree, since two keys may share the same
        // fields in a different order.
        if (!k.unique || k.components.size() != columns.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; same && i < columns.size(); ++i)
            same = columns[i] == m_def->field(k.components[i]).name;
        if (same) {
            found = &k;
            break;
        }
    }
    // No key has exactly these columns, for instance when the message names none: the first unique
    // key is shown. Without a unique key the placeholders stay empty.
    if (!found) {
        for (const auto& k : m_def->keys())
            if (k.unique && !found)
                found = &k;
    }
    return Result::failure(Status::Duplicate, 15,
                           {{"File", displayName()},
                            {"Message", found ? found->description : std::string()},
                            {"Key", found ? found->description : std::string()}});
}

// Binds the buffer's values from parameter first on and returns the next free number.
int RecordFile::bindFields(sqlite3_stmt* st, int first) const
{
    for (int i = 0; i < m_def->fieldCount(); ++i) {
        const int p = first + i;
        if (m_def->field(i).type == FieldType::Text) {
            const auto t = m_record.text(i);
            // SQLITE_STATIC makes SQLite use the buffer's own bytes, so no text of m_record may
            // change before the statement has run. An empty text has a pointer too, and is
            // therefore stored as an empty string rather than as NULL.
            sqlite3_bind_text(st, p, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_int64(st, p, m_record.number(i));
        }
    }
    return first + m_def->fieldCount();
}

// Puts a value refused by takeStored() into words. An integer in a number field can have been
// refused only for its size or as a date, so it is shown as outside what the field holds. The row
// id is passed on because it is the one sure name of the record.
Result RecordFile::storedValueFailure(sqlite3_value* value, int field, std::int64_t rowId) const
{
    std::string what;
    switch (sqlite3_value_type(value)) {
    case SQLITE_TEXT: {
        const auto* t = sqlite3_value_text(value);
        what = "the text \"" + std::string(t ? reinterpret_cast<const char*>(t) : "") + "\" where a number belongs";
        break;
    }
    case SQLITE_FLOAT:
        what
            = "the number " + std::to_string(sqlite3_value_double(value)) + ", not a whole number of the field's units";
        break;
    case SQLITE_BLOB: what = "binary data"; break;
    case SQLITE_INTEGER:
        if (m_def->field(field).type == FieldType::Text)
            what = "the number " + std::to_string(sqlite3_value_int64(value)) + " where text belongs";
        else
            what = std::to_string(sqlite3_value_int64(value)) + ", outside what the field holds";
        break;
    default: what = "a value of unknown kind"; break;
    }
    return Result::failure(Status::Invalid, 111,
                           {{"File", displayName()},
                            {"Record", std::to_string(rowId)},
                            {"Field", m_def->qualifiedName(field)},
                            {"Message", what}});
}

// A value that another program wrote is taken only as the field's type holds
// it: no text read as 0, no real number cut to whole units. It runs for every
// field of every record read, on the bounds taken from the layout once.
[[gnu::always_inline]] inline bool RecordFile::takeStored(sqlite3_value* value, int field, std::int64_t& number,
                                                          std::string_view& text) const
{
    const StoredShape& shape = m_shapes[static_cast<std::size_t>(field)];
    const int type = sqlite3_value_type(value);
    // Set before any test, so that a refusal or a NULL leaves 0 and an empty text.
    number = 0;
    text = {};
    if (shape.text) {
        if (type == SQLITE_NULL)
            return true;
        if (type != SQLITE_TEXT)
            return false;
        // The text is asked for before its length, so that the length is that of the UTF-8 form.
        // The view points into SQLite's memory and ends with the next step or reset; callers copy
        // it before that.
        const auto* t = sqlite3_value_text(value);
        if (t)
            text = std::string_view(reinterpret_cast<const char*>(t),
                                    static_cast<std::size_t>(sqlite3_value_bytes(value)));
        return true;
    }
    if (type == SQLITE_NULL)
        return true;
    if (type != SQLITE_INTEGER)
        return false;
    const auto stored = sqlite3_value_int64(value);
    // 0 passes without a further test, as it stands for a blank date as well as for the number.
    // Another value must be a calendar date or lie within the bounds.
    if (stored != 0
        && (shape.date ? !text::isValidDate(static_cast<long>(stored)) : stored < shape.low || stored > shape.high))
        return false;
    number = stored;
    return true;
}

Result RecordFile::convertStored(sqlite3_value* value, int field, std::int64_t rowId, std::int64_t& number,
                                 std::string_view& text) const
{
    // The same judgement as a read of the record makes, with the refusal spelled out as a Result.
    if (takeStored(value, field, number, text))
        return Result::success();
    number = 0;
    text = {};
    return storedValueFailure(value, field, rowId);
}

// Appending is for a buffer just restarted with beginRow(), whose texts are laid down one after
// another. Otherwise the text replaces the field's old one and the other fields' places stay
// valid.
[[gnu::always_inline]] inline bool RecordFile::loadValue(sqlite3_stmt* st, Record& into, int field, int column,
                                                         bool appending) const
{
    std::int64_t number = 0;
    std::string_view text;
    if (!takeStored(sqlite3_column_value(st, column), field, number, text))
        return false;
    if (!m_shapes[static_cast<std::size_t>(field)].text)
        into.assignNumber(field, number);
    else if (appending)
        into.appendText(field, text);
    else
        into.assignText(field, text);
    return true;
}

// Expects a statement that selects m_columns and stands on a row: column 0 is the row id, 1 the
// revision, and field i is in i + 2. If a value is refused, the row id is already set and the
// fields before it hold this row's values.
Result RecordFile::loadRow(sqlite3_stmt* st, Record& into) const
{
    into.m_rowId = sqlite3_column_int64(st, 0);
    into.m_revision = sqlite3_column_int64(st, 1);
    into.m_reserved = false;
    into.beginRow();
    for (int i = 0; i < m_def->fieldCount(); ++i)
        if (!loadValue(st, into, i, i + 2, true)) {
            // The texts not read yet are left blank, not naming another row's place.
            for (int j = i; j < m_def->fieldCount(); ++j)
                into.m_slots[static_cast<std::size_t>(j)].size = 0;
            return storedValueFailure(sqlite3_column_value(st, i + 2), i, into.m_rowId);
        }
    return Result::success();
}

// An empty list means the whole record. The running statement selects the old columns, so it is
// let go; the next step() builds one with the new list and goes on from the last record read.
void RecordFile::setReadFields(std::vector<int> fields)
{
    pause();
    for (int f : fields)
        (void)m_def->field(f);
    m_readFields = std::move(fields);
    m_readColumns.clear();
}

// Field number j of m_loadedFields is in column j + 2, the order in which step() wrote the select
// list. Fields not loaded keep what the buffer holds.
Result RecordFile::loadReadFields(sqlite3_stmt* st, Record& into) const
{
    into.m_reserved = false;
    into.m_rowId = sqlite3_column_int64(st, 0);
    into.m_revision = sqlite3_column_int64(st, 1);
    // The texts are laid out anew unless a field not read holds one (set since).
    const bool appending = into.textsOnlyIn(m_loadedFields);
    if (appending)
        into.beginRow();
    for (std::size_t j = 0; j < m_loadedFields.size(); ++j) {
        const int column = static_cast<int>(j) + 2;
        if (!loadValue(st, into, m_loadedFields[j], column, appending)) {
            // Only a buffer that was restarted has slots naming places of the row before; without
            // the restart the old texts are still whole and may stay.
            if (appending)
                for (std::size_t k = j; k < m_loadedFields.size(); ++k)
                    into.m_slots[static_cast<std::size_t>(m_loadedFields[k])].size = 0;
            return storedValueFailure(sqlite3_column_value(st, column), m_loadedFields[j], into.m_rowId);
        }
    }
    return Result::success();
}

// Starts a new record: blanks, then defaults, and where the file numbers its records an id that
// other stations can't take. The id is held by a real row with _reserved = 1, which insert() later
// fills and abandonInsert() deletes.
Result RecordFile::prime()
{
    // A reservation left from an earlier prime would hold its id for ever.
    if (m_reservedId != 0) {
        if (Result r = abandonInsert(); !r)
            return r;
    }
    m_record.clear();
    m_record.applyDefaults();
    m_refused.reset();
    // Without numbering there is nothing to reserve, so the file need not even be open.
    if (m_def->autoNumberKey() < 0)
        return Result::success();
    if (Result r = requireOpen(); !r)
        return r;
    if (m_backend) {
        Result r = m_backend->reserve(m_record);
        if (r)
            m_reservedId = m_record.m_rowId;
        return r;
    }
    const Key& key = m_def->key(m_def->autoNumberKey());
    // Wraps a storage failure into message 35 and adds the numbering key, which storageFailure()
    // doesn't know.
    auto numberingFailure = [&](Status status) {
        Result r = storageFailure(status, 35);
        auto values = r.failure().values;
        values["Key"] = key.description;
        return Result::failure(r.status(), 35, values);
    };
    if (m_readOnly)
        return numberingFailure(Status::ReadOnly);
    Result prepared;
    sqlite3_stmt* st = statement(m_insertSql, prepared);
    if (!st)
        return prepared;
    bindFields(st, 1);
    // Replaces the id just bound from the buffer by NULL, so that SQLite chooses the number.
    sqlite3_bind_null(st, m_def->rowIdField() + 1);
    // The parameter after the fields is _reserved: 1 keeps the row out of reads until insert()
    // completes it.
    sqlite3_bind_int(st, m_def->fieldCount() + 1, 1);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    // The user has entered no key yet, so a clash here isn't reported as a duplicate but as a
    // failure to number the record.
    if (rc != SQLITE_DONE)
        return numberingFailure(statusOf(rc) == Status::Duplicate ? Status::Error : statusOf(rc));
    const auto id = sqlite3_last_insert_rowid(m_owner->m_db);
    m_reservedId = id;
    m_record.assignNumber(m_def->rowIdField(), id);
    m_record.m_rowId = id;
    // The insert template writes 1 as the first _rev, and insert() expects just that value when it
    // fills the row.
    m_record.m_revision = 1;
    m_record.m_reserved = true;
    return Result::success();
}

// Gives back the id held by prime(). Without a reservation it does nothing, so it may be called at
// any time. If the delete fails, m_reservedId is kept and a later call can try again.
Result RecordFile::abandonInsert()
{
    if (m_reservedId == 0)
        return Result::success();
    if (Result r = requireOpen(); !r)
        return r;
    if (m_backend) {
        if (Result r = m_backend->release(m_reservedId); !r)
            return r;
    } else {
        Result prepared;
        // The test of _reserved protects a row that has become a record: it would not be deleted
        // even if its id were still noted here.
        sqlite3_stmt* st = statement("DELETE FROM " + sql::quoted(m_alias) + "." + sql::table
                                         + " WHERE rowid = ?1 AND _reserved = 1",
                                     prepared);
        if (!st)
            return prepared;
        sqlite3_bind_int64(st, 1, m_reservedId);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            return storageFailure(statusOf(rc) == Status::Duplicate ? Status::Error : statusOf(rc), 13);
    }
    // The buffer may have read another record since prime(); its identity is cleared only while it
    // still names the reservation.
    if (m_record.m_reserved && m_record.m_rowId == m_reservedId) {
        m_record.m_reserved = false;
        m_record.m_rowId = 0;
        m_record.m_revision = 0;
        m_record.assignNumber(m_def->rowIdField(), 0);
    }
    m_reservedId = 0;
    return Result::success();
}

// Stores the buffer as a new record in one of two ways: a row reserved by prime() is filled by an
// update, otherwise a row is inserted. If the reservation turns out to be gone, the first way
// falls through to the second.
Result RecordFile::insert()
{
    if (Result r = requireOpen(); !r)
        return r;
    if (m_readOnly)
        return Result::failure(Status::ReadOnly, 4,
                               {{"File", displayName()}, {"ErrorText", "the file is read-only"}, {"ErrorCode", "5"}});
    if (m_backend) {
        // The record takes the reserved id, whatever the buffer's id field says now.
        m_record.m_reserved = m_reservedId != 0;
        if (m_reservedId != 0)
            m_record.m_rowId = m_reservedId;
        Result r = m_backend->insert(m_record);
        // A refused record keeps its reservation, as on disk.
        if (r || !m_record.m_reserved)
            m_reservedId = 0;
        if (r)
            m_refused.reset();
        // Reports the file itself but no related ones, since an insert cascades nowhere.
        return changed(std::move(r), false);
    }
    Result prepared;
    const int n = m_def->fieldCount();
    if (m_reservedId != 0) {
        // The reserved row becomes the record, under the id it was given
        // whatever the buffer's id field says now.
        m_record.assignNumber(m_def->rowIdField(), m_reservedId);
        sqlite3_stmt* st = statement(m_updateSql, prepared);
        if (!st)
            return prepared;
        bindFields(st, 1);
        // With three fields, ?4 is the reserved id, ?5 the revision 1 that prime() wrote and ?6
        // the mark of a reserved row. A row in any other state isn't touched.
        sqlite3_bind_int64(st, n + 1, m_reservedId);
        sqlite3_bind_int64(st, n + 2, 1);
        sqlite3_bind_int(st, n + 3, 1);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        // Returns with m_reservedId still set: after a duplicate key the user can correct the
        // value and insert again under the same id.
        if (rc != SQLITE_DONE)
            return statusOf(rc) == Status::Duplicate ? duplicateFailure() : storageFailure(statusOf(rc), 4);
        // An update that matches no row is no error to SQLite, so the count tells whether the
        // reserved row was still there.
        const bool stored = sqlite3_changes(m_owner->m_db) == 1;
        // Either way the reservation is used up; when it is gone (the file was
        // emptied meanwhile) the record is numbered anew.
        m_reservedId = 0;
        m_record.m_reserved = false;
        if (stored) {
            m_record.m_rowId = m_record.number(m_def->rowIdField());
            // The reservation wrote 1 and the update added 1. A record inserted directly starts at
            // 1, below.
            m_record.m_revision = 2;
            m_refused.reset();
            return Result::success();
        }
    }
    sqlite3_stmt* st = statement(m_insertSql, prepared);
    if (!st)
        return prepared;
    bindFields(st, 1);
    const bool numbered = m_def->autoNumberKey() >= 0;
    // Where the file numbers its records, the id in the buffer is ignored and SQLite chooses.
    // Otherwise the values go in as bound, and an id already taken comes back as a duplicate.
    if (numbered)
        sqlite3_bind_null(st, m_def->rowIdField() + 1);
    sqlite3_bind_int(st, n + 1, 0);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        return statusOf(rc) == Status::Duplicate ? duplicateFailure() : storageFailure(statusOf(rc), 4);
    // The new identity is put into the buffer, so a change() or remove() can follow without
    // reading the record again.
    const auto id = sqlite3_last_insert_rowid(m_owner->m_db);
    if (numbered)
        m_record.assignNumber(m_def->rowIdField(), id);
    m_record.m_rowId = id;
    m_record.m_revision = 1;
    m_record.m_reserved = false;
    m_refused.reset();
    return Result::success();
}

// Reads one stored record into a buffer of the caller's choice, so that m_record can keep the
// user's values. A record that is missing or merely reserved is no failure: the result is success
// with found false.
Result RecordFile::fetchByRowId(std::int64_t rowId, Record& into, bool& found)
{
    found = false;
    Result prepared;
    sqlite3_stmt* st = statement("SELECT " + m_columns + " FROM " + sql::quoted(m_alias) + "." + sql::table
                                     + " WHERE rowid = ?1 AND _reserved = 0",
                                 prepared);
    if (!st)
        return prepared;
    sqlite3_bind_int64(st, 1, rowId);
    const int rc = sqlite3_step(st);
    Result loaded;
    if (rc == SQLITE_ROW) {
        // The row's values are copied before the reset, which ends their life in SQLite's memory.
        loaded = loadRow(st, into);
        found = loaded.ok();
    }
    sqlite3_reset(st);
    if (!loaded)
        return loaded;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return storageFailure(statusOf(rc), 1);
    return Result::success();
}

// Saves the buffer only if the row still has the revision that was read. The update itself makes
// this test, so nothing can slip in between test and write. Cascades, if there are any, run with
// it in one transaction.
Result RecordFile::change()
{
    if (Result r = requireOpen(); !r)
        return r;
    // Row id 0 means that the buffer was never read or was cleared. A reserved row has an id but
    // is no record yet; it goes through insert().
    if (m_record.m_rowId == 0 || m_record.m_reserved)
        return Result::failure(
            Status::NotFound, 28,
            {{"File", displayName()}, {"ErrorText", "the record was not read from the file"}, {"ErrorCode", "35"}});
    if (m_readOnly)
        return Result::failure(Status::ReadOnly, 28,
                               {{"File", displayName()}, {"ErrorText", "the file is read-only"}, {"ErrorCode", "5"}});
    if (m_backend) {
        for (auto& [many, relation] : m_relations) {
            if (relation.onUpdate != RelationAction::Cascade)
                continue;
            if (Result r = many->requireOpen(); !r)
                return r;
        }
        // The backend puts the user's values in here when another station saved first. They are
        // kept for that one outcome and dropped for the rest.
        auto refused = std::make_unique<Record>(*m_def);
        Result r = m_backend->change(m_record, refused.get(), backendRelations());
        if (r.status() == Status::ChangedElsewhere)
            m_refused = std::move(refused);
        else
            m_refused.reset();
        return changed(std::move(r), true);
    }

    const bool cascades = std::any_of(m_relations.begin(), m_relations.end(),
                                      [](const auto& r) { return r.second.onUpdate == RelationAction::Cascade; });
    // The transaction is told of every file it will write, this one first. A related file that is
    // closed stops the save before anything is written.
    std::vector<RecordFile*> files{this};
    for (auto& [many, relation] : m_relations) {
        if (relation.onUpdate != RelationAction::Cascade)
            continue;
        if (Result r = many->requireOpen(); !r)
            return r;
        files.push_back(many);
    }
    std::unique_ptr<Transaction> tx;
    Record before(*m_def);
    if (cascades) {
        tx = std::make_unique<Transaction>(*m_owner, files);
        if (!tx->begun())
            return tx->begun();
        // The old values are needed to find the records that hang on them, and they are read
        // inside the transaction so that they can't change before the update. If the record is
        // gone, the update below matches nothing and before is not used.
        bool found = false;
        if (Result r = fetchByRowId(m_record.m_rowId, before, found); !r)
            return r;
    }

    Result prepared;
    sqlite3_stmt* st = statement(m_updateSql, prepared);
    if (!st)
        return prepared;
    const int n = m_def->fieldCount();
    bindFields(st, 1);
    sqlite3_bind_int64(st, n + 1, m_record.m_rowId);
    sqlite3_bind_int64(st, n + 2, m_record.m_revision);
    sqlite3_bind_int(st, n + 3, 0);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        return statusOf(rc) == Status::Duplicate ? duplicateFailure() : storageFailure(statusOf(rc), 28);
    // Read at _rev 4 and saved elsewhere as 5, the record no longer matches "_rev = 4" and no row
    // is changed. Reading it again tells a changed record from a deleted one.
    if (sqlite3_changes(m_owner->m_db) == 0) {
        // Someone else saved first: keep what the user typed, show theirs.
        auto mine = std::make_unique<Record>(m_record);
        Record theirs(*m_def);
        bool found = false;
        if (Result r = fetchByRowId(m_record.m_rowId, theirs, found); !r)
            return r;
        if (!found)
            return Result::failure(Status::DeletedElsewhere, 9,
                                   {{"File", displayName()}, {"ErrorText", "Record Not Found"}, {"ErrorCode", "35"}});
        // The buffer now holds the other station's values with their revision, so a further
        // change() would be made against that state. After a deletion the buffer keeps what the
        // user typed.
        m_refused = std::move(mine);
        m_record = theirs;
        return Result::failure(Status::ChangedElsewhere, 8, {{"File", displayName()}});
    }
    // The commit is reached only when the record and the cascades have both been written; a
    // failure returns before it.
    if (cascades) {
        if (Result r = updateCascades(before); !r)
            return r;
        if (Result r = tx->commit(); !r)
            return r;
    }
    // Follows the "_rev + 1" of the update, so that the next change() from this buffer matches
    // again.
    m_record.m_revision += 1;
    // A new value of the row id field moved the record to that id.
    if (m_def->rowIdField() >= 0)
        m_record.m_rowId = m_record.number(m_def->rowIdField());
    m_refused.reset();
    return Result::success();
}

// Carries new link values into the records of the related files. before tells which records they
// are, as these still hold the old values. The record itself has been updated by then, in the same
// transaction.
Result RecordFile::updateCascades(const Record& before)
{
    for (auto& [many, relation] : m_relations) {
        if (relation.onUpdate != RelationAction::Cascade)
            continue;
        bool changed = false;
        std::string sets;
        std::string where;
        int p = 1;
        for (const auto& [oneField, manyField] : relation.links) {
            const int f = m_def->fieldIndex(oneField);
            // If no linked field differs, the related records already hold the right values and
            // the file is skipped.
            changed = changed || m_record.number(f) != before.number(f) || m_record.text(f) != before.text(f);
            sets += std::string(sets.empty() ? "" : ", ")
                + sql::quoted(many->def().field(many->def().fieldIndex(manyField)).name) + " = ?" + std::to_string(p++);
        }
        if (!changed)
            continue;
        // The numbers go on where the SET list stopped: two links give SET a = ?1, b = ?2 WHERE a
        // = ?3 AND b = ?4.
        for (const auto& [oneField, manyField] : relation.links)
            where += std::string(where.empty() ? "" : " AND ")
                + sql::quoted(many->def().field(many->def().fieldIndex(manyField)).name) + " = ?" + std::to_string(p++);
        // The related records' _rev rises as well, so a station that has one of them in its buffer
        // learns of the change when it saves.
        Result prepared;
        sqlite3_stmt* st = many->statement("UPDATE " + sql::quoted(many->alias()) + "." + sql::table + " SET " + sets
                                               + ", _rev = _rev + 1 WHERE _reserved = 0 AND " + where,
                                           prepared);
        if (!st)
            return prepared;
        p = 1;
        // New values first, then the old ones, in the order in which SET and WHERE were numbered.
        for (const Record* source : {static_cast<const Record*>(&m_record), &before}) {
            for (const auto& link : relation.links) {
                const int f = m_def->fieldIndex(link.first);
                if (m_def->field(f).type == FieldType::Text) {
                    const auto t = source->text(f);
                    sqlite3_bind_text(st, p++, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_int64(st, p++, source->number(f));
                }
            }
        }
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            return many->storageFailure(statusOf(rc) == Status::Duplicate ? Status::Error : statusOf(rc), 28);
    }
    return Result::success();
}

// Deletes what hangs on removed (as stored, not as the buffer may have been
// edited since), deepest first.
Result RecordFile::deleteCascades(const Record& removed, int depth)
{
    // remove() starts at depth 0, so levels 0 to 8 run and a ninth nesting is refused. This also
    // ends relations that lead back to a file already visited.
    if (depth > 8)
        return Result::failure(
            Status::Error, 13,
            {{"File", displayName()}, {"ErrorText", "relations nest too deeply"}, {"ErrorCode", "0"}});
    for (auto& [many, relation] : m_relations) {
        if (relation.onDelete != RelationAction::Cascade)
            continue;
        if (Result r = many->requireOpen(); !r)
            return r;
        std::string where = "_reserved = 0";
        int p = 1;
        for (const auto& link : relation.links)
            where += " AND " + sql::quoted(many->def().field(many->def().fieldIndex(link.second)).name) + " = ?"
                + std::to_string(p++);
        // Select and delete share the same condition, so one function binds both, in the order of
        // the links.
        auto bindLinks = [&](sqlite3_stmt* st) {
            int q = 1;
            for (const auto& link : relation.links) {
                const int f = m_def->fieldIndex(link.first);
                if (m_def->field(f).type == FieldType::Text) {
                    const auto t = removed.text(f);
                    sqlite3_bind_text(st, q++, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_int64(st, q++, removed.number(f));
                }
            }
        };
        // Only a related file that cascades further needs its records read one by one; for the
        // others the single delete below is enough.
        const bool nested = std::any_of(many->m_relations.begin(), many->m_relations.end(),
                                        [](const auto& r) { return r.second.onDelete == RelationAction::Cascade; });
        Result prepared;
        if (nested) {
            sqlite3_stmt* st = many->statement(
                "SELECT rowid FROM " + sql::quoted(many->alias()) + "." + sql::table + " WHERE " + where, prepared);
            if (!st)
                return prepared;
            bindLinks(st);
            // The ids are gathered and the statement reset before going deeper: the recursion
            // deletes rows and may ask for this same statement again, which would restart it.
            std::vector<std::int64_t> rows;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                rows.push_back(sqlite3_column_int64(st, 0));
            sqlite3_reset(st);
            if (rc != SQLITE_DONE)
                return many->storageFailure(statusOf(rc) == Status::Duplicate ? Status::Error : statusOf(rc), 13);
            // The child's own buffer is the user's; read into one of ours.
            Record child(many->def());
            for (auto row : rows) {
                bool found = false;
                if (Result r = many->fetchByRowId(row, child, found); !r)
                    return r;
                // Where relations meet again, an earlier turn may already have deleted this
                // record; it is then passed over.
                if (found) {
                    if (Result r = many->deleteCascades(child, depth + 1); !r)
                        return r;
                }
            }
        }
        // Runs after the deeper records are gone and removes the whole set of related records at
        // once.
        sqlite3_stmt* st = many->statement(
            "DELETE FROM " + sql::quoted(many->alias()) + "." + sql::table + " WHERE " + where, prepared);
        if (!st)
            return prepared;
        bindLinks(st);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            return many->storageFailure(statusOf(rc) == Status::Duplicate ? Status::Error : statusOf(rc), 13);
    }
    return Result::success();
}

// Deletes the record the buffer was read from, with what hangs on it. Inside one transaction the
// stored record is read, its revision compared, the cascades run and the row deleted last; the
// commit comes only after all of these succeed.
Result RecordFile::remove()
{
    if (Result r = requireOpen(); !r)
        return r;
    if (m_record.m_rowId == 0 || m_record.m_reserved)
        return Result::failure(
            Status::NotFound, 13,
            {{"File", displayName()}, {"ErrorText", "the record was not read from the file"}, {"ErrorCode", "35"}});
    if (m_readOnly)
        return Result::failure(Status::ReadOnly, 13,
                               {{"File", displayName()}, {"ErrorText", "the file is read-only"}, {"ErrorCode", "5"}});

    std::vector<RecordFile*> files{this};
    for (auto& [many, relation] : m_relations) {
        if (relation.onDelete != RelationAction::Cascade)
            continue;
        if (Result r = many->requireOpen(); !r)
            return r;
        files.push_back(many);
    }
    if (m_backend)
        return changed(m_backend->remove(m_record, backendRelations()), true);
    Transaction tx(*m_owner, files);
    if (!tx.begun())
        return tx.begun();

    // A buffer of its own: the cascades must follow the links as stored, while m_record may hold
    // edits.
    Record stored(*m_def);
    bool found = false;
    if (Result r = fetchByRowId(m_record.m_rowId, stored, found); !r)
        return r;
    if (!found)
        return Result::failure(Status::DeletedElsewhere, 9,
                               {{"File", displayName()}, {"ErrorText", "Record Not Found"}, {"ErrorCode", "35"}});
    // Tested before the cascades, so that no related record is deleted for a record that another
    // station has changed since it was read.
    if (stored.m_revision != m_record.m_revision)
        return Result::failure(Status::ChangedElsewhere, 7, {{"File", displayName()}});

    if (Result r = deleteCascades(stored, 0); !r)
        return r;
    Result prepared;
    sqlite3_stmt* st = statement(
        "DELETE FROM " + sql::quoted(m_alias) + "." + sql::table + " WHERE rowid = ?1 AND _rev = ?2", prepared);
    if (!st)
        return prepared;
    sqlite3_bind_int64(st, 1, m_record.m_rowId);
    sqlite3_bind_int64(st, 2, m_record.m_revision);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        return storageFailure(statusOf(rc) == Status::Duplicate ? Status::Error : statusOf(rc), 13);
    if (Result r = tx.commit(); !r)
        return r;
    // The identity goes but the values stay. change() and a second remove() now answer NotFound,
    // while insert() could store the values as a new record.
    m_record.m_rowId = 0;
    m_record.m_revision = 0;
    return Result::success();
}

// Finds a record by the buffer's values of the key's fields. If several share them, the order by
// row id picks the lowest. When nothing matches, the buffer keeps its values; a read under way by
// set() and next() isn't moved.
Result RecordFile::fetch(int key)
{
    if (Result r = requireOpen(); !r)
        return r;
    if (m_backend)
        return m_backend->fetch(key, m_record);
    if (key < 0 || key >= static_cast<int>(m_def->keys().size()))
        return Result::failure(Status::Error, 1,
                               {{"File", displayName()}, {"ErrorText", "no such key"}, {"ErrorCode", "0"}});
    const Key& k = m_def->key(key);
    std::string where;
    for (std::size_t i = 0; i < k.components.size(); ++i)
        where += " AND " + sql::quoted(m_def->field(k.components[i]).name) + " = ?" + std::to_string(i + 1);
    std::string order;
    for (std::size_t i = 0; i < k.components.size(); ++i)
        order += sql::quoted(m_def->field(k.components[i]).name) + ", ";
    Result prepared;
    sqlite3_stmt* st = statement("SELECT " + m_columns + " FROM " + sql::quoted(m_alias) + "." + sql::table
                                     + " WHERE _reserved = 0" + where + " ORDER BY " + order + "rowid LIMIT 1",
                                 prepared);
    if (!st)
        return prepared;
    // The texts are bound as copies, since loadRow() clears the buffer they come from while the
    // statement is still on its row.
    for (std::size_t i = 0; i < k.components.size(); ++i) {
        const int f = k.components[i];
        if (m_def->field(f).type == FieldType::Text) {
            const auto t = m_record.text(f);
            sqlite3_bind_text(st, static_cast<int>(i + 1), t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, static_cast<int>(i + 1), m_record.number(f));
        }
    }
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const Result loaded = loadRow(st, m_record);
        sqlite3_reset(st);
        m_refused.reset();
        return loaded;
    }
    sqlite3_reset(st);
    if (rc == SQLITE_DONE)
        return Result::failure(
            Status::NotFound, 1,
            {{"File", displayName()}, {"ErrorText", "Record Not Found"}, {"ErrorCode", "35"}, {"Key", k.description}});
    return storageFailure(statusOf(rc), 1);
}

// Notes a position and runs no query; the first next() or previous() does that. The buffer's
// values are copied, so the caller may change the buffer afterwards without moving the range.
Result RecordFile::set(int key, Position from, int rangeComponents)
{
    if (Result r = requireOpen(); !r)
        return r;
    if (key < 0 || key >= static_cast<int>(m_def->keys().size()))
        return Result::failure(Status::Error, 1,
                               {{"File", displayName()}, {"ErrorText", "no such key"}, {"ErrorCode", "0"}});
    if (m_backend) {
        // The backend keeps the position itself. This cursor only shows that one was set and
        // remembers the key for stepOnBackend().
        m_cursor = std::make_unique<Cursor>(*m_def);
        m_cursor->key = key;
        return m_backend->set(key, from, rangeComponents, m_record);
    }
    pause();
    endLongRead();
    m_cursor = std::make_unique<Cursor>(*m_def);
    m_cursor->missesWatched = m_owner->cacheMisses();
    m_cursor->key = key;
    m_cursor->from = from;
    // A number beyond the key is cut to it: 5 components of a key with 2 count as 2, and a
    // negative number counts as 0, the whole file.
    m_cursor->range = std::clamp(rangeComponents, 0, static_cast<int>(m_def->key(key).components.size()));
    m_cursor->startValues = m_record;
    m_lastRead.reset();
    return Result::success();
}

// Resetting the statement ends its read, which outside a transaction lets other stations write.
// The cursor keeps its place, and step() builds the statement again from the last record read.
void RecordFile::pause()
{
    if (m_cursorStatement) {
        sqlite3_reset(m_cursorStatement);
        m_cursorStatement = nullptr;
    }
}

// A read in the order of a key that the records were not written in fetches
// nearly every record's page from the system again once the file outgrows the
// reading cache: when more than every other record of a page of the read
// missed the cache, the owner holds more of the file (see longReadKb) until
// the read ends.
void RecordFile::watchScattering(Cursor& c)
{
    // After 500 records, 251 misses are enough (502 > 500) and 250 are not. m_longRead keeps the
    // owner from being told twice, and the counts start afresh for the next 500.
    const int misses = m_owner->cacheMisses();
    if (!m_longRead && (misses - c.missesWatched) * 2 > c.rowsWatched) {
        m_longRead = true;
        m_owner->longReadBegan(*this);
    }
    c.rowsWatched = 0;
    c.missesWatched = misses;
}

void RecordFile::endLongRead()
{
    if (!m_longRead)
        return;
    m_longRead = false;
    m_owner->longReadEnded(*this);
}

Result RecordFile::next() { return step(true); }
Result RecordFile::previous() { return step(false); }

// Reads one record in the given direction. A running statement is simply stepped on; after a
// pause, a new set() or a turn it is built again, starting behind the last record read. The record
// read becomes the new anchor, so statements can be dropped at any point without losing the place.
Result RecordFile::step(bool forward)
{
    if (Result r = requireOpen(); !r)
        return r;
    if (m_backend)
        return stepOnBackend(forward);
    if (!m_cursor)
        return Result::failure(Status::Error, 1,
                               {{"File", displayName()}, {"ErrorText", "no position was set"}, {"ErrorCode", "0"}});
    Cursor& c = *m_cursor;
    const Key& k = m_def->key(c.key);
    const int n = static_cast<int>(k.components.size());

    // The anchor is left out in both directions: after reading 1, 2 and 3 with next(), previous()
    // gives 2.
    if (!m_cursorStatement || m_cursorForward != forward) {
        pause();
        // Anchor: after the last record read (exclusive, row id breaks ties), or
        // the buffer's values when positioned there (inclusive), or nothing.
        const bool fromLast = c.haveLast;
        const bool fromValues = !fromLast && c.from == Position::AtBuffer;
        std::string where = " WHERE _reserved = 0";
        int p = 1;
        // The range's components are held equal and the rest compared as one row value. For a key
        // A, B, C that isn't unique, with a range of 1, reading on gives A = ?1 AND (B, C, rowid)
        // > (?2, ?3, ?4).
        for (int i = 0; i < c.range; ++i)
            where += " AND " + sql::quoted(m_def->field(k.components[static_cast<std::size_t>(i)]).name) + " = ?"
                + std::to_string(p++);
        std::vector<std::string> compared;
        for (int i = c.range; i < n; ++i)
            compared.push_back(sql::quoted(m_def->field(k.components[static_cast<std::size_t>(i)]).name));
        // Records with equal key values are told apart by the row id; in a unique key there are
        // none to tell apart.
        if (fromLast && !k.unique)
            compared.push_back("rowid");
        // The range covers a whole unique key, so it holds one record at most and that one has
        // been read. When starting from the buffer's values instead, the equalities alone select
        // the records and no comparison is needed.
        if ((fromLast || fromValues) && compared.empty()) {
            if (fromLast)
                return Result::failure(Status::EndOfFile, 0, {{"File", displayName()}});
        }
        if ((fromLast || fromValues) && !compared.empty()) {
            std::string lhs;
            std::string rhs;
            // Row values compare from left to right: (5, 3) and (6, 0) both come after (5, 2).
            // Comparing column by column would lose the second.
            for (std::size_t i = 0; i < compared.size(); ++i) {
                lhs += (i ? ", " : "") + compared[i];
                rhs += (i ? ", " : "") + std::string("?") + std::to_string(p++);
            }
            const char* op = forward ? (fromLast ? ">" : ">=") : (fromLast ? "<" : "<=");
            where += " AND (" + lhs + ") " + op + " (" + rhs + ")";
        }
        // Backwards, each column is turned, the row id included, so that the order is the exact
        // reverse of the forward one.
        std::string order;
        for (int i = 0; i < n; ++i)
            order += (i ? ", " : "") + sql::quoted(m_def->field(k.components[static_cast<std::size_t>(i)]).name)
                + (forward ? "" : " DESC");
        if (!k.unique)
            order += std::string(", rowid") + (forward ? "" : " DESC");
        Result prepared;
        if (!m_readFields.empty()) {
            // The fields asked for, and the key's components to go on from each record.
            std::vector<bool> wanted(static_cast<std::size_t>(m_def->fieldCount()), false);
            for (int f : m_readFields)
                wanted[static_cast<std::size_t>(f)] = true;
            for (int f : k.components)
                wanted[static_cast<std::size_t>(f)] = true;
            // Filled in the order of the layout, together with the select list: loadReadFields()
            // finds the fields by their place in it.
            m_loadedFields.clear();
            m_readColumns = "rowid, _rev";
            for (int i = 0; i < m_def->fieldCount(); ++i) {
                if (wanted[static_cast<std::size_t>(i)]) {
                    m_loadedFields.push_back(i);
                    m_readColumns += ", " + sql::quoted(m_def->field(i).name);
                }
            }
        }
        const std::string& columns = m_readFields.empty() ? m_columns : m_readColumns;
        sqlite3_stmt* st = statement("SELECT " + columns + " FROM " + sql::quoted(m_alias) + "." + sql::table + where
                                         + " ORDER BY " + order,
                                     prepared);
        if (!st)
            return prepared;
        // Texts are bound as copies, because the record buffer and m_lastRead are overwritten
        // while this statement goes on.
        auto bindValue = [&](int param, const Record& source, int field) {
            if (m_def->field(field).type == FieldType::Text) {
                const auto t = source.text(field);
                sqlite3_bind_text(st, param, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st, param, source.number(field));
            }
        };
        // The values follow in the order in which the parameters were numbered: range, remaining
        // components, then the row id.
        p = 1;
        for (int i = 0; i < c.range; ++i)
            bindValue(p++, c.startValues, k.components[static_cast<std::size_t>(i)]);
        if (fromLast || fromValues) {
            // haveLast is set only after m_lastRead exists, and set() clears both, so the pointer
            // is good here.
            const Record& source = fromLast ? *m_lastRead : c.startValues;
            for (int i = c.range; i < n; ++i)
                bindValue(p++, source, k.components[static_cast<std::size_t>(i)]);
            if (fromLast && !k.unique)
                sqlite3_bind_int64(st, p++, m_lastRead->m_rowId);
        }
        m_cursorStatement = st;
        m_cursorForward = forward;
        // A narrow read leaves the other fields blank, not holding another record's values.
        if (!m_readFields.empty())
            m_record.clear();
        c.rowsThisPage = 0;
    }

    // From here on the statement stands ready, new or kept from the call before, and gives one
    // record.
    const int rc = sqlite3_step(m_cursorStatement);
    if (rc == SQLITE_ROW) {
        const Result loaded
            = m_readFields.empty() ? loadRow(m_cursorStatement, m_record) : loadReadFields(m_cursorStatement, m_record);
        m_refused.reset();
        // The anchor isn't moved to a record that couldn't be read, so a further step in the same
        // direction starts from the last good one.
        if (!loaded) {
            pause();
            endLongRead();
            return loaded;
        }
        if (!m_lastRead)
            m_lastRead = std::make_unique<Record>(*m_def);
        // Only the key's values are needed to go on from here.
        for (int f : k.components) {
            if (m_def->field(f).type == FieldType::Text)
                m_lastRead->assignText(f, m_record.text(f));
            else
                m_lastRead->assignNumber(f, m_record.number(f));
        }
        m_lastRead->m_rowId = m_record.m_rowId;
        c.haveLast = true;
        // Counts apart from rowsThisPage, which starts again with each new statement, also after a
        // turn.
        if (++c.rowsWatched == rowsPerPage)
            watchScattering(c);
        // Inside a transaction the owner keeps its hold on the file anyway, so the statement may
        // run on past the page.
        if (++c.rowsThisPage >= rowsPerPage && !m_owner->inTransaction())
            pause();
        return Result::success();
    }
    // The end is no loss of place: the cursor keeps the last record, and previous() after the end
    // goes back from there.
    pause();
    endLongRead();
    if (rc == SQLITE_DONE)
        return Result::failure(Status::EndOfFile, 0, {{"File", displayName()}});
    // A lock met while reading has a message of its own (31), unlike other storage failures.
    if (statusOf(rc) == Status::Locked)
        return storageFailure(Status::Locked, 31);
    return storageFailure(statusOf(rc), 1);
}

// Key -1 stands for no key, so no range narrows the count.
ValueOr<std::int64_t> RecordFile::count() { return countRange(-1, 0); }

// A value that the conversion of a read takes as it is: a text in a text
// field, a whole number within the field's bounds (0 in a date field).
std::string RecordFile::plainStored(int field) const
{
    // Without function calls, for speed: a number sorts before every text and
    // a text before every blob; a real number in an integer column is a
    // fraction or too large, and differs from its whole part.
    const FieldDef& f = m_def->field(field);
    const auto q = sql::quoted(f.name);
    // The empty blob x'' is the upper limit because it sorts after every text. The binary
    // collation keeps the column's own collation out of the comparison.
    if (f.type == FieldType::Text)
        return "(" + q + " COLLATE BINARY >= '' AND " + q + " < x'')";
    std::int64_t low = 0;
    std::int64_t high = 0;
    // A date field has no plain bounds, since not each number between two dates is a date. Only 0
    // is taken here and the rest go through the conversion.
    if (!numberBounds(f, low, high))
        return "(" + q + " = 0)";
    // The cast shows a fraction: 2.5 becomes 2, which differs from 2.5.
    return "(" + q + " BETWEEN " + std::to_string(low) + " AND " + std::to_string(high) + " AND CAST(" + q
        + " AS INTEGER) = " + q + ")";
}

// Each value through the conversion of a read: another program may have left
// text or fractions in a number column, which a read refuses and a copy must
// refuse too, not carry or judge otherwise. What the conversion takes as it is
// skips the call.
std::string RecordFile::storedAsRead(int field) const
{
    // A NULL makes the condition neither true nor false, so it takes the ELSE branch as well. The
    // row id and field number go along so that a refusal can name the place.
    const auto q = sql::quoted(m_def->field(field).name);
    return "CASE WHEN " + plainStored(field) + " THEN " + q + " ELSE nr4_stored(" + q + ", rowid, "
        + std::to_string(field) + ") END";
}

// Steps st, whose values of source pass through nr4_stored; refused holds the
// first value the conversion refused.
int RecordFile::converting(const RecordFile& source, sqlite3_stmt* st, Result& refused)
{
    // The owner holds the source only while the step runs, and the refused value is taken out and
    // reset afterwards, so nothing is left for the next statement. One step is enough: an insert
    // from a select runs to its end in it, and a count gives its only row.
    m_owner->m_converting = &source;
    m_owner->m_refusedValue = Result::success();
    const int rc = sqlite3_step(st);
    m_owner->m_converting = nullptr;
    refused = std::exchange(m_owner->m_refusedValue, Result::success());
    return rc;
}

// Copies a range of source's records in one INSERT ... SELECT, so the rows don't pass through the
// buffers. The range's values come from source's buffer. In the list of values a field is numbered
// anew, set from with.numbers, left blank because source lacks it, or taken over through the
// conversion of a read, in that order of precedence.
Result RecordFile::appendCopies(RecordFile& source, int key, int rangeComponents, const CopyWith& with, Copied& copied)
{
    copied = {};
    if (Result r = requireOpen(); !r)
        return r;
    if (Result r = source.requireOpen(); !r)
        return r;
    if (m_backend)
        return changed(appendOnBackend(source, key, rangeComponents, with, copied), false);
    // The source may be of an earlier layout of this file: the fields it lacks start blank.
    const int sourceFields = source.m_def->fieldCount();
    // Source's fields must be the first ones of this layout, with the same names and types: A, B
    // can be copied into A, B, C, but A, C cannot. Field numbers then mean the same in both
    // layouts, which the SQL below relies on.
    bool earlier = sourceFields <= m_def->fieldCount();
    for (int i = 0; earlier && i < sourceFields; ++i)
        earlier = source.m_def->field(i).name == m_def->field(i).name
            && source.m_def->field(i).type == m_def->field(i).type;
    if (source.m_owner != m_owner || !earlier)
        return Result::failure(Status::Error, 4,
                               {{"File", displayName()},
                                {"ErrorText", "the records are of another layout or window"},
                                {"ErrorCode", "0"}});
    if (m_readOnly)
        return Result::failure(Status::ReadOnly, 4,
                               {{"File", displayName()}, {"ErrorText", "the file is read-only"}, {"ErrorCode", "5"}});
    // Checked here since the statement writes these numbers directly, past the setters.
    for (const auto& [field, value] : with.numbers) {
        if (m_def->field(field).type == FieldType::Text)
            throw std::logic_error("appendCopies sets numbers only");
        if (Result r = m_record.checkNumber(field, value); !r)
            return r;
    }
    const Key& k = source.m_def->key(key);
    const int range = std::min(rangeComponents, static_cast<int>(k.components.size()));
    // The set numbers take the first parameters and the range those after them: two numbers and a
    // range of one component use ?1, ?2 and ?3.
    int p = 1;
    std::string columns;
    std::string values;
    const auto asRead = [this](int i) { return storedAsRead(i); };
    for (int i = 0; i < m_def->fieldCount(); ++i) {
        const auto q = sql::quoted(m_def->field(i).name);
        columns += q + ", ";
        const auto set
            = std::find_if(with.numbers.begin(), with.numbers.end(), [i](const auto& n) { return n.first == i; });
        // Set to NULL even if with.numbers names this field, so that SQLite gives each copy a
        // number of its own.
        if (i == m_def->rowIdField() && m_def->autoNumberKey() >= 0)
            values += "NULL, ";
        else if (set != with.numbers.end())
            values += "?" + std::to_string(p + static_cast<int>(set - with.numbers.begin())) + ", ";
        else if (i >= sourceFields)
            values += std::string(m_def->field(i).type == FieldType::Text ? "''" : "0") + ", ";
        else
            values += asRead(i) + ", ";
    }
    p += static_cast<int>(with.numbers.size());
    const int firstRange = p;
    std::string where = " WHERE _reserved = 0";
    for (int i = 0; i < range; ++i)
        where += " AND " + sql::quoted(m_def->field(k.components[static_cast<std::size_t>(i)]).name) + " = ?"
            + std::to_string(p++);
    // Judges the value in source, not the number that may replace it in the copy.
    if (with.skipWhenZero >= 0)
        where += " AND " + asRead(with.skipWhenZero) + " <> 0";
    // The copies are inserted in key order, so newly given numbers follow that order, with the old
    // row id deciding between equal keys.
    std::string order;
    for (std::size_t i = 0; i < k.components.size(); ++i)
        order += (i ? ", " : "") + sql::quoted(m_def->field(k.components[i]).name);
    order += ", rowid";
    const std::string from = " FROM " + sql::quoted(source.m_alias) + "." + sql::table + where;

    auto bind = [&](sqlite3_stmt* st, bool withNumbers) {
        if (withNumbers)
            for (std::size_t i = 0; i < with.numbers.size(); ++i)
                sqlite3_bind_int64(st, static_cast<int>(i) + 1, with.numbers[i].second);
        for (int i = 0; i < range; ++i) {
            const int field = k.components[static_cast<std::size_t>(i)];
            const int param = firstRange + i;
            if (m_def->field(field).type == FieldType::Text) {
                const auto t = source.m_record.text(field);
                sqlite3_bind_text(st, param, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st, param, source.m_record.number(field));
            }
        }
    };

    Result prepared;
    // The insert tells only how many rows it wrote, so those with a value other than 0 are counted
    // by a query beforehand, under the same condition.
    if (with.countNonZero >= 0) {
        // The numbers are bound unused here, so that the parameters keep their places.
        sqlite3_stmt* st
            = statement("SELECT count(*), coalesce(sum(" + asRead(with.countNonZero) + " <> 0), 0)" + from, prepared);
        if (!st)
            return prepared;
        bind(st, true);
        Result refused;
        const int rc = converting(source, st, refused);
        const std::int64_t nonZero = rc == SQLITE_ROW ? sqlite3_column_int64(st, 1) : 0;
        sqlite3_reset(st);
        // A refused value comes before SQLite's own code, because it names the record and field.
        if (!refused)
            return refused;
        if (rc != SQLITE_ROW)
            return storageFailure(statusOf(rc), 1);
        // If the counted field is itself set to a number, the copies all hold that number: with 0
        // none counts, and with 7 and 40 copies the answer is 40.
        const auto set = std::find_if(with.numbers.begin(), with.numbers.end(),
                                      [&](const auto& n) { return n.first == with.countNonZero; });
        copied.nonZero = set == with.numbers.end() ? nonZero : 0;
        if (set != with.numbers.end() && set->second != 0)
            copied.nonZero = -1;  // all of them: known once the copies are counted
    }
    sqlite3_stmt* st = statement("INSERT INTO " + sql::quoted(m_alias) + "." + sql::table + " (" + columns
                                     + "_rev, _reserved) SELECT " + values + "1, 0" + from + " ORDER BY " + order,
                                 prepared);
    if (!st)
        return prepared;
    bind(st, true);
    Result refused;
    const int rc = converting(source, st, refused);
    sqlite3_reset(st);
    if (!refused)
        return refused;
    if (rc != SQLITE_DONE)
        return statusOf(rc) == Status::Duplicate ? duplicateFailure() : storageFailure(statusOf(rc), 4);
    // Taken straight after the insert, as another write on the connection would replace the count.
    copied.records = sqlite3_changes(m_owner->m_db);
    if (copied.nonZero < 0)
        copied.nonZero = copied.records;
    return Result::success();
}

// " WHERE ..." of the records within a range of key, its parameters bound from the buffer by bindRange().
std::string RecordFile::rangeWhere(int key, int rangeComponents, std::vector<int>& fields) const
{
    // A negative key, or a range of 0 components, leaves every stored record. The fields are
    // returned in the order of their parameters, for bindRange().
    std::string where = " WHERE _reserved = 0";
    if (key >= 0) {
        const Key& k = m_def->key(key);
        for (int i = 0; i < rangeComponents && i < static_cast<int>(k.components.size()); ++i) {
            fields.push_back(k.components[static_cast<std::size_t>(i)]);
            where += " AND " + sql::quoted(m_def->field(fields.back()).name) + " = ?" + std::to_string(i + 1);
        }
    }
    return where;
}

void RecordFile::bindRange(sqlite3_stmt* st, const std::vector<int>& fields) const
{
    // Takes the values from the buffer as it is now, so it must still hold the range's values when
    // this runs.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (m_def->field(fields[i]).type == FieldType::Text) {
            const auto t = m_record.text(fields[i]);
            sqlite3_bind_text(st, static_cast<int>(i + 1), t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, static_cast<int>(i + 1), m_record.number(fields[i]));
        }
    }
}

ValueOr<std::int64_t> RecordFile::countRange(int key, int rangeComponents)
{
    if (Result r = requireOpen(); !r)
        return r;
    if (m_backend)
        return m_backend->countRange(key, rangeComponents, m_record);
    // The range is given by the buffer's values. Reserved rows aren't counted, as rangeWhere()
    // leaves them out.
    std::vector<int> fields;
    const auto where = rangeWhere(key, rangeComponents, fields);
    Result prepared;
    sqlite3_stmt* st = statement("SELECT count(*) FROM " + sql::quoted(m_alias) + "." + sql::table + where, prepared);
    if (!st)
        return prepared;
    bindRange(st, fields);
    const int rc = sqlite3_step(st);
    const std::int64_t n = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    // The failure is taken before the reset, which would clear its text.
    const Result failed = rc == SQLITE_ROW ? Result::success() : storageFailure(statusOf(rc), 1);
    sqlite3_reset(st);
    if (!failed)
        return failed;
    return n;
}

// Without cascades one delete removes the range. With them each record goes through remove(),
// which follows its relations. A backend gets the range as a list of fields and does either by
// itself.
ValueOr<std::int64_t> RecordFile::removeRange(int key, int rangeComponents)
{
    if (Result r = requireOpen(); !r)
        return r;
    if (m_readOnly)
        return Result::failure(Status::ReadOnly, 13,
                               {{"File", displayName()}, {"ErrorText", "the file is read-only"}, {"ErrorCode", "5"}});
    if (m_backend) {
        std::vector<int> fields;
        if (key >= 0 && key < static_cast<int>(m_def->keys().size())) {
            const auto& components = m_def->key(key).components;
            // As in set(), a number of components outside the key is cut to it.
            fields.assign(components.begin(),
                          components.begin() + std::clamp(rangeComponents, 0, static_cast<int>(components.size())));
        }
        auto removed = m_backend->removeMatching(fields, m_record, backendRelations());
        changed(removed ? Result::success() : removed.result(), true);
        return removed;
    }
    pause();
    const bool cascades = std::any_of(m_relations.begin(), m_relations.end(),
                                      [](const auto& r) { return r.second.onDelete == RelationAction::Cascade; });
    if (cascades) {
        // Each record's deletes reach its records in the other files.
        const Record range = m_record;
        std::int64_t removed = 0;
        while (true) {
            // next() overwrites the buffer from which set() takes the range, so the range's values
            // are put back before each turn and once more at the end.
            m_record = range;
            if (Result r = set(key, Position::AtBuffer, rangeComponents); !r)
                return r;
            Result read = next();
            // Lets go of the read before remove() opens its transaction and deletes.
            pause();
            if (!read) {
                if (read.status() != Status::EndOfFile && read.status() != Status::NotFound)
                    return read;
                break;
            }
            if (Result r = remove(); !r)
                return r;
            ++removed;
        }
        m_record = range;
        return removed;
    }
    Transaction tx(*m_owner, {this});
    if (!tx.begun())
        return tx.begun();
    std::vector<int> fields;
    const auto where = rangeWhere(key, rangeComponents, fields);
    Result prepared;
    sqlite3_stmt* st = statement("DELETE FROM " + sql::quoted(m_alias) + "." + sql::table + where, prepared);
    if (!st)
        return prepared;
    bindRange(st, fields);
    const int rc = sqlite3_step(st);
    const Result failed = rc == SQLITE_DONE ? Result::success() : storageFailure(statusOf(rc), 13);
    sqlite3_reset(st);
    if (!failed)
        return failed;
    // Read before the commit, while the delete is still the connection's latest change.
    const std::int64_t removed = sqlite3_changes64(m_owner->m_db);
    if (Result r = tx.commit(); !r)
        return r;
    return removed;
}

// Deletes stored and reserved rows alike and follows no relations. A station whose reserved row
// goes with them has its record numbered anew by insert().
Result RecordFile::empty()
{
    if (Result r = requireOpen(); !r)
        return r;
    if (m_backend) {
        const auto removed = m_backend->removeMatching({}, m_record, {});
        return changed(removed ? Result::success() : removed.result(), false);
    }
    pause();
    Transaction tx(*m_owner, {this});
    if (!tx.begun())
        return tx.begun();
    Result prepared;
    sqlite3_stmt* st = statement("DELETE FROM " + sql::quoted(m_alias) + "." + sql::table, prepared);
    if (!st)
        return prepared;
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        return storageFailure(statusOf(rc), 13);
    return tx.commit();
}

Result RecordFile::lock() { return lock(m_owner->lockWait()); }

// Holds the owner's transaction open until unlock(). Locks aren't counted: a second lock()
// succeeds without effect, and one unlock() ends it.
Result RecordFile::lock(std::chrono::milliseconds wait)
{
    if (Result r = requireOpen(); !r)
        return r;
    if (m_locked)
        return Result::success();
    if (m_backend) {
        Result r = m_backend->lock(wait);
        m_locked = r.ok();
        return r;
    }
    pause();
    // SQLite waits for another station by the busy timeout, so wait is set for this one begin and
    // the owner's usual time put back afterwards, whether or not it succeeded.
    sqlite3_busy_timeout(m_owner->m_db, static_cast<int>(wait.count()));
    Result r = m_owner->begin({this});
    sqlite3_busy_timeout(m_owner->m_db, static_cast<int>(m_owner->lockWait().count()));
    if (!r)
        return r;
    m_locked = true;
    return Result::success();
}

Result RecordFile::unlock()
{
    if (!m_locked)
        return Result::success();
    // From here the handle counts as unlocked, whatever the commit returns.
    m_locked = false;
    if (m_backend)
        return m_backend->unlock();
    return m_owner->commit();
}

// Passes the outcome of a backend call through and, after a success, reports the file as changed.
// With cascades the directly related files are reported too, without asking whether any of their
// records were touched.
Result RecordFile::changed(Result written, bool cascades)
{
    if (!written)
        return written;
    m_owner->changedOnBackend(noticeName(pathOnDisk(m_path)));
    if (cascades)
        for (const auto& [many, relation] : m_relations)
            m_owner->changedOnBackend(noticeName(pathOnDisk(many->m_path)));
    return written;
}

// A null m_backend means that the file is an SQLite table; the methods choose their way by it. The
// backend's object belongs to one layout, so relayout() makes it again.
void RecordFile::makeBackend()
{
    m_backend = m_owner && m_owner->m_backend ? m_owner->m_backend->file(*m_def) : nullptr;
}

// Describes the cascades for a backend, which runs them itself, as a tree of this file's relations
// and theirs. The entries point into m_relations, so the result is good for the call it is made
// for and not beyond a change of the relations.
std::vector<BackendRelation> RecordFile::backendRelations(int depth) const
{
    // Deeper than the cascades go (they refuse past 8): relations that loop end here.
    std::vector<BackendRelation> related;
    if (depth > 9)
        return related;
    for (const auto& [many, relation] : m_relations)
        related.push_back({many->m_backend.get(), &relation, many->backendRelations(depth + 1)});
    return related;
}

// Steps the backend's own position and then makes the record look as a narrow read from disk
// would.
Result RecordFile::stepOnBackend(bool forward)
{
    if (!m_cursor)
        return Result::failure(Status::Error, 1,
                               {{"File", displayName()}, {"ErrorText", "no position was set"}, {"ErrorCode", "0"}});
    Result r = forward ? m_backend->next(m_record) : m_backend->previous(m_record);
    // With no fields chosen, or after a failure, the buffer is left as the backend filled it.
    if (!r || m_readFields.empty())
        return r;
    // As on disk: only the fields asked for and the key's components.
    std::vector<bool> wanted(static_cast<std::size_t>(m_def->fieldCount()), false);
    for (int f : m_readFields)
        wanted[static_cast<std::size_t>(f)] = true;
    for (int f : m_def->key(m_cursor->key).components)
        wanted[static_cast<std::size_t>(f)] = true;
    // The backend filled the whole record; the fields not asked for are blanked, so that callers
    // see the same as from a file on disk.
    for (int i = 0; i < m_def->fieldCount(); ++i) {
        if (wanted[static_cast<std::size_t>(i)])
            continue;
        if (m_def->field(i).type == FieldType::Text)
            m_record.assignText(i, {});
        else
            m_record.assignNumber(i, 0);
    }
    return r;
}

// Does what appendCopies() does in SQL by way of memory: reads the range, builds the copies and
// hands them over in one append.
Result RecordFile::appendOnBackend(RecordFile& source, int key, int rangeComponents, const CopyWith& with,
                                   Copied& copied)
{
    const int sourceFields = source.m_def->fieldCount();
    bool earlier = sourceFields <= m_def->fieldCount();
    for (int i = 0; earlier && i < sourceFields; ++i)
        earlier = source.m_def->field(i).name == m_def->field(i).name
            && source.m_def->field(i).type == m_def->field(i).type;
    if (source.m_owner != m_owner || !source.m_backend || !earlier)
        return Result::failure(Status::Error, 4,
                               {{"File", displayName()},
                                {"ErrorText", "the records to copy are of another layout or window"},
                                {"ErrorCode", "0"}});
    std::vector<Record> copies;
    // The records are read into a buffer of our own, so source's buffer keeps the values that
    // describe the range.
    Record read(*source.m_def);
    // Every record of the range, in key order (the source handle's position on the server is spent).
    if (Result r = source.m_backend->set(key, Position::First, rangeComponents, source.m_record); !r)
        return r;
    while (true) {
        Result r = source.m_backend->next(read);
        if (r.status() == Status::EndOfFile || r.status() == Status::NotFound)
            break;
        if (!r)
            return r;
        // Asked of the record as read, before with.numbers may put another value in that field.
        if (with.skipWhenZero >= 0 && read.number(with.skipWhenZero) == 0)
            continue;
        // Starts blank, so the fields that an earlier layout lacks stay blank or 0.
        Record copy(*m_def);
        for (int i = 0; i < sourceFields; ++i) {
            if (m_def->field(i).type == FieldType::Text)
                copy.assignText(i, read.text(i));
            else
                copy.assignNumber(i, read.number(i));
        }
        for (const auto& [field, number] : with.numbers)
            copy.assignNumber(field, number);
        // Counted after the numbers are set, so a field set to 7 counts in each copy and one set
        // to 0 in none, as in the copy on disk.
        if (with.countNonZero >= 0 && copy.number(with.countNonZero) != 0)
            ++copied.nonZero;
        copies.push_back(std::move(copy));
    }
    // nonZero was counted while the copies were built; as none was stored, the counts go back to
    // their start.
    if (Result r = m_backend->append(copies); !r) {
        copied = {};
        return r;
    }
    copied.records = static_cast<std::int64_t>(copies.size());
    return Result::success();
}

}  // namespace nr4::records
