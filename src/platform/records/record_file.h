#pragma once

#include "platform/records/file_def.h"
#include "platform/records/record.h"
#include "platform/records/result.h"
#include "platform/records/value_or.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;
struct sqlite3_value;

namespace nr4::records {

class FileBackend;
struct BackendRelation;
class Owner;

enum class OpenMode { CreateIfMissing, MustExist };

// Where a record file named so lives: a name without an extension gets ".TPS".
std::filesystem::path pathOnDisk(std::filesystem::path name);
// A damaged or missing key: rebuilt at once (with notice 30), or reported as
// Status::KeysInvalid so that the caller can ask first.
enum class KeyRepair { Rebuild, Report };
enum class Position { First, Last, AtBuffer };

// One owner's handle on one record file: its own buffer, open count, position
// and statements. Two handles on the same file (a second handle, another
// window) share the file and nothing else.
class RecordFile {
public:
    RecordFile(Owner& owner, const FileDef& def);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const FileDef& def() const { return *m_def; }
    // Lays the closed handle out as def, a layout of the same file (a later
    // year's, with fields added): the buffer and the read fields start anew.
    void relayout(const FileDef& def);
    Owner& owner() const { return *m_owner; }
    Record& record() { return m_record; }
    const Record& record() const { return m_record; }

    // The name on disk, read when the file is opened; a name without an
    // extension gets ".TPS".
    void setPath(std::filesystem::path path) { m_path = std::move(path); }
    const std::filesystem::path& path() const { return m_path; }
    std::string displayName() const;

    // Opening is counted: the file closes at the last close.
    Result open(OpenMode mode = OpenMode::CreateIfMissing, KeyRepair repair = KeyRepair::Rebuild);
    void close();
    bool isOpen() const { return m_openCount > 0; }
    int openCount() const { return m_openCount; }
    bool readOnly() const { return m_readOnly; }

    // Declares that deleting (or re-keying) a record of this file acts on
    // records of many, a handle of the same owner that must be open when a
    // record is removed or changed (destroyed, it drops out of the relation).
    // Links naming unknown fields, cascading without links, or a handle of
    // another owner, throw.
    void relate(RecordFile& many, const RelationDef& relation);

    // Clears the buffer, sets the defaults and, where the file numbers its
    // records, reserves the next id at once so no other window takes it. An id
    // still reserved by this handle is given back first.
    Result prime();
    // Gives a reserved id back when the new record is not inserted after all
    // (closing the file does so too).
    Result abandonInsert();

    Result insert();
    Result change();
    Result remove();

    // Reads the record whose key equals the buffer's values of the key's components.
    Result fetch(int key);
    Result fetch(std::string_view keyName) { return fetch(m_def->keyIndex(keyName)); }

    // Positions on a key for reading with next() and previous(): at the first
    // or last record, or at the buffer's values of the key's components.
    // A range keeps reading to the records whose first rangeComponents
    // components equal the buffer's values (one payer's recipients).
    Result set(int key, Position from = Position::First, int rangeComponents = 0);
    Result next();
    Result previous();
    // Drops the position's statement so that no read lock is held between pages
    // (the read goes on from there with the same caches).
    void pause();
    // next() and previous() then load only these fields (and the components of
    // the key read), for long reads that need a few values of each record; the
    // other fields are left blank. Empty: every field.
    void setReadFields(std::vector<int> fields);

    // Appends to this file copies of the records of source (a file of the same
    // layout, or of an earlier one whose missing fields start blank, on the same owner) within a range of key (see
    // set(), with source's buffer), in key order, numbered anew where the file numbers its records. One statement: far
    // faster than reading and inserting each.
    struct CopyWith {
        std::vector<std::pair<int, std::int64_t>> numbers;  // fields set to these values in every copy
        int skipWhenZero = -1;  // records whose field is 0 are left out; -1: none
        int countNonZero = -1;  // counted: copies whose field is not 0; -1: none
    };
    struct Copied {
        std::int64_t records = 0;
        std::int64_t nonZero = 0;
    };
    Result appendCopies(RecordFile& source, int key, int rangeComponents, const CopyWith& with, Copied& copied);

    ValueOr<std::int64_t> count();
    // Records within a range of the key (see set()), with the buffer's values.
    ValueOr<std::int64_t> countRange(int key, int rangeComponents);
    // Removes the records within a range of the key (see set()), with the
    // buffer's values, in one statement where no delete cascades from this
    // file; the number removed.
    ValueOr<std::int64_t> removeRange(int key, int rangeComponents);
    Result empty();

    // Whole-file lock against other owners and stations; held until unlock().
    Result lock(std::chrono::milliseconds wait);
    Result lock();
    Result unlock();
    bool locked() const { return m_locked; }

