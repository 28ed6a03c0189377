#include "platform/qt/access_keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QTabBar>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace nr4::qt {
namespace {

// A marker, not findChild: a window is ours when it carries it.
constexpr const char* marker = "nr4OwnAccessKeys";

bool hasAccessKey(const QString& caption, int key)
{
    // "&Save" gives Alt+S; a caption without an access key gives an empty sequence, which equals
    // no Alt combination.
    return QKeySequence::mnemonic(caption) == QKeySequence(Qt::ALT | key);
}

// Alt, with Shift or not, and a letter or digit: an access key. AltGr, which
// types characters, comes with other modifiers and is left alone.
bool isAltChord(const QKeyEvent* key)
{
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    return (mods == Qt::AltModifier || mods == (Qt::AltModifier | Qt::ShiftModifier)) && key->key() >= Qt::Key_0
        && key->key() <= Qt::Key_Z && !(key->key() > Qt::Key_9 && key->key() < Qt::Key_A);
}

// The nearest window of ours that holds the widget.
QWidget* ownWindowOf(QObject* receiver)
{
    for (auto* w = qobject_cast<QWidget*>(receiver); w; w = w->parentWidget())
        if (w->property(marker).toBool())
            return w;
    return nullptr;
}

// What Alt and the key do in the window: the control that owns the letter.
class Owner {
public:
    Owner(QWidget* window, int key)
    {
        auto usable = [window](const QWidget* w) {
            return w->isVisibleTo(window) && w->isEnabled() && w->window() == window->window();
        };
        for (auto* button : window->findChildren<QAbstractButton*>())
            if (usable(button) && hasAccessKey(button->text(), key)) {
                m_press = [button] {
                    button->setFocus(Qt::ShortcutFocusReason);
                    button->click();
                };
                return;
            }
        for (auto* label : window->findChildren<QLabel*>())
            if (label->buddy() && usable(label) && usable(label->buddy()) && hasAccessKey(label->text(), key)) {
                QWidget* buddy = label->buddy();
                m_press = [buddy] { buddy->setFocus(Qt::ShortcutFocusReason); };
                return;
            }
        for (auto* tabs : window->findChildren<QTabBar*>())
            if (usable(tabs))
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->isTabEnabled(i) && hasAccessKey(tabs->tabText(i), key)) {
                        m_press = [tabs, i] {
                            tabs->setCurrentIndex(i);
                            tabs->setFocus(Qt::ShortcutFocusReason);
                        };
                        return;
                    }
        for (auto* group : window->findChildren<QGroupBox*>())
            if (usable(group) && hasAccessKey(group->title(), key)) {
                m_press = [group] {
                    if (group->isCheckable())
                        group->setChecked(!group->isChecked());
                    for (auto* child : group->findChildren<QWidget*>())
                        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(group) && child->isEnabled()) {
                            child->setFocus(Qt::ShortcutFocusReason);
                            return;
                        }
                };
                return;
            }
    }

    explicit operator bool() const { return static_cast<bool>(m_press); }
    void press() const { m_press(); }

private:
    std::function<void()> m_press;
};

// The main menu's item of the letter, when the window sits in a frame that has one.
std::pair<QMenuBar*, QAction*> menuOf(QWidget* window, int key)
{
    QWidget* frame = window->window();
    for (auto* bar : frame->findChildren<QMenuBar*>())
        if (bar->window() == frame && bar->isVisible())
            for (auto* action : bar->actions())
                if (action->isVisible() && action->isEnabled() && hasAccessKey(action->text(), key))
                    return {bar, action};
    return {nullptr, nullptr};
}

class AltChords : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Menus take their letters with Alt or without.
        if (!isAltChord(key) || qobject_cast<QMenu*>(receiver) || qobject_cast<QMenuBar*>(receiver))
            return false;
        QWidget* window = ownWindowOf(receiver);
        if (!window)
            // A window of its own making (a dialog): its letters are shortcuts;
            // a chord that none takes comes as a key press and goes no further.
            return event->type() == QEvent::KeyPress;
        // Taken here, so that no shortcut of a window behind fires: the key press comes to us.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            if (const Owner owner(window, key->key()); owner)
                owner.press();
            else if (const auto [bar, menu] = menuOf(window, key->key()); menu)
                bar->setActiveAction(menu);
        }
        return true;
    }
};

}  // namespace

void keepAltChordsOutOfTextFields()
{
    static AltChords* chords = nullptr;
    if (!chords && qApp) {
        chords = new AltChords(qApp);
        qApp->installEventFilter(chords);
    }
}

void preferOwnAccessKeys(QWidget* window)
{
    keepAltChordsOutOfTextFields();
    if (window)
        window->setProperty(marker, true);
}

}  // namespace nr4::qt
