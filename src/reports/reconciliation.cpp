#include "reports/reconciliation.h"

#include "platform/records/record.h"
#include "platform/text/windows1252.h"
#include "selection/jobs.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/year_records.h"

#include <algorithm>
#include <map>
#include <utility>

namespace nr4::reports {
namespace {

using pages::Align;
using pages::Band;
using records::Record;
using records::Result;
using records::Status;
using shell::Text;
using store::FileId;

constexpr Text title{"Reconciliation List - NR4", "Liste de Reconciliation - NR4"};
constexpr Text recipientHeading{"Recipient", "Bénéficiaire"};
constexpr Text currencyCaption{"Currency - Code & descrption"};
constexpr Text incomeCaption{"Income - Code & descrption"};
constexpr Text byCodeCaption = shell::ourFrench("Totals by the slips' income code and currency",
                                                "Totaux par code de revenu et devise des feuillets");
constexpr const char* missingCode = "ERROR";

constexpr int lineHeight = 170;

struct Column {
    const char* name;
    int x;
    int width;
    Align align;
};
constexpr Column columns[] = {
    {"Name", 0, 2250, Align::Left},      {"Box16", 2250, 1100, Align::Right}, {"Box17", 3350, 1100, Align::Right},
    {"Box18", 4450, 650, Align::Center}, {"Box26", 5100, 1100, Align::Right}, {"Box27", 6200, 1100, Align::Right},
    {"Box28", 7300, 650, Align::Center},
};
// The amounts and their headings stop short of the next column, so that
// "Withheld" and "Exemption" stand apart. The space left holds the widest
// total of 13 digits; a wider one is set smaller, never cut.
constexpr int amountGap = 100;
constexpr int shownWidth(const Column& c) { return c.align == Align::Right ? c.width - amountGap : c.width; }

// Runs in step with amountColumns: the field at index i is shown, and summed, under the column
// name at index i. A change to one list needs the same change to the other.
constexpr records::FieldRef amountFields[] = {store::emp("BOX16_GROSS"), store::emp("BOX17_WITHHELD"),
                                              store::emp("BOX26_GROSS"), store::emp("BOX27_WITHHELD")};
constexpr const char* amountColumns[] = {"Box16", "Box17", "Box26", "Box27"};

Band detailBand()
{
    auto band = lineBand(lineHeight);
    for (const auto& c : columns)
        band.addText(c.name, c.x, 20, shownWidth(c), c.align, lineFont).whole = c.align == Align::Right;
    return band;
}

Band totalsBand()
{
    auto band = lineBand(700);
    band.addLine({columns[1].x, 20, columns[6].x, 20, 10});
    for (const auto* name : amountColumns) {
        const auto& c = *std::find_if(std::begin(columns), std::end(columns),
                                      [&](const Column& col) { return std::string_view(col.name) == name; });
        band.addText(name, c.x, 60, shownWidth(c), Align::Right, boldFont).whole = true;
    }
    for (auto [y, row] : {std::pair{320, "Currency"}, std::pair{480, "Income"}}) {
        const std::string r = row;
        band.addText(r + "Caption", 0, y, 2200, Align::Left, boldFont);
        band.addText(r + "Code1", 2250, y, 400, Align::Left, lineFont);
        band.addText(r + "Desc1", 2650, y, 2400, Align::Left, lineFont);
        band.addText(r + "Code2", 5100, y, 400, Align::Left, lineFont);
        band.addText(r + "Desc2", 5500, y, 2450, Align::Left, lineFont);
    }
    return band;
}

// A line of the totals by the slips' own income code and currency.
Band codeTotalsBand()
{
    auto band = lineBand(lineHeight);
    band.addText("SlipCode", 0, 20, columns[0].width, Align::Left, lineFont);
    band.addText("SlipGross", columns[1].x, 20, shownWidth(columns[1]), Align::Right, lineFont).whole = true;
    band.addText("SlipWithheld", columns[2].x, 20, shownWidth(columns[2]), Align::Right, lineFont).whole = true;
    band.addText("SlipCodeDesc", columns[3].x, 20, 3400, Align::Left, lineFont);
    return band;
}

// Descriptions of income and currency codes, each read once; "ERROR" for a
// code the Lookup file does not hold (or a Lookup file that cannot be read).
class CodeDescriptions {
public:
    // A failed open is only remembered in m_open. The report still runs, with "ERROR" for each
    // description.
    explicit CodeDescriptions(store::FileSet& files)
        : m_files(files)
        , m_open(
              static_cast<bool>(files.open(FileId::Lookup, records::OpenMode::MustExist, records::KeyRepair::Rebuild)))
    {
    }
    // Closes the file only if the constructor opened it.
    ~CodeDescriptions()
    {
        if (m_open)
            m_files.close(FileId::Lookup);
    }
    // Copying is ruled out because each copy would close the same file in its destructor.
    CodeDescriptions(const CodeDescriptions&) = delete;
    CodeDescriptions& operator=(const CodeDescriptions&) = delete;

