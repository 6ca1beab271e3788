// Window places across starts of the real station program under a real X server and window
// manager (Xvfb with openbox): the user puts the main window, the settings window, the status
// panel and the connect window somewhere; every later start shows them exactly there again,
// and every close stores exactly where they are. Skips itself when Xvfb, openbox or the X tools are missing.
// DALVO_PLACEMENT_STARTS sets the number of later starts (default 3).
#include "config_file.h"
#include "x_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPoint>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

// Readable places in failure messages.
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

using x_session::WaitFor;
using x_session::XSession;

using config_file::ReadConfig;

namespace {

const QString kSettingsTitle = "DALVO Configuration";
const QString kStatusTitle = "DALVO Audio and Status";
const QString kConnectTitle = "Connect";

// Tool buttons of the main window's tool bar, in window coordinates: the lamp panel (40 px),
// then buttons of 24 px with 2 px between them; connect is the first, settings the seventh,
// status the eighth.
const QPoint kConnectButton(58, 18);
const QPoint kSettingsButton(214, 18);
const QPoint kStatusButton(240, 18);

QPoint StoredPlace(const QMap<QString, QString>& cfg, const QString& name) {
    return QPoint(cfg.value(name + "_POS_LEFT", "unset").toInt(), cfg.value(name + "_POS_TOP", "unset").toInt());
}

class PlacementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_placement_under_wm";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        if (const QStringList missing = x_session::MissingTools(); !missing.isEmpty())
            GTEST_SKIP() << "not installed: " << missing.join(", ").toStdString();
        x_ = std::make_unique<XSession>();
        ASSERT_FALSE(x_->display().isEmpty()) << "Xvfb or openbox did not start";
        ASSERT_TRUE(folder_.isValid());
        for (const char* file : {"dalvo", "MORSE.LIB"}) {
            ASSERT_TRUE(QFile::copy(QDir(DALVO_PROGRAM_DIR).filePath(file), folder_.filePath(file))) << file;
        }
        QFile::setPermissions(folder_.filePath("dalvo"), QFile::permissions(folder_.filePath("dalvo")) |
                                                             QFileDevice::ExeOwner);
    }
    void TearDown() override {
        x_session::Stop(station_);
        x_.reset();
    }

    // Starts the station and waits for its main window; its window id.
    QString StartStation() {
        QProcessEnvironment env = x_->Environment();
        env.insert("SDL_AUDIODRIVER", "dummy");
        station_.setProcessEnvironment(env);
        station_.setWorkingDirectory(folder_.path());
        station_.start(folder_.filePath("dalvo"), {});
        EXPECT_TRUE(station_.waitForStarted(5000));
        QString id;
        WaitFor([&] {
            const QStringList ids = x_->WindowsTitled("Dalvo", true);
            id = ids.value(0);
            return !id.isEmpty() && x_->FramePlace(id).has_value();
        });
        return id;
    }

    // Clicks a tool button of the main window and waits for the window it opens to be framed.
    QString Open(const QString& mainId, const QPoint& button, const QString& title) {
        x_->Run("xdotool", {"mousemove", "--window", mainId, QString::number(button.x()), QString::number(button.y()),
                            "click", "1"});
        QString id;
        WaitFor([&] {
            id = x_->WindowsTitled(title).value(0);
            return !id.isEmpty() && x_->FramePlace(id).has_value();
        });
        return id;
    }

    // The main window and the three windows its tool buttons open, by configuration name.
    QMap<QString, QString> OpenAll(const QString& mainId) {
        return {{"cwpad", mainId},
                {"SettingsForm", Open(mainId, kSettingsButton, kSettingsTitle)},
                {"Status", Open(mainId, kStatusButton, kStatusTitle)},
                {"UDPConn", Open(mainId, kConnectButton, kConnectTitle)}};
    }

    // Closes the main window as the window manager's close does, and waits for the program to
    // store its configuration and end.
    void CloseStation(const QString& mainId) {
        x_->Run("xdotool", {"windowactivate", "--sync", mainId});
        x_->Run("xdotool", {"key", "alt+F4"});
        ASSERT_TRUE(station_.waitForFinished(15000)) << "the station did not end after the close";
        EXPECT_EQ(station_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station_.exitCode(), 0);
    }

    // Where the windows' frames are once the window manager is done with them.
    QMap<QString, QPoint> Places(const QMap<QString, QString>& ids) {
        QMap<QString, QPoint> places;
        for (auto it = ids.begin(); it != ids.end(); ++it)
            places[it.key()] = x_->FramePlace(it.value()).value_or(QPoint(-9999, -9999));
        return places;
    }

    std::unique_ptr<XSession> x_;
    QTemporaryDir folder_;
    QProcess station_;
};

