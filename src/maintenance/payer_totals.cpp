/*
 * Adds up the slip amounts of one payer's recipients in batches, so that a caller gets control
 * back between them. A run begins with start, which counts the payer's rows and positions on the
 * first, and goes on with step for as long as the state is Reading. State, figures and expected
 * count persist between calls, so progress and the cancel message can be taken from them midway.
 * Writing the two counts to the payer is refused until the reading has finished. The formatting at
 * the end pads for display in a fixed-width font.
 */
#include "maintenance/payer_totals.h"

#include "platform/text/windows1252.h"
#include "platform/ui/run_end.h"
#include "shell/texts.h"
#include "store/file_set.h"
#include "store/recipient_file.h"

#include <algorithm>

namespace nr4::maintenance {

using records::Result;
using records::Status;
using store::FileId;

PayerTotals::PayerTotals(store::FileSet& files, std::int64_t payerId)
    : m_files(files)
    , m_payerId(payerId)
{
}

PayerTotals::~PayerTotals()
{
    // A failure after the open leaves m_opened set, so the file is closed here in that case too.
    if (m_opened)
        m_files.close(FileId::Recipient);
}

Result PayerTotals::start()
{
    // Calling start again after a failed count or positioning skips the open, so the single close
    // in the destructor still matches a single open.
    if (!m_opened) {
        if (Result opened = m_files.open(FileId::Recipient); !opened) {
            m_state = State::Failed;
            m_failure = opened;
            return opened;
        }
        m_opened = true;
    }
    auto& recipients = m_files.file(FileId::Recipient);
    auto& r = recipients.record();
    m_print = r.field(store::emp("PRINT_NR"));
    m_box16 = r.field(store::emp("BOX16_GROSS"));
    m_box17 = r.field(store::emp("BOX17_WITHHELD"));
    m_box26 = r.field(store::emp("BOX26_GROSS"));
    m_box27 = r.field(store::emp("BOX27_WITHHELD"));
    const int key = recipients.def().keyIndex("KeyPayer");
    // Clearing first leaves the payer id as the one value given for the key; the 1 passed to
    // countRange and to set limits both to that first component.
    r.clear();
    r.setNumber(store::emp("PAYERAUTOINC"), m_payerId);
    m_figures = {};
    m_countsStored = false;
    // The count is the progress bar's whole: a file that cannot be counted cannot be read either.
    const auto expected = recipients.countRange(key, 1);
    if (!expected) {
        m_state = State::Failed;
        m_failure = expected.result();
        return m_failure;
    }
    m_expected = *expected;
    // Six values of each recipient are all the totals need.
    recipients.setReadFields({m_print, m_box16, m_box17, m_box26, m_box27});
    // Positions by the payer id put in the buffer above, so no record may be loaded into the
    // buffer before this.
    if (Result positioned = recipients.set(key, records::Position::AtBuffer, 1); !positioned) {
        m_state = State::Failed;
        m_failure = positioned;
        return positioned;
    }
    m_state = State::Reading;
    return Result::success();
}

PayerTotals::State PayerTotals::step(std::chrono::milliseconds budget, std::int64_t maxRecords)
{
    if (m_state != State::Reading)
        return m_state;
    auto& recipients = m_files.file(FileId::Recipient);
    const auto& r = recipients.record();
    const auto until = std::chrono::steady_clock::now() + budget;
    // The clock is first read at n = 255, so a call reads up to 255 records even when the budget
    // is zero.
    for (std::int64_t n = 0; n < maxRecords; ++n) {
        // The clock is read now and then, not for every record.
        if ((n & 255) == 255 && std::chrono::steady_clock::now() >= until)
            break;
        Result read = recipients.next();
        if (!read) {
            // Pausing on this way out as well as after the loop keeps the promise that no read
            // lock is held between calls.
            recipients.pause();
            if (read.status() == Status::EndOfFile) {
                m_state = State::Finished;
            } else {
                m_state = State::Failed;
                m_failure = read;
            }
            return m_state;
        }
        // Counted before the print test, because the expected count it is measured against also
        // covers recipients without a slip.
        ++m_figures.onFile;
        if (r.number(m_print) == 0)
            continue;
        ++m_figures.slips;
        m_figures.line1Gross += r.money(m_box16);
        m_figures.line1Withheld += r.money(m_box17);
        m_figures.line2Gross += r.money(m_box26);
        m_figures.line2Withheld += r.money(m_box27);
    }
    recipients.pause();
    return m_state;
}

int PayerTotals::percent() const
{
    if (m_state == State::Finished)
        return 100;
    // Before start, or for a payer without recipients, there is nothing to divide by.
    if (m_expected <= 0)
        return 0;
    // With 200 expected, 50 read gives 25; 200 read gives 100, which is held at 99 until the end
    // of the file has been met.
    return static_cast<int>(std::clamp<std::int64_t>(m_figures.onFile * 100 / m_expected, 0, 99));
}

Result PayerTotals::storeCounts()
{
    // Counts from a reading that stopped early would be too low, so they are turned away.
    if (m_state != State::Finished)
        return Result::failure(Status::Error, 0);
    Result stored = store::storePayerCounts(m_files, m_payerId, {m_figures.onFile, m_figures.slips});
    // The flag stays false after a failure, which lets the window see that another try is due.
    m_countsStored = stored.ok();
    return stored;
}

namespace {

constexpr shell::Text recipientText{"recipient", "bénéficiaire"};
constexpr shell::Text recipientsText{"recipients", "bénéficiaires"};
constexpr shell::Text notStoredText{"The payer's counts on file were not updated.",
                                    "Les nombres inscrits au payeur n'ont pas été mis à jour."};

}  // namespace

ui::Message cancelledMessage(const PayerTotals& totals, const std::string& title, Language language)
{
    ui::EndNote end;
    end.end = ui::RunEnd::Cancelled;
    end.done = totals.figures().onFile;
    // Recipients added while reading can make the count pass the one taken at the start.
    end.total = std::max<long long>(totals.expected(), end.done);
    end.unit = recipientText.in(language);
    end.units = recipientsText.in(language);
    end.left = notStoredText.in(language);
    return ui::runEndMessage(title, end, language);
}

std::string formatCount(std::int64_t n)
{
    // 42 comes out as five spaces and the digits; a number of seven digits or more is returned
    // whole.
    std::string s = std::to_string(n);
    if (s.size() < 7)
        s.insert(0, 7 - s.size(), ' ');
    return s;
}

std::string formatAmount(text::Money amount, int width, Language language)
{
    std::string s = amount.format(true, language);
    // Padding goes by characters, not bytes, as one character may take several bytes: "1,234.56"
    // in a width of 14 gets six spaces.
    const auto chars = static_cast<int>(text::characterCount(s));
    if (chars < width)
        s.insert(0, static_cast<std::size_t>(width - chars), ' ');
    return s;
}

}  // namespace nr4::maintenance
