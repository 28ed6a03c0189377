#pragma once

#include "shell/qt_desktop.h"
#include "store/tax_year.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The selection step of a job's driver: opens TagPayers or TagRecipients in
// the frame and waits (serving the other windows) until it closes.
namespace nr4::selection {

struct TagOutcome {
    long count = 0;  // payers selected, or queued items above 500
    std::vector<std::int64_t> payers;  // the selected payers in TF_:PayerKey order
};

// What the electronic return (job 107) offers: the return's year and kind,
// as the options chose them. Empty values fall back on the current year and
// the transmitter's kind.
struct ReturnFilter {
    std::optional<store::TaxYear> filingTaxYear;
    std::string dataType;
};

// Nothing when the window was refused, cancelled, or confirmed with nothing
// selected: the job then ends.
std::optional<TagOutcome> tagPayers(shell::DesktopContext& ctx, int job, bool preselect,
                                    const ReturnFilter& filter = {});
// TagPayers on another data directory's payer and recipient files.
std::optional<TagOutcome> tagPayersIn(shell::DesktopContext& ctx, int job, bool preselect, const std::string& payerFile,
                                      const std::string& recipientFile);
std::optional<TagOutcome> tagRecipients(shell::DesktopContext& ctx, int job);

}  // namespace nr4::selection
