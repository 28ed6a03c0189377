/*
 * Lays out list reports, keeps their pages in a spool and runs them as print jobs. Within the job,
 * runListReport makes the files, a ListReport and a ReportSteps, lets the caller's write function
 * fill the report, then finishes the pages before sending them to the sink.
 * walkTaggedPayersAndRecipients is a loop such a function can use: it sets the subtitles for each
 * payer and hands over the recipients one by one. ReportSteps carries progress out to the user and
 * a confirmed Cancel back to the loops, which test it between records.
 */
#include "reports/list_report.h"

#include "platform/records/record.h"
#include "platform/text/date.h"
#include "platform/text/decimal.h"
#include "platform/text/windows1252.h"
#include "platform/ui/ui.h"
#include "selection/walks.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/payer_file.h"
#include "store/recipient_file.h"
#include "store/tax_year_description.h"

#include <algorithm>

namespace nr4::reports {
namespace {

using pages::Align;
using pages::Band;
using records::Record;
using records::Result;
using records::Status;
using shell::Text;
using store::FileId;

// Each pair gives the English wording, then the French; in() picks one by language.
constexpr Text timeCaption{"Time:", "Heure:"};
constexpr Text pageCaption{"Page %Page"};
constexpr Text taxYearCaption{"Tax year - ", "Année d'imposition - "};
constexpr Text taxYearsCaption = shell::ourFrench("Tax years - ", "Années d'imposition - ");
constexpr Text dataOriginal{"Data Type - Original", "Données - Original"};
constexpr Text dataAmended{"Data Type - Amended", "Données - Modifié"};
constexpr Text dataCancelled{"Data Type - Cancelled", "Données - Annulé"};
// error() puts the spool's reason in place of %1, so both wordings must keep that mark: without it
// the replace would throw.
constexpr Text spoolFailed{"the pages could not be kept in a temporary file (%1)",
                           "les pages n'ont pu être gardées dans un fichier temporaire (%1)"};

constexpr int topMargin = 300;
constexpr int leftMargin = 250;
constexpr int footerY = 10300;
constexpr int lineStep = 160;
constexpr int headingStep = 140;

pages::ReportLayout listLayout()
{
    pages::ReportLayout layout;
    layout.detailWidth = reportWidth;
    // 10300 - 50 = 10250, a little less than the height at which the footer is set.
    layout.detailHeight = footerY - 50;
    layout.offsetX = leftMargin;
    layout.offsetY = topMargin;
    return layout;
}

}  // namespace

const pages::Font lineFont{"Arial", 8, false};
const pages::Font boldFont{"Arial", 8, true};
const pages::Font titleFont{"Arial", 12, true};

ReportStamp reportStamp(long yyyymmdd, long secondsOfDay, Language language)
{
    ReportStamp stamp;
    // A date of 0 cannot be a real day, but 0 seconds is midnight, so only a negative time stands
    // for now.
    stamp.date = text::dateInWords(yyyymmdd ? yyyymmdd : text::today(), language);
    stamp.time = text::timeOfDayText(secondsOfDay < 0 ? text::secondsSinceMidnight() : secondsOfDay);
    return stamp;
}

// m_writer is built on m_kept, so the class must go on declaring m_kept first. Title, stamp and
// headings are fixed here; the subtitles are filled in later.
ListReport::ListReport(const ListReportSetup& setup)
    : m_language(setup.language)
    , m_writer(m_kept, listLayout())
{
    // The header's height follows from its subtitles and lines of headings.
    const int top = 2 * lineStep + 40 + setup.subtitles * lineStep + 40;
    const bool twoLines
        = std::any_of(setup.headings.begin(), setup.headings.end(), [](const Heading& h) { return !h.line2.empty(); });
    // With 3 subtitles and a two-line heading, top is 320 + 40 + 480 + 40 = 880, bottom is 880 +
    // 40 + 280 + 20 = 1220, and the header band is 1260 high.
    const int bottom = top + 40 + (twoLines ? 2 : 1) * headingStep + 20;
    auto& header = m_writer.header();
    // header refers to the writer's own band, so this replaces it, and the texts must be added
    // afterwards.
    header = Band(bottom + 40);
    header.addText("Title", 0, 0, reportWidth, Align::Center, titleFont).text = setup.title;
    header.addText("DateCaption", 0, 0, 500, Align::Left, boldFont).text = "Date:";
    header.addText("Date", 550, 0, 1400, Align::Left, lineFont).text = setup.stamp.date;
    header.addText("TimeCaption", 0, lineStep, 500, Align::Left, boldFont).text = timeCaption.in(setup.language);
    header.addText("Time", 550, lineStep, 1400, Align::Left, lineFont).text = setup.stamp.time;
    // Empty places named Subtitle0, Subtitle1 and so on, the first at height 360. setSubtitle
    // finds them by these names, so both must build the name alike.
    for (int i = 0; i < setup.subtitles; ++i)
        header.addText("Subtitle" + std::to_string(i), 0, 2 * lineStep + 40 + i * lineStep, reportWidth, Align::Center,
                       boldFont);
    for (const auto& h : setup.headings) {
        const auto& font = h.bold ? boldFont : lineFont;
        // Where other columns have two lines, a heading of one line stands on the upper one.
        header.addText("Heading", h.x, top + 40, h.width, h.align, font).text = h.line1;
        if (!h.line2.empty())
            header.addText("Heading", h.x, top + 40 + headingStep, h.width, h.align, font).text = h.line2;
    }
    header.addLine({0, top, reportWidth, top, 10});
    header.addLine({0, bottom, reportWidth, bottom, 10});
    m_writer.footer().addText("Page", 0, 0, reportWidth, Align::Center, lineFont).text = pageCaption.in(setup.language);
    m_writer.setFooterAt(0, footerY);
}

void ListReport::setSubtitle(int line, const std::string& text)
{
    // line counts from 0 and must be below the subtitles of the setup, as no other places exist.
    m_writer.header().setText("Subtitle" + std::to_string(line), text);
}

bool ListReport::print(const Band& band, bool shaded)
{
    if (!shaded)
        return m_writer.print(band);
    // The bar lies under the band's texts.
    Band onBar(band.height(), band.width());
    // Added first so that everything copied later is drawn over it. A band without a width of its
    // own gets a bar as wide as the report.
    onBar.addBox({0, 0, band.width() > 0 ? band.width() : reportWidth, band.height(), greenBarColour});
    for (const auto& c : band.controls()) {
        // Only the item is copied, not its visible flag, so a hidden control has to be left out
        // here.
        if (!c.visible)
            continue;
        // Copies each item by its type. The last branch takes whatever is not a text, image or box
        // as a line, so a new kind of item needs a branch of its own.
        std::visit(
            [&](const auto& item) {
                using T = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<T, pages::TextItem>)
                    onBar.addText(item.name, item.x, item.y) = item;
                else if constexpr (std::is_same_v<T, pages::ImageItem>)
                    onBar.addImage(item.name, item.resource, item.x, item.y, item.width, item.height);
                else if constexpr (std::is_same_v<T, pages::BoxItem>)
                    onBar.addBox(item);
                else
                    onBar.addLine(item);
            },
            c.item);
    }
    return m_writer.print(onBar);
}

