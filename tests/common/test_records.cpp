/*
 * Pins the byte layout of the datagram and library records, a few constants whose exact values
 * matter, and the helpers that turn records into bytes and back, read and write text fields, and
 * round reals. fromBytes accepts only input of exactly the record's size. Boolean bytes are
 * reduced to 0 or 1 on the way in. Text fields are read and written only within their own bytes.
 * The tests compare against fixed numbers so that any change of size, padding or field order shows
 * up here before it reaches the network or a library file.
 */
#include "common/cwconst.h"
#include "common/records.h"
#include "common/rounding.h"
#include "common/textfield.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace cw;

// A datagram offset is the record offset plus the 4-byte header before Data. Packet is at 132 in
// TCwData and at 136 in a datagram, and 492 + 4 gives the 496-byte TRadioDataHdr. Next at 488 with
// 4 bytes ends exactly at 492.
TEST(Records, SizesAndOffsets) {
    struct Case {
        const char* what;
        std::size_t actual;
        std::size_t expected;
    } cases[] = {
        {"TCwData", sizeof(TCwData), 492},
        {"TRadioDataHdr", sizeof(TRadioDataHdr), 496},
        {"TRadioFreqHdr", sizeof(TRadioFreqHdr), 4},
        {"TOVTextHdr", sizeof(TOVTextHdr), 504},
        {"TOVMorseHdr", sizeof(TOVMorseHdr), 760},
        {"Library_Data", sizeof(Library_Data), 854},
        {"Morse_Library", sizeof(Morse_Library), 214354},
        {"Old_Library_Data", sizeof(Old_Library_Data), 146},
        {"Packet in record", offsetof(TCwData, Packet), 132},
        {"Packet in datagram", offsetof(TRadioDataHdr, Data) + offsetof(TCwData, Packet), 136},
        {"Morse in record", offsetof(TCwData, Morse), 148},
        {"Morse in datagram", offsetof(TRadioDataHdr, Data) + offsetof(TCwData, Morse), 152},
        {"MorseText in record", offsetof(TCwData, MorseText), 356},
        {"MorseText in datagram", offsetof(TRadioDataHdr, Data) + offsetof(TCwData, MorseText), 360},
        {"Next is 4 bytes", sizeof(TCwData::Next), 4},
        {"Next offset", offsetof(TCwData, Next), 488},
        {"TOVMorseHdr.Morse", offsetof(TOVMorseHdr, Morse), 503},
    };
    // The library sizes match the record sizes: 251 × 854 = 214354, and 251 × 146 = 36646 for the
    // older form.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(Records, ConstantsThatAreEasyToGetWrong) {
    // These values are compared literally because a change in any of them changes what is sent or
    // drawn without any type error.
    EXPECT_EQ(MIN_MORSE_SPACE, -2500);
    EXPECT_EQ(DALVO_OV_PORT, 8875);
    EXPECT_EQ(CLIENT_OV_PORT, 8874);
    // Red is the low byte: $00FFFF is yellow (red + green).
    EXPECT_EQ(COLOUR_YELLOW & 0xFF, 0xFF);
    EXPECT_EQ((COLOUR_YELLOW >> 8) & 0xFF, 0xFF);
    EXPECT_EQ((COLOUR_YELLOW >> 16) & 0xFF, 0);
}

TEST(Records, DataRecordRoundTripsThroughDatagramBytes) {
    auto hdr = zeroRecord<TRadioDataHdr>();
    hdr.msg = MSG_BROADCAST;
    hdr.size = sizeof(TCwData);
    writeZText(hdr.Data.Callsign, "G4XYZ");
    hdr.Data.Packet = 0x01020304;
    hdr.Data.Tone = 750;
    hdr.Data.Colour = LITE_ON;
    // The loop runs to TX_ARRAY_SZ inclusive, so the Morse array holds TX_ARRAY_SZ + 1 elements.
    for (int i = 0; i <= TX_ARRAY_SZ; ++i) hdr.Data.Morse[i] = (i % 2) ? 60 : -60;  // full list, no 0
    hdr.Data.MorseIdx = 50;
    writeZText(hdr.Data.MorseText, "K");

    const auto bytes = toBytes(hdr);
    ASSERT_EQ(bytes.size(), 496u);
    // Byte 0 is the message code, which is 3 for MSG_BROADCAST. Bytes 2 and 3 hold the size low
    // byte first: 492 is 0x01EC, so byte 2 is 0xEC and byte 3 is 1.
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[2], 492 & 0xFF);
    EXPECT_EQ(bytes[3], 492 >> 8);
    // 0x01020304 stored low byte first puts 0x04 at 136 and 0x01 at 139.
    EXPECT_EQ(bytes[136], 0x04);  // Packet, little-endian
    EXPECT_EQ(bytes[139], 0x01);
    EXPECT_EQ(bytes[360], 'K');

    const auto back = fromBytes<TRadioDataHdr>(bytes.data(), bytes.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(readZText(back->Data.Callsign), "G4XYZ");
    EXPECT_EQ(back->Data.Morse[50], -60);
    EXPECT_EQ(readZText(back->Data.MorseText), "K");
}

