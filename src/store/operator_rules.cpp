/*
 * Counts the rows of the Users file and, when there is exactly one, reads its id. A failure at any
 * step is returned in place of the result.
 */
#include "store/operator_rules.h"
#include "store/users_file.h"

namespace nr4::store {

records::ValueOr<OperatorsOnFile> operatorsOnFile(FileSet& files)
{
    if (records::Result opened = files.open(FileId::Users); !opened)
        return opened;
    auto& users = files.file(FileId::Users);
    const auto n = users.count();
    if (!n)
        return n.result();
    OperatorsOnFile found;
    found.count = *n;
    // With 0 or 2 rows there is no single operator, so only stays empty.
    if (found.count != 1)
        return found;
    if (records::Result positioned = users.set(0); !positioned)
        return positioned;
    if (records::Result read = users.next(); !read)
        return read;
    found.only = users.record().number(store::usr("AUTOINC"));
    users.pause();
    return found;
}

}  // namespace nr4::store
