#pragma once

#include "platform/records/file_def.h"
#include "platform/records/pg/connection.h"
#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "platform/records/result.h"
#include "platform/records/value_or.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nr4::records::pg {

// A record file as a table of the connection's schema, named after the file
// (without its extension), laid out by the same declarations as a file on
// disk: a column per field, the row id, _rev and _reserved, each key an index
// in the NR4 key order. The schema's table nr4_layout holds each file's
// layout signature, by which a table of another layout is refused and one of
// the layout before its added fields gains them.
class Table {
public:
    Table(Connection& connection, const FileDef& def, std::string fileName);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const FileDef& def() const { return *m_def; }
    const std::string& name() const { return m_name; }
    // The file as messages name it: its name and the connection's.
    std::string displayName() const;

    // Creates the table with its keys, or holds an existing one against the
    // layout; a missing key is built again (notice 30).
    Result open(OpenMode mode = OpenMode::CreateIfMissing);
    bool isOpen() const { return m_oid != 0; }

    // Reserves the next id for a record not yet inserted, as a row no read
    // sees, so that no other station takes it (the id field and the buffer's
    // identity are set); insert() then stores the record under it, and
    // release() gives it back.
    Result reserve(Record& record);
    Result release(std::int64_t rowId);
    // Stores a new record: numbered highest plus one where the file numbers
    // its records (the id field and the buffer's identity are set).
    Result insert(Record& record);
    // Saves the buffer over the record it was read from. When another
    // station saved or deleted it since, nothing is stored (message 8 or 9):
    // the buffer then holds their values and refused, when given, the user's.
    Result change(Record& record, Record* refused = nullptr);
    Result remove(Record& record);
    // Reads the record as stored that record was read from (message 9 when
    // another station deleted it).
    Result fetchStored(const Record& record, Record& stored);
    // Reads the record whose key equals the buffer's values of the key's components.
    Result fetch(int key, Record& record);

    // Reading in a key's order as RecordFile::set(), next() and previous()
    // do, from start's values, a page at a time: each page is one statement
    // that goes on after the last record read, so no statement stays open
    // between pages.
    Result set(int key, Position from, int rangeComponents, const Record& start);
    Result next(Record& into);
    Result previous(Record& into);

    ValueOr<std::int64_t> count();
    // Records within a range of the key (see set()), with values' values.
    ValueOr<std::int64_t> countRange(int key, int rangeComponents, const Record& values);

    // The records whose fields hold the given values (in the key order's
    // sense), every record when no field is given: read, removed (the number
    // removed), or given the new values of the same fields.
    Result matching(const std::vector<int>& fields, const std::vector<Param>& values, std::vector<Record>& found);
    ValueOr<std::int64_t> removeMatching(const std::vector<int>& fields, const std::vector<Param>& values);
    ValueOr<std::int64_t> changeMatching(const std::vector<int>& fields, const std::vector<Param>& values,
                                         const std::vector<Param>& newValues);

    // Appends the records in one COPY, all or none, numbered anew where the
    // file numbers its records (their id fields are set).
    Result copyIn(std::vector<Record>& records);

    // Within the session's open transaction: waits for another station's
    // whole-file lock and keeps it out until the transaction ends, as a write does.
    Result lockForTransaction();

    // The whole-file lock against other stations, held by the session until
    // unlock() or until the process ends: waits wait for another station's,
    // then fails as Status::Locked. Every write waits for it (lockWait) too.
    Result lock(std::chrono::milliseconds wait);
    Result lock();
    Result unlock();
    bool locked() const { return m_locked; }

    static constexpr int rowsPerPage = 500;

private:
    struct Cursor {
        int key = -1;
        int range = 0;
        Position from = Position::First;
        Record start;
        Record last;  // the key values and row id of the last record read
        bool haveLast = false;
        bool forward = true;
        Rows page;
        int at = 0;
        bool pageWasLast = false;
        explicit Cursor(const FileDef& def)
            : start(def)
            , last(def)
        {
        }
    };

    std::string rowIdColumn() const;
    std::string column(int field) const;
    // Inserts the record's values, numbered highest plus one where numbered,
    // returning its row id.
    Rows insertRow(const Record& record, bool numbered, bool reserved);
    std::string keyExpression(int field) const;
    std::string keyParameter(int field, int number) const;
    Param value(const Record& record, int field) const;
    Result loadRow(const Rows& rows, int row, Record& into) const;
    Result storedValueFailure(int field, std::int64_t rowId, const std::string& what) const;
    Result duplicateFailure(const Rows& refused) const;
    std::string matchWhere(const std::vector<int>& fields, int firstParam) const;
    Result writing();  // begins a transaction that waits for the whole-file lock
    Result finish(Result outcome);  // commits it, or rolls it back on a failure
    Result fetchById(std::int64_t rowId, Record& into, bool& found);
    Result step(bool forward, Record& into);
    std::string indexName(const Key& key) const;
    std::string indexSql(const Key& key) const;
    bool isRowIdKey(const Key& key) const;
    Result create();
    Result schemaObjects(const std::string& file);
    Result checkLayout(std::uint32_t oid, const std::string& file);
    Result checkTable(std::uint32_t oid, int fields) const;
    Result addLaterFields(std::uint32_t oid);
    Result buildMissingKeys(std::uint32_t schemaOid, bool& rebuilt);

    Connection* m_db;
    const FileDef* m_def;
    std::string m_fileName;
    std::string m_name;
    std::string m_table;  // schema-qualified and quoted
    std::string m_columns;  // row id, _rev, fields
    std::uint32_t m_oid = 0;
    bool m_locked = false;
    std::unique_ptr<Cursor> m_cursor;
};

}  // namespace nr4::records::pg
