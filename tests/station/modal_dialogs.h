// Acts on the next modal dialog of type D once it is open, as a user would (choose and accept, or
// cancel). It looks again every few milliseconds, since events can run before the dialog opens.
// Window thread.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace pad_testing {

template <class D> void WhenModal(std::function<void(D&)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

} // namespace pad_testing
