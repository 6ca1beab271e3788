// TCallList: the station list window, the stations heard on the channel: one row per call sign
// with the time it was last heard ("hh:mm") and its last activity. The link adds rows for the
// records it receives, the station's own status adds its own row, the keep-alive's ShowTime
// refreshes the own row and drops the rows not heard for 86.4 s, and the pad selects the row of
// the station whose header line it writes.
//
// The rows are the engine's StationRows; the window shows them in three list boxes (TimeBox,
// CallBox, ActivityBox) that always hold the same rows and scroll and select as one list.
// It is a tool window that can be docked onto the pad window (drag it onto the pad's edge;
// double-click its title bar to float it again); its title bar carries a help button that
// explains the control clicked next.
// Window thread only.
#pragma once

#include "station/engine/station_rows.h"

#include <QDateTime>
#include <QString>
#include <QDockWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace cw {

class TConfig;

class TCallList : public QDockWidget {
    Q_OBJECT
  public:
    explicit TCallList(QWidget* parent = nullptr);

    // The configuration store the position goes to (it exists from the pad's first show on)
    // and where the call sign of the pad's last header line comes from.
    void SetConfig(TConfig* config) { config_ = config; }
    void SetHeaderCallsign(std::function<QString()> getCallsign) { getCallsign_ = std::move(getCallsign); }
    // The own call sign, the station's millisecond clock (ageing) and the local time (shown).
    void SetStation(std::function<QString()> ownCallsign, std::function<std::uint32_t()> clock,
                    std::function<QDateTime()> now);

    QScrollArea* ScrollBox1;
    QListWidget* TimeBox;
    QListWidget* CallBox;
    QListWidget* ActivityBox;
    QPushButton* bClear;
    QLabel* pTime;
    QPushButton* Button1;
    QToolButton* HelpButton; // in the title bar

    void AddCallsign(const QString& callsign);
    void AddActivity(const QString& callsign, const QString& activity);
    void ShowTime();
    void ShowUser();
    void LoadSettings();
    void Button1Click();
    void bClearClick();
    void FormResize();

    const StationRows& Rows() const { return rows_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* BuildTitleBar();
    void RestorePosition();
    void Show(const RowChange& change);
    void SelectRow(int row);
    void ScrollIntoView(int row);
    // The columns as tall as their rows, so the scroll box scrolls them together.
    void FitColumns();
    std::uint32_t ClockNow() const;
    QString TimeOfDay() const;

    StationRows rows_;
    TConfig* config_ = nullptr;
    std::function<QString()> getCallsign_;
    std::function<QString()> ownCallsign_;
    std::function<std::uint32_t()> clock_;
    std::function<QDateTime()> now_;
    bool selecting_ = false;
    bool shown_ = false;
};

} // namespace cw
