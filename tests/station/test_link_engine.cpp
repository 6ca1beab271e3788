// The link's widget-free parts: record building and numbering, copies, the duplicate filter,
// the sender check, the reading of received datagrams and the shown forms of peers' texts.
#include "station/engine/duplicate_filter.h"
#include "station/engine/link_receiver.h"
#include "station/engine/link_records.h"
#include "station/engine/peer_text.h"
#include "station/engine/sender_check.h"

#include "wire_peer.h"

#include <gtest/gtest.h>

namespace {

using namespace cw;

// Copies a built datagram into a QByteArray so the wire helpers can read its fields by offset.
QByteArray Bytes(const Datagram& d) {
    return QByteArray(reinterpret_cast<const char*>(d.data()), static_cast<qsizetype>(d.size()));
}

// A non-empty comment is appended as "status : comment", and an empty one leaves the bare status.
// TXing and Typing drop the comment even when one is given.
TEST(LinkRecords, StatusTextCarriesTheCommentExceptForTxingAndTyping) {
    struct Case {
        const char* status;
        const char* comment;
        const char* text;
    } cases[] = {
        {"QRV", "Hello World!", "QRV : Hello World!"},
        {"QRL", "", "QRL"},
        {"TXing", "Hello World!", "TXing"},
        {"Typing", "Hello World!", "Typing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusText(c.status, c.comment), c.text) << c.status;
}

// Each builder advances the shared counter before using it. The join takes it from 1 to 2 without
// carrying it, so the records built after it are numbered 3, 4 and 5.
TEST(LinkRecords, EveryRecordTakesTheNextNumberAndTheJoinMovesTheCounterOn) {
    TCwData tx{};
    tx.Morse[3] = 77; // left by an earlier keyed record
    std::uint32_t counter = 1;

    // The join is four bytes: a 16-bit code at offset 0 and the channel at offset 2.
    const Datagram join = BuildChannelDatagram(counter, MSG_FREQ, 1000);
    ASSERT_EQ(join.size(), 4u);
    EXPECT_EQ(wire::U16(Bytes(join), 0), 4);
    EXPECT_EQ(wire::U16(Bytes(join), 2), 1000);
    EXPECT_EQ(counter, 2u);

    const wire::Datagram call{Bytes(BuildCallsignRecord(tx, counter, "AB1CD", 700))};
    // Call-sign and status records are timed, coloured 0x00FFFF and carry no text. Only the first
    // Morse entry is reset to 0; the others go out as tx holds them.
    ASSERT_EQ(call.bytes.size(), 496);
    EXPECT_EQ(call.code(), 3);
    EXPECT_EQ(call.packet(), 3u);
    EXPECT_TRUE(call.timed());
    EXPECT_EQ(call.tone(), 700);
    EXPECT_EQ(call.colour(), 0x00FFFF);
    EXPECT_EQ(call.text(), "");
    EXPECT_EQ(call.morse(0), 0);
    EXPECT_EQ(call.morse(3), 77) << "entries after the first keep what the last record left";

    // A 200-character text is cut to the 128 characters of the record's text field.
    const std::string longText(200, 'x');
    const wire::Datagram status{Bytes(BuildStatusRecord(tx, counter, "AB1CD", 700, longText))};
    EXPECT_EQ(status.packet(), 4u);
    EXPECT_EQ(status.text(), std::string(128, 'x')) << "cut to the field";

    // The keyed record is untimed, coloured 0xFFFFFF, and carries tx.Morse, tx.MorseIdx and the
    // typed character.
    tx.Morse = {};
    tx.Morse[0] = -400;
    tx.Morse[1] = 100;
    tx.MorseIdx = 2;
    const wire::Datagram keyed{Bytes(BuildKeyedRecord(tx, counter, "AB1CD", 700, "E"))};
    EXPECT_EQ(keyed.packet(), 5u);
    EXPECT_FALSE(keyed.timed());
    EXPECT_EQ(keyed.colour(), 0xFFFFFF);
    EXPECT_EQ(keyed.morse(0), -400);
    EXPECT_EQ(keyed.morseIdx(), 2);
    EXPECT_EQ(keyed.text(), "E");

    // From 0xFFFFFFFF a build wraps the counter to 0, while a rewind from 0xFFFFFFFF or from 1
    // leaves 1.
    counter = 0xFFFFFFFFu;
    BuildCallsignRecord(tx, counter, "AB1CD", 700);
    EXPECT_EQ(counter, 0u) << "an increment wraps to 0";
    counter = 0xFFFFFFFFu;
    RewindPacketCounter(counter);
    EXPECT_EQ(counter, 1u);
    RewindPacketCounter(counter);
    EXPECT_EQ(counter, 1u);
}

// The reflector link sends 2 copies, or 3 when the extra flag is set, and then clears the flag.
// The mail link sends 1 copy and leaves the flag set. With neither link, 0 copies go out and the
// flag is kept.
TEST(LinkRecords, KeyedCharacterCopies) {
    struct Case {
        bool reflector, mail, extra;
        int copies;
        bool extraAfter;
    } cases[] = {
        {false, false, true, 0, true}, {true, false, false, 2, false}, {true, false, true, 3, false},
        {false, true, true, 1, true},
    };
    for (const Case& c : cases) {
        bool extra = c.extra;
        EXPECT_EQ(KeyedCopies(c.reflector, c.mail, extra), c.copies);
        EXPECT_EQ(extra, c.extraAfter);
    }
}

// With room for two call signs, A and B are stored and A's repeat refreshes A. Lower-case a is
// then a third key and evicts B, the least recently heard, so B's 0 is new again. Reset empties
// the table.
TEST(DuplicateFilterTest, KeepsTheLastNumberPerCallSignStartingFromNone) {
    DuplicateFilter f(2);
    EXPECT_TRUE(f.Accept("A", 0)) << "a first number 0 is new";
    EXPECT_FALSE(f.Accept("A", 0));
    EXPECT_TRUE(f.Accept("B", 0)) << "another station numbering in step";
    EXPECT_FALSE(f.Accept("A", 0)) << "A's copy after B's record";
    EXPECT_TRUE(f.Accept("a", 0)) << "call signs compare with letter case";
    EXPECT_EQ(f.Size(), 2u) << "bounded: B, heard least recently, was forgotten";
    EXPECT_TRUE(f.Accept("B", 0));
    f.Reset();
    EXPECT_TRUE(f.Accept("B", 0));
}

// Bytes 10 to 15 of mapped form the IPv4-mapped IPv6 version of the reflector's address, which
// counts as that address. Another port, another IPv4 address or a plain IPv6 address ending in 1
// are refused, and a default-built check accepts nothing.
TEST(SenderCheckTest, TheReflectorIsItsAddressAndPortWithMappedFormsFolded) {
    const NetAddress reflector = NetAddress::FromIPv4(0x7F000001);
    const SenderCheck check = SenderCheck::Only({reflector, 7890});
    std::array<std::uint8_t, 16> mapped{};
    mapped[10] = mapped[11] = 0xFF;
    mapped[12] = 127;
    mapped[15] = 1;
    EXPECT_TRUE(check.Accepts({reflector, 7890}));
    EXPECT_TRUE(check.Accepts({NetAddress::FromIPv6(mapped), 7890}));
    EXPECT_FALSE(check.Accepts({reflector, 7891}));
    EXPECT_FALSE(check.Accepts({NetAddress::FromIPv4(0x7F000002), 7890}));
    std::array<std::uint8_t, 16> loopback6{};
    loopback6[15] = 1;
    EXPECT_FALSE(check.Accepts({NetAddress::FromIPv6(loopback6), 7890}));
    EXPECT_FALSE(SenderCheck().Accepts({reflector, 7890})) << "no link hears nobody";
}

// Prefix 24 compares the first three bytes: 0xC0A801FE shares 0xC0A801 with 0xC0A80105 and passes,
// and 0xC0A80201 does not. A matching address on port 7000 fails on the port.
TEST(SenderCheckTest, ABroadcastLinkHearsTheAttachedNetworksOnTheRemotePort) {
    const SenderCheck check = SenderCheck::Networks({{NetAddress::FromIPv4(0xC0A80105), 24}}, 7890);
    EXPECT_TRUE(check.Accepts({NetAddress::FromIPv4(0xC0A801FE), 7890}));
    EXPECT_FALSE(check.Accepts({NetAddress::FromIPv4(0xC0A80201), 7890}));
    EXPECT_FALSE(check.Accepts({NetAddress::FromIPv4(0xC0A801FE), 7000}));
}

class LinkReceiverTest : public ::testing::Test {
  protected:
    void SetUp() override { receiver.Open(SenderCheck::Only(peer), false); }
    // Holds at most 504 bytes of b but passes any non-zero length it is given, so a length beyond
    // the bytes held can be offered to the receiver.
    Reception Receive(const QByteArray& b, std::size_t length = 0) {
        QByteArray held = b.left(504);
        return receiver.Receive(reinterpret_cast<const std::uint8_t*>(held.constData()),
                                length ? length : static_cast<std::size_t>(b.size()), peer);
    }
    NetEndpoint peer{NetAddress::FromIPv4(0x7F000001), 7890};
    LinkReceiver receiver;
};

// Only exactly 496 bytes make a keying record: empty, 1, 495 and 504 bytes are ignored, as is a
// 4-byte channel datagram. None of these touch the duplicate filter, so the first whole record is
// new and only its repeat is a duplicate.
TEST_F(LinkReceiverTest, OnlyExactRecordsCountAndDroppedOnesLeaveTheFilterAlone) {
    const QByteArray record = wire::Record("W1AW", 5, false, "E", {-300, 60, 0});
    EXPECT_EQ(Receive(QByteArray()).verdict, Verdict::Ignored);
    EXPECT_EQ(Receive(QByteArray(1, '\3')).verdict, Verdict::Ignored);
    EXPECT_EQ(Receive(record.left(495)).verdict, Verdict::Ignored);
    EXPECT_EQ(Receive(record + QByteArray(8, '\0')).verdict, Verdict::Ignored);
    EXPECT_EQ(Receive(record, 70000).verdict, Verdict::Ignored) << "longer than the buffer";
    const Reception r = Receive(record);
    ASSERT_EQ(r.verdict, Verdict::KeyingRecord);
    EXPECT_EQ(r.record.Packet, 5u);
    EXPECT_EQ(r.record.Morse[1], 60);
    EXPECT_EQ(Receive(record).verdict, Verdict::Duplicate);
    EXPECT_EQ(Receive(wire::Channel(4, 1000)).verdict, Verdict::Ignored);
    EXPECT_EQ(receiver.Receive(reinterpret_cast<const std::uint8_t*>(record.constData()), 496,
                               {peer.address, 1234})
                  .verdict,
              Verdict::ForeignSender);
}

// Both fields get 129 non-zero bytes, the call sign at offset 4 and the text at offset 360. Each
// is still read as exactly 129 characters, so the 7 placed after the text stays out of it.
TEST_F(LinkReceiverTest, StationRecordsAndFieldsWithoutTheirZero) {
    QByteArray status = wire::Record("", 1, true, "");
    std::memset(status.data() + 4, 'C', 129);       // a call sign filling its field
    std::memset(status.data() + 4 + 356, 'T', 129); // a text filling its field, Ready after it
    status[4 + 485] = 7;
    const Reception r = Receive(status);
    ASSERT_EQ(r.verdict, Verdict::StationRecord);
    EXPECT_EQ(r.callsign, std::string(129, 'C'));
    EXPECT_EQ(r.text, std::string(129, 'T'));
}

// The 504-byte exit has no zero after its code. It is ignored on a link opened without the mail
// flag and taken once the link is reopened with it. Its 502 text bytes come back as 501
// characters.
TEST_F(LinkReceiverTest, MailCommandsCountOnlyOnTheMailClientLink) {
    QByteArray exit(504, '\0');
    wire::Put16(exit, 0, MSG_OV_EXIT);
    std::memset(exit.data() + 2, 'X', 502); // no zero anywhere
    EXPECT_EQ(Receive(exit).verdict, Verdict::Ignored);
    receiver.Open(SenderCheck::Only(peer), true);
    const Reception r = Receive(exit);
    EXPECT_EQ(r.verdict, Verdict::MailCommand);
    EXPECT_EQ(r.code, MSG_OV_EXIT);
    EXPECT_EQ(r.text, std::string(501, 'X')) << "read within the text field";
    EXPECT_EQ(Receive(exit.left(2)).text, "");
}

// Names lose every control byte. Texts keep line feeds, turn a tab or a CR before a line feed into
// a space, and drop other control bytes. A lone CR, a lone backspace, pure line feeds and Latin-1
// bytes pass unchanged.
TEST(PeerText, ControlCharactersNeverReachTheScreen) {
    EXPECT_EQ(ShownPeerName("W1\tAW\r\n\x7f"), "W1AW");
    EXPECT_EQ(ShownPeerText("CQ\r\nDE\tAB\x01"), "CQ \nDE AB") << "a line feed stays a line break";
    EXPECT_EQ(ShownPeerText("\n\n"), "\n\n") << "a text file's heading";
    EXPECT_EQ(ShownPeerText("\b"), "\b") << "a lone backspace is the pad's own rule";
    EXPECT_EQ(ShownPeerText("\r"), "\r");
    EXPECT_EQ(ShownPeerText("\xE9t\xE9"), "\xE9t\xE9") << "Latin-1 letters stay";
}

} // namespace