int ListReport::finish(int copies)
{
    // Comes before the count so that the last page is in it. Copies below 1 count as one: 7 pages
    // make 21 for 3 copies and 7 for 0.
    m_writer.finish();
    // The printers of the Output port do not print copies themselves: the
    // pages are handed out again for each copy.
    return m_kept.pages() * std::max(copies, 1);
}

bool ListReport::send(pages::PageSink& sink, int copies) { return m_kept.send(sink, copies); }

std::string ListReport::error() const
{
    auto reason = m_kept.error();
    if (reason.empty())
        return reason;
    auto message = spoolFailed.in(m_language);
    message.replace(message.find("%1"), 2, reason);
    return message;
}

Band lineBand(int height) { return Band(height, reportWidth); }

// English form whatever the report's language: 123456 cents reads 1,234.56 in a French report too.
std::string amountText(std::int64_t cents) { return text::formatDecimal(cents, 2, true, Language::English); }

std::string countText(long long value) { return text::formatDecimal(value, 0, true, Language::English); }

std::string fieldText(const Record& record, records::FieldRef field, std::size_t count)
{
    // Cuts before it trims, so blanks left at the cut go too: the first 5 characters of "ABC  DEF"
    // give "ABC".
    return std::string(text::trimRight(text::firstCharacters(record.text(field), count)));
}

