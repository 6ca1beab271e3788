// Pad input on the real pad window under the offscreen platform, with real key events and the
// clipboard: the key-down rules, pastes by every route, typed characters, the text sender and
// the Stop button.
#include "pad_fixture.h"

#include "common/textfield.h"
#include "station/engine/text_records.h"
#include "station/pad_text_edit.h"

#include <QChildEvent>
#include <QClipboard>
#include <QDrag>
#include <QFontDatabase>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTextCursor>
#include <QToolButton>

using namespace pad_testing;

namespace {

// Fixture for the input tests: starts a station with own call AB1CD, gives the pad focus and
// empties the clipboard. Because of the empty clipboard, a test that sets no clipboard text pastes
// nothing.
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
    // Leaves the caret at the start, so each test shows that typing, deleting and pasting act at
    // the end whatever the caret's place.
    void SetPad(const QString& text) {
        edit()->setPlainText(text);
        edit()->moveCursor(QTextCursor::Start);
    }

    PadStation s;
};

// With the caret at the start, Backspace still takes the last character. Three presses on
// "...\tHI" take "I" and "H", then stop at the tab. On an empty pad nothing changes.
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

// The arrows leave the caret at 3, the end of "ABC". QTest sends Key_X without Shift, so the pad
// receives a lowercase 'x'.
TEST_F(PadInputTest, ArrowsAreSwallowedAndTheDownArrowStillKeys) {
    SetPad("ABC");
    edit()->moveCursor(QTextCursor::End);
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        QTest::keyClick(edit(), k);
    EXPECT_EQ(edit()->textCursor().position(), 3);
    QTest::keyClick(edit(), Qt::Key_X);
    EXPECT_EQ(s.PadText(), "ABCx") << "without a link a typed character just goes into the pad";
}

// SetPad put the caret at the start, yet the clipboard text lands after "OLD".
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

// Three routes must all append: Shift+Insert, a drop sent to the viewport as enter, move and drop
// events in the order a real drag produces them, and a direct paste() call. Before the drop the
// caret is moved to the start, so landing at the end is the pad's doing.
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

// Notes the drags started from the watched widgets (a drag is the widget's child).
class DragWatcher : public QObject {
  public:
    explicit DragWatcher(std::initializer_list<QWidget*> sources) {
        for (QWidget* source : sources)
            source->installEventFilter(this);
    }
    QDrag* LastDrag() const { return qobject_cast<QDrag*>(child_.data()); }

  protected:
    // Returning false lets every event go on to the watched widget unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            child_ = static_cast<QChildEvent*>(event)->child(); // still being built: typed later
        return false;
    }

  private:
    QPointer<QObject> child_;
};

// The pad never gives text away: a word dragged out of it is offered as a copy only, so no
// target, in this program or another, can take it out of the pad by accepting a move.
TEST_F(PadInputTest, AWordDraggedOutOfThePadIsOfferedOnlyAsACopy) {
    // Selections in "hello world ": "hello" is 0 to 5, "world" is 6 to 11, and both words together
    // are 0 to 11. The press positions lie inside each selection.
    const struct {
        const char* what;
        int start;
        int end;
        int pressAt;
    } cases[] = {{"first word, pressed in its middle", 0, 5, 2},
                 {"last word, pressed on its first letter", 6, 11, 6},
                 {"two words, pressed at the blank between them", 0, 11, 5}};
    for (const auto& c : cases) {
        SetPad("hello world ");
        QTextCursor selection(edit()->document());
        selection.setPosition(c.start);
        selection.setPosition(c.end, QTextCursor::KeepAnchor);
        edit()->setTextCursor(selection);
        QTextCursor at(edit()->document());
        at.setPosition(c.pressAt);
        // Two pixels right of the caret rectangle's centre lands the press on the character after
        // pressAt rather than on the boundary.
        const QPoint from = edit()->cursorRect(at).center() + QPoint(2, 0);

        DragWatcher watcher({edit(), edit()->viewport()});
        QTest::mousePress(edit()->viewport(), Qt::LeftButton, {}, from);
        // Moving 8 pixels beyond the platform's drag distance is enough to start a drag.
        QTest::mouseMove(edit()->viewport(), from + QPoint(QApplication::startDragDistance() + 8, 4));
        QDrag* drag = watcher.LastDrag();
        ASSERT_NE(drag, nullptr) << c.what;
        EXPECT_EQ(drag->supportedActions(), Qt::DropActions(Qt::CopyAction)) << c.what;
        EXPECT_EQ(drag->defaultAction(), Qt::CopyAction) << c.what;
        // The dragged text is the selected slice; for the second case that is mid(6, 5) = "world".
        EXPECT_EQ(drag->mimeData()->text(), QString("hello world ").mid(c.start, c.end - c.start)) << c.what;
        QTest::mouseRelease(edit()->viewport(), Qt::LeftButton, {}, from);
        EXPECT_EQ(s.PadText(), "hello world ") << c.what;
    }
}

