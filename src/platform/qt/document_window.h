#pragma once

#include <QWidget>

#include <functional>

namespace nr4::qt {

// Closes a document window: the frame's sub-window it sits in, or the window
// itself when it stands alone (a test, a dialog).
void closeDocument(QWidget* window);

// A document window that a job waits on, for one step of it: it ends once,
// with a result, by its buttons, Esc or being closed; the job then goes on.
class StepWindow : public QWidget {
    Q_OBJECT

public:
    // cancelled: the result of Esc and of closing the window.
    explicit StepWindow(int cancelled, QWidget* parent = nullptr);

    int cancelledResult() const { return m_cancelled; }

signals:
    void finished(int result);

protected:
    // The first end counts: finished is told once, then the window closes.
    void end(int result);
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_cancelled;
    bool m_ended = false;
};

// Opens the window as a document (alone without a frame) and serves events
// until it ends; atEnd sees the window before it goes. The result it ended with.
int runStep(StepWindow* window, const std::function<void(QWidget*)>& openDocument,
            const std::function<void(int)>& atEnd = {});

}  // namespace nr4::qt