// progress and texts are kept by reference and must outlive this object.
ReportSteps::ReportSteps(shell::PrintProgress& progress, ui::Ui& ui, const shell::ReportTexts& texts, Shown shown)
    : m_progress(progress)
    , m_texts(texts)
    , m_shown(shown)
    , m_confirmed(progress, ui,
                  ui::question(texts("CancelAreYouSureTitle"), texts("CancelAreYouSureText"), ui::Button::No,
                               ui::Beep::Exclamation))
{
}

// Asks m_confirmed rather than the progress itself, so a Cancel the user takes back stops nothing.
bool ReportSteps::carryOn() const { return !m_confirmed.cancelled(); }

void ReportSteps::setProgress(long long done, long long total)
{
    m_progress.setProgress(done, total);
    // done is shown as the number of records here, so a caller using RecordsRead must pass a count
    // and not a percentage.
    if (m_shown == Shown::RecordsRead)
        m_progress.setText(std::to_string(done) + "  " + m_texts("ProgWinRecText"));
}

bool ReportSteps::step(long long done, long long total)
{
    // Tested first, so the progress no longer moves once the report is stopped.
    if (!carryOn())
        return false;
    setProgress(done, total);
    return true;
}

shell::PrintRunResult runListReport(const ListReportRequest& request, const std::string& jobName,
                                    const ListReportSetup& setup, ReportSteps::Shown shown,
                                    const shell::FileNamesSource& names, ui::Ui& ui, pages::Output& output,
                                    const WriteReport& write)
{
    const pages::PrintTarget target{request.printer, 265, jobName};
    // Taken before the run, so that tellPrinted can tell this run's deliveries from earlier ones.
    const std::size_t since = output.delivered().size();
    // "Generating Report" whether the pages are previewed or printed.
    const shell::PrintRunOptions how{.preview = request.preview,
                                     .printer = target,
                                     .texts = request.texts,
                                     .language = request.language,
                                     .previewTitle = setup.title,
                                     .progressKey = "ProgWinTitlePrvw"};
    const auto run = shell::runPrint(
        how, ui, output, [&](pages::PageSink& sink, shell::PrintProgress& progress, shell::PrintPass& pass) {
            // The job's own files: it runs on a thread of its own.
            store::FileSet files(names);
            // Made inside the job, so each call of it starts from an empty report.
            ListReport list(setup);
            ReportSteps steps(progress, ui, request.texts, shown);
            pass.failure = write(files, list, steps);
            // A confirmed Cancel may still preview what was made so far.
            pass.keepAfterCancel = steps.stopped();
            // A Result is true on success, so this leaves when a record operation failed: no page
            // is sent and pass.failure carries the reason.
            if (!pass.failure)
                return;
            const int pages = list.finish(request.copies);
            // Looked at after finish, so that a failure while closing the last page is seen too.
            if (!list.error().empty()) {
                pass.sinkFailed = true;
                pass.sinkError = list.error();
                return;
            }
            // The tests run in order, so the user is asked only when there is a preview and at
            // least one page for it. After a Yes the pages go on to the sink like those of a full
            // run.
            if (steps.stopped()) {
                // What was made so far is offered to the preview; the printer gets nothing.
                if (!request.preview || pages == 0
                    || !ui.ask(ui::question(request.texts("CancelPrvwPartialTitle"),
                                            request.texts("CancelPrvwPartialText"), ui::Button::No,
                                            ui::Beep::Exclamation))) {
                    pass.end = ui::RunEnd::Cancelled;
                    return;
                }
            }
            // Copies are already counted: 4 pages printed twice make 8. An empty report sends
            // nothing.
            pass.pages = pages;
            if (pass.pages > 0 && !list.send(sink, request.copies)) {
                pass.sinkFailed = true;
                pass.sinkError = list.error();
            }
        });
    shell::tellPrinted(ui, output, since, run.end, setup.title, request.language);
    return run;
}

