#include "platform/key_state.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace cw {

KeyStateTracker::KeyStateTracker(QObject* parent) : QObject(parent) {}

void KeyStateTracker::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && !key->isAutoRepeat())
            down_ = event->type() == QEvent::KeyPress;
        break;
    }
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        down_ = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cw
