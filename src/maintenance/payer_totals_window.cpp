/*
 * Runs the adding up of a payer's recipients as a job and shows the figures while they grow. A
 * timer tick refreshes the display and also starts the reading when none has been started. The job
 * publishes a copy of its state, figures and percentage under a lock, and the display works from
 * that copy alone. Once the job is over, read decides what follows: close after a cancel, start
 * over if the recipient file changed, report a failure, or leave the result on show. Starting over
 * replaces the totals object and lets the next tick begin again.
 */
#include "maintenance/payer_totals_window.h"
#include "platform/qt/document_window.h"

#include "shell/qt_window_services.h"
#include "shell/texts.h"
#include "store/file_set.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace nr4::maintenance {
namespace {

using shell::Text;

constexpr Text title{"Processing Records", "Traitement des enregistrements"};
constexpr Text completed = shell::ourFrench("% Completed", "% terminé");
constexpr Text complete{"100% Complete", "Fini"};
constexpr Text onFilePrompt{"On file", "Sur le fichier"};
constexpr Text slipsPrompt{"NR4 slips", "Feuillets NR4"};
constexpr Text line1Group{"Line 1", "Ligne 1"};
constexpr Text line2Group{"Line 2", "Ligne 2"};
constexpr Text totalsGroup{"Totals", "Totaux"};
constexpr Text grossPrompt = shell::ourFrench("Gross", "Revenu brut");
constexpr Text withheldPrompt = shell::ourFrench("Withheld", "Impôt retenu");
constexpr Text cancelCaption{"Cancel", "&Annuler"};
constexpr Text closeCaption{"Close", "&Fermer"};

// The figures are shown again every tenth of a second; the job looks for
// Cancel after every batch of reading.
constexpr int tickMs = 100;
// Cancel is looked at between batches, so this is roughly the longest it waits while records are
// being read.
constexpr std::chrono::milliseconds readingPerBatch{40};
constexpr int lineWidth = 17;
constexpr int totalWidth = 14;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The fixed font is needed because the numbers are aligned by leading spaces.
QLabel* figure(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

PayerTotalsWindow* PayerTotalsWindow::create(shell::DesktopContext& ctx)
{
    const auto values = ctx.globals.get();
    // Language and payer come from one snapshot, so a later change of the current payer does not
    // affect an open window.
    return new PayerTotalsWindow(ctx, values.language, values.currentPayer);
}

// m_files is declared before m_totals in the class, so the set already exists when PayerTotals
// takes its reference to it.
PayerTotalsWindow::PayerTotalsWindow(shell::DesktopContext& ctx, Language l, std::int64_t payerId)
    : m_ctx(ctx)
    , m_language(l)
    , m_files(std::make_unique<store::FileSet>(ctx.globals.fileNamesSource()))
    , m_totals(std::make_unique<PayerTotals>(*m_files, payerId))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("PayerTotals");
    setWindowTitle(q(title.in(l)));

    auto* layout = new QVBoxLayout(this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progress");
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_percent = new QLabel(q("0" + completed.in(l)), this);
    m_percent->setObjectName("percent");
    m_percent->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_percent);

    auto* counts = new QGridLayout;
    m_onFile = figure(this, "onFile");
    m_slips = figure(this, "slips");
    counts->addWidget(new QLabel(q(onFilePrompt.in(l)), this), 0, 0);
    counts->addWidget(m_onFile, 0, 1);
    counts->addWidget(new QLabel(q(slipsPrompt.in(l)), this), 1, 0);
    counts->addWidget(m_slips, 1, 1);
    counts->setColumnStretch(2, 1);
    layout->addLayout(counts);

    auto* groups = new QHBoxLayout;
    const char* names[] = {"line1Gross", "line1Withheld", "line2Gross", "line2Withheld", "totalGross", "totalWithheld"};
    int i = 0;
    // The running index ties each label to its name and to the amounts in showFigures, so all
    // three must keep the same order. Even numbers are gross on row 0, odd ones withheld on row 1:
    // index 3 is line2Withheld, the second row of the second group.
    for (const auto* caption : {&line1Group, &line2Group, &totalsGroup}) {
        auto* group = new QGroupBox(q(caption->in(l)), this);
        auto* g = new QGridLayout(group);
        for (const auto* prompt : {&grossPrompt, &withheldPrompt}) {
            m_amounts[static_cast<std::size_t>(i)] = figure(group, names[i]);
            g->addWidget(new QLabel(q(prompt->in(l)), group), i % 2, 0);
            g->addWidget(m_amounts[static_cast<std::size_t>(i)], i % 2, 1);
            ++i;
        }
        groups->addWidget(group);
    }
    layout->addLayout(groups);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(q(cancelCaption.in(l)), this);
    m_cancel->setObjectName("cancelButton");
    m_close = new QPushButton(q(closeCaption.in(l)), this);
    m_close->setObjectName("closeButton");
    // Close becomes available when the run finishes or fails; until then Cancel is the button that
    // ends it.
    m_close->setEnabled(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &PayerTotalsWindow::cancelRun);
    connect(m_close, &QPushButton::clicked, this, [this] { qt::closeDocument(this); });
    showFigures();

    // The reading starts from the first timeout, not from the constructor, so construction does
    // not wait for the job.
    m_timer = new QTimer(this);
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, &PayerTotalsWindow::tick);
    m_timer->start();
    // Created last, because its callback uses the totals, the buttons and the timer.
    m_changes = std::make_unique<qt::FileChangeWatch>(
        store::pathOf(store::FileId::Recipient, ctx.globals.get().fileNames()), [this] { recipientsChanged(); });
}