// Taking the press on the selection from the text box keeps what a click there does: the
// caret goes where the click was and nothing is dragged.
TEST_F(PadInputTest, AClickOnTheSelectionPutsTheCaretThere) {
    // "world" is selected and the click goes to position 8, inside it. The click must leave no
    // drag and no selection, with the caret at 8.
    SetPad("hello world ");
    QTextCursor selection(edit()->document());
    selection.setPosition(6);
    selection.setPosition(11, QTextCursor::KeepAnchor);
    edit()->setTextCursor(selection);
    QTextCursor at(edit()->document());
    at.setPosition(8);
    DragWatcher watcher({edit(), edit()->viewport()});
    QTest::mouseClick(edit()->viewport(), Qt::LeftButton, {}, edit()->cursorRect(at).center());
    EXPECT_EQ(watcher.LastDrag(), nullptr);
    EXPECT_FALSE(edit()->textCursor().hasSelection());
    EXPECT_EQ(edit()->textCursor().position(), 8);
    EXPECT_EQ(s.PadText(), "hello world ");
}

// 10241 characters is one more than the 10240 a file may show. An unlinked paste is still shown
// whole, and no box reports a cut.
TEST_F(PadInputTest, AnUnlinkedLongPasteShowsWholeAndClaimsNothingSent) {
    const QString text(10241, QLatin1Char('E'));
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.PadText(), text);
    EXPECT_TRUE(s.messages.empty()) << "nothing was sent, so no box says part of it was";
}

// A pad as the station fills it: a header, received text, a paste and a typed character.
TEST_F(PadInputTest, NoKeyUndoesRedoesOrDeletesWhatThePadShows) {
    // CheckCallsign and ShowText build a header and received text as the station would. A paste
    // and a typed 'a' follow.
    pad().CheckCallsign("K2XY");
    pad().ShowText("CQ DE K2XY");
    QApplication::clipboard()->setText(" PASTED");
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit(), Qt::Key_A);
    const QString before = s.PadText();
    ASSERT_TRUE(before.endsWith("K2XY:\tCQ DE K2XY PASTEDa")) << before.toStdString();

    // Selecting the first word gives the delete keys a selection to act on.
    edit()->moveCursor(QTextCursor::Start);
    edit()->moveCursor(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Y, Qt::ControlModifier},
        {Qt::Key_Delete, Qt::NoModifier},
        {Qt::Key_Delete, Qt::ControlModifier},
        {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_K, Qt::ControlModifier},
    };
    for (const auto& k : keys) {
        QTest::keyClick(edit(), k.key, k.modifiers);
        // The key sequence's name in the failure output tells which key changed the text.
        EXPECT_EQ(s.PadText(), before) << QKeySequence(k.key | k.modifiers).toString().toStdString();
    }
    EXPECT_FALSE(edit()->isUndoRedoEnabled());
}

