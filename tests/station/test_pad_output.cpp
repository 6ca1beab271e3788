// The pad output: header lines, the decoded characters with the HH erase and the BT / AR line
// ends, received text, the count and the outgoing record.
#include "pad_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>

#include <initializer_list>

using namespace pad_testing;

namespace {

// Each test starts a station with the own call AB1CD and the keying loop running, then drives the
// pad through its output methods and reads the pad text back. The clock shows 14:05 at the start.
class PadOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.Start();
        s.SetOwnCall("AB1CD");
        s.StartLoop();  // thresholds at 12 wpm: MaxDit 150, MaxInter 225, MaxChar 675
    }

    // A finished character with this timing list, handled as the keying loop does at its end.
    void Decode(std::initializer_list<std::int32_t> list) {
        // Decode clears time_a, then copies the list in from index 0, so any slot after the list
        // stays zero. It then shows the character as the loop's end would. Negative entries are
        // gaps and positive ones are marks; {-800} on its own, with no mark, gives the blank.
        // SpaceDue is cleared afterwards, so the next character gets a leading blank only if a
        // test sets it. time_a is zeroed again so no timing is left behind for the next check.
        cw::Stat_Data& stat = s.pad->StatData;
        stat.time_a.fill(0);
        int i = 0;
        for (std::int32_t v : list) stat.time_a[i++] = v;
        s.pad->TX_ShowInput(stat);
        s.pad->SpaceDue = false;
        stat.time_a.fill(0);
    }
    // A 100 mark is under MaxDit 150, so it is a dit and the character is E. A 300 mark is a dah,
    // so DecodeBT keys dah dit dit dit dah and DecodeHH keys eight dits.
    void DecodeE() { Decode({-400, 100}); }
    void DecodeHH() { Decode({-400, 100, -100, 100, -100, 100, -100, 100, -100, 100, -100, 100, -100, 100, -100, 100}); }
    void DecodeBT() { Decode({-400, 300, -100, 100, -100, 100, -100, 100, -100, 300}); }

    // Every header contains "  DE  " exactly once, as in "\n14:05  DE  W1AW:\t", so counting it
    // counts the headers.
    int Headers() const { return static_cast<int>(s.PadText().count("  DE  ")); }
    QColor ColourAt(int position) const {
        QTextCursor c(s.pad->MorsePad->document());
        // charFormat gives the format of the character before the cursor, hence the +1.
        // ColourAt(1) therefore reads the character at index 1, the first digit of the time after
        // the leading newline.
        c.setPosition(position + 1);  // the format of the character before the cursor
        return c.charFormat().foreground().color();
    }

    PadStation s;
};

// Indexes in "\n14:05  DE  W1AW:\t": 0 is the newline, 1 to 5 the time, 8 and 9 DE, 12 to 15 the
// call and 16 the colon, which is why those positions are checked.
TEST_F(PadOutputTest, AHeaderLineReadsTimeDeCallColonTab) {
    s.pad->CheckCallsign("W1AW");
    EXPECT_EQ(s.PadText(), "\n14:05  DE  W1AW:\t");
    EXPECT_EQ(s.pad->GetCallsign(), "W1AW");
    EXPECT_EQ(ColourAt(1), QColor(Qt::blue)) << "the time";
    EXPECT_EQ(ColourAt(8), QColor(Qt::red)) << "DE";
    EXPECT_EQ(ColourAt(12), QColor(Qt::red)) << "the call sign";
    EXPECT_EQ(ColourAt(16), QColor(Qt::black)) << "the colon";
}

// The first E writes the 14:05 header. 90 s later no header is added. After 150 s more the clock
// stands 240 s past 14:05, so the new header reads 14:09.
TEST_F(PadOutputTest, TheSameSpeakerGetsANewHeaderOnlyAfterTwoMinutes) {
    DecodeE();
    EXPECT_EQ(Headers(), 1);
    s.now = s.now.addSecs(90);
    DecodeE();
    EXPECT_EQ(Headers(), 1) << "90 s apart: one header";
    s.now = s.now.addSecs(150);
    DecodeE();
    EXPECT_EQ(Headers(), 2) << "150 s apart: two headers";
    EXPECT_TRUE(s.PadText().endsWith("\n14:09  DE  AB1CD:\tE"));
}

