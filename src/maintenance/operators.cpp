/*
 * Settles which operator is current and supplies that operator's contact name, telephone and
 * certifying title to other windows. Lookups by id go through readOperator(), which overwrites the
 * handle's buffer, so the functions that read through a caller's handle hold a KeepBuffer while
 * they do it. The current operator is an id kept in the globals; selecting an operator sets it,
 * and closing the list may correct it. Defaults are read either through an open handle or, given
 * the globals alone, through a file set opened for that one call.
 */
#include "maintenance/operators.h"

#include "platform/text/telephone.h"
#include "store/file_set.h"
#include "store/users_file.h"

namespace nr4::maintenance {
namespace {

using records::Record;
using records::RecordFile;
using records::Result;

// Restores a handle's buffer when a rule has read through it.
class KeepBuffer {
public:
    explicit KeepBuffer(RecordFile& file)
        : m_file(file)
        , m_saved(file.record())
    {
    }
    // Runs on every way out of the scope, early returns included, so the caller never finds a row
    // here that a rule has read.
    ~KeepBuffer() { m_file.record() = m_saved; }
    KeepBuffer(const KeepBuffer&) = delete;
    KeepBuffer& operator=(const KeepBuffer&) = delete;

private:
    RecordFile& m_file;
    Record m_saved;
};

// Reads the operator with this id into the buffer; false when there is none.
bool readOperator(RecordFile& users, std::int64_t id)
{
    if (id <= 0)
        return false;
    // The key value is taken from the buffer: clear it, put the id in, then fetch. The buffer is
    // overwritten even when no row is found.
    users.record().clear();
    if (!users.record().setNumber(store::usr("AUTOINC"), id))
        return false;
    return static_cast<bool>(users.fetch("KeyAutoInc"));
}

}  // namespace

std::string contactName(const Record& user)
{
    const std::string given(user.text(store::usr("CONTACTGIVENNAME")));
    const std::string surname(user.text(store::usr("CONTACTSURNAME")));
    if (given.empty())
        return surname;
    return surname.empty() ? given : given + " " + surname;
}

OperatorSummary operatorSummary(const Record& user)
{
    return {contactName(user), text::formatTelephone(user.number(store::usr("CONTACTPHONE"))),
            std::string(user.text(store::usr("CERTIFYTITLE")))};
}

std::int64_t operatorAfterListCloses(RecordFile& users, std::int64_t current)
{
    KeepBuffer keep(users);
    // Two reads tell "exactly one" without counting the file.
    std::int64_t only = 0;
    int seen = 0;
    if (!users.set(users.def().keyIndex("KeyAutoInc")))
        return current;
    // seen ends as 0 for an empty file, 1 for a single operator and 2 for two or more.
    for (; seen < 2; ++seen) {
        Result r = users.next();
        if (!r) {
            // Only the end of the file makes seen a true count; after any other failure the
            // current id is kept.
            if (r.status() != records::Status::EndOfFile) {
                users.pause();
                return current;
            }
            break;
        }
        only = users.record().number(store::usr("AUTOINC"));
    }
    users.pause();
    if (seen == 1)
        return only;
    // With no operators or several, the current id must still name a row: in an empty file, 5
    // becomes 0. An id of 0 or less is returned without a read.
    if (current > 0 && !readOperator(users, current))
        return 0;
    return current;
}

void closeOperatorList(RecordFile& users, shell::Globals& globals)
{
    const auto current = globals.get().user;
    const auto after = operatorAfterListCloses(users, current);
    if (after != current)
        globals.update([after](shell::GlobalValues& g) { g.user = after; });
}

void selectOperator(shell::Globals& globals, std::int64_t id)
{
    globals.update([id](shell::GlobalValues& g) { g.user = id; });
}

OperatorDefaults operatorDefaults(RecordFile& users, std::int64_t user)
{
    KeepBuffer keep(users);
    if (!readOperator(users, user))
        return {};
    const auto& r = users.record();
    // r refers to the live buffer, so the values are copied out before keep puts the old row back.
    return {contactName(r), r.number(store::usr("CONTACTPHONE")), std::string(r.text(store::usr("CERTIFYTITLE")))};
}

OperatorDefaults operatorDefaults(const shell::Globals& globals)
{
    const auto user = globals.get().user;
    if (user <= 0)
        return {};
    store::FileSet files(globals.fileNamesSource());
    if (!files.open(store::FileId::Users))
        return {};
    return operatorDefaults(files.file(store::FileId::Users), user);
}

// These three each open and read the Users file anew; code that needs several values does better
// with one operatorDefaults() call.
std::string defaultContactName(const shell::Globals& globals) { return operatorDefaults(globals).contactName; }
std::int64_t defaultContactPhone(const shell::Globals& globals) { return operatorDefaults(globals).contactPhone; }
std::string defaultCertifyTitle(const shell::Globals& globals) { return operatorDefaults(globals).certifyTitle; }

}  // namespace nr4::maintenance
