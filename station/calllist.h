// TCallList: the station list window (stations heard on the channel). In this build it is
// created hidden at program start, restores and stores its position, hides on "Close" and on
// the title bar's close, and selects the row of the pad's last header call sign. Rows are
// added by the reflector link, which this build does not have yet, so the list stays empty.
// Window thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace cw {

class TConfig;

class TCallList : public QWidget {
    Q_OBJECT
public:
    explicit TCallList(QWidget* parent = nullptr);

    // The configuration store the position goes to (it exists from the pad's first show on)
    // and where the call sign of the pad's last header line comes from.
    void SetConfig(TConfig* config) { config_ = config; }
    void SetHeaderCallsign(std::function<QString()> getCallsign) { getCallsign_ = std::move(getCallsign); }

    QListWidget* TimeBox;
    QListWidget* CallBox;
    QListWidget* ActivityBox;
    QPushButton* bClear;
    QLabel* pTime;
    QPushButton* Button1;

    void LoadSettings();
    void Button1Click();
    void bClearClick();
    void ShowUser();
    void FormResize();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RestorePosition();

    TConfig* config_ = nullptr;
    std::function<QString()> getCallsign_;
};

}  // namespace cw
