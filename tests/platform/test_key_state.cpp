// The Down-arrow tracker on a real widget, driven by Qt Test key events.
#include "platform/key_state.h"

#include "qt_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace cw {
namespace {

class KeyStateTrackerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { TestApp<QApplication>(); }

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(pad);
        layout->addWidget(other);
        tracker.watch(pad);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        pad->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return pad->hasFocus(); }));
    }

    void sendKey(QEvent::Type type, int key, bool autoRepeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(pad, &event);
    }

    QWidget window;
    QLineEdit* pad = new QLineEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    KeyStateTracker tracker;
};

TEST_F(KeyStateTrackerTest, FollowsPressAndReleaseOfTheDownArrowOnly) {
    EXPECT_FALSE(tracker.isDown());
    QTest::keyPress(pad, Qt::Key_Down);
    EXPECT_TRUE(tracker.isDown());
    QTest::keyPress(pad, Qt::Key_A);
    QTest::keyRelease(pad, Qt::Key_A);
    QTest::keyRelease(pad, Qt::Key_Up);
    EXPECT_TRUE(tracker.isDown());
    QTest::keyRelease(pad, Qt::Key_Down);
    EXPECT_FALSE(tracker.isDown());
}

TEST_F(KeyStateTrackerTest, AutoRepeatWhileHeldKeepsTheKeyDown) {
    QTest::keyPress(pad, Qt::Key_Down);
    sendKey(QEvent::KeyRelease, Qt::Key_Down, true);
    sendKey(QEvent::KeyPress, Qt::Key_Down, true);
    sendKey(QEvent::KeyRelease, Qt::Key_Down, true);
    EXPECT_TRUE(tracker.isDown());
    QTest::keyRelease(pad, Qt::Key_Down);
    EXPECT_FALSE(tracker.isDown());
}

TEST_F(KeyStateTrackerTest, LosingTheFocusReleasesTheKey) {
    QTest::keyPress(pad, Qt::Key_Down);
    ASSERT_TRUE(tracker.isDown());
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return other->hasFocus(); }));
    EXPECT_FALSE(tracker.isDown());
    // A Down arrow pressed in another control is not the Morse key.
    QTest::keyPress(other, Qt::Key_Down);
    EXPECT_FALSE(tracker.isDown());
}

TEST_F(KeyStateTrackerTest, LeavesTheEventsToTheWidget) {
    QTest::keyClicks(pad, "cq");
    QTest::keyPress(pad, Qt::Key_Down);
    EXPECT_EQ(pad->text(), "cq");
    QTest::keyClick(pad, Qt::Key_Backspace);
    EXPECT_EQ(pad->text(), "c");
}

} // namespace
} // namespace cw
