// The Down-arrow tracker on a real widget, driven by Qt Test key events.
#include "platform/key_state.h"

#include "platform/fake_clock.h"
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

// The fixture shows an active window holding two line edits, and the tracker watches only pad. The
// fake clock starts at 100'000 ms, so edge times can be checked exactly.
class KeyStateTrackerTest : public ::testing::Test {
  protected:
    // The widgets need a QApplication. TestApp makes it once and keeps it for the whole program.
    static void SetUpTestSuite() { TestApp<QApplication>(); }

    // Waiting for activation and focus matters because the focus tests rely on pad holding focus
    // when each test begins.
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

    // A synchronous event with an explicit autoRepeat flag, for the repeat cases.
    void sendKey(QEvent::Type type, int key, bool autoRepeat) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(pad, &event);
    }

    // pad and other have window as their parent, so the window deletes them. The clock is declared
    // before the tracker, so the tracker is built with a clock that already exists.
    QWidget window;
    QLineEdit* pad = new QLineEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    FakeClock clock{100'000};
    KeyStateTracker tracker{clock};
};

// Only the Down arrow changes the state. A release of Up that was never pressed, and a press and
// release of A, leave it down.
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

// Auto-repeat release and press pairs while the key is held leave it down. Only the release
// without the repeat flag ends the press.
TEST_F(KeyStateTrackerTest, AutoRepeatWhileHeldKeepsTheKeyDown) {
    QTest::keyPress(pad, Qt::Key_Down);
    sendKey(QEvent::KeyRelease, Qt::Key_Down, true);
    sendKey(QEvent::KeyPress, Qt::Key_Down, true);
    sendKey(QEvent::KeyRelease, Qt::Key_Down, true);
    EXPECT_TRUE(tracker.isDown());
    QTest::keyRelease(pad, Qt::Key_Down);
    EXPECT_FALSE(tracker.isDown());
}

// Moving focus to the other edit counts as a release.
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

// Posted events wait until processEvents, so all three are read in one batch at 100'400 ms. The
// stamps 5'000 and 5'080 keep 80 ms between the edges, and Key_A gives none. The release, the
// freshest event, lands at the reading time, which puts the press at 100'320 ms.
TEST_F(KeyStateTrackerTest, EventsReadInOneBatchGiveEdgesAtTheirOwnTimes) {
    const auto post = [this](QEvent::Type type, int key, std::uint64_t stampMs) {
        auto* event = new QKeyEvent(type, key, Qt::NoModifier);
        event->setTimestamp(stampMs);
        QCoreApplication::postEvent(pad, event);
    };
    post(QEvent::KeyPress, Qt::Key_Down, 5'000);
    post(QEvent::KeyPress, Qt::Key_A, 5'030);
    post(QEvent::KeyRelease, Qt::Key_Down, 5'080);
    clock.set(100'400);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tracker.isDown());
    const std::vector<KeyEdge> edges = tracker.takeEdges();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_TRUE(edges[0].down);
    EXPECT_FALSE(edges[1].down);
    EXPECT_EQ(edges[1].ns - edges[0].ns, 80'000'000) << "the press lasted 80 ms by its events";
    EXPECT_EQ(edges[1].ns, 100'400'000'000) << "the freshest event was read at once";
}

// The focus loss adds an up edge at the clock's reading when the focus moved, 100'250 ms.
TEST_F(KeyStateTrackerTest, LosingTheFocusIsAKeyUpWhereItHappens) {
    clock.set(100'100);
    QTest::keyPress(pad, Qt::Key_Down);
    clock.set(100'250);
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return other->hasFocus(); }));
    const std::vector<KeyEdge> edges = tracker.takeEdges();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].ns, 100'100'000'000) << "an unstamped press counts where it was read";
    EXPECT_FALSE(edges[1].down);
    EXPECT_EQ(edges[1].ns, 100'250'000'000);
}

// The tracker leaves key events to the widget: typed text and Backspace still edit the line edit,
// and Down adds nothing to it.
TEST_F(KeyStateTrackerTest, LeavesTheEventsToTheWidget) {
    QTest::keyClicks(pad, "cq");
    QTest::keyPress(pad, Qt::Key_Down);
    EXPECT_EQ(pad->text(), "cq");
    QTest::keyClick(pad, Qt::Key_Backspace);
    EXPECT_EQ(pad->text(), "c");
}

} // namespace
} // namespace cw
