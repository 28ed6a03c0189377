#pragma once

#include "platform/text/language.h"
#include "platform/ui/message.h"

#include <string>

namespace nr4::ui {

// How a run ended: it ran to its end, Cancel stopped it, or a failure or a
// refusal (already told, or carried beside it as a records::Result) stopped it.
// What else an outcome needs to say (nothing to do, only checked) it says
// beside its RunEnd.
enum class RunEnd { Completed, Cancelled, Failed };

// A run that ended, for the one message that closes it. The texts are in the
// job's language already; the counts are put in by the helper.
struct EndNote {
    RunEnd end = RunEnd::Completed;  // Completed or Cancelled
    // What the job did: "12 payers and 340 recipients copied."
    std::string did;
    // After Cancel: how many of the job's units were done, of how many (0: not known).
    long long done = 0;
    long long total = 0;
    // The unit counted, one and many: "payer", "payers".
    std::string unit;
    std::string units;
    // After Cancel: what was left as it is, if anything needs saying.
    std::string left;
};

// "1,234" or "1 234": a count as the language writes it.
std::string countText(long long count, Language language);

// "1 payer", "2,000 payers": the count with the noun it takes (French: 0 and 1 take the singular).
std::string countOf(long long count, const std::string& one, const std::string& many, Language language);

// "Done. <did>" or "Cancelled after 3 of 10 payers. <did>|<left>".
std::string runEndText(const EndNote& end, Language language);
Message runEndMessage(std::string title, const EndNote& end, Language language);

}  // namespace nr4::ui
