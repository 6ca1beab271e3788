// The serial key port: which device a port number names, a port that cannot be opened, and a
// pseudo terminal standing in for a device that opens but has no modem lines.
#include "platform/serial_lines.h"

#include "qt_app.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace cw {
namespace {

TEST(SerialDeviceName, PortNumberNamesTtySOneLowerUnlessTheEnvironmentSaysOtherwise) {
    unsetenv("DALVO_COM1");
    unsetenv("DALVO_COM6");
    EXPECT_EQ(serialDeviceName(1), "/dev/ttyS0");
    EXPECT_EQ(serialDeviceName(6), "/dev/ttyS5");
    setenv("DALVO_COM6", "/dev/ttyUSB0", 1);
    EXPECT_EQ(serialDeviceName(6), "/dev/ttyUSB0");
    EXPECT_EQ(serialDeviceName(1), "/dev/ttyS0");
    unsetenv("DALVO_COM6");
}

TEST(QtSerialLines, APortThatDoesNotExistFailsToOpenAndReadsAsIdle) {
    TestApp<QCoreApplication>();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setenv("DALVO_COM3", qPrintable(dir.filePath("no-such-tty")), 1);

    QtSerialLines port;
    EXPECT_FALSE(port.open(3));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.portNumber(), 3);
    EXPECT_FALSE(port.errorString().isEmpty());
    EXPECT_FALSE(port.setRTS(true));
    EXPECT_FALSE(port.dsr());
    EXPECT_FALSE(port.cts());
    port.close(); // closing a port that never opened is harmless
    unsetenv("DALVO_COM3");
}

// The station never reads what arrives on the key port (a paddle wired to it may send noise on
// the data line), so the port must stop taking data once its read buffer of 2048 bytes is full
// instead of holding everything that ever arrived.
TEST(QtSerialLines, ADeviceWithoutModemLinesRefusesRtsAndKeepsAtMostItsReadBuffer) {
    TestApp<QCoreApplication>();

    const int device = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(device, 0);
    ASSERT_EQ(grantpt(device), 0);
    ASSERT_EQ(unlockpt(device), 0);
    const QByteArray terminal = ptsname(device);
    // Opened before the port locks the terminal, to count what waits in its input queue.
    const int observer = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(observer, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(observer, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(observer, TCSANOW, &raw), 0);
    const auto waiting = [observer] {
        int n = -1;
        return ioctl(observer, FIONREAD, &n) == 0 ? n : -1;
    };
    setenv("DALVO_COM4", terminal.constData(), 1);

    QtSerialLines port;
    ASSERT_TRUE(port.open(4)) << qPrintable(port.errorString());
    EXPECT_FALSE(port.setRTS(true)) << "a device without an RTS line cannot drive the sounder";
    EXPECT_FALSE(port.dsr());
    EXPECT_FALSE(port.cts());

    const QByteArray noise(3000, 'x');
    ASSERT_EQ(::write(device, noise.constData(), noise.size()), noise.size());
    constexpr int readBuffer = 2048;
    EXPECT_TRUE(QTest::qWaitFor([&] { return waiting() == noise.size() - readBuffer; }, 5000))
        << waiting() << " bytes left with the device";
    QCoreApplication::processEvents();
    EXPECT_EQ(waiting(), noise.size() - readBuffer);

    port.close();
    ::close(observer);
    ::close(device);
    unsetenv("DALVO_COM4");
}

} // namespace
} // namespace cw
