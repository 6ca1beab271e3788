// How far the pad grows: long lines are broken after a blank, and a pad fed for a long time
// keeps only its newest whole lines. Records arrive through the link's real receiver (a fake
// endpoint hands the datagrams in) and the keying loop plays them on a fake clock.
#include "link_fixture.h"

#include "platform/fake_udp_endpoint.h"
#include "station/engine/pad_bounds.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using cw::LineBreaksForAppend;
using cw::PAD_LINE_HARD_LIMIT;
using cw::PAD_LINE_SOFT_LIMIT;
using cw::PAD_TEXT_KEPT;
using cw::PAD_TEXT_LIMIT;

struct BreakCase {
    const char* name;
    std::size_t lineLength;
    bool lineEndsWithBlank;
    std::string text;
    std::vector<std::size_t> breaks;
};

TEST(LineBreaksForAppendTest, ALongLineBreaksAfterItsNextBlankOrAtTheHardLimit) {
    const std::size_t soft = PAD_LINE_SOFT_LIMIT;
    const BreakCase cases[] = {
        {"a short line takes the text as it is", 10, false, "CQ CQ DE AB1CD", {}},
        {"a long line that ends in a blank breaks first", soft, true, "CQ", {0}},
        {"a long line breaks after the text's first blank", soft, false, "AB CD EF", {3}},
        {"the blank that makes it long breaks the line after it", soft - 3, false, "AB CD", {3}},
        {"a blank ending the text leaves the break to the next text", soft, false, "AB ", {}},
        {"a line end in the text starts the count anew", soft, false, "AB\nCD EF", {}},
        {"so does a carriage return", soft, false, "AB\rCD EF", {}},
        {"a long line with no blank breaks at the hard limit", PAD_LINE_HARD_LIMIT - 2, false, "ABCDE", {2}},
        {"a text longer than a line breaks more than once",
         0,
         false,
         std::string(PAD_LINE_HARD_LIMIT + PAD_LINE_HARD_LIMIT / 2, 'X'),
         {PAD_LINE_HARD_LIMIT}},
        {"an empty text needs no break", soft * 2, true, "", {}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineBreaksForAppend(c.lineLength, c.lineEndsWithBlank, c.text), c.breaks);
    }
    const std::string twoLines(2 * PAD_LINE_HARD_LIMIT + 1, 'X');
    EXPECT_EQ(LineBreaksForAppend(0, false, twoLines),
              (std::vector<std::size_t>{PAD_LINE_HARD_LIMIT, 2 * PAD_LINE_HARD_LIMIT}));
}

// 126 characters: a number and words of five letters, no line end.
std::string TextRecord(int n) {
    char number[8];
    std::snprintf(number, sizeof number, "R%05d", n % 100000);
    std::string text = number;
    while (text.size() < 126)
        text += " ABCDE";
    return text.substr(0, 126);
}

class PadBoundsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.udp = &endpoint;
        s.StartLinked("AA1AA");
        s.Connect();
        endpoint.finishOpen(QHostAddress::LocalHost);
        ASSERT_TRUE(s.pad->Connected);
        // The first datagram heard writes its own lines; the tests start from an empty pad.
        endpoint.arrive(wire::Record("PEERX", ++packet_, true, "QRV"), QHostAddress::LocalHost,
                        ReflectorPort());
        s.pad->MorsePad->clear();
    }
    std::uint16_t ReflectorPort() { return static_cast<std::uint16_t>(s.pad->UDPConn->sePort->value()); }
    // One text record from PEERX through the link's receiver, as the reflector sends it.
    void Arrive(const std::string& text) {
        endpoint.arrive(wire::Record("PEERX", ++packet_, false, text), QHostAddress::LocalHost,
                        ReflectorPort());
    }
    QTextDocument& document() { return *s.pad->MorsePad->document(); }
    std::size_t LongestLine() {
        std::size_t longest = 0;
        for (QTextBlock b = document().begin(); b.isValid(); b = b.next())
            longest = std::max(longest, static_cast<std::size_t>(b.length() - 1));
        return longest;
    }

    cw::FakeUdpEndpoint endpoint; // outlives the station
    link_testing::LinkedStation s;

  private:
    std::uint32_t packet_ = 0;
};

