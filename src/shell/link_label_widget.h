#pragma once

#include <QLabel>

#include <functional>
#include <string>

class QEnterEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace nr4::shell {

// Opens a web or mail address. The program hands it to the system (the
// browser or the mail program); tests pass one that only records.
using UrlOpener = std::function<void(const std::string& url)>;
UrlOpener systemUrlOpener();

// A text that opens an address when clicked: the hand cursor over it, blue
// while the mouse is over it, its normal colour again when the mouse leaves.
// Tab reaches it and Enter or Space opens it, for those without a mouse.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, std::string url, UrlOpener opener, QWidget* parent = nullptr);

    const std::string& url() const { return m_url; }
    bool hovered() const { return m_hovered; }
    void open();

protected:
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    std::string m_url;
    UrlOpener m_opener;
    bool m_hovered = false;
};

}  // namespace nr4::shell
