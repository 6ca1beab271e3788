// Typed characters, pastes and text files on the reflector link, read by a test peer over real
// UDP on 127.0.0.1: the "Typing" status, the text records and their numbers, Stop before a
// paste, and nothing on the wire without a link.
#include "link_fixture.h"

#include "modal_dialogs.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>

using namespace link_testing;

namespace {

// Each test starts linked and connected to a UDP test peer. The four datagrams from the connect
// are taken first, so the peer's queue starts empty. The pad has focus, so key clicks reach it,
// and the clipboard is cleared, so no earlier paste leaks in.
class PadTextLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.StartLinked();
        s.Connect();
        s.peer.Take(4); // join, call sign, two status copies
        s.FocusPad();
        QApplication::clipboard()->clear();
    }
    cw::Tcwpad& pad() { return *s.pad; }
    QTextEdit* edit() { return s.pad->MorsePad; }

    // TextRecords takes every datagram waiting at the peer and keeps only the untimed code 3 ones,
    // the text records. The status copies are dropped, and the queue is empty afterwards.
    std::vector<wire::Datagram> TextRecords() {
        std::vector<wire::Datagram> out;
        for (const auto& d : s.peer.TakeAll()) {
            if (d.code() == 3 && !d.timed())
                out.push_back(d);
        }
        return out;
    }
    // How many status datagrams say text.
    int StatusCopies(const std::vector<wire::Datagram>& got, const std::string& text) {
        int n = 0;
        for (const auto& d : got)
            n += d.timed() && d.text() == text;
        return n;
    }
    // The file is written under the station's folder and then passed to SendTextFile. The ASSERT
    // only leaves this helper, so the calling test goes on.
    void SendFile(const QByteArray& bytes) {
        const QString path = s.Path("text.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        pad().SendTextFile(path);
    }

    LinkedStation s;
};

// An ordinary key sends two statuses (four copies), and the character goes out twice with the same
// packet number. Its text is "k", as the key typed it, with morseIdx 0 and the own call. An arrow
// sends one status, and Down, the Morse key, sends none. Backspace gives two status copies plus
// two copies of "\b", which is why the last of the four is the character.
TEST_F(PadTextLinkTest, KeysSendTypingAndTypedCharactersGoOutAsTextRecords) {
    QTest::keyClick(edit(), Qt::Key_K);
    auto got = s.peer.TakeAll();
    EXPECT_EQ(StatusCopies(got, "Typing"), 4) << "an ordinary key sends the status twice, two copies each";
    std::vector<wire::Datagram> typed;
    for (const auto& d : got) {
        if (!d.timed())
            typed.push_back(d);
    }
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0].packet(), typed[1].packet());
    EXPECT_EQ(typed[0].text(), "k");
    EXPECT_EQ(typed[0].morseIdx(), 0);
    EXPECT_EQ(typed[0].morse(0), 0);
    EXPECT_EQ(typed[0].colour(), 0x00FFFF);
    EXPECT_EQ(typed[0].callsign(), "AB1CD");

    QTest::keyClick(edit(), Qt::Key_Left);
    EXPECT_EQ(StatusCopies(s.peer.TakeAll(), "Typing"), 2) << "an arrow sends it once";
    QTest::keyClick(edit(), Qt::Key_Down);
    EXPECT_EQ(StatusCopies(s.peer.TakeAll(), "Typing"), 0) << "the Morse key sends none";
    QTest::keyClick(edit(), Qt::Key_Backspace);
    got = s.peer.TakeAll();
    EXPECT_EQ(StatusCopies(got, "Typing"), 2);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].text(), "\b") << "the backspace goes out as a character too";
}

