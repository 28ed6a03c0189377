#pragma once

#include "maintenance/payer_totals.h"
#include "platform/qt/file_change_watch.h"
#include "shell/qt_desktop.h"

#include <QWidget>

#include <atomic>
#include <array>
#include <memory>
#include <mutex>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace nr4::store {
class FileSet;
}

namespace nr4::maintenance {

// ShowTotals: adds up the current payer's recipients as a job on files of its
// own, showing the figures as they grow; when done it stores the payer's two
// counts and stays open with the figures until closed. Cancel stops the run
// and closes the window without touching the counts.
class PayerTotalsWindow : public QWidget {
    Q_OBJECT

public:
    // For the current payer (G:CurrentPayer), taken now.
    static PayerTotalsWindow* create(shell::DesktopContext& ctx);

    PayerTotalsWindow(shell::DesktopContext& ctx, Language language, std::int64_t payerId);
    ~PayerTotalsWindow() override;

    // The reading; while the job runs, only the job touches it.
    const PayerTotals& totals() const { return *m_totals; }
    Language language() const { return m_language; }

signals:
    // The window closed, after the run or cancelled; the recipient list reads its rows again.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void tick();
    void read();
    // The job hands what it has read so far to the window.
    void publish();
    void finish();
    void showFigures();
    void cancelRun();
    // The recipient file changed: read again now, or once the reading under way ends.
    void recipientsChanged();
    void readAgain();

    shell::DesktopContext& m_ctx;
    Language m_language;
    std::unique_ptr<store::FileSet> m_files;
    std::unique_ptr<PayerTotals> m_totals;
    QTimer* m_timer = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_onFile = nullptr;
    QLabel* m_slips = nullptr;
    std::array<QLabel*, 6> m_amounts{};  // line 1, line 2, totals: gross and withheld
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    std::atomic<bool> m_cancelled{false};
    bool m_running = false;
    struct Shown {
        PayerTotals::State state = PayerTotals::State::NotStarted;
        PayerTotalsFigures figures;
        int percent = 0;
    };
    std::mutex m_shownLock;
    Shown m_shown;
    records::Result m_stored;
    bool m_changedWhileReading = false;
    std::unique_ptr<qt::FileChangeWatch> m_changes;
};

}  // namespace nr4::maintenance
