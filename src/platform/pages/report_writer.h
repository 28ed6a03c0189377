#pragma once

#include "platform/pages/band.h"
#include "platform/pages/page.h"

namespace nr4::pages {

// Where the detail bands go on a page, and the run-time settings of a report.
struct ReportLayout {
    int pageWidth = letterWidth;
    int pageHeight = letterHeight;
    int detailLeft = 0;
    int detailTop = 0;
    int detailWidth = letterWidth;
    int detailHeight = letterHeight;  // the footer, when there is one, ends the area earlier
    int offsetX = 0;  // the report's position on the page
    int offsetY = 0;
    int fontSize = 0;  // positive: every text in this size
};

// Lays bands out on pages and hands each finished page to the sink: detail
// bands across the page (when narrower than the detail area) and then down,
// the form band and page header on every page, the page footer as the page
// closes. Only the page being filled is held.
class ReportWriter {
public:
    ReportWriter(PageSink& sink, ReportLayout layout);

    ReportLayout& layout() { return m_layout; }
    // Printed under everything else on every page; its controls as they stand when the page opens.
    Band& formBand() { return m_form; }
    Band& header() { return m_header; }
    // Placed at its position on the page when the page closes, with its controls as they then stand.
    Band& footer() { return m_footer; }
    void setFooterAt(int x, int y)
    {
        m_footerX = x;
        m_footerY = y;
    }

    // Prints the band at the next place, opening a page when needed. False
    // once the sink has failed.
    bool print(const Band& detail);
    // The next band starts a new page.
    void pageBreak();
    // The next page is numbered 1 again.
    void restartPageNumbers();
    // Closes the last page. False when the sink failed.
    bool finish();

    int pagesProduced() const { return m_pages; }
    bool failed() const { return m_failed; }

private:
    void openPage();
    bool closePage();
    int areaBottom() const;

    PageSink& m_sink;
    ReportLayout m_layout;
    Band m_form;
    Band m_header;
    Band m_footer;
    int m_footerX = 0;
    int m_footerY = -1;
    Page m_page;
    bool m_open = false;
    bool m_failed = false;
    bool m_restart = false;
    int m_number = 0;
    int m_run = 0;
    int m_pages = 0;
    int m_x = 0;  // next place, relative to the detail area
    int m_y = 0;
    int m_rowHeight = 0;
};

// The page numbering and copies that the reports' pages are finished with
// before they print.

// "%Page" and "%Pages" in the texts of the pages become the page's number and
// the number of pages of its numbering run.
void assignPageOfPages(Document& document);
// The same for one page, its numbering run having pagesOfRun pages.
void numberPage(Page& page, int pagesOfRun);
// Whether a printer that prints copies itself can be left to do it: only when
// it collates them, so that each copy comes out whole and in order.
bool printerHandlesCopies(bool printerCopies, bool collates);
// Repeats the page list so that printing it once gives every copy, each whole and in order.
void handleCopies(Document& document, int copies);

}  // namespace nr4::pages