// SendExtra is cleared first so that setting it can only come from the change of speaker. The
// headers are own, W1AW, then own again, three in all.
TEST_F(PadOutputTest, AnotherSpeakersTextMakesTheNextOwnCharacterGoOutOnceMore) {
    DecodeE();
    s.pad->SendExtra = false;
    s.pad->CheckCallsign("W1AW");
    s.pad->ShowText("HI");
    DecodeE();
    EXPECT_EQ(Headers(), 3);
    EXPECT_TRUE(s.pad->SendExtra);
    EXPECT_TRUE(s.PadText().endsWith("  DE  AB1CD:\tE"));
}

// With no link the record is still built. Callsign and tone come from the station, and the packet
// moves from 1 (its value when nothing is built, see the empty-pad HH test) to 2. MorseText stays
// empty.
TEST_F(PadOutputTest, TheOutgoingRecordIsFilledAndNothingIsSentWithoutALink) {
    s.pad->Status->Tone->setValue(800);
    DecodeE();
    const cw::TCwData& r = s.pad->TxCwData;
    EXPECT_EQ(cw::readZText(r.Callsign), "AB1CD");
    EXPECT_EQ(r.Tone, 800);
    EXPECT_EQ(r.Colour, cw::LITE_ON);
    EXPECT_FALSE(r.Timed);
    EXPECT_EQ(r.Packet, 2u);
    EXPECT_EQ(s.pad->TxPacket, 2u);
    EXPECT_EQ(r.MorseIdx, 2);
    EXPECT_EQ(cw::readZText(r.MorseText), "") << "the text goes into the record only for a link";
    EXPECT_TRUE(s.pad->SendExtra) << "no copy went out, so the extra copy is still due";
}

// The six-dah pattern has no entry, so it shows as "?" and is counted. The gap-only blank goes
// into the pad but not into the count. After E, ? and the blank the count is 2, and the status
// label shows the same.
TEST_F(PadOutputTest, CountGoesUpForAnyTextButTheSingleBlank) {
    DecodeE();
    Decode({-400, 300, -100, 300, -100, 300, -100, 300, -100, 300, -100, 300});  // not in the library
    EXPECT_EQ(cw::getShort(s.pad->StatData.InputSym), "?");
    EXPECT_EQ(s.pad->StatData.Count, 2);
    Decode({-800});  // no mark: the blank
    EXPECT_EQ(s.pad->StatData.Count, 2);
    EXPECT_EQ(s.pad->Status->count->text(), "2");
    EXPECT_TRUE(s.PadText().endsWith("E? "));
}

// Setting SpaceDue stands for a word gap seen before the character. The blank then goes both
// before the E in the pad and into InputSym.
TEST_F(PadOutputTest, ALeadingBlankWhenAWordGapWasSeen) {
    DecodeE();
    s.pad->SpaceDue = true;
    DecodeE();
    EXPECT_TRUE(s.PadText().endsWith("\tE E"));
    EXPECT_EQ(cw::getShort(s.pad->StatData.InputSym), " E") << "the record's text carries the blank too";
}

// A new line follows the prosign's own letters, so the E after BT starts the next line. AR is
// keyed dit dah dit dah dit.
TEST_F(PadOutputTest, BtAndArEndTheLine) {
    DecodeE();
    DecodeBT();
    DecodeE();
    EXPECT_TRUE(s.PadText().endsWith("\tEBT\nE"));
    Decode({-400, 100, -100, 300, -100, 100, -100, 300, -100, 100});  // AR
    EXPECT_TRUE(s.PadText().endsWith("EAR\n"));
}

