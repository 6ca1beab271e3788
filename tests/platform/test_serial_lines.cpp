// The serial key port: which device a port number names, and a port that cannot be opened.
#include "platform/serial_lines.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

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
    int argc = 1;
    char name[] = "test_serial_lines";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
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

} // namespace
} // namespace cw