    std::string operator()(std::int64_t topic, std::string_view code)
    {
        const auto key = std::pair{topic, std::string(code)};
        if (auto it = m_known.find(key); it != m_known.end())
            return it->second;
        std::string desc = missingCode;
        if (m_open)
            if (auto row = store::findByCode(m_files.file(FileId::Lookup), topic, code))
                desc = std::string(text::firstCharacters(row->description, 45));
        m_known.emplace(key, desc);
        return desc;
    }

private:
    // Held by reference: the file set must outlive this object, whose destructor still uses it.
    store::FileSet& m_files;
    bool m_open;
    std::map<std::pair<std::int64_t, std::string>, std::string> m_known;
};

// The lines of one payer's recipients and the payer's totals, as the walk
// prints them; the totals never carry over to the next payer.
class PayerLines {
public:
    PayerLines(const ListReportRequest& options, store::FileSet& files, ListReport& report)
        : m_options(options)
        , m_report(report)
        , m_lookup(files)
        , m_year(store::yearOfFiles(files.names()))
        , m_payerInWalk(files.file(FileId::Payer).record())
    {
        m_byCodeHeading.addText("SlipCodesCaption", 0, 60, 6000, Align::Left, boldFont);
    }

    // The recipient's line; a recipient without an amount has none.
    bool recipient(const Record& e)
    {
        std::int64_t amounts[4];
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            amounts[i] = e.number(amountFields[i]);
            any = any || amounts[i] != 0;
        }
        if (!any)
            return true;
        for (int i = 0; i < 4; ++i) {
            m_sums[i] += amounts[i];
            m_detail.setText(amountColumns[i], amountText(amounts[i]));
        }
        countCodes(e, amounts);
        m_detail.setText("Name", fieldText(e, store::emp("NAME_01"), 30));
        m_detail.setText("Box18", fieldText(e, store::emp("BOX18_EXEMPTCODE"), 1));
        m_detail.setText("Box28", fieldText(e, store::emp("BOX28_EXEMPTCODE"), 1));
        ++m_lines;
        return m_report.print(m_detail, m_options.greenBar && m_lines % 4 == 0);
    }

    bool payerEnd(const Record& payer, ReportSteps& steps)
    {
        const bool anyLine = std::exchange(m_lines, 0) > 0;
        const auto slipCodes = std::exchange(m_codeSums, {});
        const bool mixed = std::exchange(m_ownCodes, false);
        for (int i = 0; i < 4; ++i)
            m_totals.setText(amountColumns[i], amountText(std::exchange(m_sums[i], 0)));
        if (!steps.carryOn())
            return false;
        // A payer without a line leaves no totals and no page.
        if (!anyLine)
            return true;
        const Language l = m_options.language;
        m_totals.setText("CurrencyCaption", currencyCaption.in(l));
        m_totals.setText("IncomeCaption", incomeCaption.in(l));
        constexpr records::FieldRef currencies[] = {store::pyr("CURRENCYCODE01"), store::pyr("CURRENCYCODE02")};
        constexpr records::FieldRef incomes[] = {store::pyr("INCCODE01"), store::pyr("INCCODE02")};
        for (int n : {1, 2}) {
            const auto suffix = std::to_string(n);
            const auto currency = fieldText(payer, currencies[n - 1], 3);
            const auto income = fieldText(payer, incomes[n - 1], 2);
            m_totals.setText("CurrencyCode" + suffix, currency);
            m_totals.setText("CurrencyDesc" + suffix, describe(store::topic::currency, currency));
            m_totals.setText("IncomeCode" + suffix, income);
            m_totals.setText("IncomeDesc" + suffix, describe(store::topic::incomeNR4, income));
        }
        bool printed = m_report.print(m_totals);
        // Where a slip has its own code or currency, the payer's totals
        // are also told by the code and currency each slip line is of.
        if (mixed && printed)
            printed = printCodeTotals(slipCodes);
        // The next payer starts on a page of its own; the numbers run on.
        m_report.pageBreak();
        return printed;
    }

private:
    using CodeSums = std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, std::int64_t>>;

    // An income code that the year names otherwise than the lookup file is told by the year's text.
    std::string describe(std::int64_t topic, const std::string& code)
    {
        if (topic == store::topic::incomeNR4)
            for (const auto& c : m_year.incomeCodes)
                if (c.code == code)
                    return std::string(
                        text::firstCharacters(m_options.language == Language::French ? c.french : c.english, 45));
        return m_lookup(topic, code);
    }