TEST_F(PadInputTest, ATypedCharacterLandsAtTheEndWhateverIsSelectedOrWhereTheCaretIs) {
    SetPad("14:05  DE  AB1CD:\tCQ CQ");
    // Ctrl+A makes a selection, but the next typed 'x' is appended instead of replacing it.
    QTest::keyClick(edit(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(edit()->textCursor().hasSelection());
    QTest::keyClick(edit(), Qt::Key_X);
    EXPECT_EQ(s.PadText(), "14:05  DE  AB1CD:\tCQ CQx") << "select all, then a key, keeps the pad";

    // A click near the top-left corner moves the caret to the start. The 'y', the Return and the
    // 'z' still go to the end, and Backspace then removes the 'z'.
    QTest::mouseClick(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_LT(edit()->textCursor().position(), 3) << "the mouse put the caret at the start";
    QTest::keyClick(edit(), Qt::Key_Y);
    QTest::keyClick(edit(), Qt::Key_Return);
    QTest::keyClick(edit(), Qt::Key_Z);
    EXPECT_EQ(s.PadText(), "14:05  DE  AB1CD:\tCQ CQxy\nz");
    QTest::keyClick(edit(), Qt::Key_Backspace);
    EXPECT_EQ(s.PadText(), "14:05  DE  AB1CD:\tCQ CQxy\n") << "Backspace acts where typing does";
}

// Of the four presses, two take "I" and "H". The other two stop at the tab, so Ctrl+Backspace
// takes single characters and never a word.
TEST_F(PadInputTest, CtrlBackspaceTakesOneCharacterAndNeverTheHeadersTab) {
    SetPad("14:05  DE  AB1CD:\tHI");
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(edit(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(s.PadText(), "14:05  DE  AB1CD:\t");
}

TEST_F(PadInputTest, TheContextMenuOffersNoUndoRedoOrDelete) {
    SetPad("CQ CQ");
    edit()->selectAll();
    // The menu is built directly and owned by the unique_ptr. Its actions are compared by object
    // name, counting only visible entries that are not separators.
    std::unique_ptr<QMenu> menu(static_cast<cw::PadTextEdit*>(edit())->CreateContextMenu(QPoint(2, 2)));
    QStringList shown;
    for (QAction* a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator())
            shown << a->objectName();
    }
    EXPECT_FALSE(shown.contains("edit-undo"));
    EXPECT_FALSE(shown.contains("edit-redo"));
    EXPECT_FALSE(shown.contains("edit-delete"));
    EXPECT_TRUE(shown.contains("edit-copy")) << shown.join(' ').toStdString();
}

TEST_F(PadInputTest, TextOutsideLatin1ShowsAsTheQuestionMarkItIsSentAs) {
    // The euro sign is outside Latin-1. It is typed through a synthetic key event carrying its
    // text, then pasted within "Grüße €". ü and ß are inside Latin-1 and stay, while each euro
    // becomes '?'.
    QKeyEvent euro(QEvent::KeyPress, 0x20AC, Qt::NoModifier, QString(QChar(0x20AC)));
    QApplication::sendEvent(edit(), &euro);
    QApplication::clipboard()->setText(QString::fromUtf8("Gr\u00FC\u00DFe \u20AC"));
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.PadText(), QString::fromUtf8("?Gr\u00FC\u00DFe ?"));
}

TEST_F(PadInputTest, ThePadsFontIsAFixedPitchFontTheMachineHas) {
    const QFont font = edit()->font();
    EXPECT_TRUE(QFontDatabase::hasFamily(font.family())) << font.family().toStdString();
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W')) << font.family().toStdString();
}

// The status record is filled first so that the typed record can be checked for carrying none of
// its fields. A 200-character chunk keeps only its first 128 characters, and MorseIdx is 128.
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
    // Each step advances by the length TextChunkLength returns at that offset. For 300 bytes that
    // is 128, 128 and then the 44 left over.
    for (std::size_t i = 0; i < GetParam().length; i += cw::TextChunkLength(i, GetParam().length))
        chunks.push_back(cw::TextChunkLength(i, GetParam().length));
    EXPECT_EQ(chunks, GetParam().chunks);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ChunkTest,
                         ::testing::Values(ChunkCase{3, {3}}, ChunkCase{128, {128}}, ChunkCase{129, {128, 1}},
                                           ChunkCase{300, {128, 128, 44}}));

// Only the last extension counts and case is ignored, so "my.Lib" is a library and "x.lib.txt" is
// not. A bare "lib" with no dot is not a library either.
TEST(LibraryFileName, IsDecidedByTheFilesOwnName) {
    EXPECT_TRUE(cw::IsLibraryFileName("MORSE.LIB"));
    EXPECT_TRUE(cw::IsLibraryFileName("my.Lib"));
    EXPECT_FALSE(cw::IsLibraryFileName("notes.txt"));
    EXPECT_FALSE(cw::IsLibraryFileName("lib"));
    EXPECT_FALSE(cw::IsLibraryFileName("x.lib.txt"));
}

} // namespace
