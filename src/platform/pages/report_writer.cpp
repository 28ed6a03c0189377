/*
 * Flows bands onto pages, passes the finished pages to a sink, and numbers or repeats the pages of
 * a stored document. print opens a page when it needs one and moves a cursor across and then down;
 * a band that no longer fits closes the page, which goes to the sink. The first refusal by the
 * sink sets m_failed, which stays set and stops further printing.
 */
#include "platform/pages/report_writer.h"

#include <algorithm>
#include <map>

namespace nr4::pages {

ReportWriter::ReportWriter(PageSink& sink, ReportLayout layout)
    : m_sink(sink)
    , m_layout(layout)
{
}

// With the detail area from 100 to 1000, a footer at 950 ends it at 950. A footer without
// controls, or one placed at 1000 or below, changes nothing.
int ReportWriter::areaBottom() const
{
    int bottom = m_layout.detailTop + m_layout.detailHeight;
    if (m_footerY >= 0 && !m_footer.controls().empty() && m_footerY < bottom)
        bottom = m_footerY;
    return bottom;
}

void ReportWriter::openPage()
{
    m_page = Page{};
    m_page.width = m_layout.pageWidth;
    m_page.height = m_layout.pageHeight;
    // m_number is 0 only before the first page, so a restart asked for that early does not advance
    // the run: the first page is page 1 of run 0.
    if (m_restart || m_number == 0) {
        if (m_number != 0)
            ++m_run;
        m_number = 0;
        m_restart = false;
    }
    m_page.number = ++m_number;
    m_page.run = m_run;
    m_form.placeOn(m_page, m_layout.offsetX, m_layout.offsetY, m_layout.fontSize);
    m_header.placeOn(m_page, m_layout.offsetX, m_layout.offsetY, m_layout.fontSize);
    m_x = 0;
    m_y = m_header.height();
    m_rowHeight = 0;
    m_open = true;
}

bool ReportWriter::closePage()
{
    if (!m_open)
        return !m_failed;
    if (m_footerY >= 0)
        m_footer.placeOn(m_page, m_footerX + m_layout.offsetX, m_footerY + m_layout.offsetY, m_layout.fontSize);
    m_open = false;
    ++m_pages;
    // The sink takes the page by move, so m_page is made anew below. After a failure no further
    // page is offered, though m_pages still counts it.
    if (!m_failed && !m_sink.accept(std::move(m_page)))
        m_failed = true;
    m_page = Page{};
    return !m_failed;
}

bool ReportWriter::print(const Band& detail)
{
    if (m_failed)
        return false;
    if (!m_open)
        openPage();
    // A band without a width takes the whole row. In an area 800 wide, bands of 300 stand at 0 and
    // 300; the third would end at 900 and starts a new row.
    const int width = detail.width() > 0 ? detail.width() : m_layout.detailWidth;
    // Across first: a band that does not fit beside the last goes to the next row.
    if (m_x > 0 && m_x + width > m_layout.detailWidth) {
        m_x = 0;
        m_y += m_rowHeight;
        m_rowHeight = 0;
    }
    // A band taller than the whole area still prints, alone on its page.
    const bool pageEmpty = m_x == 0 && m_y == m_header.height();
    // A band ending exactly at the bottom still fits. One that is too tall for the rest of the
    // page moves over even from the middle of a row.
    if (!pageEmpty && m_layout.detailTop + m_y + detail.height() > areaBottom()) {
        if (!closePage())
            return false;
        openPage();
    }
    detail.placeOn(m_page, m_layout.detailLeft + m_x + m_layout.offsetX, m_layout.detailTop + m_y + m_layout.offsetY,
                   m_layout.fontSize);
    // The tallest band of the row decides how far down the next row starts.
    if (m_rowHeight < detail.height())
        m_rowHeight = detail.height();
    m_x += width;
    if (m_x >= m_layout.detailWidth) {
        m_x = 0;
        m_y += m_rowHeight;
        m_rowHeight = 0;
    }
    return true;
}

void ReportWriter::pageBreak()
{
    if (m_open)
        closePage();
}

void ReportWriter::restartPageNumbers()
{
    // The open page keeps its old number; the new run begins when the next band opens a page.
    pageBreak();
    m_restart = true;
}

bool ReportWriter::finish()
{
    closePage();
    if (m_failed)
        return false;
    if (!m_sink.finish()) {
        m_failed = true;
        return false;
    }
    return true;
}

bool sendDocument(const Document& document, PageSink& sink)
{
    for (const auto& page : document.pages) {
        // The sink takes its page by move, so it gets a copy and the document can be sent again.
        Page copy = page;
        if (!sink.accept(std::move(copy)))
            return false;
    }
    return sink.finish();
}

namespace {

void replaceAll(std::string& text, std::string_view token, const std::string& value)
{
    // The search goes on behind the inserted value, so a value is not searched for the token
    // itself.
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
}

}  // namespace

void numberPage(Page& page, int pagesOfRun)
{
    const auto number = std::to_string(page.number);
    const auto count = std::to_string(pagesOfRun);
    for (auto& item : page.items)
        if (auto* t = std::get_if<TextItem>(&item); t && t->text.find('%') != std::string::npos) {
            // "%Pages" first: "%Page" is its beginning.
            replaceAll(t->text, "%Pages", count);
            replaceAll(t->text, "%Page", number);
        }
}

void assignPageOfPages(Document& document)
{
    // The highest page number of a run is its length: pages 1, 2, 3 of run 0 and 1, 2 of run 1
    // give 3 and 2.
    std::map<int, int> pagesOfRun;
    for (const auto& page : document.pages)
        pagesOfRun[page.run] = std::max(pagesOfRun[page.run], page.number);
    for (auto& page : document.pages)
        numberPage(page, pagesOfRun[page.run]);
}

bool printerHandlesCopies(bool printerCopies, bool collates) { return printerCopies && collates; }

void handleCopies(Document& document, int copies)
{
    if (copies <= 1 || document.pages.empty())
        return;
    // Taken before the list grows, so that just the original pages are repeated: 3 copies of pages
    // 1, 2 give 1, 2, 1, 2, 1, 2.
    const auto one = document.pages.size();
    document.pages.reserve(one * static_cast<std::size_t>(copies));
    for (int c = 1; c < copies; ++c)
        for (std::size_t i = 0; i < one; ++i)
            document.pages.push_back(document.pages[i]);
}

}  // namespace nr4::pages