// 300 characters are split into chunks of 128, 128 and 44. Each chunk goes out once, its morseIdx
// equal to its length, with packet numbers rising by one per chunk. Ctrl and V are two key
// presses, so the status goes out four times, eight copies.
TEST_F(PadTextLinkTest, APasteOf300CharactersGoesOutAsThreeNumberedChunks) {
    const QString text = QString(128, 'A') + QString(128, 'B') + QString(44, 'C');
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier); // presses Ctrl, then V
    const auto got = s.peer.TakeAll();
    EXPECT_EQ(StatusCopies(got, "Typing"), 8) << "Ctrl and V each send the status twice";
    std::vector<wire::Datagram> chunks;
    for (const auto& d : got) {
        if (!d.timed())
            chunks.push_back(d);
    }
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].text(), std::string(128, 'A'));
    EXPECT_EQ(chunks[1].text(), std::string(128, 'B'));
    EXPECT_EQ(chunks[2].text(), std::string(44, 'C'));
    EXPECT_EQ(chunks[0].morseIdx(), 128);
    EXPECT_EQ(chunks[2].morseIdx(), 44);
    EXPECT_EQ(chunks[1].packet(), chunks[0].packet() + 1);
    EXPECT_EQ(chunks[2].packet(), chunks[1].packet() + 1);
    EXPECT_EQ(s.PadText().count(text), 1) << "the pad shows the text once";
}

// ü and ß go out as their single Latin-1 bytes. The euro sign has no Latin-1 byte and becomes "?".
// "Grüße ?" is 7 characters, matching morseIdx. The pad shows the same "?", so it matches what was
// sent.
TEST_F(PadTextLinkTest, PastedTextIsSentAsLatin1AndShownAsSent) {
    QApplication::clipboard()->setText(QString::fromUtf8("Gr\u00FC\u00DFe \u20AC"));
    QTest::keyClick(edit(), Qt::Key_Insert, Qt::ShiftModifier);
    const auto chunks = TextRecords();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].text(), "Gr\xFC\xDF" "e ?");
    EXPECT_EQ(chunks[0].morseIdx(), 7);
    EXPECT_TRUE(s.PadText().endsWith(QString::fromUtf8("Gr\u00FC\u00DFe ?"))) << s.PadText().toStdString();
}

// 20000 characters are pasted but only the first 10240 are sent, 80 chunks of 128. One message
// reports the cut. The pad keeps only the x's, so it holds what the other stations received.
TEST_F(PadTextLinkTest, ALongPasteShowsWhatWentOutAndSaysSo) {
    const QString text = QString(10240, 'x') + QString(9760, 'y');
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    std::size_t sent = 0;
    for (const auto& d : TextRecords())
        sent += static_cast<std::size_t>(d.morseIdx());
    EXPECT_EQ(sent, 10240u);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text, "Large file... only 10240 bytes sent");
    EXPECT_TRUE(s.PadText().endsWith(":\t" + QString(10240, 'x'))) << "the pad shows what the others got";
    EXPECT_FALSE(s.PadText().contains('y'));
}

