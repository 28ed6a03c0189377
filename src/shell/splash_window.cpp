/*
 * Paints a fixed-size start-up window and ends it once, whichever comes first: the five-second
 * timer, a mouse press or a return of focus. Each of these leads to finish(), which closes the
 * widget and then runs the callback given at construction.
 */
#include "shell/splash_window.h"

#include "store/tax_year.h"

#include <QPainter>
#include <QTimer>

namespace nr4::shell {

SplashWindow::SplashWindow(std::function<void()> onClosed, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_onClosed(std::move(onClosed))
{
    setObjectName("SplashStart");
    setFixedSize(360, 180);
    setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(5000, this, [this] { finish(); });
}

void SplashWindow::finish()
{
    // A double click arrives after a press that has already finished the window; without this flag
    // the callback would run twice.
    if (m_finished)
        return;
    m_finished = true;
    // Copied first because close() gives up the widget (WA_DeleteOnClose), so the member is not
    // read afterwards.
    auto onClosed = m_onClosed;
    close();
    if (onClosed)
        onClosed();
}

void SplashWindow::mousePressEvent(QMouseEvent*) { finish(); }
void SplashWindow::mouseDoubleClickEvent(QMouseEvent*) { finish(); }

void SplashWindow::focusInEvent(QFocusEvent*)
{
    // The first focus comes with showing; a later one means the user came back to it.
    if (m_shownOnce)
        finish();
    m_shownOnce = true;
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x1f, 0x3a, 0x5f));
    p.setPen(Qt::white);
    QFont big = font();
    big.setPointSize(28);
    big.setBold(true);
    p.setFont(big);
    // In the 180-pixel height this text is centred near y = 70, the one below near y = 125.
    p.drawText(rect().adjusted(0, 20, 0, -60), Qt::AlignCenter, "NR4");
    QFont small = font();
    small.setPointSize(11);
    p.setFont(small);
    p.drawText(rect().adjusted(0, 90, 0, -20), Qt::AlignCenter,
               QString::fromStdString(store::TaxYear::current().text())
                   + "\nStatement of amounts paid to non-residents");
}

}  // namespace nr4::shell
