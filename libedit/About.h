// The splash box shown at start: the program's name and version; it closes itself 2500 ms
// after it was created. Window thread only.
#pragma once

#include <QDialog>

class QTimer;

namespace kesp {

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kShowMs = 2500;

    explicit TAboutBox(QWidget* parent = nullptr);

    QTimer* timer() const { return Timer1; }

    // The splash time is over: stop the timer and close the box.
    void Timer1Timer();

  private:
    QTimer* Timer1;
};

} // namespace kesp
