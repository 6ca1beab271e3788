// The serial key port: RTS drives a sounder, DSR (and CTS) are read as key contacts by polling.
// Window thread.
//
// Port n names the device in the environment variable DALVO_COM<n> when that is set (for example
// DALVO_COM1=/dev/ttyUSB0), otherwise /dev/ttyS<n-1> (port 1 is /dev/ttyS0).
#pragma once

#include <QString>

#include <memory>
#include <vector>

class QSerialPort;

namespace cw {

// The device file that port number n names (rule above).
QString serialDeviceName(int portNumber);

class SerialLines {
  public:
    virtual ~SerialLines() = default;

    // Opens port n at 115200 baud, 8 data bits, no parity, one stop bit, no flow control, with a
    // read buffer of 2048 bytes that nothing reads, closing the port that was open before.
    // Returns false (and leaves the port closed) when it fails.
    virtual bool open(int portNumber) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual int portNumber() const = 0; // of the last open(), 0 before any

    // Raises (true) or drops RTS. Returns false when the port is closed or the line cannot be set.
    virtual bool setRTS(bool raised) = 0;

    // The modem lines; false when the port is closed or the read fails (a port that vanished
    // reads as a released key rather than stopping the caller).
    virtual bool cts() = 0;
    virtual bool dsr() = 0;
};

class QtSerialLines final : public SerialLines {
  public:
    QtSerialLines();
    ~QtSerialLines() override;

    bool open(int portNumber) override;
    void close() override;
    bool isOpen() const override;
    int portNumber() const override { return portNumber_; }
    bool setRTS(bool raised) override;
    bool cts() override;
    bool dsr() override;

    QString errorString() const; // why the last open failed

  private:
    std::unique_ptr<QSerialPort> port_;
    int portNumber_ = 0;
};

// Test double: records RTS changes; the test sets the lines and which ports fail to open.
class FakeSerialLines final : public SerialLines {
  public:
    bool open(int n) override {
        ++openCalls;
        portNumber_ = n;
        open_ = !(failOpen || (failPort != 0 && failPort == n));
        return open_;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int portNumber() const override { return portNumber_; }
    bool setRTS(bool raised) override {
        if (!open_)
            return false;
        rts = raised;
        rtsHistory.push_back(raised);
        return true;
    }
    bool cts() override { return open_ && ctsLine; }
    bool dsr() override { return open_ && dsrLine; }

    bool failOpen = false; // every open fails
    int failPort = 0;      // opening this port number fails
    bool ctsLine = false;
    bool dsrLine = false;
    bool rts = false;
    std::vector<bool> rtsHistory;
    int openCalls = 0;

  private:
    bool open_ = false;
    int portNumber_ = 0;
};

} // namespace cw
