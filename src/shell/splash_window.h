#pragma once

#include <QWidget>

#include <functional>

namespace nr4::shell {

// The start-up screen: closes itself after five seconds, when clicked, or when
// it gets the focus back from another window.
class SplashWindow : public QWidget {
public:
    explicit SplashWindow(std::function<void()> onClosed, QWidget* parent = nullptr);
    void finish();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onClosed;
    bool m_shownOnce = false;
    bool m_finished = false;
};

}  // namespace nr4::shell