TEST(Records, DatagramsOfTheWrongLengthAreRejected) {
    const auto bytes = toBytes(zeroRecord<TRadioDataHdr>());
    // Any length other than the exact size is refused: 495 or 0 for the 496-byte datagram, and 3
    // for the 4-byte TRadioFreqHdr.
    EXPECT_FALSE(fromBytes<TRadioDataHdr>(bytes.data(), 495).has_value());
    EXPECT_FALSE(fromBytes<TRadioDataHdr>(bytes.data(), 0).has_value());
    EXPECT_FALSE(fromBytes<TRadioFreqHdr>(bytes.data(), 3).has_value());
    // messageCode needs at least two bytes. value_or(99) separates a code of 0 from no value at
    // all.
    EXPECT_FALSE(messageCode(bytes.data(), 1).has_value());
    EXPECT_EQ(messageCode(bytes.data(), 2).value_or(99), 0);
}

// A Boolean byte other than 0 and 1 from the network reads as true and never becomes a bool
// that holds another value (which the sanitizer build would stop on).
TEST(Records, NonZeroBooleanBytesReadAsTrue) {
    auto bytes = toBytes(zeroRecord<TRadioDataHdr>());
    // Timed is the byte after the 4-byte Packet, at 136 in TCwData and 140 in a datagram. Ready is
    // at 485 in the record.
    bytes[4 + 136] = 2;     // Timed
    bytes[4 + 485] = 0xFF;  // Ready
    const auto hdr = fromBytes<TRadioDataHdr>(bytes.data(), bytes.size());
    ASSERT_TRUE(hdr.has_value());
    const auto back = toBytes(*hdr);
    // Serialising again writes 1, so the bool read in holds a proper true value and not the raw 2
    // or 0xFF.
    EXPECT_EQ(back[4 + 136], 1);
    EXPECT_EQ(back[4 + 485], 1);
    EXPECT_TRUE(hdr->Data.Timed);

    // The same rule holds when a bare TCwData is read, without the datagram header.
    const std::vector<std::uint8_t> data(bytes.begin() + 4, bytes.end());
    const auto record = fromBytes<TCwData>(data.data(), data.size());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(toBytes(*record)[136], 1);
    EXPECT_EQ(toBytes(*record)[485], 1);

    // A 0 byte must still read as false, so the rule does not turn every Boolean on.
    bytes[4 + 136] = 0;
    EXPECT_EQ(toBytes(*fromBytes<TRadioDataHdr>(bytes.data(), bytes.size()))[4 + 136], 0);
}

TEST(TextFields, ZeroTerminatedFieldsAreReadOnlyWithinTheField) {
    TCwData d;
    std::memset(&d, 'X', sizeof d);  // no zero anywhere in Callsign or MorseText
    // With no zero byte in the field, reading stops at its 129th byte and does not run on into the
    // next field.
    EXPECT_EQ(readZText(d.Callsign), std::string(129, 'X'));
    EXPECT_EQ(readZText(d.MorseText), std::string(129, 'X'));

    // Writing keeps at most 128 characters, so the terminating zero still fits in the 129-byte
    // field.
    writeZText(d.Callsign, std::string(200, 'A'));  // cut to 128 and terminated
    EXPECT_EQ(readZText(d.Callsign), std::string(128, 'A'));
    EXPECT_EQ(d.Callsign[128], 0);
    EXPECT_EQ(d.Packet, 0x58585858u);  // the next field is untouched

    char guard[8] = {'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g'};
    writeZText(guard + 1, 0, "abc");  // a field of no bytes takes nothing, not even the zero
    EXPECT_EQ(std::string(guard, 8), "gggggggg");
}

TEST(TextFields, LengthPrefixedStringsHoldTheirCapacity) {
    symstr s;
    std::memset(&s, 'Z', sizeof s);
    s.len = 0;
    EXPECT_EQ(getShort(s), "");  // length 0 is empty whatever the bytes hold
    setShort(s, std::string(300, 'q'));
    // symstr holds at most 128 characters, so the 300-character string is cut to a length of 128.
    EXPECT_EQ(s.len, 128);
    fnamestr f{};
    setShort(f, "SPACE");
    EXPECT_EQ(getShort(f), "SPACE");
    f.len = 255;  // a damaged length byte is held within the capacity
    // fnamestr holds 79 characters, so a length byte of 255 still yields only 79.
    EXPECT_EQ(getShort(f).size(), 79u);
}

TEST(Rounding, HalvesGoToTheEvenNeighbourInExtendedPrecision) {
    struct Case {
        long double x;
        std::int64_t round;
        std::int64_t trunc;
    } cases[] = {
        {0.5L, 0, 0},   {1.5L, 2, 1},   {2.5L, 2, 2},  {-0.5L, 0, 0},
        {-1.5L, -2, -1}, {-2.7L, -3, -2}, {1.49L, 1, 1}, {37.5L, 38, 37}, {22.5L, 22, 22},
    };
    for (const Case& c : cases) {
        // Round sends halves to the even neighbour: 0.5 gives 0, 1.5 and 2.5 give 2, 37.5 gives 38
        // and 22.5 gives 22. Trunc drops the fraction toward zero, so -2.7 gives -2. The cast to
        // double only serves the failure message.
        EXPECT_EQ(Round(c.x), c.round) << static_cast<double>(c.x);
        EXPECT_EQ(Trunc(c.x), c.trunc) << static_cast<double>(c.x);
    }
}
