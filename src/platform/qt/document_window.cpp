#include "platform/qt/document_window.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace nr4::qt {

void closeDocument(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

}  // namespace nr4::qt