TEST_F(PadBoundsTest, ABurstWithoutLineEndsIsShownWholeOnLinesBrokenAfterABlank) {
    std::string sent;
    for (int i = 0; i < 250; ++i) {
        Arrive(TextRecord(i));
        sent += TextRecord(i);
    }
    ASSERT_EQ(s.pad->RxBacklog, 250);
    s.pad->Loop.Pass();
    EXPECT_EQ(s.pad->RxBacklog, 0);

    const QString shown = s.PadText();
    EXPECT_EQ(QString(shown).remove('\n'), "14:05  DE  PEERX:\t" + QString::fromLatin1(sent))
        << "nothing is lost, only line ends are added";
    EXPECT_EQ(document().blockCount(), 4) << "the empty line before the header, then three lines";
    EXPECT_LE(LongestLine(), PAD_LINE_SOFT_LIMIT + 11) << "the longest word sent has 11 letters";
    for (QTextBlock b = document().begin().next(); b.next().isValid(); b = b.next()) {
        EXPECT_GE(static_cast<std::size_t>(b.length() - 1), PAD_LINE_SOFT_LIMIT);
        EXPECT_TRUE(b.text().endsWith(' ')) << "broken after a blank";
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool FREED_MEMORY_QUARANTINED = true;
#else
constexpr bool FREED_MEMORY_QUARANTINED = false;
#endif

// The resident memory of this process in bytes.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// 200 records a second for 10 minutes: a pasted text, each record a line of 126 characters.
TEST_F(PadBoundsTest, APeerSending200RecordsASecondForTenMinutesLeavesThePadWithinItsBound) {
    constexpr int PER_SECOND = 200;
    constexpr int SECONDS = 600;
    // Nothing is painted: ten minutes' worth of records then take seconds, not minutes.
    s.pad->hide();
    std::size_t residentAtHalf = 0;
    int record = 0;
    for (int second = 0; second < SECONDS; ++second) {
        for (int i = 0; i < PER_SECOND; ++i)
            Arrive(TextRecord(record++) + "\n");
        s.pad->Loop.Pass(); // plays the second's records, 5 ms apart
        s.now = s.now.addSecs(1);
        s.clock.clearSleeps();
        ASSERT_EQ(s.pad->RxBacklog, 0);
        ASSERT_LE(static_cast<std::size_t>(document().characterCount()), PAD_TEXT_LIMIT)
            << "second " << second;
        if (second == SECONDS / 2)
            residentAtHalf = ResidentBytes();
    }

    const QString shown = s.PadText();
    EXPECT_GE(static_cast<std::size_t>(document().characterCount()), PAD_TEXT_KEPT - 127)
        << "only what is past the limit goes";
    EXPECT_TRUE(shown.endsWith(QString::fromLatin1(TextRecord(record - 1)) + "\n"));
    // Whole lines go: the first line left is a whole record, perhaps after a header (one comes
    // every two minutes).
    const QRegularExpression wholeLine("^(\\d\\d:\\d\\d  DE  PEERX:\t)?R\\d{5}( ABCDE){20}$");
    EXPECT_TRUE(wholeLine.match(document().firstBlock().text()).hasMatch())
        << document().firstBlock().text().left(40).toStdString();
    // The second five minutes add nothing worth speaking of (the sanitizer's quarantine of freed
    // memory would hide it).
    if (!FREED_MEMORY_QUARANTINED) {
        EXPECT_LT(ResidentBytes(), residentAtHalf + 16 * 1024 * 1024);
    }
}

} // namespace
