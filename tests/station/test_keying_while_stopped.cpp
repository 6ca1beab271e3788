// The real station program under a real X server (Xvfb with openbox), linked to a reflector the
// test stands in for: Down-arrow presses made while the program is stopped (SIGSTOP) reach it
// only when it runs again, press and release in one batch, and are still each keyed, timed and
// sent as the character they make. Skips itself when Xvfb, openbox or the X tools are missing.
#include "config_file.h"
#include "wire_peer.h"
#include "x_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <set>

using x_session::WaitFor;
using x_session::XSession;

namespace {

constexpr std::uint16_t MSG_BROADCAST = 3;
constexpr std::uint16_t MSG_FREQ = 4;

class KeyingWhileStoppedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_keying_while_stopped";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        if (const QStringList missing = x_session::MissingTools(); !missing.isEmpty())
            GTEST_SKIP() << "not installed: " << missing.join(", ").toStdString();
        reflector_ = std::make_unique<wire::Peer>();
        x_ = std::make_unique<XSession>();
        ASSERT_FALSE(x_->display().isEmpty()) << "Xvfb or openbox did not start";
        ASSERT_TRUE(folder_.isValid());
        for (const char* file : {"dalvo", "MORSE.LIB"})
            ASSERT_TRUE(QFile::copy(QDir(DALVO_PROGRAM_DIR).filePath(file), folder_.filePath(file))) << file;
        QFile::setPermissions(folder_.filePath("dalvo"),
                              QFile::permissions(folder_.filePath("dalvo")) | QFileDevice::ExeOwner);
        // The connect window comes up with the reflector's host from the command line; its port
        // is the test's.
        ASSERT_NO_FATAL_FAILURE(config_file::WriteConfig(folder_.filePath("DALVO.CFG"),
                                                         {"sePort=" + QString::number(reflector_->port())}));
    }
    void TearDown() override {
        if (station_.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(station_.processId()), SIGCONT);
        x_session::Stop(station_);
        x_.reset();
    }

    // Starts the station, connects it to the test's reflector and gives the pad the focus.
    void StartLinked() {
        QProcessEnvironment env = x_->Environment();
        env.insert("SDL_AUDIODRIVER", "dummy");
        station_.setProcessEnvironment(env);
        station_.setWorkingDirectory(folder_.path());
        station_.start(folder_.filePath("dalvo"), {"127.0.0.1"});
        ASSERT_TRUE(station_.waitForStarted(5000));
        QString connect;
        ASSERT_TRUE(WaitFor([&] { return !(connect = x_->WindowsTitled("Connect").value(0)).isEmpty(); }))
            << "no connect window";
        // Its "Connect" button is the first of the bottom row.
        const auto height =
            QRegularExpression("Height:\\s+(\\d+)").match(x_->Run("xwininfo", {"-id", connect}));
        ASSERT_TRUE(height.hasMatch());
        const int y = height.captured(1).toInt() - 36;
        bool joined = false;
        for (int attempt = 0; attempt < 3 && !joined; ++attempt) {
            x_->Run("xdotool", {"mousemove", "--window", connect, "45", QString::number(y), "click", "1"});
            for (const wire::Datagram& d : reflector_->Take(1))
                joined = joined || d.code() == MSG_FREQ;
        }
        ASSERT_TRUE(joined) << "the station did not join the reflector";
        // The join is sent before the main window is mapped; on a busy machine it shows later.
        ASSERT_TRUE(WaitFor([&] { return !(main_ = x_->WindowsTitled("Dalvo", true).value(0)).isEmpty(); }))
            << "no main window";
        x_->Run("xdotool", {"windowactivate", "--sync", main_});
        x_->Run("xdotool", {"mousemove", "--window", main_, "200", "150", "click", "1"}); // into the pad
    }

    // A press of ms while the station is stopped, then the station runs on.
    void PressWhileStopped(int ms) {
        const auto pid = static_cast<pid_t>(station_.processId());
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        x_->Run("xdotool", {"keydown", "Down", "sleep", QString::number(ms / 1000.0), "keyup", "Down"});
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
    }

    // The keyed characters (records that are not status records) that arrive within ms, one per
    // packet number.
    std::vector<wire::Datagram> KeyedCharacters(int ms) {
        std::vector<wire::Datagram> found;
        WaitFor(
            [&] {
                for (const wire::Datagram& d : reflector_->TakeAll()) {
                    if (d.code() == MSG_BROADCAST && !d.timed() && packets_.insert(d.packet()).second)
                        found.push_back(d);
                }
                return false;
            },
            ms);
        return found;
    }

    std::unique_ptr<wire::Peer> reflector_; // after the application
    std::unique_ptr<XSession> x_;
    QTemporaryDir folder_;
    QProcess station_;
    QString main_;
    std::set<std::uint32_t> packets_;
};

TEST_F(KeyingWhileStoppedTest, PressesMadeWhileTheStationIsStoppedAreEachDecoded) {
    ASSERT_NO_FATAL_FAILURE(StartLinked());
    KeyedCharacters(500); // whatever the connect sent
    for (int press = 1; press <= 3; ++press) {
        // On a busy machine xdotool may oversleep and hold the key much longer than asked; the
        // station then rightly keys a longer mark, so such a press is made again.
        std::vector<wire::Datagram> keyed;
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_NO_FATAL_FAILURE(PressWhileStopped(80));
            keyed = KeyedCharacters(2500);
            if (keyed.size() != 1 || keyed.front().morseIdx() != 2 || keyed.front().morse(1) < 130)
                break;
        }
        ASSERT_EQ(keyed.size(), 1u) << "press " << press << " made one character";
        const wire::Datagram& e = keyed.front();
        ASSERT_EQ(e.morseIdx(), 2) << "press " << press << ": the space before the mark, and the mark";
        EXPECT_GE(e.morse(1), 78) << "press " << press << ": the mark is as long as the key was held";
        EXPECT_EQ(QString::fromStdString(e.text()).trimmed(), "E")
            << "press " << press << ", a mark of " << e.morse(1) << " ms";
    }
}

} // namespace
