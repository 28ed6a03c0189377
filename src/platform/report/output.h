#pragma once

#include "platform/report/page.h"

#include <memory>
#include <string>

namespace nr4::report {

// The printer and paper bin of a print job.
struct PrintTarget {
    std::string deviceName;  // empty: the default printer
    int paperBin = 265;  // Windows paper-bin number
    std::string documentName;
};

enum class PreviewEnd {
    Printed,  // the user printed (or saved) pages before leaving
    LeftWithoutPrinting,  // Esc or the exit command
};

// Where a report's pages go: straight to a printer, or to the print preview.
// The desktop gives printers and its preview window; tests record.
class Output {
public:
    virtual ~Output() = default;
    // A sink on the printer; a printer that is missing or refuses the job
    // makes the sink refuse its first page, with error() telling why.
    virtual std::unique_ptr<PageSink> printer(const PrintTarget& target) = 0;
    virtual PreviewEnd preview(Document&& document, const PrintTarget& target, const std::string& title) = 0;
};

}  // namespace nr4::report
