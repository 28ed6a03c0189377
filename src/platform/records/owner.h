#pragma once

#include "platform/records/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace nr4::records {

class FileDef;
class OwnerBackend;
class RecordFile;

struct OwnerOptions {
    // How long a lock held by another station is waited for.
    std::chrono::milliseconds lockWait{10000};
    // Page cache of a file while a transaction writes it, in kilobytes: the
    // changed pages stay in memory up to this size, and only a transaction
    // larger than it writes (and journals) pages before its commit.
    int writeCacheKb = 65536;
    // How much of each file is read through a memory map, in kilobytes (0:
    // none). A long read in key order then fetches its pages without a call
    // into the system, but every page touched counts in resident memory, so
    // files are not mapped whole unless asked (a long read maps what it may,
    // see longReadKb).
    int mapKb = 0;
    // How much of a file a read in key order may hold in memory while it
    // visits the records out of the order they were stored in, in kilobytes:
    // each page is then read from the system once, not once for nearly every
    // record. A file on a local disk is mapped that far; any other gets a page
    // cache of that size, since a failed read of a mapped file could not be
    // told as an error (it stops the program). Given back when the read ends.
    int longReadKb = 32768;
    // Whether such a read may map a file on a local disk; else its cache grows.
    bool mapLongReads = true;
    // Where the owner's record files are kept when not in files on disk: made
    // once per owner, with lockWait (see records/pg/backend.h). Empty: on disk.
    std::function<std::unique_ptr<OwnerBackend>(std::chrono::milliseconds lockWait)> backend;
};

// Whether the file lies on a local disk (false where that cannot be told).
bool onLocalDisk(const std::filesystem::path& file);

// What one window or job holds: its own connection to the record files it has
// open, so that its buffers, positions and transactions are its own. An owner
// is used by one thread at a time. Destroying it closes its handles' files
// (uncommitted work is rolled back); the handles can then only be destroyed.
class Owner {
public:
    explicit Owner(OwnerOptions options = {});
    ~Owner();
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    std::chrono::milliseconds lockWait() const { return m_options.lockWait; }

    // One transaction over several files: all of its changes are made, or none.
    // The files named are locked for writing at once (waiting lockWait for
    // another station); files changed later in the transaction are locked when
    // first written. Transactions nest; only the outermost commit makes the
    // changes durable.
    Result begin(std::initializer_list<RecordFile*> writes = {});
    Result begin(const std::vector<RecordFile*>& writes);
    Result commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // The files the open transaction writes, as its messages name them.
    const std::string& transactionFiles() const { return m_transactionFiles; }

    // Number of files attached to the connection (for tests of open counting).
    int attachedFiles() const;
    // The page cache the file has now, and how much of it may be mapped, in
    // kilobytes (for tests of the caches).
    int cacheKb(const RecordFile& file) const;
    int mappedKb(const RecordFile& file) const;

    // For the SQL function of the one conversion of stored values.
    const RecordFile* convertingFile() const { return m_converting; }
    void refuseStoredValue(Result refused)
    {
        if (m_refusedValue.ok())
            m_refusedValue = std::move(refused);
    }

private:
    friend class RecordFile;
    struct Attachment {
        std::string alias;
        std::filesystem::path path;
        int users = 0;
        bool readOnly = false;
        bool local = false;  // on a local disk, and mapping takes: a long read maps it
    };

    Result attach(const std::filesystem::path& path, bool createIfMissing, bool rebuildKeys, const FileDef& def,
                  std::string& alias, bool& readOnly);
    void release(const std::string& alias);
    Result lockForWrite(const RecordFile& file);
    // mayLayOut: the file may be given its layout when it has none (a new
    // file, or an empty one of a kind that is created); otherwise such a
    // file is refused as damaged.
    Result prepareSchema(const std::string& alias, const FileDef& def, const std::string& fileName, bool rebuildKeys,
                         bool mayLayOut);
    // fields: how many of the layout's first fields the table must hold; -1 all.
    Result checkTable(const std::string& alias, const FileDef& def, const std::string& fileName, int fields = -1);
    // A file laid out before the layout's added fields: gains them, or nothing.
    Result addLaterFields(const std::string& alias, const FileDef& def, const std::string& fileName);
    void closeIfUnused();
    // Pages the connection has read from the system since it opened.
    int cacheMisses() const;
    void longReadBegan(const RecordFile& file);
    void longReadEnded(const RecordFile& file);
    // Sets the file's page cache for what it is used for now.
    void applyCache(const std::string& alias);
    // Whether a long read of the file maps it.
    bool mapsLongRead(const std::string& alias) const;
    std::int64_t pragmaValue(const RecordFile& file, const char* name) const;
    // The connection's hooks: the files whose records a transaction changed,
    // told to the listeners of file_changes.h as it commits.
    static void rowChanged(void* owner, int operation, const char* database, const char* table, long long row);
    static int committing(void* owner);
    static void rolledBack(void* owner);

    OwnerOptions m_options;
    // The file whose stored values a statement converts through the SQL
    // function of the one conversion, and the first value it refused.
    const RecordFile* m_converting = nullptr;
    Result m_refusedValue;
    sqlite3* m_db = nullptr;
    std::vector<Attachment> m_attachments;
    int m_nextAlias = 1;
    int m_depth = 0;
    std::set<std::string> m_writeLocked;
    std::set<std::string> m_changedAliases;
    std::map<std::string, int> m_longReads;  // handles in a long read, by file
    void restoreReadCaches();
    std::string m_transactionFiles;
    std::vector<RecordFile*> m_handles;  // every handle made on this owner, open or not
    std::unique_ptr<OwnerBackend> m_backend;  // the files are kept there, not on disk
    // Files (as notices name them) whose records the open transaction changed there.
    std::set<std::filesystem::path> m_backendChanges;
    void changedOnBackend(const std::filesystem::path& file);
};

// Rolls back unless committed.
class Transaction {
public:
    Transaction(Owner& owner, std::initializer_list<RecordFile*> writes);
    Transaction(Owner& owner, const std::vector<RecordFile*>& writes);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const Result& begun() const { return m_begun; }
    Result commit();

private:
    Owner& m_owner;
    Result m_begun;
    bool m_active = false;
    std::string m_files;  // for a message after the transaction ended
};

}  // namespace nr4::records
