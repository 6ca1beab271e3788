// A word dragged out of one station's pad into another station's pad, each pad in its own run of
// the real station program, under a real X server and window manager (Xvfb with openbox) driven
// by xdotool: the word is still in the first pad and is added at the end of the second. Only a
// drag between programs shows it: there the dragging program takes the action from what the
// target answers while the pointer is over it, and a text box that offers a move removes the
// dragged text when the target accepts it, even though the pad takes the drop itself as a copy.
// The pads are read back through the clipboard (select all, copy). The stations are not linked:
// the pads show typed and dropped text all the same. Skips itself when Xvfb, openbox or the X
// tools are missing.
#include "qt_app.h"
#include "x_session.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>

using x_session::WaitFor;
using x_session::XSession;

namespace {

// The pad's first line, in main-window coordinates: the pad starts under the tool bar (36 px).
const QPoint kFirstWord(17, 45);
// Somewhere inside the pad, below its text.
const QPoint kInsidePad(150, 120);

class PadDragBetweenStationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const QStringList missing = x_session::MissingTools(); !missing.isEmpty())
            GTEST_SKIP() << "not installed: " << missing.join(", ").toStdString();
        x_ = std::make_unique<XSession>();
        ASSERT_FALSE(x_->display().isEmpty()) << "Xvfb or openbox did not start";
        // This program's application reads the clipboard: on this display, through X.
        qputenv("DISPLAY", x_->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        station_testing::App();
    }
    void TearDown() override {
        for (QProcess& station : stations_)
            x_session::Stop(station);
        x_.reset();
    }

    // Starts one run of the station program from its own copy of the program folder, waits for
    // its main window (one not in others) and puts the window's frame at place; its window id.
    QString StartStation(int which, const QStringList& others, const QPoint& place) {
        const QTemporaryDir& folder = folders_[which];
        EXPECT_TRUE(folder.isValid());
        for (const char* file : {"dalvo", "MORSE.LIB"})
            EXPECT_TRUE(QFile::copy(QDir(DALVO_PROGRAM_DIR).filePath(file), folder.filePath(file))) << file;
        QFile::setPermissions(folder.filePath("dalvo"),
                              QFile::permissions(folder.filePath("dalvo")) | QFileDevice::ExeOwner);
        QProcess& station = stations_[which];
        QProcessEnvironment env = x_->Environment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("SDL_AUDIODRIVER", "dummy");
        station.setProcessEnvironment(env);
        station.setWorkingDirectory(folder.path());
        station.start(folder.filePath("dalvo"), {});
        EXPECT_TRUE(station.waitForStarted(5000));
        QString id;
        WaitFor([&] {
            for (const QString& found : x_->WindowsTitled("Dalvo", true))
                if (!others.contains(found))
                    id = found;
            return !id.isEmpty() && x_->FramePlace(id).has_value();
        });
        if (id.isEmpty())
            return id;
        x_->Run("xdotool", {"windowmove", id, QString::number(place.x()), QString::number(place.y())});
        WaitFor([&] { return (x_->FramePlace(id).value_or(QPoint()) - place).manhattanLength() < 40; });
        return id;
    }

    // xdotool's arguments that put the pointer at point of window id.
    static QStringList At(const QString& id, const QPoint& point) {
        return {"mousemove", "--window", id, QString::number(point.x()), QString::number(point.y())};
    }

    // Runs xdotool with args, keeping this program's events going while it runs.
    void Xdotool(const QStringList& args) {
        QProcess tool;
        tool.setProcessEnvironment(x_->Environment());
        tool.start("xdotool", args);
        ASSERT_TRUE(tool.waitForStarted(5000));
        for (int waited = 0; tool.state() != QProcess::NotRunning && waited < 20000; waited += 50)
            QTest::qWait(50);
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    // What Ctrl+C in the focused window puts on the clipboard (keys first, when given).
    QString Copied(const QStringList& keys = {}) {
        const QString none = "(nothing copied)";
        QGuiApplication::clipboard()->setText(none);
        Xdotool(QStringList{"key"} + keys + QStringList{"ctrl+c"});
        QString text = none;
        for (int waited = 0; text == none && waited < 5000; waited += 50) {
            QTest::qWait(50);
            text = QGuiApplication::clipboard()->text();
        }
        return text;
    }

    // The whole text of a station's pad.
    QString PadText(const QString& id) {
        Xdotool(At(id, kInsidePad) + QStringList{"click", "1"});
        return Copied({"ctrl+a"});
    }

    std::unique_ptr<XSession> x_;
    std::array<QTemporaryDir, 2> folders_;
    std::array<QProcess, 2> stations_;
};

TEST_F(PadDragBetweenStationsTest, AWordDraggedIntoAnotherStationsPadStaysInTheFirstPad) {
    // Side by side, not overlapping.
    const QString a = StartStation(0, {}, QPoint(20, 100));
    ASSERT_FALSE(a.isEmpty()) << "no main window of the first station";
    const QString b = StartStation(1, {a}, QPoint(640, 100));
    ASSERT_FALSE(b.isEmpty()) << "no main window of the second station";

    Xdotool(At(a, kInsidePad) + QStringList{"click", "1", "type", "--delay", "30", "HELLO WORLD"});
    Xdotool(At(b, kInsidePad) + QStringList{"click", "1", "type", "--delay", "30", "QRL? "});
    ASSERT_EQ(PadText(a).toStdString(), "HELLO WORLD");
    ASSERT_EQ(PadText(b).toStdString(), "QRL? ");

    // Each word in turn, dropped below the second pad's text and onto it: a drop adds at the end
    // wherever it lands.
    struct Case {
        const char* word;
        QPoint press; // on the word, in the first station's window
        QPoint drop;  // in the second station's window
    };
    const Case cases[] = {{"HELLO", kFirstWord, kInsidePad}, {"WORLD", kFirstWord + QPoint(70, 0), kFirstWord}};
    std::string dropped = "QRL? ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // A double click selects the word; the press that starts the drag is on it.
        Xdotool(At(a, c.press) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
        ASSERT_EQ(Copied().toStdString(), c.word) << "the double click selected the word";
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100); // not a third click

        // The drag starts only after the pointer has moved past the drag distance, in motion
        // events of their own; over the target, the pointer moves on and rests so that the
        // target can answer before the button is released.
        QStringList drag = At(a, c.press) + QStringList{"sleep", "0.3", "mousedown", "1", "sleep", "0.3"};
        for (int step = 0; step < 10; ++step)
            drag += QStringList{"mousemove_relative", "2", "0", "sleep", "0.04"};
        drag += At(b, c.drop) + QStringList{"sleep", "0.1"};
        for (int step = 0; step < 5; ++step)
            drag += QStringList{"mousemove_relative", "1", "0", "sleep", "0.1"};
        drag += QStringList{"sleep", "0.5", "mouseup", "1"};
        Xdotool(drag);
        QTest::qWait(300);

        dropped += c.word;
        EXPECT_EQ(PadText(b).toStdString(), dropped) << "the drop is added at the end of the second pad";
        EXPECT_EQ(PadText(a).toStdString(), "HELLO WORLD") << "the dragged word is still in the first pad";
    }
}

} // namespace
