#pragma once

#include "platform/records/result.h"
#include "platform/text/decimal.h"
#include "platform/text/language.h"
#include "platform/ui/message.h"
#include "store/payer_counts.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace nr4::store {
class FileSet;
}

// ShowTotals: the NR4 data of one payer's recipients added up, read a batch at
// a time so that a window can show its progress and stay responsive between
// batches, and the payer's two counts stored afresh from what was read.
namespace nr4::maintenance {

struct PayerTotalsFigures {
    std::int64_t onFile = 0;
    std::int64_t slips = 0;  // recipients with EMP:PRINT_NR set
    // Only the recipients with EMP:PRINT_NR set add to the amounts.
    text::Money line1Gross;
    text::Money line1Withheld;
    text::Money line2Gross;
    text::Money line2Withheld;

    text::Money totalGross() const { return line1Gross + line2Gross; }
    text::Money totalWithheld() const { return line1Withheld + line2Withheld; }
};

class PayerTotals {
public:
    enum class State { NotStarted, Reading, Finished, Failed };

    // files is the window's own set; its recipient handle is used.
    PayerTotals(store::FileSet& files, std::int64_t payerId);
    ~PayerTotals();
    PayerTotals(const PayerTotals&) = delete;
    PayerTotals& operator=(const PayerTotals&) = delete;

    // Opens the recipient file and positions on the payer's first recipient.
    records::Result start();
    // Reads recipients until the budget of time or of records is spent, or
    // the payer's last recipient is read (Finished). Between calls no read
    // lock is held.
    State step(std::chrono::milliseconds budget, std::int64_t maxRecords = INT64_MAX);

    State state() const { return m_state; }
    const records::Result& failure() const { return m_failure; }
    const PayerTotalsFigures& figures() const { return m_figures; }
    std::int64_t payerId() const { return m_payerId; }
    // 0 to 99 while reading (from the number of recipients when reading
    // began), 100 once finished.
    int percent() const;
    // The payer's recipients counted when reading began.
    std::int64_t expected() const { return m_expected; }

    // Stores the counts read on the payer; may be tried again after a failure.
    records::Result storeCounts();
    bool countsStored() const { return m_countsStored; }

private:
    store::FileSet& m_files;
    std::int64_t m_payerId;
    State m_state = State::NotStarted;
    records::Result m_failure;
    PayerTotalsFigures m_figures;
    std::int64_t m_expected = 0;
    bool m_opened = false;
    bool m_countsStored = false;
    int m_print = -1;
    int m_box16 = -1;
    int m_box17 = -1;
    int m_box26 = -1;
    int m_box27 = -1;
};

// After Cancel while reading: how many recipients were read, of how many,
// and that the payer's counts were left as they were.
ui::Message cancelledMessage(const PayerTotals& totals, const std::string& title, Language language);

// A count as shown: right-aligned in 7 characters.
std::string formatCount(std::int64_t n);
// An amount right-aligned in width characters with two decimals and the
// language's separators ("1,234.56", "1 234,56").
std::string formatAmount(text::Money amount, int width, Language language);

}  // namespace nr4::maintenance
