#pragma once

#include "store/address_block.h"
#include "forms/slip_run.h"
#include "platform/pages/band.h"
#include "platform/text/decimal.h"
#include "resources/forms/form_art.h"

#include <cstdint>
#include <string>

// The NR4 summary: one page per payer over the summary form, its boxes from
// the payer and the totals of its slips; and the driver PrintNR4Summary.
namespace nr4::forms {

// The operator's contact and title, lent to payers that ask for them.
struct OperatorValues {
    std::string contactName;
    std::int64_t contactPhone = 0;
    std::string certifyTitle;
};

struct SlipTotals {
    long slips = 0;  // box 88
    std::int64_t gross = 0;  // box 18, cents
    std::int64_t tax = 0;  // box 22
};
// Adds a recipient whose slip flag is set.
void addToTotals(SlipTotals& totals, const records::Record& recipient);

struct SummaryValues {
    std::string caption;
    std::string year;  // "2 0 1 6"
    std::string estateYear, estateMonth, estateDay;
    bool showYear = true;  // else the estate's year-end
    std::string account;
    AddressBlock payer;
    SlipTotals totals;
    std::int64_t gross26 = 0, tax28 = 0, gross30 = 0, tax32 = 0, remittances = 0, difference = 0, overpayment = 0,
                 balanceDue = 0;
    std::string contactName;
    std::int64_t contactPhone = 0;
    std::string certifyTitle;
    std::string reportDate;
    bool showDate = false;
};

// The characters of a text separated by single spaces ("2016" gives "2 0 1 6").
std::string spacedOut(std::string_view text);
// "###        ###-####"; blank for 0.
std::string summaryPhone(std::int64_t phone);

SummaryValues buildSummary(const records::Record& payer, const SlipTotals& totals, const OperatorValues& op,
                           const std::string& reportDate, const LookupDescription& describe);

pages::Band summaryBand();
void fillSummary(pages::Band& band, const SummaryValues& values);
// The form image of the art given: the year's own, or that of the 2015 revision.
void setUpSummaryReport(pages::ReportWriter& writer, const art::FormArt& art = art::revision2015Art());

struct SummaryReportRequest {
    std::int64_t user = 0;
    pages::PrintTarget printer;
    long payers = 0;
    int copies = 1;
    bool preview = false;
    long reportDate = 0;  // yyyymmdd; 0: today
    Language language = Language::English;
    shell::ReportTexts texts;
};

// The operator's values from the Users file; blank when there is none.
OperatorValues operatorValues(store::FileSet& files, std::int64_t user);

// Produces the summaries of the selected payers (job 106 tags, TF_:PayerKey order) into the sink.
records::Result writeSummaries(const SummaryReportRequest& request, store::FileSet& files, pages::PageSink& sink,
                               ui::Progress* progress, bool* cancelled, int* pages, bool* sinkFailed);

// FormNR4SumWMF.
PrintRunResult runSummaryReport(const SummaryReportRequest& request, const FileNamesSource& names, ui::Ui& ui,
                                pages::Output& output);

struct SummaryDriverSteps {
    std::function<long()> select;  // TagPayers for job 106
    std::function<ui::RunEnd()> selectPrinter;  // FnSelectPrinter for job 106: Completed to go on
};

struct SummaryDriverOptions {
    std::int64_t user = 0;
    Language language = Language::English;
    std::filesystem::path settingsFile;  // "Kestrin.ini"
    std::string currentPrinter;
    long reportDate = 0;
};

// PrintNR4Summary: the copies' count, then one report printing each payer that many times.
PrintRunResult printNR4Summary(const SummaryDriverOptions& options, const SummaryDriverSteps& steps,
                               const FileNamesSource& names, ui::Ui& ui, pages::Output& output);

}  // namespace nr4::forms
