#pragma once

#include "platform/records/file_def.h"
#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "platform/records/result.h"
#include "platform/records/value_or.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nr4::records {

// A handle's record file kept elsewhere than in a file on disk: RecordFile
// hands its public operations to it, with its own buffer.
class FileBackend;

// A relation of a handle: the backend of its many side, the relation, and the
// many side's own relations.
struct BackendRelation {
    FileBackend* many = nullptr;
    const RelationDef* relation = nullptr;
    std::vector<BackendRelation> nested;
};

class FileBackend {
public:
    virtual ~FileBackend() = default;
    using Related = BackendRelation;

    virtual const FileDef& def() const = 0;
    virtual std::string displayName() const = 0;
    virtual Result open(const std::string& fileName, OpenMode mode) = 0;
    virtual void close() = 0;
    // The id of a record not yet inserted, reserved against other stations
    // (the buffer's identity says so), and given back.
    virtual Result reserve(Record& record) = 0;
    virtual Result release(std::int64_t rowId) = 0;
    // Stores the record, under its reserved id where it has one.
    virtual Result insert(Record& record) = 0;
    virtual Result change(Record& record, Record* refused, const std::vector<Related>& relations) = 0;
    virtual Result remove(Record& record, const std::vector<Related>& relations) = 0;
    virtual Result fetch(int key, Record& record) = 0;
    virtual Result set(int key, Position from, int rangeComponents, const Record& start) = 0;
    virtual Result next(Record& into) = 0;
    virtual Result previous(Record& into) = 0;
    virtual ValueOr<std::int64_t> countRange(int key, int rangeComponents, const Record& values) = 0;
    // Removes the records whose fields hold values (all of them when none),
    // what hangs on them by relations first; the number removed.
    virtual ValueOr<std::int64_t> removeMatching(const std::vector<int>& fields, const Record& values,
                                                 const std::vector<Related>& relations)
        = 0;
    // Appends copies of records (read from another file), numbered anew where the file numbers its records.
    virtual Result append(std::vector<Record>& records) = 0;
    // Keeps other stations' whole-file locks out until the owner's transaction ends.
    virtual Result lockForTransaction() = 0;
    virtual Result lock(std::chrono::milliseconds wait) = 0;
    virtual Result unlock() = 0;
};

// What an owner keeps elsewhere than on disk: one session holding its handles'
// files and its transactions.
class OwnerBackend {
public:
    virtual ~OwnerBackend() = default;
    virtual std::unique_ptr<FileBackend> file(const FileDef& def) = 0;
    virtual Result begin() = 0;
    virtual Result commit() = 0;
    virtual void rollback() = 0;
};

}  // namespace nr4::records
