#pragma once

#include "platform/records/owner.h"
#include "platform/records/record_file.h"
#include "store/file_names.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>

namespace nr4::store {

// The record files of one window or job: one owner, a handle per file, each
// opened at its place with its creation rule, and through its relations so
// that deleting a payer reaches its recipients.
class FileSet {
public:
    explicit FileSet(std::function<FileNames()> names, records::OwnerOptions options = {});
    ~FileSet();

    records::Owner& owner() { return m_owner; }
    // The names the files are opened by, as of now.
    FileNames names() const { return m_names(); }
    // The handle of a file, opened or not.
    records::RecordFile& file(FileId id);
    records::Record& record(FileId id) { return file(id).record(); }

    // Opens the file (counted) and the many side of its cascading relations,
    // creating it when missing if the file is one that is created.
    records::Result open(FileId id);
    // The same with the creation rule and key repair given by the caller.
    records::Result open(FileId id, records::OpenMode mode, records::KeyRepair repair);
    // The file alone, without the files of its relations: to look at one
    // file (its own failure); not for changing records. Closed with handle's close().
    records::Result openAlone(FileId id);
    records::Result openAlone(FileId id, records::OpenMode mode, records::KeyRepair repair);
    void close(FileId id);

private:
    std::function<FileNames()> m_names;
    records::Owner m_owner;
    std::map<FileId, std::unique_ptr<records::RecordFile>> m_files;
};

}  // namespace nr4::store
