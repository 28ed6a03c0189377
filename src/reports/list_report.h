#pragma once

#include "platform/records/file_def.h"
#include "platform/records/result.h"
#include "platform/pages/page_spool.h"
#include "platform/pages/report_writer.h"
#include "platform/ui/confirmed_cancel.h"
#include "platform/text/language.h"
#include "platform/ui/ui.h"
#include "shell/messages.h"
#include "shell/print_run.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nr4::records {
class Record;
}
namespace nr4::store {
class FileSet;
}
namespace nr4::ui {
class Ui;
}

// The list reports of the Reports menu: one page header with the date, the time
// and the titles, column headings between rules, detail lines that may lie on
// the green bar, a "Page " footer; the pages finished (numbering, copies)
// before they go to the preview or the printer.
namespace nr4::reports {

inline constexpr std::uint32_t greenBarColour = 0xE9E9E9;  // RGB(233, 233, 233)
inline constexpr int reportWidth = 8000;  // the detail area, left to right
inline constexpr int textHeight = 125;

// Report texts: Arial 8 for the lines, bold for headings and totals.
extern const pages::Font lineFont;
extern const pages::Font boldFont;
extern const pages::Font titleFont;

struct Heading {
    std::string line1;
    std::string line2;  // empty for a heading of one line
    int x = 0;
    int width = 0;
    pages::Align align = pages::Align::Left;
    bool bold = true;
};

// When the report started: today's date in words and the time of day.
struct ReportStamp {
    std::string date;  // "5 Mar 2016"
    std::string time;  // "14:05:09"
};
// yyyymmdd 0 and seconds below 0 stand for now.
ReportStamp reportStamp(long yyyymmdd, long secondsOfDay, Language language);

struct ListReportSetup {
    std::string title;
    int subtitles = 0;  // lines under the title, set as the report runs
    std::vector<Heading> headings;
    ReportStamp stamp;
    Language language = Language::English;
};

// Lays a list report's pages out and keeps them, in a temporary file, until
// they are finished.
class ListReport {
public:
    explicit ListReport(const ListReportSetup& setup);

    // A line under the title; pages opened from now on show it.
    void setSubtitle(int line, const std::string& text);
    // Prints the band, on the green bar when shaded.
    bool print(const pages::Band& band, bool shaded = false);
    // The next band starts a new page.
    void pageBreak() { m_writer.pageBreak(); }
    // The next band starts a new page numbered 1.
    void restartPageNumbers() { m_writer.restartPageNumbers(); }
    int pagesProduced() const { return m_writer.pagesProduced(); }
    // Closes the last page; the number of pages that copies copies make.
    int finish(int copies);
    // Hands the pages to the sink numbered, repeated for every copy, and
    // finishes the sink. False when the sink failed, or the temporary file
    // (error() tells why).
    bool send(pages::PageSink& sink, int copies);
    // Why the pages could not be kept, in the language; empty when they were.
    std::string error() const;

private:
    Language m_language;
    pages::PageSpool m_kept;
    pages::ReportWriter m_writer;
};

// A band of one or more lines, as wide as the report.
pages::Band lineBand(int height);

// "1,234.56", right-aligned by the column.
std::string amountText(std::int64_t cents);
// "1,234".
std::string countText(long long value);
// The first count characters of a field, trailing blanks removed.
std::string fieldText(const records::Record& record, records::FieldRef field, std::size_t count);

// The progress of a report's reading and its Cancel, which the user confirms
// before the report stops: as a Progress, cancelled() is true only once the
// user has confirmed, so that the record walks stop where they check it.
class ReportSteps : public ui::Progress {
public:
    enum class Shown { Percent, RecordsRead };
    ReportSteps(shell::PrintProgress& progress, ui::Ui& ui, const shell::ReportTexts& texts, Shown shown);

    void setText(const std::string& text) override { m_progress.setText(text); }
    // done of total, and the number of records read when the report shows it.
    void setProgress(long long done, long long total) override;
    bool cancelled() const override { return !carryOn(); }
    void resume() override { m_confirmed.resume(); }

    // Shows done of total; false once the user has confirmed Cancel.
    bool step(long long done, long long total);
    // Between the records of one step: false once the user has confirmed Cancel.
    bool carryOn() const;
    // The user confirmed Cancel.
    bool stopped() const { return m_confirmed.cancelled(); }

private:
    shell::PrintProgress& m_progress;
    const shell::ReportTexts& m_texts;
    Shown m_shown;
    // Cancel asked about: No takes it back and the report goes on.
    ui::ConfirmedCancel m_confirmed;
};

// One run of a list report: what the three reports read of the globals when
// they start, and where their pages go.
struct ListReportRequest {
    std::int64_t user = 0;  // G:User
    int runMode = 1;  // G:RunMode: 1 by name, 2 by identifier
    bool greenBar = true;  // G:GreenBar
    Language language = Language::English;
    long date = 0;  // yyyymmdd; 0: today
    long time = -1;  // seconds of the day; below 0: now
    bool preview = true;  // G:PreviewReports
    std::string printer;  // empty: the default printer
    int copies = 1;
    shell::ReportTexts texts;
};

// Writes the report's lines from the files; a record failure ends it.
using WriteReport = std::function<records::Result(store::FileSet& files, ListReport& report, ReportSteps& steps)>;

// One run of a list report as a worker job on files of its own: the pages to
// the preview or the printer, named jobName; Cancel confirmed, and pages made
// before a confirmed Cancel previewed when the user asks for them.
shell::PrintRunResult runListReport(const ListReportRequest& request, const std::string& jobName,
                                    const ListReportSetup& setup, ReportSteps::Shown shown,
                                    const shell::FileNamesSource& names, ui::Ui& ui, pages::Output& output,
                                    const WriteReport& write);

// The per-payer reports' walk: each payer tagged for the job, in payer-name
// order, with its heading, tax year and data type as the page's subtitles,
// then its recipients in the run's order (name or identifier). recipient
// returns false to stop the report (a page that failed); payerDone, called
// after the payer's recipients, also. A record failure ends the walk and is
// returned; the walk stops between records once Cancel is confirmed.
records::Result walkTaggedPayersAndRecipients(const ListReportRequest& options, int job, store::FileSet& files,
                                              ListReport& report, ReportSteps& steps,
                                              const std::function<bool(const records::Record& recipient)>& recipient,
                                              const std::function<bool(const records::Record& payer)>& payerDone);

// The payer heading of the per-payer reports: identifier, " - " and summary name, or the name alone.
std::string payerHeading(const records::Record& payer);
// "Tax year - 2016"; "Data Type - Amended" and the rest, in the language.
std::string taxYearText(const records::Record& payer, Language language);
std::string dataTypeText(const records::Record& payer, Language language);
// The years whose payers the files of the run hold: "Tax year - 2025", or
// with the working year's next "Tax years - 2016, 2017".
std::string filesYearText(const store::FileNames& names, Language language);

}  // namespace nr4::reports
