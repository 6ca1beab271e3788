#include "HintTracker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kesp {

HintTracker::HintTracker(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
}

QString HintTracker::hintOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!w->statusTip().isEmpty())
            return w->statusTip();
    return {};
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_)
        return false;
    // Entering reaches the innermost control last; leaving a control puts the mouse back over
    // its holder (a control entered next reports itself afterwards).
    const QWidget* under = type == QEvent::Enter ? widget : widget->parentWidget();
    if (under) {
        under_ = under;
        update(hintOf(under));
    }
    return false;
}

void HintTracker::refresh() {
    if (under_)
        update(hintOf(under_));
}

void HintTracker::update(const QString& hint) {
    if (hint == hint_)
        return;
    hint_ = hint;
    emit hintChanged(hint_);
}

} // namespace kesp
