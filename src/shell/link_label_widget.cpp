/*
 * A label that acts as a link: a left click or a key press hands its address to the opener it was
 * given. Hovering recolours the text, and keyboard focus draws a frame around it.
 */
#include "shell/link_label_widget.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QUrl>

namespace nr4::shell {

UrlOpener systemUrlOpener()
{
    return [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
}

LinkLabel::LinkLabel(const QString& text, std::string url, UrlOpener opener, QWidget* parent)
    : QLabel(text, parent)
    , m_url(std::move(url))
    , m_opener(opener ? std::move(opener) : systemUrlOpener())
{
    setCursor(Qt::PointingHandCursor);
    // Lets both Tab and a click give focus, without which keyPressEvent would not be reached.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QString::fromStdString(m_url));
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void LinkLabel::open() { m_opener(m_url); }

void LinkLabel::setHovered(bool hovered)
{
    m_hovered = hovered;
    if (hovered) {
        // Only the text colour is set; the rest still follows the window.
        QPalette blue;
        blue.setColor(QPalette::WindowText, Qt::blue);
        setPalette(blue);
    } else {
        // An empty palette sets no colours of its own, so the label takes the window's again.
        setPalette(QPalette());
    }
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    setHovered(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    // Taking the press makes the release come here too.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the one on the number pad.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    // The text is painted first so that the frame lies on top.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

}  // namespace nr4::shell