// "AB" and its two trailing blanks are one word, so HH leaves "CQ CQ DE ". The HH itself still
// adds one to the count.
TEST_F(PadOutputTest, HhErasesTheLastWord) {
    s.pad->CheckCallsign("AB1CD");
    s.pad->ShowText("CQ CQ DE AB  ");
    const int before = s.pad->StatData.Count;
    DecodeHH();
    EXPECT_TRUE(s.PadText().endsWith("\tCQ CQ DE "));
    EXPECT_EQ(s.pad->StatData.Count, before + 1);
}

// A matching LastCallsign and a LastActivity of now make the header not due. HH then has nothing
// to erase: the pad stays empty, the count stays 0, and TxPacket stays at 1, so no record was
// built.
TEST_F(PadOutputTest, HhOnAnEmptyPadIsNeitherCountedNorBuilt) {
    s.pad->LastCallsign = "AB1CD";  // a header for the own call is fresh: none is written
    s.pad->LastActivity = s.now;
    DecodeHH();
    EXPECT_TRUE(s.PadText().isEmpty());
    EXPECT_EQ(s.pad->StatData.Count, 0);
    EXPECT_EQ(s.pad->TxPacket, 1u);
}

// With translation off only the header reaches the pad. The 800 gap and the dit still decode to "
// E" with its blank, and the count still rises.
TEST_F(PadOutputTest, WithoutTranslationOnlyHeadersAreShownButTheRecordIsDecoded) {
    s.pad->SettingsForm->cbTranslateMorse->setChecked(false);
    s.pad->SpaceDue = true;
    Decode({-800, 100});
    EXPECT_EQ(s.PadText(), "\n14:05  DE  AB1CD:\t");
    EXPECT_EQ(cw::getShort(s.pad->StatData.InputSym), " E");
    EXPECT_EQ(s.pad->StatData.Count, 1);
}

struct EraseCase {
    const char* before;
    const char* after;
};

class EraseLastWordTest : public PadOutputTest, public ::testing::WithParamInterface<EraseCase> {};

// EraseLastWord is called on text put straight into the pad. Each case ends with SpaceDue set. A
// Tab stops the erase, so a bare header is kept. The first character stays as well: "AB" becomes
// "A", and "A" is left as it is.
TEST_P(EraseLastWordTest, LeavesTheBlankOrTabBeforeTheWord) {
    s.pad->MorsePad->setPlainText(QString::fromLatin1(GetParam().before));
    s.pad->SpaceDue = false;
    s.pad->EraseLastWord();
    EXPECT_EQ(s.PadText(), QString::fromLatin1(GetParam().after));
    EXPECT_TRUE(s.pad->SpaceDue);
}

INSTANTIATE_TEST_SUITE_P(Cases, EraseLastWordTest,
                         ::testing::Values(EraseCase{"CQ CQ DE AB  ", "CQ CQ DE "},
                                           EraseCase{"\n14:05  DE  X:\t", "\n14:05  DE  X:\t"},
                                           EraseCase{"\n14:05  DE  X:\tCQ", "\n14:05  DE  X:\t"},
                                           EraseCase{"AB", "A"}, EraseCase{"A", "A"}));

// Received control characters and the HH prosign follow the same rules as keyed text. A backspace
// on a bare header leaves the Tab but still sets SpaceDue. A later backspace takes only the B.
// "\r" adds nothing. Received "HH" erases the word "A".
TEST_F(PadOutputTest, ReceivedTextRules) {
    s.pad->CheckCallsign("W1AW");
    s.pad->SpaceDue = false;
    s.pad->ShowText("\b");
    EXPECT_EQ(s.PadText(), "\n14:05  DE  W1AW:\t") << "a backspace never deletes a header's Tab";
    EXPECT_TRUE(s.pad->SpaceDue);

    s.pad->ShowText("CQ AB");
    s.pad->ShowText("\b");
    EXPECT_TRUE(s.PadText().endsWith("\tCQ A"));
    s.pad->ShowText("\r");
    EXPECT_TRUE(s.PadText().endsWith("\tCQ A"));
    s.pad->ShowText("HH");
    EXPECT_TRUE(s.PadText().endsWith("\tCQ "));
}

}  // namespace
