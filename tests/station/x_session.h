// A private X server (Xvfb, on a display number it picks itself) with the openbox window
// manager, and the X tools a test drives it with (xdotool, xwininfo, xprop). Everything it
// starts it also ends, by its own process handles. Tests skip when a tool is missing.
#pragma once

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace x_session {

inline QStringList MissingTools() {
    QStringList missing;
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    return missing;
}

// Polls until check gives true or timeoutMs passes.
inline bool WaitFor(const std::function<bool()>& check, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return check();
}

inline void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

class XSession {
  public:
    // Starts the server and the window manager; display() is empty when either failed.
    XSession() {
        xvfb_.setProgram("Xvfb");
        xvfb_.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        xvfb_.start();
        if (!xvfb_.waitForStarted(5000))
            return;
        // Xvfb writes the display number it chose once it accepts clients.
        QString number;
        WaitFor([&] {
            xvfb_.waitForReadyRead(100);
            number += QString::fromLatin1(xvfb_.readAllStandardOutput());
            return number.contains('\n');
        });
        if (number.trimmed().isEmpty())
            return;
        display_ = ":" + number.trimmed();

        openbox_.setProcessEnvironment(Environment());
        openbox_.setProgram("openbox");
        openbox_.setArguments({"--sm-disable"});
        openbox_.start();
        if (!openbox_.waitForStarted(5000) ||
            !WaitFor([&] { return Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"); })) {
            display_.clear();
        }
    }
    ~XSession() {
        Stop(openbox_);
        Stop(xvfb_);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    QString display() const { return display_; }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.remove("QT_QPA_PLATFORM"); // the real X platform, not the tests' offscreen one
        return env;
    }

    // Runs an X tool on this display; its standard output.
    QString Run(const QString& tool, const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(tool, args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    // The visible top-level windows whose title is exactly title, or starts with it.
    QStringList WindowsTitled(const QString& title, bool prefix = false) const {
        QStringList found;
        for (const QString& id : Run("xdotool", {"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts)) {
            const QString name = Run("xdotool", {"getwindowname", id}).trimmed();
            if (prefix ? name.startsWith(title) : name == title)
                found << id;
        }
        return found;
    }

    // The outer top-left corner of a managed window's frame, from the window's place on the
    // screen and the frame extents the window manager announces.
    std::optional<QPoint> FramePlace(const QString& id) const {
        const QString info = Run("xwininfo", {"-id", id});
        const auto x = QRegularExpression("Absolute upper-left X:\\s+(-?\\d+)").match(info);
        const auto y = QRegularExpression("Absolute upper-left Y:\\s+(-?\\d+)").match(info);
        const auto extents = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)")
                                 .match(Run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
        if (!x.hasMatch() || !y.hasMatch() || !extents.hasMatch())
            return std::nullopt;
        return QPoint(x.captured(1).toInt() - extents.captured(1).toInt(),
                      y.captured(1).toInt() - extents.captured(3).toInt());
    }

  private:
    QProcess xvfb_;
    QProcess openbox_;
    QString display_;
};

} // namespace x_session
