// The program folder's stand-in reflector, started on a free port of 127.0.0.1 for one test and
// killed after it. port() is 0 when it did not start.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <cstdint>

namespace link_testing {

class ReflectorProgram {
  public:
    ReflectorProgram() {
        process_.setProgram(QString(DALVO_PROGRAM_DIR) + "/reflector");
        process_.setArguments({"--port", "0", "--bind", "127.0.0.1"});
        process_.start();
        if (!process_.waitForStarted(5000))
            return;
        QDeadlineTimer deadline(5000);
        while (!process_.canReadLine() && !deadline.hasExpired())
            process_.waitForReadyRead(100);
        const auto m = QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(process_.readLine());
        if (m.hasMatch())
            port_ = static_cast<std::uint16_t>(m.captured(1).toUInt());
    }
    ~ReflectorProgram() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    ReflectorProgram(const ReflectorProgram&) = delete;
    ReflectorProgram& operator=(const ReflectorProgram&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    QProcess process_;
    std::uint16_t port_ = 0;
};

} // namespace link_testing
