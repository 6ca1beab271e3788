// The splash box the station shows at start: the product name, hidden again after two seconds.
// Window thread only.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace cw {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName;
    QTimer* Timer1;

    // First tick of Timer1: the box hides for good.
    void Timer1Timer();
};

}  // namespace cw