// Ctrl+Z, Ctrl+Y and Delete leave the pad text as it was and produce no text record.
TEST_F(PadTextLinkTest, UndoRedoAndDeleteSendNothing) {
    QTest::keyClick(edit(), Qt::Key_K);
    s.peer.TakeAll();
    const QString before = s.PadText();
    QTest::keyClick(edit(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(edit(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(edit(), Qt::Key_Delete);
    EXPECT_TRUE(TextRecords().empty()) << "no 0x1A, 0x19 or 0x7F goes to the other stations";
    EXPECT_EQ(s.PadText(), before);
}

// Packets 7 and 8 arrive from K2XY and are handled by one IncomingSignal after the peer settles.
// The line feeds become real line breaks, so the document's last block is only "SECOND LINE".
TEST_F(PadTextLinkTest, AReceivedFileHeadingShowsItsLineBreaks) {
    // As a sending station puts a text file on the wire: the heading's two line feeds, then the
    // file's text in chunks.
    s.Send(wire::Record("K2XY", 7, false, "\n\n"));
    s.Send(wire::Record("K2XY", 8, false, "FIRST LINE\nSECOND LINE"));
    wire::Peer::Settle();
    pad().IncomingSignal(pad().LCwData);
    EXPECT_TRUE(s.PadText().endsWith("  DE  K2XY:\t\n\nFIRST LINE\nSECOND LINE")) << s.PadText().toStdString();
    EXPECT_EQ(pad().MorsePad->document()->lastBlock().text(), "SECOND LINE");
}

// bytes is the file size, records the number of chunk records expected after the heading, and
// message whether a cut is reported.
struct FileCase {
    int bytes;
    std::size_t records; // after the heading's record
    bool message;
};

class TextFileLinkTest : public PadTextLinkTest, public ::testing::WithParamInterface<FileCase> {};

// The heading record "\n\n" comes first and every chunk takes the next packet number. The sum of
// morseIdx is capped at 10240: 3 bytes give one record, and both 10240 and 10241 give 80 records
// of 128. Only 10241 is cut, so only it brings a message. The pad shows the "SENDING TEXT: "
// heading, then exactly the bytes sent.
TEST_P(TextFileLinkTest, AFileGoesOutAfterItsHeadingRecord) {
    SendFile(QByteArray(GetParam().bytes, 'x'));
    const auto records = TextRecords();
    ASSERT_EQ(records.size(), 1 + GetParam().records);
    EXPECT_EQ(records[0].text(), "\n\n");
    std::size_t sent = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        sent += static_cast<std::size_t>(records[i].morseIdx());
        EXPECT_EQ(records[i].packet(), records[i - 1].packet() + 1);
    }
    EXPECT_EQ(sent, std::min<std::size_t>(GetParam().bytes, 10240));
    EXPECT_EQ(s.messages.size(), GetParam().message ? 1u : 0u);
    EXPECT_TRUE(s.PadText().endsWith("SENDING TEXT: \n\n" + QString(static_cast<qsizetype>(sent), 'x')));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextFileLinkTest,
                         ::testing::Values(FileCase{3, 1, false}, FileCase{10240, 80, false},
                                           FileCase{10241, 80, true}));

// Stop pressed while nothing is playing does not hold back a paste made afterwards.
TEST_F(PadTextLinkTest, AfterStopALaterPasteIsStillSent) {
    pad().bStopPlay->click();
    QApplication::clipboard()->setText("AFTER STOP");
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    const auto chunks = TextRecords();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].text(), "AFTER STOP");
}

// The zero-delay timer fires only when events are processed, so stopped being true shows that
// sending the file let the event loop run. Fewer than 81 records (the heading plus 80 chunks)
// means Stop ended the sending early.
TEST_F(PadTextLinkTest, StopEndsATextBeingSent) {
    bool stopped = false;
    QTimer::singleShot(0, [&] {
        pad().bStopPlay->click();
        stopped = true;
    });
    SendFile(QByteArray(10240, 'y'));
    EXPECT_TRUE(stopped);
    EXPECT_LT(TextRecords().size(), 81u);
}

// The station points at the peer but never connects, so the key, the paste and the file put
// nothing on the wire. The pad starts with "k", so no header comes before typed text, and the
// file's heading and text are still shown.
TEST(PadTextNoLink, NothingGoesOnTheWireWithoutALink) {
    LinkedStation s;
    s.StartLinked(); // pointed at the peer, never connected
    s.FocusPad();
    QApplication::clipboard()->setText("NOT SENT");
    QTest::keyClick(s.pad->MorsePad, Qt::Key_K);
    QTest::keyClick(s.pad->MorsePad, Qt::Key_V, Qt::ControlModifier);
    QTemporaryDir dir;
    QFile f(dir.filePath("t.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("FILE");
    f.close();
    s.pad->SendTextFile(f.fileName());
    EXPECT_TRUE(s.peer.TakeAll().empty());
    EXPECT_TRUE(s.PadText().startsWith("kNOT SENT")) << "typed and pasted text stays in the pad";
    EXPECT_TRUE(s.PadText().endsWith("\n\nSENDING TEXT: \n\nFILE")) << s.PadText().toStdString();
}

} // namespace
