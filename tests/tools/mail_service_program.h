// Starting and stopping the mailservice program of the program folder, for tests that talk to
// the real program.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

inline const QString MailServiceProgram = QStringLiteral(DALVO_PROGRAM_DIR "/mailservice");

// Starts the program on a free port; returns the port it reports, or 0.
inline int startService(QProcess& process, const QStringList& args) {
    process.start(MailServiceProgram, QStringList{"--port", "0"} + args);
    if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
        return 0;
    const QString line = QString::fromLatin1(process.readLine());
    const auto match = QRegularExpression(R"(listening on 127\.0\.0\.1:(\d+),)").match(line);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

inline void stopService(QProcess& process) {
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}
