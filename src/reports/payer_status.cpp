#include "reports/payer_status.h"

#include "platform/records/record.h"
#include "platform/text/telephone.h"
#include "platform/text/windows1252.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/payer_file.h"

#include <charconv>

namespace nr4::reports {
namespace {

using pages::Align;
using pages::Band;
using records::Record;
using records::Result;
using records::Status;
using shell::Text;
using store::FileId;

constexpr Text title{"Payer Status Report - NR4", "Condition des Payeurs - NR4"};
constexpr Text paper{"Paper", "Papier"};
constexpr Text internet{"Internet"};
constexpr Text yes{"Yes", "Oui"};
constexpr Text no{"No", "Non"};
constexpr Text original{"Original"};
constexpr Text amended{"Amended", "Modifié"};
constexpr Text cancelled{"Cancelled", "Annulé"};
constexpr Text payersWord{"Payers", "Payeurs"};
constexpr Text totalsWord{"Totals", "Totaux"};

// The text starts 20 down and is 125 high, so it ends at 145, inside the 170 of the line.
constexpr int lineHeight = 170;

// The name is the key under which the band's text is added and later filled, so the names in the
// table and in the setText calls must agree letter for letter.
struct Column {
    const char* name;
    Text heading;
    int x;
    int width;
    Align align;
};
// "Done?" starts a little left of its place and runs up to the next column, and
// "Data Type" is wider than its place, so that "Non" and "Cancelled" are not cut.
const Column columns[] = {
    {"Identity", {"Identity", "Identité"}, 52, 500, Align::Left},
    {"SummaryName", {"Summary name", "Nom sur la sommaire"}, 667, 2671, Align::Left},
    {"ContactName", {"Contact name", "Communiquer à"}, 3338, 1255, Align::Left},
    {"Telephone", {"Telephone", "Téléphone"}, 4593, 854, Align::Left},
    {"Filing", {"Filing", "Type"}, 5562, 448, Align::Left},
    {"Done", {"Done?", "Fini?"}, 6040, 301, Align::Left},
    {"OnFile", {"On file", "Bénéf."}, 6341, 448, Align::Right},
    {"Slips", {"Slips", "Feuillet"}, 6829, 448, Align::Right},
    {"DataType", {"Data Type"}, 7502, 640, Align::Left},
};

// Finds a column by its name. An unknown name gives the first column, so a misspelt one would put
// its text under Identity.
const Column& column(std::string_view name)
{
    for (const auto& c : columns)
        if (name == c.name)
            return c;
    return columns[0];
}

Band detailBand()
{
    auto band = lineBand(lineHeight);
    // The counts, the identifier and the summary name are never cut: a wider one is set smaller.
    for (const auto& c : columns)
        band.addText(c.name, c.x, 20, c.width, c.align, lineFont).whole = c.align == Align::Right
            || std::string_view(c.name) == "Identity" || std::string_view(c.name) == "SummaryName";
    return band;
}

Band totalsBand(Language language)
{
    auto band = lineBand(300);
    band.addLine({0, 20, reportWidth, 20, 10});
    const auto& id = column("Identity");
    band.addText("Payers", id.x, 60, id.width, Align::Right, boldFont).whole = true;
    band.addText("PayersWord", column("SummaryName").x, 60, 0, Align::Left, boldFont).text = payersWord.in(language);
    band.addText("TotalsWord", column("Filing").x, 60, 0, Align::Left, boldFont).text = totalsWord.in(language);
    for (const char* name : {"OnFile", "Slips"}) {
        const auto& c = column(name);
        band.addText(name, c.x, 60, c.width, Align::Right, boldFont).whole = true;
    }
    return band;
}

// from_chars leaves value untouched when it finds no number or one too large for a long, so both
// read as 0. It stops at the first character that is not a digit: "3A" reads as 3.
long numericValue(std::string_view code)
{
    code = text::trimBlanks(code);
    long value = 0;
    std::from_chars(code.data(), code.data() + code.size(), value);
    return value;
}

}  // namespace

// Two facts are read from one number: its size gives the method and its parity the state. So "1"
// is Paper and No, "2" Paper and Yes, "3" Internet and No, "4" Internet and Yes.
FilingState filingState(std::string_view filingMethod, Language language)
{
    const long value = numericValue(filingMethod);
    return {(value > 2 ? internet : paper).in(language), (value % 2 != 0 ? no : yes).in(language)};
}

// The code is compared as text once its blanks are trimmed, not as a number: " 2" is Amended, but
// "02" falls through to Original.
std::string reportDataType(std::string_view dataType, Language language)
{
    dataType = text::trimBlanks(dataType);
    if (dataType == "2")
        return amended.in(language);
    if (dataType == "3")
        return cancelled.in(language);
    return original.in(language);
}

ListReportSetup payerStatusSetup(const ListReportRequest& options)
{
    ListReportSetup setup;
    setup.title = title.in(options.language);
    setup.subtitles = 1;
    setup.language = options.language;
    setup.stamp = reportStamp(options.date, options.time, options.language);
    for (const auto& c : columns)
        // "Done?" in the narrow column beside "On file" is set in the lighter face, so that the two do not meet.
        setup.headings.push_back({c.heading.in(options.language), "", c.x, c.align == Align::Right ? c.width : 0,
                                  c.align, std::string_view(c.name) != "Done"});
    return setup;
}

Result writePayerStatus(const ListReportRequest& options, store::FileSet& files, ListReport& report, ReportSteps& steps)
{
    if (auto r = files.open(FileId::Payer); !r)
        return r;
    auto& payers = files.file(FileId::Payer);
    const auto count = payers.count();
    const long long total = count ? *count : 0;
    // Every payer of the files: of the working year, and of its next where it has one.
    report.setSubtitle(0, filesYearText(files.names(), options.language));
    auto detail = detailBand();
    long long read = 0;
    long long onFile = 0;
    long long slips = 0;
    payers.record().clear();
    Result outcome = payers.set(payers.def().keyIndex(options.runMode == 2 ? "KeyUser" : "KeySumName"));
    bool stopped = false;
    while (outcome) {
        const auto next = payers.next();
        if (!next) {
            if (next.status() != Status::EndOfFile && next.status() != Status::NotFound)
                outcome = next;
            break;
        }
        if (!steps.step(++read, total)) {
            stopped = true;
            break;
        }
        const auto& p = payers.record();
        const auto state = filingState(p.text(store::pyr("FILINGMETHOD")), options.language);
        detail.setText("Identity", fieldText(p, store::pyr("USER_ID"), 8));
        detail.setText("SummaryName", fieldText(p, store::pyr("SLIPNAME_01"), 30));
        detail.setText("ContactName", fieldText(p, store::pyr("CONTACTNAME"), 22));
        detail.setText("Telephone", text::formatTelephone(p.number(store::pyr("CONTACTPHONE"))));
        detail.setText("Filing", state.method);
        detail.setText("Done", state.done);
        detail.setText("OnFile", countText(p.number(store::pyr("NUMBERONFILE"))));
        detail.setText("Slips", countText(p.number(store::pyr("NUMBERSLIPSNR"))));
        detail.setText("DataType",
                       std::string(text::firstCharacters(
                           reportDataType(p.text(store::pyr("DATAORGAMCXL")), options.language), 10)));
        onFile += p.number(store::pyr("NUMBERONFILE"));
        slips += p.number(store::pyr("NUMBERSLIPSNR"));
        // One line a payer: the 4th, 8th ... line of the whole report lies on the bar.
        if (!report.print(detail, options.greenBar && read % 4 == 0))
            break;
    }
    payers.pause();
    files.close(FileId::Payer);
    if (outcome && !stopped) {
        auto totals = totalsBand(options.language);
        totals.setText("Payers", countText(read));
        totals.setText("OnFile", countText(onFile));
        totals.setText("Slips", countText(slips));
        report.print(totals);
    }
    return outcome;
}

shell::PrintRunResult runPayerStatus(const ListReportRequest& request, const shell::FileNamesSource& names, ui::Ui& ui,
                                     pages::Output& output)
{
    return runListReport(request, payerStatusJobName, payerStatusSetup(request), ReportSteps::Shown::Percent, names, ui,
                         output, [&](store::FileSet& files, ListReport& report, ReportSteps& steps) {
                             return writePayerStatus(request, files, report, steps);
                         });
}

}  // namespace nr4::reports
