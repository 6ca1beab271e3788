// A selection dragged inside the pad with the real mouse, under a real X server and window
// manager (Xvfb with openbox) driven by xdotool: the drop is sent as a paste and added at the
// pad's end, and the dragged original stays where it was, so this pad and the peer's show the
// same text. Only a real drag shows it: the text box removes the original only when the drop
// comes from its own drag. Skips itself when Xvfb, openbox or the X tools are missing.
#include "link_fixture.h"
#include "x_session.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

using link_testing::LinkedStation;
using x_session::XSession;

namespace {

// The text of the text records (code 3, not timed, no keying) among what the peer got.
QString TextRecords(const std::vector<wire::Datagram>& datagrams) {
    QString text;
    for (const wire::Datagram& d : datagrams) {
        if (d.bytes.size() == wire::RECORD_SIZE && d.code() == 3 && !d.timed() && d.morse(0) == 0)
            text += QString::fromStdString(d.text());
    }
    return text;
}

TEST(PadDragUnderX, ASelectionDraggedInsideThePadLeavesThePadsTextAsItWas) {
    if (const QStringList missing = x_session::MissingTools(); !missing.isEmpty())
        GTEST_SKIP() << "not installed: " << missing.join(", ").toStdString();
    XSession x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb or openbox did not start";
    // This program's one application is created by the station below: on this display.
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");

    LinkedStation s;
    cw::Tcwpad& pad = s.StartLinked();
    s.Connect();
    ASSERT_TRUE(pad.Connected);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
    pad.activateWindow();
    QTest::qWait(300); // the window manager frames and places the window
    s.peer.TakeAll();

    // What both stations already show (after this station's header, so the paste writes none);
    // the word HELLO selected, as a double-click does.
    pad.CheckCallsign(pad.OwnCallsign());
    pad.ShowText("HELLO WORLD");
    const QString before = s.PadText();
    const int hello = static_cast<int>(before.lastIndexOf("HELLO WORLD"));
    QTextCursor selection(pad.MorsePad->document());
    selection.setPosition(hello);
    selection.setPosition(hello + 5, QTextCursor::KeepAnchor);
    pad.MorsePad->setTextCursor(selection);
    QTextCursor at(pad.MorsePad->document());
    at.setPosition(hello + 2);
    const QPoint from = pad.MorsePad->viewport()->mapToGlobal(pad.MorsePad->cursorRect(at).center());
    at.setPosition(static_cast<int>(before.size()));
    const QPoint to =
        pad.MorsePad->viewport()->mapToGlobal(pad.MorsePad->cursorRect(at).center() + QPoint(6, 0));

    // Press on the selection, move past the drag distance, drop beyond WORLD.
    QProcess mouse;
    mouse.setProcessEnvironment(x.Environment());
    const auto xy = [](const QPoint& p) {
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    QStringList args = QStringList{"mousemove", "--sync"} + xy(from) +
                       QStringList{"sleep", "0.3", "mousedown", "1", "sleep", "0.3", "mousemove"} +
                       xy(from + QPoint(12, 0)) + QStringList{"sleep", "0.3", "mousemove"} + xy(to) +
                       QStringList{"sleep", "0.3", "mousemove"} + xy(to + QPoint(1, 0)) +
                       QStringList{"sleep", "0.5", "mouseup", "1"};
    mouse.start("xdotool", args);
    ASSERT_TRUE(mouse.waitForStarted(5000));
    // The drag runs its own event loop inside the events handled here.
    for (int waited = 0; mouse.state() != QProcess::NotRunning && waited < 15000; waited += 50)
        QTest::qWait(50);
    QTest::qWait(300);
    ASSERT_EQ(mouse.exitCode(), 0) << mouse.readAllStandardError().toStdString();

    const QString peerText = TextRecords(s.peer.TakeAll());
    EXPECT_EQ(peerText.toStdString(), "HELLO") << "the drop went out as a paste";
    EXPECT_EQ(s.PadText().toStdString(), (before + peerText).toStdString())
        << "the pad shows what the peer shows";
}

} // namespace
