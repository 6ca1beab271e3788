// What the settings window (TSettingsForm) and the status panel (TStatus) need from the station's
// main window. The main window implements it and hands itself to both windows' constructors:
//   new TSettingsForm(host, mainWindow); new TStatus(host, mainWindow);
// (each a separate top-level window owned by the main window, created hidden).
// Window thread only: every call comes from a handler of one of the two windows.
#pragma once

#include <cstdint>

namespace cw {

class TConfig;
class TSettingsForm;
class TStatus;

class SettingsHost {
  public:
    virtual ~SettingsHost() = default;

    // The station's configuration store; the windows store into it and restore from it.
    virtual TConfig& ConfigStore() = 0;

    // The two windows, so that each can reach the other's mirrored controls. nullptr until the
    // main window has created them (the settings window exists before the status panel).
    virtual TSettingsForm* SettingsWindow() = 0;
    virtual TStatus* StatusPanel() = 0;

    // The decoder's reseeding and averaging on the station's one keying state: the main window
    // calls ClearAVG / CalculateAVG (station/engine/decoder.h) with its StatData and the
    // settings window as the timing controls.
    virtual void ClearAVG() = 0;
    virtual void CalculateAVG() = 0;

    // Main-window fields the settings window writes.
    virtual bool IsSerialOpen() const = 0;
    virtual void SetSerialOpen(bool open) = 0;
    // Milliseconds the keying loop sleeps per pass (1, or 10 once the serial key port is open).
    virtual void SetPollInterval(std::uint16_t ms) = 0;
    // LOOP_AUDIO or RESET_AUDIO.
    virtual void SetAudioMethod(std::uint16_t method) = 0;

    // The serial key port. OpenSerialPort sets the port number and opens it; it returns false
    // when the port cannot be opened (no exception). CloseSerialPort does nothing when closed.
    // SetSerialRTS raises (true) or drops (false) RTS; false when the line cannot be set.
    virtual bool OpenSerialPort(int portNumber) = 0;
    virtual void CloseSerialPort() = 0;
    virtual bool SetSerialRTS(bool raised) = 0;

    // The 32-bit millisecond clock of the station (the keying loop's clock).
    virtual std::uint32_t TimeGetTime() const = 0;
};

} // namespace cw
