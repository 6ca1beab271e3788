#include "platform/serial_lines.h"

#include <QSerialPort>

namespace cw {

QString serialDeviceName(int portNumber) {
    const QByteArray override = qgetenv(QStringLiteral("DALVO_COM%1").arg(portNumber).toLatin1().constData());
    if (!override.isEmpty())
        return QString::fromLocal8Bit(override);
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

QtSerialLines::QtSerialLines() : port_(std::make_unique<QSerialPort>()) {}

QtSerialLines::~QtSerialLines() = default;

bool QtSerialLines::open(int portNumber) {
    close();
    portNumber_ = portNumber;
    port_->setPortName(serialDeviceName(portNumber));
    port_->setBaudRate(QSerialPort::Baud115200);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    // Nothing reads the data line of a key port: a full buffer leaves the rest with the device
    // instead of collecting line noise for as long as the port is open.
    port_->setReadBufferSize(2048);
    return port_->open(QIODevice::ReadWrite);
}

void QtSerialLines::close() {
    if (port_->isOpen())
        port_->close();
}

bool QtSerialLines::isOpen() const {
    return port_->isOpen();
}

bool QtSerialLines::setRTS(bool raised) {
    return port_->isOpen() && port_->setRequestToSend(raised);
}

bool QtSerialLines::cts() {
    return port_->isOpen() && (port_->pinoutSignals() & QSerialPort::ClearToSendSignal);
}

bool QtSerialLines::dsr() {
    return port_->isOpen() && (port_->pinoutSignals() & QSerialPort::DataSetReadySignal);
}

QString QtSerialLines::errorString() const {
    return port_->errorString();
}

} // namespace cw
