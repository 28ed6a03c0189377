#pragma once

#include "platform/text/language.h"

#include <string>

// The batch jobs by their tag number (TagNumber): each keeps its own selection
// per operator in the tag store.
namespace nr4::selection {

namespace job {
inline constexpr int transferData = 101;
inline constexpr int auditReport = 102;
inline constexpr int recipientList = 103;
inline constexpr int reconciliation = 104;
inline constexpr int consentForm = 105;
inline constexpr int summary = 106;
inline constexpr int electronicReturn = 107;
inline constexpr int payerLabels = 110;
inline constexpr int exportRecipients = 111;
inline constexpr int slips = 601;
inline constexpr int recipientLabels = 605;
}  // namespace job

// The name shown in the selection window's title; empty for a number that is no job.
std::string jobName(int tagNumber, Language language);

// Jobs above 500 produce one item per recipient: their selection is confirmed
// into the print queue.
inline bool queuesRecipients(int tagNumber) { return tagNumber > 500; }

}  // namespace nr4::selection
