// A main window stand-in for the settings window and the status panel: a real configuration
// store, the real decoder on its own keying state, serial ports that exist or not, and a clock
// the test sets. Records what the windows asked of it.
#pragma once

#include "common/ConfigForm.h"
#include "station/SettingsForm.h"
#include "station/SettingsHost.h"
#include "station/StatusBar.h"
#include "station/engine/decoder.h"

#include "qt_app.h"

#include <QTabWidget>
#include <QTest>

#include <memory>
#include <set>
#include <vector>

namespace testing_support {

class FakeSettingsHost : public cw::SettingsHost {
  public:
    cw::TConfig config;
    cw::TSettingsForm* settings = nullptr;
    cw::TStatus* status = nullptr;
    cw::Stat_Data stat;

    std::set<int> existingPorts;
    std::vector<int> openAttempts;
    std::vector<bool> rtsLevels;
    bool rtsFails = false;
    bool portOpen = false;
    bool serialOpen = false;
    int pollInterval = -1; // -1: never set
    int audioMethod = 0;   // 0: never set
    int clearCalls = 0;
    int calculateCalls = 0;
    std::uint32_t now = 0;

    cw::TConfig& ConfigStore() override { return config; }
    cw::TSettingsForm* SettingsWindow() override { return settings; }
    cw::TStatus* StatusPanel() override { return status; }
    void ClearAVG() override {
        ++clearCalls;
        cw::ClearAVG(stat, *settings);
    }
    void CalculateAVG() override {
        ++calculateCalls;
        cw::CalculateAVG(stat, *settings);
    }
    bool IsSerialOpen() const override { return serialOpen; }
    void SetSerialOpen(bool open) override { serialOpen = open; }
    void SetPollInterval(std::uint16_t ms) override { pollInterval = ms; }
    void SetAudioMethod(std::uint16_t method) override { audioMethod = method; }
    bool OpenSerialPort(int portNumber) override {
        openAttempts.push_back(portNumber);
        portOpen = existingPorts.count(portNumber) > 0;
        return portOpen;
    }
    void CloseSerialPort() override { portOpen = false; }
    bool SetSerialRTS(bool raised) override {
        rtsLevels.push_back(raised);
        return !rtsFails;
    }
    std::uint32_t TimeGetTime() const override { return now; }
};

// The main window's creation order: the settings window first, then the status panel.
struct StationWindows {
    struct ApplicationFirst {
        ApplicationFirst() { station_testing::App(); }
    } applicationFirst; // widgets need the application object before they are built
    FakeSettingsHost host;
    std::unique_ptr<cw::TSettingsForm> settings;
    std::unique_ptr<cw::TStatus> status;

    StationWindows() {
        settings = std::make_unique<cw::TSettingsForm>(host);
        host.settings = settings.get();
        status = std::make_unique<cw::TStatus>(host);
        host.status = status.get();
    }
    ~StationWindows() {
        // The windows go before the host's store and decoder state they use.
        host.status = nullptr;
        status.reset();
        host.settings = nullptr;
        settings.reset();
    }
};

// Shows the window of control, brings the tab holding control to the front and gives control
// the keyboard focus, as when the user takes a slider in hand.
inline bool TakeInHand(QWidget* control) {
    QWidget* window = control->window();
    if (auto* tabs = window->findChild<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(control))
                tabs->setCurrentIndex(i);
        }
    }
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return control->hasFocus();
}

} // namespace testing_support
