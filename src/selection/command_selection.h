#pragma once

#include "platform/text/language.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace nr4::shell {
class Globals;
}

// The selection a command line names, made as the selection window would
// confirm it, for the commands that print without a window.
namespace nr4::selection {

struct CommandSelection {
    bool allPayers = false;
    // Each a payer's identifier, or its record number where no payer has that identifier.
    std::vector<std::string> payers;
    std::vector<long long> recipientIds;  // the payer of the first is the current payer
};

// A record number as a command line gives it: digits alone, above 0.
bool recordNumber(const std::string& text, long long& n);

// The job's tags of the payers or recipients given and, for a recipient-level
// job, the print queue. The count of payers or queued slips; nothing when it
// failed, told on err.
std::optional<long> selectForCommand(shell::Globals& globals, const CommandSelection& selection, int job,
                                     Language language, std::ostream& err);

}  // namespace nr4::selection
