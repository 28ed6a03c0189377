/*
 * Keeps an owner's record files as tables reached over one database connection, which is opened at
 * first use. The factory at the end makes a Session, which holds the connection and hands out a
 * TableFile for a layout; opening that file connects if need be and binds it to a Table. Work on
 * single records passes straight to the Table. Removals and changes that cascade to related files
 * are carried out here, record by record or by link values, inside a transaction on the shared
 * connection, so that a failure part way undoes the whole.
 */
#include "platform/records/pg/backend.h"

#include "platform/records/pg/connection.h"
#include "platform/records/pg/table.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace nr4::records::pg {
namespace {

class Session;

// Has a table only between a successful open and close. The forwarding methods use it without a
// check, so the file must be open when they are called.
class TableFile final : public FileBackend {
public:
    TableFile(Session& session, const FileDef& def)
        : m_session(&session)
        , m_def(&def)
    {
    }

    const FileDef& def() const override { return *m_def; }
    std::string displayName() const override { return m_table ? m_table->displayName() : std::string(); }
    Result open(const std::string& fileName, OpenMode mode) override;
    // Drops the table only; the connection belongs to the session and stays open for its other
    // files.
    void close() override { m_table.reset(); }
    Result reserve(Record& record) override { return m_table->reserve(record); }
    Result release(std::int64_t rowId) override { return m_table->release(rowId); }
    Result insert(Record& record) override { return m_table->insert(record); }
    Result change(Record& record, Record* refused, const std::vector<Related>& relations) override;
    Result remove(Record& record, const std::vector<Related>& relations) override;
    Result fetch(int key, Record& record) override { return m_table->fetch(key, record); }
    Result set(int key, Position from, int rangeComponents, const Record& start) override
    {
        return m_table->set(key, from, rangeComponents, start);
    }
    Result next(Record& into) override { return m_table->next(into); }
    Result previous(Record& into) override { return m_table->previous(into); }
    ValueOr<std::int64_t> countRange(int key, int rangeComponents, const Record& values) override
    {
        return m_table->countRange(key, rangeComponents, values);
    }
    ValueOr<std::int64_t> removeMatching(const std::vector<int>& fields, const Record& values,
                                         const std::vector<Related>& relations) override;
    Result append(std::vector<Record>& records) override
    {
        // An empty batch succeeds without reaching the table.
        return records.empty() ? Result::success() : m_table->copyIn(records);
    }
    Result lockForTransaction() override { return m_table->lockForTransaction(); }
    Result lock(std::chrono::milliseconds wait) override { return m_table->lock(wait); }
    Result unlock() override { return m_table->unlock(); }

private:
    // Removes what hangs on removed by the relations, deepest first.
    Result removeRelated(const Record& removed, const std::vector<Related>& relations, int depth);
    Result changeRelated(const Record& before, const Record& after, const std::vector<Related>& relations);
    // All of a write and what it cascades to, or none.
    template <typename Work> Result inOneTransaction(Work work);

    // Neither the session nor the layout is owned; both must outlive this object.
    Session* m_session;
    const FileDef* m_def;
    std::unique_ptr<Table> m_table;
};

class Session final : public OwnerBackend {
public:
    Session(ConnectionSetting setting, std::chrono::milliseconds lockWait)
        : m_setting(std::move(setting))
        , m_lockWait(lockWait)
    {
    }

    std::unique_ptr<FileBackend> file(const FileDef& def) override { return std::make_unique<TableFile>(*this, def); }
    Result begin() override
    {
        if (Result r = connected(); !r)
            return r;
        return m_connection->begin();
    }
    // Needs a begin that succeeded before it, since the connection does not exist until then.
    Result commit() override { return m_connection->commit(); }
    void rollback() override
    {
        // There may be no connection yet, as when begin failed to connect; then there is nothing
        // to undo.
        if (m_connection)
            m_connection->rollback();
    }

