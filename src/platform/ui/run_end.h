#pragma once

#include "platform/ui/language.h"
#include "platform/ui/message.h"

#include <string>

namespace nr4::ui {

// How a job ended, for the one message that closes it. The texts are in the
// job's language already; the counts are put in by the helper.
struct RunEnd {
    bool cancelled = false;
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
std::string runEndText(const RunEnd& end, Language language);
Message runEndMessage(std::string title, const RunEnd& end, Language language);

}  // namespace nr4::ui
