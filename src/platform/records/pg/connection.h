#pragma once

#include "platform/records/pg/setting.h"
#include "platform/records/result.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace nr4::records::pg {

// One statement's outcome, freed with it.
class Rows {
public:
    Rows() = default;
    explicit Rows(pg_result* result)
        : m_result(result)
    {
    }
    ~Rows();
    Rows(Rows&& other) noexcept;
    Rows& operator=(Rows&& other) noexcept;
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    // The statement ran (with or without rows).
    bool ok() const;
    int count() const;
    bool isNull(int row, int column) const;
    std::string_view text(int row, int column) const;
    std::int64_t number(int row, int column) const;  // a column the server types as a whole number
    // Of a failure: the SQLSTATE, the server's message, the constraint refused.
    std::string state() const;
    std::string message() const;
    std::string constraint() const;
    pg_result* get() const { return m_result; }

private:
    pg_result* m_result = nullptr;
};

// A value bound to a statement, as text; nothing is NULL.
using Param = std::optional<std::string>;

// One session on the database server, with the schema of a data directory.
// Statements are prepared on the server once and kept. Used by one thread at a time.
class Connection {
public:
    // Connects and makes the setting's schema the session's. A server that
    // cannot be reached, refuses the login or lacks the schema is refused
    // with message 26 naming the server (never its password).
    static Result open(const ConnectionSetting& setting, std::unique_ptr<Connection>& connection,
                       std::chrono::milliseconds lockWait = std::chrono::milliseconds(10000));
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    pg_conn* handle() const { return m_conn; }
    const std::string& schema() const { return m_schema; }
    const std::string& shown() const { return m_shown; }
    std::chrono::milliseconds lockWait() const { return m_lockWait; }
    // An identifier quoted by libpq, and a table of the schema so quoted.
    std::string quoted(std::string_view identifier) const;
    std::string qualified(std::string_view table) const;

    // A statement prepared once on the server and run with params.
    Rows run(const std::string& sql, const std::vector<Param>& params = {});
    // A statement run as it is (no parameters, not kept).
    Rows runPlain(const std::string& sql);

    // The failure of a statement as a record layer Result with message, for
    // the file named so.
    Result failure(const Rows& rows, int message, const std::string& file) const;

    // One transaction: all of its changes or none. Transactions nest.
    Result begin();
    Result commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // Advisory locks of the server, so keyed that no other object of the
    // database shares them. A whole-file lock is the session's (released at
    // unlock or when the process ends); a shared one is the transaction's.
    static std::int64_t lockKey(std::uint32_t objectId, int kind);
    Result lockSession(std::int64_t key, std::chrono::milliseconds wait, const std::string& file);
    Result unlockSession(std::int64_t key, const std::string& file);
    // Waits lockWait for a session lock elsewhere; held until the transaction ends.
    Result lockForTransaction(std::int64_t key, bool shared, const std::string& file);

private:
    Connection() = default;
    // A lock wait of wait (0: not at all) for the statement, in a savepoint
    // when a transaction is open so that a timeout does not end it.
    Rows waiting(const std::string& sql, const std::vector<Param>& params, std::chrono::milliseconds wait);

    pg_conn* m_conn = nullptr;
    std::string m_schema;
    std::string m_shown;
    std::chrono::milliseconds m_lockWait{10000};
    std::unordered_map<std::string, std::string> m_prepared;  // text -> name on the server
    int m_depth = 0;
    // Transaction locks taken, with the depth that took them: a savepoint
    // rolled back gives its own back.
    std::map<std::pair<std::int64_t, bool>, int> m_transactionLocks;  // key, shared
};

}  // namespace nr4::records::pg