    // Adds the recipient's slip lines to their code's and currency's sums.
    void countCodes(const Record& e, const std::int64_t (&amounts)[4])
    {
        const auto& p = m_payerInWalk;
        for (int n : {1, 2}) {
            const std::int64_t gross = amounts[(n - 1) * 2], withheld = amounts[(n - 1) * 2 + 1];
            if (gross == 0 && withheld == 0)
                continue;
            const auto code = text::firstCharacters(text::trimRight(store::slipIncomeCode(p, e, n)), 2);
            const auto currency = text::firstCharacters(text::trimRight(store::slipCurrency(p, e, n)), 3);
            auto& sum = m_codeSums[{std::string(code), std::string(currency)}];
            sum.first += gross;
            sum.second += withheld;
            m_ownCodes = m_ownCodes
                || code != text::trimRight(p.text(n == 1 ? store::pyr("INCCODE01") : store::pyr("INCCODE02")))
                || currency
                    != text::trimRight(p.text(n == 1 ? store::pyr("CURRENCYCODE01") : store::pyr("CURRENCYCODE02")));
        }
    }

    bool printCodeTotals(const CodeSums& slipCodes)
    {
        m_byCodeHeading.setText("SlipCodesCaption", byCodeCaption.in(m_options.language));
        bool printed = m_report.print(m_byCodeHeading);
        for (const auto& [key, sum] : slipCodes) {
            if (!printed)
                break;
            m_byCode.setText("SlipCode", key.first + "  " + key.second);
            m_byCode.setText("SlipGross", amountText(sum.first));
            m_byCode.setText("SlipWithheld", amountText(sum.second));
            m_byCode.setText("SlipCodeDesc", describe(store::topic::incomeNR4, key.first));
            printed = m_report.print(m_byCode);
        }
        return printed;
    }

    const ListReportRequest& m_options;
    ListReport& m_report;
    CodeDescriptions m_lookup;
    const store::TaxYearDescription& m_year;
    // The payer whose recipients are walked, in the payer file's buffer.
    const Record& m_payerInWalk;
    Band m_detail = detailBand();
    Band m_totals = totalsBand();
    Band m_byCodeHeading = lineBand(lineHeight + 60);
    Band m_byCode = codeTotalsBand();
    // Of the payer being printed: the amounts, the lines, gross and withheld by the slip
    // lines' income code and currency, and whether a slip line is of another code or
    // currency than the payer's.
    std::int64_t m_sums[4] = {};
    long m_lines = 0;
    CodeSums m_codeSums;
    bool m_ownCodes = false;
};

}  // namespace

ListReportSetup reconciliationSetup(const ListReportRequest& options)
{
    ListReportSetup setup;
    setup.title = title.in(options.language);
    setup.subtitles = 3;
    setup.language = options.language;
    setup.stamp = reportStamp(options.date, options.time, options.language);
    setup.headings = {
        {recipientHeading.in(options.language), "", columns[0].x, columns[0].width, Align::Left},
        {"Gross", "Income", columns[1].x, shownWidth(columns[1]), Align::Right},
        {"Tax", "Withheld", columns[2].x, shownWidth(columns[2]), Align::Right},
        {"Code", "Exemption", columns[3].x, columns[3].width, Align::Center},
        {"Gross", "Income", columns[4].x, shownWidth(columns[4]), Align::Right},
        {"Tax", "Withheld", columns[5].x, shownWidth(columns[5]), Align::Right},
        {"Code", "Exemption", columns[6].x, columns[6].width, Align::Center},
    };
    return setup;
}

Result writeReconciliation(const ListReportRequest& options, store::FileSet& files, ListReport& report,
                           ReportSteps& steps)
{
    PayerLines lines(options, files, report);
    return walkTaggedPayersAndRecipients(
        options, selection::job::reconciliation, files, report, steps,
        [&](const Record& e) { return lines.recipient(e); },
        [&](const Record& payer) { return lines.payerEnd(payer, steps); });
}

shell::PrintRunResult runReconciliation(const ListReportRequest& request, const shell::FileNamesSource& names,
                                        ui::Ui& ui, pages::Output& output)
{
    return runListReport(request, reconciliationJobName, reconciliationSetup(request), ReportSteps::Shown::RecordsRead,
                         names, ui, output, [&](store::FileSet& files, ListReport& report, ReportSteps& steps) {
                             return writeReconciliation(request, files, report, steps);
                         });
}

}  // namespace nr4::reports