PayerTotalsWindow::~PayerTotalsWindow()
{
    // The watch goes first, since its callback could otherwise reach a timer and totals that are
    // being taken down.
    m_changes.reset();
    // The reading stops before its files close.
    m_timer->stop();
    // The destructor of the totals closes the recipient file through m_files, which must still
    // exist at this point.
    m_totals.reset();
}

void PayerTotalsWindow::tick()
{
    showFigures();
    // Ticks go on arriving during the job, and m_running keeps them from starting a second one. It
    // is tested first, so m_shown is read without the lock only when no job is writing to it.
    if (m_running || m_shown.state != PayerTotals::State::NotStarted || m_cancelled)
        return;
    read();
}

void PayerTotalsWindow::publish()
{
    const std::lock_guard<std::mutex> hold(m_shownLock);
    // All three values are replaced together, so the display does not pair the percentage of one
    // batch with the sums of another.
    m_shown = {m_totals->state(), m_totals->figures(), m_totals->percent()};
}

// Everything after runJob relies on the job being over, because it uses m_totals directly.
void PayerTotalsWindow::read()
{
    using State = PayerTotals::State;
    m_running = true;
    // The window shows the job's progress itself: no window of the job's own.
    m_ctx.ui.runJob({}, [this](ui::Progress& progress) {
        // The Failed state is published before leaving, so the display copy no longer says
        // NotStarted, which tick takes as a call to read.
        if (!m_totals->start()) {
            publish();
            return;
        }
        // The final batch returns Finished or Failed, which ends the loop and leaves its figures
        // to the publish below.
        while (m_totals->step(readingPerBatch) == State::Reading) {
            publish();
            if (progress.cancelled())
                m_cancelled = true;
            // Leaving here keeps the state at Reading, by which the code after the job recognises
            // a run cut short.
            if (m_cancelled)
                return;
        }
        publish();
        // A run cancelled between batches has already returned, so only a complete reading has its
        // counts stored.
        if (m_totals->state() == State::Finished)
            m_stored = m_totals->storeCounts();
    });
    // Must be cleared before closeDocument is called below, since closeEvent turns a close away
    // while it is set.
    m_running = false;
    m_timer->stop();
    showFigures();
    if (m_cancelled) {
        // A cancel that arrives after the last batch finds the state Finished or Failed: the
        // window then closes without the message about an interrupted run.
        if (m_totals->state() == State::Reading)
            m_ctx.ui.show(cancelledMessage(*m_totals, title.in(m_language), m_language));
        qt::closeDocument(this);
        return;
    }
    // Tested before the failure, so a change to the file also gives a failed reading another
    // chance.
    if (m_changedWhileReading) {
        // What was read may be out of date already: the figures of the file as it is now.
        readAgain();
        return;
    }
    const State state = m_totals->state();
    if (state == State::NotStarted) {
        shell::windowServices(m_ctx, m_language).show(m_totals->failure().failure());
        return;
    }
    if (state == State::Failed) {
        shell::windowServices(m_ctx, m_language).show(m_totals->failure().failure());
        m_cancel->setEnabled(false);
        // Closing after a failure stores nothing, because closeEvent asks for the Finished state.
        m_close->setEnabled(true);
        return;
    }
    finish();
}

