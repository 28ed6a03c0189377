#pragma once

#include "platform/records/value_or.h"
#include "store/file_set.h"

#include <cstdint>
#include <optional>

namespace nr4::store {

struct OperatorsOnFile {
    std::int64_t count = 0;
    std::optional<std::int64_t> only;  // the id of the only operator; none when there are none or several
};

// Counts the operators of the Users file (opened here if it is not open) and
// finds the only one; or tells why the file cannot be read.
records::ValueOr<OperatorsOnFile> operatorsOnFile(FileSet& files);

}  // namespace nr4::store