    Result connected()
    {
        if (m_connection)
            return Result::success();
        return Connection::open(m_setting, m_connection, m_lockWait);
    }
    // Valid only after connected() has succeeded.
    Connection& connection() { return *m_connection; }

private:
    ConnectionSetting m_setting;
    std::chrono::milliseconds m_lockWait;
    std::unique_ptr<Connection> m_connection;
};

// The values of one side of a relation's links, as the other side's fields take them.
std::vector<Param> linkValues(const FileDef& def, const Record& record, const RelationDef& relation)
{
    // One value per link, in the order of the links. manyFields walks the same list, so value i
    // belongs to field i. A text field holding A7 and a number field holding 42 give "A7" and
    // "42".
    std::vector<Param> values;
    for (const auto& link : relation.links) {
        const int f = def.fieldIndex(link.first);
        if (def.field(f).type == FieldType::Text)
            values.emplace_back(std::string(record.text(f)));
        else
            values.emplace_back(std::to_string(record.number(f)));
    }
    return values;
}

std::vector<int> manyFields(const FileDef& many, const RelationDef& relation)
{
    std::vector<int> fields;
    for (const auto& link : relation.links)
        fields.push_back(many.fieldIndex(link.second));
    return fields;
}

Result TableFile::open(const std::string& fileName, OpenMode mode)
{
    if (Result r = m_session->connected(); !r)
        return r;
    // Opened as a local first, so a failed open leaves m_table as it was.
    auto table = std::make_unique<Table>(m_session->connection(), *m_def, fileName);
    if (Result r = table->open(mode); !r)
        return r;
    m_table = std::move(table);
    return Result::success();
}

// Work returns a Result: a failure rolls back and is passed on unchanged, and success counts only
// if the commit succeeds too.
template <typename Work> Result TableFile::inOneTransaction(Work work)
{
    Connection& db = m_session->connection();
    if (Result r = db.begin(); !r)
        return r;
    Result r = work();
    if (!r) {
        db.rollback();
        return r;
    }
    return db.commit();
}

Result TableFile::removeRelated(const Record& removed, const std::vector<Related>& relations, int depth)
{
    // Callers start at depth 0, so depths 0 to 8 run and a call at depth 9 is refused. This also
    // ends relations that lead back to themselves; the failure makes the surrounding transaction
    // undo what was already removed.
    if (depth > 8)
        return Result::failure(
            Status::Error, 13,
            {{"File", displayName()}, {"ErrorText", "relations nest too deeply"}, {"ErrorCode", "0"}});
    for (const auto& related : relations) {
        const RelationDef* relation = related.relation;
        if (relation->onDelete != RelationAction::Cascade)
            continue;
        // The cast is unchecked: the related file must come from this backend, and from the same
        // session for its changes to be part of this transaction.
        auto* many = static_cast<TableFile*>(related.many);
        if (!many->m_table)
            return Result::failure(Status::NotOpen, 42, {{"File", many->def().label()}});
        const auto fields = manyFields(many->def(), *relation);
        const auto values = linkValues(*m_def, removed, *relation);
        const bool nested = std::any_of(related.nested.begin(), related.nested.end(),
                                        [](const auto& n) { return n.relation->onDelete == RelationAction::Cascade; });
        // The children are read only if something cascades from them in turn; otherwise the single
        // removal by link values below is enough.
        if (nested) {
            std::vector<Record> children;
            if (Result r = many->m_table->matching(fields, values, children); !r)
                return r;
            for (const auto& child : children) {
                // Called on the child's file, so that the link values of the next level are taken
                // with the child's own layout.
                if (Result r = many->removeRelated(child, related.nested, depth + 1); !r)
                    return r;
            }
        }
        // Must follow the loop: once the children are gone, their link values could no longer be
        // read to find what hangs on them.
        if (auto r = many->m_table->removeMatching(fields, values); !r)
            return r.result();
    }
    return Result::success();
}

Result TableFile::remove(Record& record, const std::vector<Related>& relations)
{
    const bool cascades = std::any_of(relations.begin(), relations.end(),
                                      [](const auto& r) { return r.relation->onDelete == RelationAction::Cascade; });
    if (!cascades)
        return m_table->remove(record);
    return inOneTransaction([&]() -> Result {
        // What hangs on the record as stored, not as the buffer may have been edited since.
        Record stored(*m_def);
        if (Result r = m_table->fetchStored(record, stored); !r)
            return r;
        // If the record itself then cannot be removed, the rollback brings its related records
        // back.
        if (Result r = removeRelated(stored, relations, 0); !r)
            return r;
        return m_table->remove(record);
    });
}

Result TableFile::changeRelated(const Record& before, const Record& after, const std::vector<Related>& relations)
{
    for (const auto& related : relations) {
        const RelationDef* relation = related.relation;
        if (relation->onUpdate != RelationAction::Cascade)
            continue;
        auto* many = static_cast<TableFile*>(related.many);
        if (!many->m_table)
            return Result::failure(Status::NotOpen, 42, {{"File", many->def().label()}});
        const auto oldValues = linkValues(*m_def, before, *relation);
        const auto newValues = linkValues(*m_def, after, *relation);
        // Most edits leave the links alone: if a record linked by number 42 only gets another
        // text, both sides are "42" and the related file is not touched.
        if (oldValues == newValues)
            continue;
        if (auto r = many->m_table->changeMatching(manyFields(many->def(), *relation), oldValues, newValues); !r)
            return r.result();
    }
    return Result::success();
}

Result TableFile::change(Record& record, Record* refused, const std::vector<Related>& relations)
{
    const bool cascades = std::any_of(relations.begin(), relations.end(),
                                      [](const auto& r) { return r.relation->onUpdate == RelationAction::Cascade; });
    if (!cascades)
        return m_table->change(record, refused);
    return inOneTransaction([&]() -> Result {
        // The stored values have to be read before the change overwrites them, since related
        // records are found by the old link values.
        Record before(*m_def);
        if (Result r = m_table->fetchStored(record, before); !r)
            return r;
        // Copied before the change, which gets the record by a reference it may write through.
        const Record after = record;
        if (Result r = m_table->change(record, refused); !r)
            return r;
        return changeRelated(before, after, relations);
    });
}

ValueOr<std::int64_t> TableFile::removeMatching(const std::vector<int>& fields, const Record& values,
                                                const std::vector<Related>& relations)
{
    std::vector<Param> params;
    for (int f : fields) {
        if (m_def->field(f).type == FieldType::Text)
            params.emplace_back(std::string(values.text(f)));
        else
            params.emplace_back(std::to_string(values.number(f)));
    }
    const bool cascades = std::any_of(relations.begin(), relations.end(),
                                      [](const auto& r) { return r.relation->onDelete == RelationAction::Cascade; });
    if (!cascades)
        return m_table->removeMatching(fields, params);
    // Counts the records removed from this file, not those removed from related files.
    std::int64_t removed = 0;
    Result done = inOneTransaction([&]() -> Result {
        std::vector<Record> found;
        if (Result r = m_table->matching(fields, params, found); !r)
            return r;
        // What hangs on each match goes first, while the matches are still there; then the same
        // fields and values remove the matches themselves.
        for (const auto& record : found) {
            if (Result r = removeRelated(record, relations, 0); !r)
                return r;
        }
        auto r = m_table->removeMatching(fields, params);
        if (!r)
            return r.result();
        removed = *r;
        return Result::success();
    });
    // Also covers a failed commit, when the count was already set but nothing may be reported as
    // removed.
    if (!done)
        return done;
    return removed;
}

}  // namespace

std::function<std::unique_ptr<OwnerBackend>(std::chrono::milliseconds)> serverBackend(ConnectionSetting setting)
{
    // Nothing connects here, so a wrong setting shows only at the first begin or open. Each call
    // copies the captured setting, so one factory can serve several owners.
    return [setting = std::move(setting)](std::chrono::milliseconds lockWait) -> std::unique_ptr<OwnerBackend> {
        return std::make_unique<Session>(setting, lockWait);
    };
}

}  // namespace nr4::records::pg
