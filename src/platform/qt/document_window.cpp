/*
 * Closes document windows inside or outside the frame and lets a job wait on one. runStep() opens
 * the window and spins a local event loop; the window's single finished signal stores the result,
 * runs atEnd and quits the loop.
 */
#include "platform/qt/document_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiSubWindow>

namespace nr4::qt {

void closeDocument(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

StepWindow::StepWindow(int cancelled, QWidget* parent)
    : QWidget(parent)
    , m_cancelled(cancelled)
{
}

void StepWindow::end(int result)
{
    if (!m_ended) {
        // Set before the signal and the close, so that closeEvent() does not report a cancel after
        // this result.
        m_ended = true;
        emit finished(result);
    }
    closeDocument(this);
}

void StepWindow::closeEvent(QCloseEvent* event)
{
    if (!m_ended) {
        m_ended = true;
        emit finished(m_cancelled);
    }
    event->accept();
}

void StepWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        end(m_cancelled);
        return;
    }
    QWidget::keyPressEvent(event);
}

int runStep(StepWindow* window, const std::function<void(QWidget*)>& openDocument,
            const std::function<void(int)>& atEnd)
{
    // Stands if the loop ends without finished.
    int result = window->cancelledResult();
    QEventLoop loop;
    QObject::connect(window, &StepWindow::finished, &loop, [&](int r) {
        result = r;
        if (atEnd)
            atEnd(r);
        loop.quit();
    });
    if (openDocument)
        openDocument(window);
    else
        window->show();
    loop.exec();
    return result;
}

}  // namespace nr4::qt
