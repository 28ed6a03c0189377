#pragma once

#include "platform/pages/page.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nr4::pages {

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

// Pages that went out whole: to a printer, or into a PDF file in its place.
struct Delivery {
    std::string document;  // the job's document name
    std::string printer;  // the printer's name; empty: the default printer
    std::filesystem::path file;  // the PDF file written; empty: a printer
    int pages = 0;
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

    // What went out whole since the output was made, in order, for the
    // message that ends the run; an output that does not note it has none.
    const std::vector<Delivery>& delivered() const { return m_delivered; }

protected:
    void noteDelivery(Delivery delivery) { m_delivered.push_back(std::move(delivery)); }

private:
    std::vector<Delivery> m_delivered;
};

// Passes the pages on to another sink and, once that one has finished them
// whole, hands what went out to note (a job abandoned before its end, or one
// whose sink refused a page or its end, delivered nothing).
class NotingSink : public PageSink {
public:
    NotingSink(std::unique_ptr<PageSink> inner, Delivery delivery, std::function<void(Delivery)> note)
        : m_inner(std::move(inner))
        , m_delivery(std::move(delivery))
        , m_note(std::move(note))
    {
    }
    bool accept(Page&& page) override
    {
        if (m_failed || !m_inner->accept(std::move(page))) {
            m_failed = true;
            return false;
        }
        ++m_delivery.pages;
        return true;
    }
    bool finish() override
    {
        if (!m_inner->finish())
            return false;
        if (!m_failed && m_delivery.pages > 0 && m_note)
            m_note(m_delivery);
        m_delivery.pages = 0;
        return true;
    }
    std::string error() const override { return m_inner->error(); }

private:
    std::unique_ptr<PageSink> m_inner;
    Delivery m_delivery;
    std::function<void(Delivery)> m_note;
    bool m_failed = false;
};

}  // namespace nr4::pages