TEST_F(PlacementTest, WindowsComeBackWhereTheUserPutThem) {
    const int starts = std::max(1, qEnvironmentVariableIntValue("DALVO_PLACEMENT_STARTS") > 0
                                       ? qEnvironmentVariableIntValue("DALVO_PLACEMENT_STARTS")
                                       : 3);

    // First start, no configuration: the window manager places the windows; the user opens the
    // settings window and the status panel and drags all three somewhere else.
    QString main = StartStation();
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    QMap<QString, QString> ids = OpenAll(main);
    for (auto it = ids.begin(); it != ids.end(); ++it)
        ASSERT_FALSE(it.value().isEmpty()) << it.key().toStdString() << ": its button opened nothing";
    const QMap<QString, QPoint> drags{
        {"cwpad", {150, 420}}, {"SettingsForm", {700, 60}}, {"Status", {320, 700}}, {"UDPConn", {900, 600}}};
    for (auto it = drags.begin(); it != drags.end(); ++it)
        x_->Run("xdotool", {"windowmove", ids[it.key()], QString::number(it->x()), QString::number(it->y())});
    QMap<QString, QPoint> wanted;
    WaitFor([&] {
        wanted = Places(ids);
        return wanted["cwpad"] != QPoint(-9999, -9999) && (wanted["cwpad"] - drags["cwpad"]).manhattanLength() < 40;
    });
    CloseStation(main);
    QMap<QString, QString> cfg = ReadConfig(folder_.filePath("DALVO.CFG"));
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        EXPECT_EQ(StoredPlace(cfg, it.key()), it.value()) << it.key().toStdString() << ": stored where it was";

    for (int start = 1; start <= starts; ++start) {
        main = StartStation();
        ASSERT_FALSE(main.isEmpty()) << "start " << start;
        ids = OpenAll(main);
        QMap<QString, QPoint> shown;
        // The window manager may settle a frame a moment after mapping it.
        WaitFor([&] { return (shown = Places(ids)) == wanted; }, 3000);
        for (auto it = wanted.begin(); it != wanted.end(); ++it) {
            EXPECT_EQ(shown[it.key()], it.value())
                << it.key().toStdString() << " at start " << start << " is not where the user put it";
        }
        CloseStation(main);
        cfg = ReadConfig(folder_.filePath("DALVO.CFG"));
        for (auto it = wanted.begin(); it != wanted.end(); ++it)
            EXPECT_EQ(StoredPlace(cfg, it.key()), it.value()) << it.key().toStdString() << " stored at start " << start;
        if (HasFailure())
            break;
    }
}

// A place the window manager chose at an earlier start, stored by that start's close, with the
// window at its natural size (so nothing but the place is restored): every later start shows
// the frame there, not the inside.
TEST_F(PlacementTest, StoredPlaceOfAnUndraggedWindowStaysPut) {
    const QPoint stored(300, 300);
    ASSERT_NO_FATAL_FAILURE(
        config_file::WriteConfig(folder_.filePath("DALVO.CFG"), {"cwpad_POS_LEFT=300", "cwpad_POS_TOP=300"}));
    for (int start = 1; start <= 3 && !HasFailure(); ++start) {
        const QString main = StartStation();
        ASSERT_FALSE(main.isEmpty()) << "start " << start;
        std::optional<QPoint> shown;
        WaitFor([&] { return (shown = x_->FramePlace(main)) == stored; }, 3000);
        EXPECT_EQ(shown.value_or(QPoint(-9999, -9999)), stored) << "start " << start;
        CloseStation(main);
        EXPECT_EQ(StoredPlace(ReadConfig(folder_.filePath("DALVO.CFG")), "cwpad"), stored) << "start " << start;
    }
}

} // namespace
