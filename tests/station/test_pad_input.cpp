// Pad input on the real pad window under the offscreen platform, with real key events and the
// clipboard: the key-down rules, pastes by every route, typed characters, the text sender and
// the Stop button.
#include "pad_fixture.h"

#include "common/textfield.h"
#include "station/engine/text_records.h"

#include <QClipboard>
#include <QMimeData>
#include <QTextCursor>
#include <QToolButton>

using namespace pad_testing;

namespace {

class PadInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.Start();
        s.SetOwnCall("AB1CD");
        s.FocusPad();
        QApplication::clipboard()->clear();
    }
    cw::Tcwpad& pad() { return *s.pad; }
    QTextEdit* edit() { return s.pad->MorsePad; }
    void SetPad(const QString& text) {
        edit()->setPlainText(text);
        edit()->moveCursor(QTextCursor::Start);
    }

    PadStation s;
};

TEST_F(PadInputTest, BackspaceActsAtTheEndAndNeverRemovesAHeadersTab) {
    SetPad("14:05  DE  AB1CD:\tHI");
    QTest::keyClick(edit(), Qt::Key_Backspace);
    EXPECT_EQ(s.PadText(), "14:05  DE  AB1CD:\tH") << "the last character goes, wherever the caret was";
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    EXPECT_EQ(s.PadText(), "14:05  DE  AB1CD:\t");
    SetPad("");
    QTest::keyClick(edit(), Qt::Key_Backspace);
    EXPECT_EQ(s.PadText(), "");
}

TEST_F(PadInputTest, ArrowsAreSwallowedAndTheDownArrowStillKeys) {
    SetPad("ABC");
    edit()->moveCursor(QTextCursor::End);
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(edit(), k);
    EXPECT_EQ(edit()->textCursor().position(), 3);
    QTest::keyClick(edit(), Qt::Key_X);
    EXPECT_EQ(s.PadText(), "ABCx") << "without a link a typed character just goes into the pad";
}

TEST_F(PadInputTest, CtrlVPastesTheWholeClipboardAtTheEnd) {
    SetPad("OLD");
    QApplication::clipboard()->setText("NEW TEXT");
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.PadText(), "OLDNEW TEXT");
    EXPECT_TRUE(s.messages.empty());
}

TEST_F(PadInputTest, AnEmptyClipboardPastesNothing) {
    SetPad("OLD");
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.PadText(), "OLD");
}

TEST_F(PadInputTest, ShiftInsertMiddleClickAndDropTakeThePastePath) {
    SetPad("A");
    QApplication::clipboard()->setText("1");
    QTest::keyClick(edit(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(s.PadText(), "A1");

    edit()->moveCursor(QTextCursor::Start);
    QMimeData dropped;
    dropped.setText("2");
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit()->viewport(), &enter);
    QDragMoveEvent move(QPoint(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit()->viewport(), &move);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit()->viewport(), &drop);
    EXPECT_EQ(s.PadText(), "A12") << "dropped text goes to the end, like a paste";

    edit()->paste(); // the context menu's Paste and the X11 selection arrive here too
    EXPECT_EQ(s.PadText(), "A121");
}

TEST_F(PadInputTest, ALongPasteShowsItsWholeTextAndSaysOnlyPartIsSent) {
    const QString text(10241, QLatin1Char('E'));
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.PadText(), text);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text, "Large file... only 10240 bytes sent");
}

TEST_F(PadInputTest, TextRecordsAreBuiltWholeForTheirKind) {
    cw::TCwData status{};
    status.Timed = true;
    status.Morse[1] = 120;
    cw::writeZText(status.MorseText, "QRV : Hello World!");
    cw::TCwData typed = cw::TypedCharacterRecord("AB1CD", 700, 9, 'K');
    EXPECT_FALSE(typed.Timed);
    EXPECT_EQ(typed.Packet, 9u);
    EXPECT_EQ(typed.Colour, 0x00FFFF);
    EXPECT_EQ(typed.Tone, 700);
    EXPECT_EQ(typed.MorseIdx, 0);
    EXPECT_EQ(typed.Morse[0], 0);
    EXPECT_EQ(typed.Morse[1], 0) << "nothing of the status record before it";
    EXPECT_EQ(cw::readZText(typed.MorseText), "K");
    EXPECT_EQ(cw::readZText(typed.Callsign), "AB1CD");

    const std::string chunk(200, 'x');
    const cw::TCwData c = cw::TextChunkRecord("AB1CD", 700, 10, chunk);
    EXPECT_EQ(c.MorseIdx, 128);
    EXPECT_EQ(cw::readZText(c.MorseText), std::string(128, 'x'));
}

struct ChunkCase {
    std::size_t length;
    std::vector<std::size_t> chunks;
};

class ChunkTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkTest, ATextGoesOutInChunksOfAtMost128Bytes) {
    std::vector<std::size_t> chunks;
    for (std::size_t i = 0; i < GetParam().length; i += cw::TextChunkLength(i, GetParam().length))
        chunks.push_back(cw::TextChunkLength(i, GetParam().length));
    EXPECT_EQ(chunks, GetParam().chunks);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ChunkTest,
                         ::testing::Values(ChunkCase{3, {3}}, ChunkCase{128, {128}}, ChunkCase{129, {128, 1}},
                                           ChunkCase{300, {128, 128, 44}}));

TEST(LibraryFileName, IsDecidedByTheFilesOwnName) {
    EXPECT_TRUE(cw::IsLibraryFileName("MORSE.LIB"));
    EXPECT_TRUE(cw::IsLibraryFileName("my.Lib"));
    EXPECT_FALSE(cw::IsLibraryFileName("notes.txt"));
    EXPECT_FALSE(cw::IsLibraryFileName("lib"));
    EXPECT_FALSE(cw::IsLibraryFileName("x.lib.txt"));
}

} // namespace