    // The values the user tried to save when a change was refused because the
    // record changed elsewhere; the buffer then holds the other values.
    const Record* refusedChanges() const { return m_refused.get(); }

    const std::string& alias() const { return m_alias; }

    // The one conversion of a value stored in field of the record with this
    // row id into what the field holds: a number into number, a text into
    // text (valid while value is). What no read may take (a text or a
    // fraction where a number belongs, a number outside the field, binary
    // data) is refused with message 111, by every read and every copy.
    Result convertStored(sqlite3_value* value, int field, std::int64_t rowId, std::int64_t& number,
                         std::string_view& text) const;

private:
    friend class Owner;
    struct Cursor {
        int key = -1;
        int range = 0;
        Position from = Position::First;
        bool haveLast = false;  // m_lastRead holds the key values of the last record read
        int rowsThisPage = 0;
        int rowsWatched = 0;  // rows read since the owner's cache misses were last looked at
        int missesWatched = 0;
        Record startValues;  // the buffer when the position was set: range and start values
        explicit Cursor(const FileDef& def)
            : startValues(def)
        {
        }
    };

    Result requireOpen() const;
    void layOut();
    void ownerGone();
    // A statement kept for reuse; nothing, and prepared tells why, when it cannot be prepared.
    sqlite3_stmt* statement(const std::string& sql, Result& prepared);
    void finalizeStatements();
    Result storageFailure(Status status, int message) const;
    Result duplicateFailure() const;
    int bindFields(sqlite3_stmt* st, int first) const;
    Result loadRow(sqlite3_stmt* st, Record& into) const;
    Result loadReadFields(sqlite3_stmt* st, Record& into) const;
    // What the one conversion of stored values holds a field to.
    struct StoredShape {
        bool text = false;
        bool date = false;
        std::int64_t low = 0;
        std::int64_t high = 0;
    };
    bool takeStored(sqlite3_value* value, int field, std::int64_t& number, std::string_view& text) const;
    // False: the stored value is refused (storedValueFailure tells why).
    // appending: into's texts are being laid out anew, one after the other.
    bool loadValue(sqlite3_stmt* st, Record& into, int field, int column, bool appending) const;
    Result storedValueFailure(sqlite3_value* value, int field, std::int64_t rowId) const;
    Result step(bool forward);
    void watchScattering(Cursor& c);
    void endLongRead();
    int converting(const RecordFile& source, sqlite3_stmt* st, Result& refused);
    std::string plainStored(int field) const;
    std::string rangeWhere(int key, int rangeComponents, std::vector<int>& fields) const;
    void bindRange(sqlite3_stmt* st, const std::vector<int>& fields) const;
    std::string storedAsRead(int field) const;
    Result fetchByRowId(std::int64_t rowId, Record& into, bool& found);
    Result deleteCascades(const Record& removed, int depth);
    Result updateCascades(const Record& before);
    // Of a handle whose owner keeps its files elsewhere (see backend.h).
    void makeBackend();
    std::vector<BackendRelation> backendRelations(int depth = 0) const;
    Result stepOnBackend(bool forward);
    // Tells of a write's change, and of those of the relations' files it may cascade to.
    Result changed(Result written, bool cascades);
    Result appendOnBackend(RecordFile& source, int key, int rangeComponents, const CopyWith& with, Copied& copied);

    Owner* m_owner;
    const FileDef* m_def;
    Record m_record;
    std::filesystem::path m_path;
    std::string m_alias;
    int m_openCount = 0;
    bool m_readOnly = false;
    bool m_locked = false;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    std::vector<StoredShape> m_shapes;  // per field
    std::string m_columns;  // rowid, _rev, fields
    std::vector<int> m_readFields;  // what next()/previous() load; empty: all
    std::vector<int> m_loadedFields;  // those and the position's key components
    std::string m_readColumns;  // rowid, _rev, the loaded fields
    std::string m_insertTemplate;  // "%S" stands for the file's schema
    std::string m_updateTemplate;
    std::string m_insertSql;
    std::string m_updateSql;
    std::vector<std::pair<RecordFile*, RelationDef>> m_relations;
    std::int64_t m_reservedId = 0;  // the id prime() reserved and no insert has used yet
    std::unique_ptr<Cursor> m_cursor;
    std::unique_ptr<Record> m_lastRead;
    std::unique_ptr<Record> m_refused;
    sqlite3_stmt* m_cursorStatement = nullptr;
    bool m_cursorForward = true;
    bool m_longRead = false;  // the file is held for a long read of this handle
    std::unique_ptr<FileBackend> m_backend;  // the file is kept there, not on disk
};

}  // namespace nr4::records
