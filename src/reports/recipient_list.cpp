#include "reports/recipient_list.h"

#include "platform/records/record.h"
#include "platform/text/windows1252.h"
#include "selection/jobs.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"

namespace nr4::reports {
namespace {

using pages::Align;
using pages::Band;
using records::Record;
using records::Result;
using records::Status;
using shell::Text;
using store::FileId;

constexpr Text title{"NR4 Recipient List", "Liste des Bénéficiaires"};

// The second line starts at 176 and is 125 high, so it ends at 301, inside the band's 333.
constexpr int bandHeight = 333;
constexpr int firstLine = 40;
constexpr int secondLine = firstLine + 136;

// One heading over the band's one or two texts. line1 and line2 are the names by which the texts
// are filled, and a null line2 leaves the second line of that column empty.
struct Column {
    Text heading1;
    Text heading2;
    int x;
    int width;
    const char* line1;
    const char* line2;
};
// Each column ends before the next begins: 656 + 2280 = 2936, and Address starts at 2958. The last
// ends at 7260 + 740 = 8000, the full report width, so widening one column means moving others.
const Column columns[] = {
    {{"Identifier", "Identité"}, {}, 10, 600, "Identifier", nullptr},
    {{"Recipient & SIN", "Bénéficiaire et NAS"}, {}, 656, 2280, "Name1", "Name2"},
    {{"Address", "Adresse"}, {}, 2958, 2180, "Address1", "Address2"},
    {{"City", "Ville"}, {"Country", "Pays"}, 5156, 2080, "City", "Country"},
    {{"Province"}, {"Postal Code", "Code Postal"}, 7260, 740, "Province", "PostalCode"},
};

// The texts are added empty under the names in the table; the recipient callback fills every one
// of them, so nothing of the previous recipient remains.
Band recipientBand()
{
    auto band = lineBand(bandHeight);
    for (const auto& c : columns) {
        band.addText(c.line1, c.x, firstLine, c.width, Align::Left, lineFont);
        if (c.line2)
            band.addText(c.line2, c.x, secondLine, c.width, Align::Left, lineFont);
    }
    return band;
}

}  // namespace

ListReportSetup recipientListSetup(const ListReportRequest& options)
{
    ListReportSetup setup;
    setup.title = title.in(options.language);
    setup.subtitles = 3;
    setup.language = options.language;
    setup.stamp = reportStamp(options.date, options.time, options.language);
    for (const auto& c : columns)
        setup.headings.push_back({c.heading1.in(options.language), c.heading2.in(options.language), c.x, 0});
    return setup;
}

Result writeRecipientList(const ListReportRequest& options, store::FileSet& files, ListReport& report,
                          ReportSteps& steps)
{
    // The Lookup file of the interface language, as the file names of the run give it.
    store::LookupDescriptions countries(files);
    auto band = recipientBand();
    long lines = 0;  // of the payer being printed
    return walkTaggedPayersAndRecipients(
        options, selection::job::recipientList, files, report, steps,
        [&](const Record& e) {
            const bool joint = text::trimBlanks(e.text(store::emp("RCPTTYPE"))) == "2";
            band.setText("Identifier", fieldText(e, store::emp("USER_ID"), 6));
            band.setText("Name1", fieldText(e, store::emp("NAME_01"), 30));
            band.setText("Name2", fieldText(e, joint ? store::emp("NAME_02") : store::emp("FOREIGNSIN"), 30));
            band.setText("Address1", fieldText(e, store::emp("ADDR_01"), 30));
            band.setText("Address2", fieldText(e, store::emp("ADDR_02"), 30));
            band.setText("City", fieldText(e, store::emp("CITY"), 26));
            band.setText("Country",
                         std::string(text::trimRight(
                             text::firstCharacters(countries(e.number(store::emp("PDL_COUNTRY"))), 30))));
            band.setText("Province", fieldText(e, store::emp("PROV"), 2));
            band.setText("PostalCode", fieldText(e, store::emp("PCODE"), 10));
            ++lines;
            // Every second recipient of each payer lies on the bar.
            return report.print(band, options.greenBar && lines % 2 == 0);
        },
        [&](const Record&) {
            // Each payer's pages have their own heading and are numbered from 1.
            if (lines > 0)
                report.restartPageNumbers();
            lines = 0;
            return steps.carryOn();
        });
}

shell::PrintRunResult runRecipientList(const ListReportRequest& request, const shell::FileNamesSource& names,
                                       ui::Ui& ui, pages::Output& output)
{
    return runListReport(request, recipientListJobName, recipientListSetup(request), ReportSteps::Shown::RecordsRead,
                         names, ui, output, [&](store::FileSet& files, ListReport& report, ReportSteps& steps) {
                             return writeRecipientList(request, files, report, steps);
                         });
}

}  // namespace nr4::reports
