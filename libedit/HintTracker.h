// The window's long hint: the hint of the control under the mouse, or, for a control without
// one, of the nearest control that holds it, up to the window. A control's hint is its
// statusTip. Reports each change of the hint; pop-up tool tips play no part. Window thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace kesp {

class HintTracker : public QObject {
    Q_OBJECT
  public:
    // Follows the mouse over window and its children (watches the application's enter and
    // leave events).
    explicit HintTracker(QWidget* window);

    QString hint() const { return hint_; }

    // Reads the hint of the control under the mouse again (after a control changed its hint).
    void refresh();

    // The hint that shows for widget: its own, else its holder's, up to the window.
    static QString hintOf(const QWidget* widget);

  signals:
    void hintChanged(const QString& hint);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void update(const QString& hint);

    QWidget* window_;
    QPointer<const QWidget> under_;
    QString hint_;
};

} // namespace kesp
