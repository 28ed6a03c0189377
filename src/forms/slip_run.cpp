/*
 * Prints the NR4 slips of the print queue, one report for each copy the user chose. printNR4Slips
 * has the recipients and the printer selected, reads the settings and calls runSlipReport copy by
 * copy until one is cancelled or left. Each report walks the queue anew and hands every recipient
 * to a SlipPages of its own, which fills one reused band and prints it. SlipPages also keeps the
 * payers apart on three-per-page paper, so it relies on the queue giving a payer's recipients one
 * after another.
 */
#include "forms/slip_run.h"

#include "platform/records/record.h"
#include "platform/text/placeholders.h"
#include "platform/ui/ui.h"
#include "selection/jobs.h"
#include "selection/walks.h"
#include "shell/messages.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/lookup_rows.h"
#include "store/payer_file.h"

namespace nr4::forms {
namespace {

using records::Record;
using records::Result;
using shell::Text;

constexpr Text slipsTitle{"NR4 Slips", "Feuillets NR4"};
// The document of one copy, which is also the file name a PDF of it is offered under.
constexpr Text copyDocument = shell::ourFrench("NR4 slips - %Copy", "Feuillets NR4 - %Copy");
constexpr Text copiesLeftTitle = shell::ourFrench("Copies Not Printed", "Copies non imprimées");
constexpr Text copiesLeftText
    = shell::ourFrench("The preview was left without printing. Still to print: %Copies.|Print them now?",
                       "L'aperçu a été quitté sans imprimer. Reste à imprimer : %Copies.|Les imprimer maintenant?");

// "government": the copy's caption of the printer window, as a word within a sentence.
std::string copyWord(Copy copy, Language language)
{
    // The copy's value is the index into the captions, so the two must keep the same order. Only a
    // plain capital is lowered, "Government" to "government"; an accented first letter is several
    // bytes and stays as it is.
    std::string word = printerCopiesCaptions(language).copies[static_cast<std::size_t>(copy)];
    if (!word.empty() && word[0] >= 'A' && word[0] <= 'Z')
        word[0] = static_cast<char>(word[0] - 'A' + 'a');
    return word;
}

}  // namespace

// Layout and faces are kept because each fillSlip must get the same ones the band was built with.
SlipPages::SlipPages(pages::PageSink& sink, SlipLayout layout, const SlipFaces& faces)
    : m_layout(layout)
    , m_slipFaces(faces)
    , m_writer(sink, slipReportLayout(layout))
    , m_band(slipBand(layout, faces))
{
    setUpSlipReport(m_writer, layout, faces);
}

// Prints one slip for a three-per-page copy, or two equal faces for the recipient copy. The result
// is that of the last print and goes back to the queue's walk.
bool SlipPages::add(const Record& recipient, const Record& payer, const LookupDescription& describe)
{
    const auto slip = buildSlip(recipient, payer, describe);
    if (m_layout == SlipLayout::RecipientCopy) {
        fillSlip(m_band, m_layout, slip, m_slipFaces);
        m_writer.print(m_band);
        showNotes(m_writer, slip.recipientLanguage);
        return m_writer.print(m_band);
    }
    const auto payerId = payer.number(store::pyr("AUTOINC"));
    // Only the payer just before is remembered: one that came back after another would start a new
    // page again.
    if (payerId != m_lastPayer) {
        // The payer's last page ends with empty faces: the next payer starts a page.
        const int fillers = m_faces % 3 == 0 ? 0 : 3 - m_faces % 3;
        if (fillers > 0) {
            blankSlip(m_band);
            for (int i = 0; i < fillers; ++i)
                m_writer.print(m_band);
        }
        m_faces = 0;
    }
    m_lastPayer = payerId;
    // Must follow the empty faces, which use the same band: filled earlier, this slip would be
    // hidden by blankSlip.
    fillSlip(m_band, m_layout, slip, m_slipFaces);
    ++m_faces;
    return m_writer.print(m_band);
}

bool SlipPages::finish() { return m_writer.finish(); }

// Everything that counts faces and payers is made inside the job, so each pass starts from an
// empty page.
PrintRunResult runSlipReport(const SlipReportRequest& request, const FileNamesSource& names, ui::Ui& ui,
                             pages::Output& output)
{
    return runPrint(
        {.preview = request.preview,
         .printer = request.printer,
         .texts = request.texts,
         .language = request.language,
         .previewTitle = slipsTitle.in(request.language)},
        ui, output, [&](pages::PageSink& sink, PrintProgress& progress, PrintPass& pass) {
            // The job's own files: it may run on a thread of its own.
            store::FileSet files(names);
            store::LookupDescriptions lookup(files);
            const auto describe = lookup.function();
            // The faces follow the year of the files opened here, so the form and the place of the
            // Canadian number suit the records printed.
            SlipPages slips(sink, request.layout, slipFacesOf(yearOfFiles(files.names())));
            bool cancelled = false;
            pass.failure = selection::walkPrintQueue(
                files, request.user, selection::job::slips, &progress, request.queued,
                [&](const Record& recipient, const Record& payer) { return slips.add(recipient, payer, describe); },
                &cancelled);
            if (cancelled)
                pass.end = ui::RunEnd::Cancelled;
            if (!cancelled && pass.failure)
                pass.sinkFailed = !slips.finish();
            else
                pass.sinkFailed = slips.failed();
            pass.pages = slips.pages();
        });
}

// A missing step, an empty selection or a printer choice not completed returns an empty outcome,
// with no message. From the first report on, the closing message is given however the run ends.
SlipDriverOutcome printNR4Slips(const SlipDriverOptions& options, const SlipDriverSteps& steps,
                                const FileNamesSource& names, ui::Ui& ui, pages::Output& output)
{
    SlipDriverOutcome outcome;
    // Taken before the first report, so that the closing message can tell this run's deliveries
    // from earlier ones.
    const std::size_t since = output.delivered().size();
    const long count = steps.select ? steps.select() : 0;
    if (count <= 0)
        return outcome;
    if (!steps.selectPrinter || steps.selectPrinter() != ui::RunEnd::Completed)
        return outcome;
    // Read only after the printer step, so that whatever that step saves in the file counts for
    // this run.
    const settings::IniFile ini(options.settingsFile);
    const auto chosen = readPrinterSettings(ini, selection::job::slips, options.currentPrinter);
    // Only the first report of the run is previewed; this run's choice alone.
    bool preview = ini.readInt("Global", "PreviewFormsNR4", 1) != 0;
    SlipReportRequest request;
    request.user = options.user;
    request.printer = {chosen.printer, chosen.paperTray, slipsTitle.in(options.language)};
    request.queued = count;
    request.language = options.language;
    request.texts = shell::ReportTexts::besideSettings(options.settingsFile);
    // The recipient copy goes first when chosen, and is then the one that is previewed.
    std::vector<Copy> copies;
    if (chosen.copy(Copy::Rcpt))
        copies.push_back(Copy::Rcpt);
    for (auto copy : {Copy::Govt, Copy::Payer, Copy::Office, Copy::Extra})
        if (chosen.copy(copy))
            copies.push_back(copy);
    for (std::size_t i = 0; i < copies.size() && outcome.end == ui::RunEnd::Completed && !outcome.abandoned; ++i) {
        const Copy copy = copies[i];
        request.layout = copy == Copy::Rcpt ? SlipLayout::RecipientCopy : SlipLayout::ThreePerPage;
        request.preview = preview;
        request.printer.documentName = text::replacePlaceholders(copyDocument.in(options.language),
                                                                 {{"Copy", copyWord(copy, options.language)}});
        const auto r = runSlipReport(request, names, ui, output);
        // Listed before its end is looked at, so a copy that was cancelled or left in the preview
        // is in the list too.
        outcome.printed.push_back(copy);
        outcome.end = r.end;
        outcome.abandoned = r.abandoned;
        // Also after a preview that was left: if the user then wants the remaining copies, they go
        // without one.
        preview = false;
        // The copies still to come are not dropped without a question.
        if (outcome.abandoned && i + 1 < copies.size()) {
            std::string left;
            for (std::size_t j = i + 1; j < copies.size(); ++j)
                left += (left.empty() ? "" : ", ") + copyWord(copies[j], options.language);
            // Yes clears the mark and the loop goes on with the next copy; No keeps it and ends
            // the loop. After the last copy nothing is asked and the mark stays.
            outcome.abandoned = !ui.ask(ui::question(
                copiesLeftTitle.in(options.language),
                text::replacePlaceholders(copiesLeftText.in(options.language), {{"Copies", left}}), ui::Button::No));
        }
    }
    // Reached after a cancelled or abandoned run as well, since copies before it may already have
    // been delivered.
    shell::tellPrinted(ui, output, since, outcome.end, slipsTitle.in(options.language), options.language);
    return outcome;
}

}  // namespace nr4::forms
