/*
 * Opens one libpq session for a schema, runs prepared or plain statements on it, and turns a
 * failed one into a record layer Result. open() hands the session over once the server, its
 * encoding, the schema and the search path are all in order. Transactions nest through m_depth:
 * the first level is a real transaction and deeper ones are savepoints. Transaction locks are
 * noted with the depth that took them, so commit() and rollback() keep the note in step with the
 * server. The lock calls first try without waiting, and go through waiting() only when another
 * session holds the lock.
 */
#include "platform/records/pg/connection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace nr4::records::pg {
namespace {

// libpq ends its error messages with a line break, which would otherwise land in the middle of the
// composed message texts.
std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

Status statusOfState(const std::string& state)
{
    // 23505 is the server's unique violation. Table tests for the same code to name the key that
    // collided.
    if (state == "23505")
        return Status::Duplicate;
    // A lock not had in time, or a deadlock or conflict the server broke.
    if (state == "55P03" || state == "40P01" || state == "40001")
        return Status::Locked;
    // A read-only transaction and a missing privilege both mean that the user may read but not
    // write here.
    if (state == "25006" || state == "42501")
        return Status::ReadOnly;
    return Status::Error;
}

// Without a processor of its own, libpq prints notices to stderr, for example the one that CREATE
// TABLE IF NOT EXISTS sends when the table is there.
void ignoreNotice(void*, const char*) { }

}  // namespace

Rows::~Rows()
{
    if (m_result)
        PQclear(m_result);
}

Rows::Rows(Rows&& other) noexcept
    : m_result(std::exchange(other.m_result, nullptr))
{
}

