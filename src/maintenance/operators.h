#pragma once

#include "platform/records/record.h"
#include "platform/records/record_file.h"
#include "shell/globals.h"

#include <cstdint>
#include <string>

// The operators (Users file) and the current operator, G:User.
namespace nr4::maintenance {

// What the operator list shows below the list for the highlighted operator.
struct OperatorSummary {
    std::string contactName;  // given name, one blank, surname
    std::string telephone;  // "(###) ###-####", blank for none
    std::string certifyTitle;
};

// The given name, one blank and the surname; without a given name, the surname
// alone (no leading blank).
std::string contactName(const records::Record& user);
OperatorSummary operatorSummary(const records::Record& user);

// The current operator once the operator list closes: the only operator when
// the file holds exactly one, else the current one, or 0 when it no longer
// exists. users must be open; its buffer is left as it was. A file that
// cannot be read leaves the current operator as it is.
std::int64_t operatorAfterListCloses(records::RecordFile& users, std::int64_t current);
// Applies that rule to G:User.
void closeOperatorList(records::RecordFile& users, shell::Globals& globals);
// "Select" in the operator list.
void selectOperator(shell::Globals& globals, std::int64_t id);

// The defaults an operator lends to the summaries and the electronic return.
struct OperatorDefaults {
    std::string contactName;
    std::int64_t contactPhone = 0;
    std::string certifyTitle;
};

// Of the operator with this id; blank and 0 when there is no such record.
// users must be open; its buffer is left as it was.
OperatorDefaults operatorDefaults(records::RecordFile& users, std::int64_t user);
// Of the current operator (G:User), read through files of the caller's own.
OperatorDefaults operatorDefaults(const shell::Globals& globals);
std::string defaultContactName(const shell::Globals& globals);
std::int64_t defaultContactPhone(const shell::Globals& globals);
std::string defaultCertifyTitle(const shell::Globals& globals);

}  // namespace nr4::maintenance