Result walkTaggedPayersAndRecipients(const ListReportRequest& options, int job, store::FileSet& files,
                                     ListReport& report, ReportSteps& steps,
                                     const std::function<bool(const Record& recipient)>& recipient,
                                     const std::function<bool(const Record& payer)>& payerDone)
{
    if (auto r = files.open(FileId::Recipient); !r)
        return r;
    auto& recipients = files.file(FileId::Recipient);
    // Run mode 1 reads the recipients by name, any other value by identifier.
    const int key = recipients.def().keyIndex(options.runMode == 1 ? "KeyName" : "KeyUser");
    // Declared outside the walk because the callback can only answer whether to go on; the reason
    // for a failed read has to outlast it.
    Result recipientFailure;
    const auto walked = selection::walkTaggedPayers(files, options.user, job, &steps, 0, [&](const Record& payer) {
        // Set before any recipient is read, so that pages opened for this payer carry its own
        // heading. The report's setup must have at least three subtitles.
        report.setSubtitle(0, payerHeading(payer));
        report.setSubtitle(1, taxYearText(payer, options.language));
        report.setSubtitle(2, dataTypeText(payer, options.language));
        // Clears what the previous payer's last recipient left in the buffer, so that only the
        // payer's number directs the search.
        recipients.record().clear();
        recipients.record().setNumber(store::emp("PAYERAUTOINC"), payer.number(store::pyr("AUTOINC")));
        // The loop below compares no payer numbers: it relies on this call to keep next() within
        // the payer's own recipients.
        recipientFailure = recipients.set(key, records::Position::AtBuffer, 1);
        bool goOn = true;
        while (recipientFailure && goOn && steps.carryOn()) {
            const auto read = recipients.next();
            if (!read) {
                // These two statuses are the normal end of a payer's recipients, also for a payer
                // without any. Any other one is a real failure and is kept.
                if (read.status() != Status::EndOfFile && read.status() != Status::NotFound)
                    recipientFailure = read;
                break;
            }
            goOn = recipient(recipients.record());
        }
        recipients.pause();
        // payerDone is skipped after a failed read or when recipient returned false. A confirmed
        // Cancel changes neither, so it is still called then, for a payer whose recipients may
        // have been read only in part.
        return recipientFailure && goOn && payerDone(payer);
    });
    files.close(FileId::Recipient);
    // A failure of the payer walk itself goes first; otherwise the result is that of the recipient
    // reads.
    return walked ? recipientFailure : walked;
}

std::string payerHeading(const Record& payer)
{
    const auto id = text::trimRight(payer.text(store::pyr("USER_ID")));
    const auto name = std::string(text::trimRight(payer.text(store::pyr("SLIPNAME_01"))));
    return id.empty() ? name : std::string(id) + " - " + name;
}

std::string taxYearText(const Record& payer, Language language)
{
    return taxYearCaption.in(language) + std::string(text::trimRight(payer.text(store::pyr("YEAR"))));
}

std::string filesYearText(const store::FileNames& names, Language language)
{
    const auto& year = store::yearOfFiles(names);
    // A next year of 0 means that the files hold a single year.
    if (year.nextYear == 0)
        return taxYearCaption.in(language) + std::to_string(year.year);
    return taxYearsCaption.in(language) + std::to_string(year.year) + ", " + std::to_string(year.nextYear);
}

std::string dataTypeText(const Record& payer, Language language)
{
    // Blanks are trimmed on both sides before comparing. Whatever is neither 2 nor 3, an empty
    // field included, counts as original.
    const auto type = text::trimBlanks(payer.text(store::pyr("DATAORGAMCXL")));
    if (type == "2")
        return dataAmended.in(language);
    if (type == "3")
        return dataCancelled.in(language);
    return dataOriginal.in(language);
}

}  // namespace nr4::reports