Rows& Rows::operator=(Rows&& other) noexcept
{
    // Moved onto itself, the object would free its result and then keep the freed pointer.
    if (this != &other) {
        if (m_result)
            PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

bool Rows::ok() const
{
    if (!m_result)
        return false;
    // A COPY that has begun reports PGRES_COPY_IN, which is not ok() here, so Table::copyIn tests
    // that status itself.
    const auto s = PQresultStatus(m_result);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

int Rows::count() const { return m_result ? PQntuples(m_result) : 0; }

bool Rows::isNull(int row, int column) const { return PQgetisnull(m_result, row, column) != 0; }

// The view points into the result and ends with this Rows. NULL reads as empty text, so a caller
// that must tell the two apart asks isNull() first.
std::string_view Rows::text(int row, int column) const
{
    return {PQgetvalue(m_result, row, column), static_cast<std::size_t>(PQgetlength(m_result, row, column))};
}

std::int64_t Rows::number(int row, int column) const
{
    const auto t = text(row, column);
    std::int64_t n = 0;
    // Text that does not start with a number leaves n at 0, so NULL reads as 0 too.
    std::from_chars(t.data(), t.data() + t.size(), n);
    return n;
}

std::string Rows::state() const
{
    // Without a result, or for a statement that did not fail, there is no such field and the
    // answer is empty text.
    const char* s = m_result ? PQresultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
}

std::string Rows::message() const
{
    const char* s = m_result ? PQresultErrorField(m_result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return s ? s : "";
}

std::string Rows::constraint() const
{
    const char* s = m_result ? PQresultErrorField(m_result, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    return s ? s : "";
}

Result Connection::open(const ConnectionSetting& setting, std::unique_ptr<Connection>& connection,
                        std::chrono::milliseconds lockWait)
{
    connection.reset();
    // The constructor is private, so make_unique cannot be used. From here c owns the session, and
    // each early return below closes it through the destructor.
    std::unique_ptr<Connection> c(new Connection);
    c->m_schema = setting.schema;
    c->m_shown = setting.shown;
    c->m_lockWait = lockWait;
    auto refused = [&](std::string why, std::string code) {
        return Result::failure(
            Status::Error, 26,
            {{"File", setting.shown}, {"ErrorText", std::move(why)}, {"ErrorCode", std::move(code)}});
    };
    // The setting is expanded by libpq; the encoding given after it holds.
    const char* keys[] = {"dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {setting.conninfo.c_str(), "UTF8", "nr4", nullptr};
    c->m_conn = PQconnectdbParams(keys, values, 1);
    if (!c->m_conn)
        return refused("out of memory", "0");
    // A failed connection has no result to take an SQLSTATE from, so the general connection
    // failure code is given.
    if (PQstatus(c->m_conn) != CONNECTION_OK)
        return refused(trimmed(PQerrorMessage(c->m_conn)), "08006");
    PQsetNoticeProcessor(c->m_conn, ignoreNotice, nullptr);
    // Keys are ordered by their Windows-1252 bytes, converted by the server from UTF-8.
    const char* encoding = PQparameterStatus(c->m_conn, "server_encoding");
    if (!encoding || std::string_view(encoding) != "UTF8")
        return refused(std::string("the database's encoding is ") + (encoding ? encoding : "unknown") + ", not UTF8",
                       "22021");
    Rows schema = c->run("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1", {setting.schema});
    if (!schema.ok())
        return c->failure(schema, 26, setting.shown);
    // The server accepts a search path that names a missing schema, so the absence has to be found
    // here rather than by the SET below.
    if (schema.count() == 0)
        return refused("the server has no schema " + setting.schema, "3F000");
    // An identifier cannot be bound as a parameter, hence the quoting. With pg_catalog named last,
    // an unqualified name is looked up in the schema first.
    Rows set = c->runPlain("SET search_path TO " + c->quoted(setting.schema) + ", pg_catalog");
    if (!set.ok())
        return c->failure(set, 26, setting.shown);
    connection = std::move(c);
    return Result::success();
}

Connection::~Connection()
{
    if (m_conn)
        PQfinish(m_conn);
}

// Inner double quotes are doubled, so a"b becomes "a""b". It throws when libpq refuses the text,
// such as text that is not valid in the connection's encoding.
std::string Connection::quoted(std::string_view identifier) const
{
    char* q = PQescapeIdentifier(m_conn, identifier.data(), identifier.size());
    if (!q)
        throw std::runtime_error("an identifier cannot be quoted");
    std::string out(q);
    PQfreemem(q);
    return out;
}

std::string Connection::qualified(std::string_view table) const { return quoted(m_schema) + "." + quoted(table); }

Rows Connection::run(const std::string& sql, const std::vector<Param>& params)
{
    // The SQL text is the cache key. Values belong in params: written into the text, each new
    // value would prepare and keep another statement.
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        // Entries are not removed, so the size gives a fresh name: nr4_1, then nr4_2. A failed
        // prepare adds no entry, and its name serves the next attempt.
        const std::string name = "nr4_" + std::to_string(m_prepared.size() + 1);
        Rows prepared(PQprepare(m_conn, name.c_str(), sql.c_str(), 0, nullptr));
        if (!prepared.ok())
            return prepared;
        it = m_prepared.emplace(sql, name).first;
    }
    // These pointers lead into params, which must stay unchanged until the call returns. A null
    // pointer is sent as NULL.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    return Rows(PQexecPrepared(m_conn, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                               nullptr, 0));
}

// Suited to session control and table definitions, which take no parameters and gain nothing from
// being kept.
Rows Connection::runPlain(const std::string& sql) { return Rows(PQexec(m_conn, sql.c_str())); }

Result Connection::failure(const Rows& rows, int message, const std::string& file) const
{
    std::string state = rows.state();
    std::string text = rows.message();
    // The fallback is the connection's latest error, which the next statement overwrites. Build
    // the failure before sending anything else, a rollback included.
    if (text.empty())
        text = trimmed(PQerrorMessage(m_conn));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        text = "the connection to the server was lost (" + text + ")";
        if (state.empty())
            state = "08006";
    }
    Status status = statusOfState(state);
    if (status == Status::Locked)
        text = "the file is locked by another station (" + text + ")";
    return Result::failure(status, message, {{"File", file}, {"ErrorText", text}, {"ErrorCode", state}});
}

Result Connection::begin()
{
    // The savepoint is named by the depth before it rises: at depth 1 it is nr4_1, and m_depth
    // becomes 2. commit() and rollback() therefore use m_depth - 1.
    const std::string sql = m_depth == 0 ? std::string("BEGIN") : "SAVEPOINT nr4_" + std::to_string(m_depth);
    Rows r = runPlain(sql);
    if (!r.ok())
        return failure(r, 24, m_shown);
    ++m_depth;
    return Result::success();
}

Result Connection::commit()
{
    if (m_depth == 0)
        return Result::failure(Status::Error, 24,
                               {{"File", m_shown}, {"ErrorText", "no transaction"}, {"ErrorCode", "0"}});
    // An inner commit only gives up its savepoint. Its changes still stand or fall with the
    // outermost COMMIT.
    if (m_depth > 1) {
        Rows r = runPlain("RELEASE SAVEPOINT nr4_" + std::to_string(m_depth - 1));
        if (!r.ok()) {
            Result failed = failure(r, 24, m_shown);
            rollback();
            return failed;
        }
        --m_depth;
        return Result::success();
    }
    Rows r = runPlain("COMMIT");
    // A transaction the server had already ended in failure answers COMMIT with ROLLBACK.
    const char* tag = r.get() ? PQcmdStatus(r.get()) : nullptr;
    // That answer counts as ok(), so without the look at the tag lost changes would be reported as
    // saved.
    if (!r.ok() || (tag && std::string_view(tag) == "ROLLBACK")) {
        Result failed = r.ok() ? Result::failure(Status::Error, 24,
                                                 {{"File", m_shown},
                                                  {"ErrorText", "the transaction failed and was rolled back"},
                                                  {"ErrorCode", "25P02"}})
                               : failure(r, 24, m_shown);
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            runPlain("ROLLBACK");
        // The transaction is over either way, and its locks went with it on the server.
        m_depth = 0;
        m_transactionLocks.clear();
        return failed;
    }
    m_depth = 0;
    m_transactionLocks.clear();
    return Result::success();
}

void Connection::rollback()
{
    if (m_depth == 0)
        return;
    if (m_depth > 1) {
        const std::string sp = "nr4_" + std::to_string(m_depth - 1);
        // ROLLBACK TO undoes the changes but keeps the savepoint itself, so the RELEASE after it
        // is needed to drop it.
        runPlain("ROLLBACK TO SAVEPOINT " + sp);
        runPlain("RELEASE SAVEPOINT " + sp);
        --m_depth;
        // Going from depth 2 to 1, a lock noted at 2 is forgotten and one noted at 1 stays. A
        // stale note would make lockForTransaction skip a lock that is no longer held.
        for (auto it = m_transactionLocks.begin(); it != m_transactionLocks.end();)
            it = it->second > m_depth ? m_transactionLocks.erase(it) : std::next(it);
        return;
    }
    runPlain("ROLLBACK");
    m_depth = 0;
    m_transactionLocks.clear();
}

// Kind 1 of object 16384 gives 0x4E520100004000. The kind is cut to eight bits so that it cannot
// spill into the tag above it.
std::int64_t Connection::lockKey(std::uint32_t objectId, int kind)
{
    // "NR" in the high bits, then the kind of lock, then the object.
    return (std::int64_t{0x4E52} << 40) | (std::int64_t{kind & 0xFF} << 32) | std::int64_t{objectId};
}

Rows Connection::waiting(const std::string& sql, const std::vector<Param>& params, std::chrono::milliseconds wait)
{
    const bool inside = m_depth > 0;
    if (inside)
        runPlain("SAVEPOINT nr4_wait");
    // A lock_timeout of 0 means to wait without end, so the shortest wait is one millisecond.
    runPlain("SET lock_timeout = " + std::to_string(std::max<std::int64_t>(1, wait.count())));
    Rows r = run(sql, params);
    if (inside) {
        // After an error the server refuses further statements until the savepoint is restored. On
        // success the RELEASE passes the lock on to the enclosing transaction.
        if (!r.ok())
            runPlain("ROLLBACK TO SAVEPOINT nr4_wait");
        runPlain("RELEASE SAVEPOINT nr4_wait");
    }
    // The setting would otherwise outlive this statement and limit later ones of the session.
    runPlain("SET lock_timeout = 0");
    return r;
}

Result Connection::lockSession(std::int64_t key, std::chrono::milliseconds wait, const std::string& file)
{
    const std::vector<Param> params{std::to_string(key)};
    Rows tried = run("SELECT pg_catalog.pg_try_advisory_lock($1::bigint)", params);
    if (!tried.ok())
        return failure(tried, 24, file);
    if (tried.text(0, 0) == "t")
        return Result::success();
    // With no time to wait, the answer carries the code that a lock timeout would have given, so
    // callers see one kind of failure.
    if (wait.count() <= 0)
        return Result::failure(
            Status::Locked, 24,
            {{"File", file}, {"ErrorText", "the file is locked by another station"}, {"ErrorCode", "55P03"}});
    Rows r = waiting("SELECT pg_catalog.pg_advisory_lock($1::bigint)", params, wait);
    return r.ok() ? Result::success() : failure(r, 24, file);
}

Result Connection::unlockSession(std::int64_t key, const std::string& file)
{
    Rows r = run("SELECT pg_catalog.pg_advisory_unlock($1::bigint)", {std::to_string(key)});
    return r.ok() ? Result::success() : failure(r, 24, file);
}

Result Connection::lockForTransaction(std::int64_t key, bool shared, const std::string& file)
{
    // Outside a transaction the server would drop such a lock as soon as its statement ended.
    if (m_depth == 0)
        return Result::failure(Status::Error, 24,
                               {{"File", file}, {"ErrorText", "no transaction"}, {"ErrorCode", "0"}});
    // An exclusive lock already held also serves a shared request. A shared one does not serve an
    // exclusive request, which goes on to the server.
    if (m_transactionLocks.count({key, shared}) || m_transactionLocks.count({key, false}))
        return Result::success();
    // Nearly always free: one statement, and the wait only when it is not.
    Rows tried = run(shared ? "SELECT pg_catalog.pg_try_advisory_xact_lock_shared($1::bigint)"
                            : "SELECT pg_catalog.pg_try_advisory_xact_lock($1::bigint)",
                     {std::to_string(key)});
    if (!tried.ok())
        return failure(tried, 24, file);
    if (tried.text(0, 0) != "t") {
        Rows r = waiting(shared ? "SELECT pg_catalog.pg_advisory_xact_lock_shared($1::bigint)"
                                : "SELECT pg_catalog.pg_advisory_xact_lock($1::bigint)",
                         {std::to_string(key)}, m_lockWait);
        if (!r.ok())
            return failure(r, 24, file);
    }
    m_transactionLocks.emplace(std::make_pair(key, shared), m_depth);
    return Result::success();
}

}  // namespace nr4::records::pg
