/*
 * Gives a document window first claim on Alt with a letter or digit. One filter object per window
 * watches its key events, looks up a button or prompt label carrying that access key, and claims
 * the press at the shortcut-override stage, so that the key press which follows can click the
 * button or focus the field. Keys without a match go on to the main menu.
 */
#include "platform/qt/access_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace nr4::qt {
namespace {

bool hasAccessKey(const QString& caption, int key)
{
    // "&Save" gives Alt+S; a caption without an access key gives an empty sequence, which equals
    // no Alt combination.
    return QKeySequence::mnemonic(caption) == QKeySequence(Qt::ALT | key);
}

class OwnAccessKeys : public QObject {
public:
    explicit OwnAccessKeys(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be Alt alone, so Alt+Shift+S passes through untouched.
        if (key->modifiers() != Qt::AltModifier || key->key() < Qt::Key_0 || key->key() > Qt::Key_Z)
            return false;
        QWidget* target = find(key->key());
        if (!target)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken here: the menu bar's shortcut does not fire, the key press comes to us.
            event->accept();
            return true;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(target)) {
            button->setFocus(Qt::ShortcutFocusReason);
            button->click();
        } else {
            target->setFocus(Qt::ShortcutFocusReason);
        }
        return true;
    }

private:
    QWidget* find(int key) const
    {
        auto usable = [this](const QWidget* w) {
            return w->isVisible() && w->isEnabled() && w->window() == m_window->window();
        };
        for (auto* button : m_window->findChildren<QAbstractButton*>())
            if (usable(button) && hasAccessKey(button->text(), key))
                return button;
        // Buttons were searched first, so a button wins over a prompt with the same letter.
        for (auto* label : m_window->findChildren<QLabel*>())
            if (label->buddy() && usable(label) && usable(label->buddy()) && hasAccessKey(label->text(), key))
                return label->buddy();
        return nullptr;
    }

    QWidget* m_window;
};

}  // namespace

void preferOwnAccessKeys(QWidget* window)
{
    // A marker, not findChild: the filter class has no meta-object of its own,
    // so a cast to it would take any child for one.
    static constexpr const char* marker = "nr4OwnAccessKeys";
    if (!window || window->property(marker).toBool())
        return;
    window->setProperty(marker, true);
    // The window is the filter's parent and deletes it.
    window->installEventFilter(new OwnAccessKeys(window));
}

}  // namespace nr4::qt
