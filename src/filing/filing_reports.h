#pragma once

#include "filing/transmittal.h"
#include "shell/print_run.h"
#include "platform/pages/output.h"
#include "platform/pages/page.h"
#include "platform/pages/report_writer.h"
#include "platform/text/decimal.h"
#include "platform/text/language.h"
#include "shell/messages.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace nr4::ui {
class Ui;
}

// The two filing reports printed after the XML file: RevCanRptInternal, the
// list of the summaries that went into the return, and RevCanRptTransmittal,
// the sheet that tells which file to upload and how. Both read "RCSumsNR4".
namespace nr4::filing {

inline constexpr const char* internalReportJob = "RevCanRptInternal";  // print job names
inline constexpr const char* transmittalReportJob = "RevCanRptTransmittal";
inline constexpr const char* summaryFileLabel = "RctSumsNR4";  // the file as messages name it

// One summary record of "RCSumsNR4" as the reports show it.
struct SummaryLine {
    std::string payerUserId;  // SUMS:KESTRINPAYERUSER_ID
    std::string slipName;  // SUMS:SLIPNAME_01
    std::int64_t slips = 0;  // SUMS:NUMBERSLIPS
    text::Money box16;
    text::Money box17;
    std::string incomeCode1;
    std::string currency1;
    text::Money box26;
    text::Money box27;
    std::string incomeCode2;
    std::string currency2;
};

// Reads "RCSumsNR4" record by record in file order. A record that is cut
// short, of another type or with other than digits in a number field stops
// the reading with error() telling where.
class SummaryFileReader {
public:
    explicit SummaryFileReader(std::filesystem::path file);
    bool open();
    long long records() const { return m_records; }  // in the file, for the progress
    // The next line; false at the end or on an error (error() is then set).
    bool next(SummaryLine& line);
    const std::string& error() const { return m_error; }

private:
    std::filesystem::path m_file;
    std::ifstream m_in;
    long long m_records = 0;
    long long m_read = 0;
    std::string m_error;
};

// What the headings and the sheet show besides the summaries.
struct FilingReportValues {
    std::string reportDate;  // "5 Mar 2016", month in the interface language
    std::string reportTime;  // "14:05:09"
    std::string filingTaxYear;  // G:FilingTaxYear
    std::string xmlFileNameShort;  // G:XMLFileNameShort
    std::string dataPath;  // G:DataPath, with its final separator
    bool greenBar = true;  // G:GreenBar
    // Of transmitter record 1.
    std::string dataType;  // TRA:FEDDATATYPE
    bool transmitterFrench = false;  // TRA:LANGUAGEISFRENCH "1"
    std::int64_t transmitterNumber = 0;  // TRA:FEDMMNUMBER
    std::string transmitterName;  // TRA:NAME01
    // The shape the return was written in: the sender is named by its
    // transmitter number, or by the account it logs in with and its RepID.
    Transmittal transmittal = Transmittal::Original;
    std::string loginKind;  // TRA:LOGINKIND
    std::string loginAccount;  // TRA:LOGINACCOUNT
    std::string repId;  // TRA:REPID
};

std::string taxYearText(const std::string& filingTaxYear);  // "Tax year - 2016"
std::string dataTypeText(const std::string& dataType);  // "Data Type - Original"
std::string locationText(const std::string& dataPath);  // without the final separator

// RevCanRptInternal's pages: the header with the column headings, a line a
// summary (every fourth shaded with the green bar), the totals, "Page n".
class InternalReportPages {
public:
    InternalReportPages(pages::PageSink& sink, const FilingReportValues& values);
    bool add(const SummaryLine& line);
    // The totals band and the last page.
    bool finish();
    int pages() const { return m_writer.pagesProduced(); }
    bool failed() const { return m_writer.failed(); }

private:
    pages::ReportWriter m_writer;
    pages::Band m_line;
    pages::Band m_shadedLine;
    pages::Band m_totals;
    bool m_greenBar;
    int m_count = 0;
    std::int64_t m_slips = 0;
    text::Money m_box16, m_box17, m_box26, m_box27;
};

// RevCanRptTransmittal's one page, in the transmitter's language.
bool transmittalSheet(pages::PageSink& sink, const FilingReportValues& values);

// The report copies helper's finish of a report's pages: page numbers, then
// every copy in the page list (the printer is never handed copies to make).
void finishReportPages(pages::Document& document, int copies, bool pageOfPages);

struct FilingReportsRequest {
    std::filesystem::path workDirectory;  // where "RCSumsNR4" is: the start-up directory
    FilingReportValues values;  // the transmitter's part is read by each report
    Language language = Language::English;  // the interface's, for the end messages
    shell::ReportTexts texts;
    std::string printer;  // empty: the default printer
    int copies = 1;
};

struct FilingReportsOutcome {
    shell::PrintRunResult internal;
    shell::PrintRunResult transmittal;
};

// Steps 5 and 6 of the return: RevCanRptInternal, then RevCanRptTransmittal,
// each read as a job with its own files and printed straight to the printer.
// Cancel asks first; a summary file that cannot be read is told with the
// file-access message and ends that report.
FilingReportsOutcome printFilingReports(const FilingReportsRequest& request, const shell::FileNamesSource& names,
                                        ui::Ui& ui, pages::Output& output);

// The values of the moment: today, now, the globals and the return's choice.
FilingReportValues filingReportValues(const std::string& filingTaxYear, const std::string& xmlFileNameShort,
                                      const std::string& dataPath, bool greenBar, Language language);

}  // namespace nr4::filing
