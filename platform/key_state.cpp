/*
 * A Qt event filter that turns Down-arrow presses and releases on watched widgets into a held
 * state and timed edges, and forces a release when the focus or the window goes away.
 */
#include "platform/key_state.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace cw {

KeyStateTracker::KeyStateTracker(Clock& clock, QObject* parent) : QObject(parent), edges_(clock) {}

void KeyStateTracker::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && !key->isAutoRepeat())
            change(event->type() == QEvent::KeyPress, key->timestamp());
        break;
    }
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        // Stamp 0: the forced release has no event time, so KeyEdgeLog places it where it is read.
        change(false, 0);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyStateTracker::change(bool down, std::uint64_t eventMs) {
    // A repeat of the present state is dropped, so losing the focus while up notes no edge.
    if (down == down_)
        return;
    down_ = down;
    edges_.note(down, eventMs);
}

} // namespace cw