void PayerTotalsWindow::finish()
{
    // The label and bar are set here because showFigures leaves both alone once the state is
    // Finished.
    m_percent->setText(q(complete.in(m_language)));
    m_progress->setValue(100);
    m_cancel->setEnabled(false);
    m_close->setEnabled(true);
    m_close->setDefault(true);
    m_close->setFocus();
    // A payer record that could not be updated is tried again on closing.
    if (!m_stored)
        shell::windowServices(m_ctx, m_language).show(m_stored.failure());
}

void PayerTotalsWindow::showFigures()
{
    // The lock is held just for the copy, so the job does not wait while the labels are updated.
    Shown shown;
    {
        const std::lock_guard<std::mutex> hold(m_shownLock);
        shown = m_shown;
    }
    const auto& f = shown.figures;
    if (shown.state != PayerTotals::State::Finished) {
        m_progress->setValue(shown.percent);
        m_percent->setText(q(std::to_string(shown.percent) + completed.in(m_language)));
    }
    m_onFile->setText(q(formatCount(f.onFile)));
    m_slips->setText(q(formatCount(f.slips)));
    const text::Money amounts[]
        = {f.line1Gross, f.line1Withheld, f.line2Gross, f.line2Withheld, f.totalGross(), f.totalWithheld()};
    // The first four amounts belong to the two lines and the last two to the totals, which are
    // padded to a smaller width.
    for (std::size_t i = 0; i < m_amounts.size(); ++i)
        m_amounts[i]->setText(q(formatAmount(amounts[i], i < 4 ? lineWidth : totalWidth, m_language)));
}

void PayerTotalsWindow::cancelRun()
{
    // Set before m_running is looked at, so a job under way sees it after its current batch. It is
    // atomic because the window and the job both use it.
    m_cancelled = true;
    // A reading under way stops after its batch; the window closes then.
    if (m_running)
        return;
    // With no job running, the timer is stopped so that no tick starts a reading in a window that
    // is closing.
    m_timer->stop();
    qt::closeDocument(this);
}

void PayerTotalsWindow::recipientsChanged()
{
    if (m_cancelled)
        return;
    // The job owns m_totals while it runs, so the change is only noted and read acts on it
    // afterwards. Several changes during one reading lead to a single new one.
    if (m_running) {
        m_changedWhileReading = true;
        return;
    }
    readAgain();
}

void PayerTotalsWindow::readAgain()
{
    m_changedWhileReading = false;
    // The payer id is taken from the old object before the assignment destroys it. That
    // destruction closes the recipient file, and the new object opens it again in start.
    m_totals = std::make_unique<PayerTotals>(*m_files, m_totals->payerId());
    m_stored = records::Result();
    // Puts NotStarted and zero figures into the display copy; without it the next tick would see
    // the old state and not read.
    publish();
    m_cancel->setEnabled(true);
    m_close->setEnabled(false);
    m_close->setDefault(false);
    showFigures();
    // The next tick starts the reading.
    m_timer->start();
}

void PayerTotalsWindow::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        // Closed by its frame while reading: the same as Cancel, once the batch is read.
        m_cancelled = true;
        event->ignore();
        return;
    }
    // The second try at storing the counts is made once: if it fails too, the failure is shown and
    // the window closes all the same.
    if (m_totals->state() == PayerTotals::State::Finished && !m_totals->countsStored()) {
        if (records::Result stored = m_totals->storeCounts(); !stored)
            shell::windowServices(m_ctx, m_language).show(stored.failure());
    }
    event->accept();
    emit closed();
}

}  // namespace nr4::maintenance
