// Datagrams of the station read by exact length; records sent to it built field by field.
// Expected bytes are written from the record tables (offsets), not through the code under test.
#include "mailclient/engine/datagram.h"
#include "mailclient/engine/replay_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace cw;
using namespace cw::mail;

namespace {

// Builds a datagram of the given size: the code in host byte order, then the text without its
// terminator, cut to fit. The zero fill ends any shorter text.
std::vector<std::uint8_t> textDatagram(std::uint16_t code, const char* text, std::size_t size = 504) {
    std::vector<std::uint8_t> d(size, 0);
    std::memcpy(d.data(), &code, 2);
    // The size check keeps the subtraction from wrapping for sizes of 2 or less.
    std::memcpy(d.data() + 2, text, std::min(std::strlen(text), size > 2 ? size - 2 : 0));
    return d;
}

// Reads four bytes at any offset through memcpy, in host byte order, without assuming alignment.
std::int32_t i32At(const void* rec, std::size_t off) {
    std::int32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(rec) + off, 4);
    return v;
}

} // namespace

TEST(StationDatagram, TextCodesNeedExactly504Bytes) {
    const auto d = textDatagram(MSG_OV_ADDR, "mail.example");
    const auto r = readStationDatagram(d.data(), d.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, MSG_OV_ADDR);
    EXPECT_EQ(r->text, "mail.example");
    // For a text code, a size one byte short or over, or the size of another record, is refused.
    for (const std::size_t len : {2u, 100u, 503u, 505u, 856u}) {
        const auto s = textDatagram(MSG_OV_ADDR, "x", len);
        EXPECT_FALSE(readStationDatagram(s.data(), s.size())) << len;
    }
}

TEST(StationDatagram, TextWithoutTerminatorStopsAtItsField) {
    std::vector<std::uint8_t> d(504, 'A');
    const std::uint16_t code = MSG_OV_CALLSIGN;
    std::memcpy(d.data(), &code, 2);
    const auto r = readStationDatagram(d.data(), d.size());
    ASSERT_TRUE(r);
    // 504 bytes less the 2 of the code leave 502, yet the text stops at 501, so the field's last
    // byte is never part of it.
    EXPECT_EQ(r->text.size(), 501u);
}

TEST(StationDatagram, RecordLengthsPerCode) {
    struct Case {
        std::uint16_t code;
        std::size_t good;
    } cases[] = {{MSG_LOGOFF, 4}, {MSG_BROADCAST, 496}, {MSG_OV_DATA, 760}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> d(c.good, 0);
        std::memcpy(d.data(), &c.code, 2);
        EXPECT_TRUE(readStationDatagram(d.data(), d.size())) << c.code;
        d.push_back(0);
        EXPECT_FALSE(readStationDatagram(d.data(), d.size())) << c.code;
        d.resize(c.good - 1);
        EXPECT_FALSE(readStationDatagram(d.data(), d.size())) << c.code;
    }
    // Code 99 is unknown at full size, and one byte cannot even hold a code.
    const std::uint8_t unknown[504] = {99};
    EXPECT_FALSE(readStationDatagram(unknown, sizeof unknown));
    EXPECT_FALSE(readStationDatagram(unknown, 1));
}

TEST(StationDatagram, MorseDataFields) {
    std::vector<std::uint8_t> d(760, 0);
    const std::uint16_t code = MSG_OV_DATA;
    std::memcpy(d.data(), &code, 2);
    std::memcpy(d.data() + 2, "HI", 2);
    // The Morse text field starts at offset 503.
    std::memcpy(d.data() + 503, "+60-60", 6);
    const auto r = readStationDatagram(d.data(), d.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, "HI");
    EXPECT_EQ(r->morse, "+60-60");
}

// The offsets follow the record table. The code and size sit at 0 and 2, with their bytes combined
// low first, and the call sits at 4. The timings start at 4+148, four bytes each, and end with a
// zero; their count sits at 4+352, before the text at 4+356.
TEST(ReplayRecords, KeyingRecordLayout) {
    const auto r = keyingRecord("B1", {60, -60, 180}, 7);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    EXPECT_EQ(p[0] | p[1] << 8, 3);
    EXPECT_EQ(p[2] | p[3] << 8, 492);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 4), "B1");
    EXPECT_EQ(static_cast<std::uint32_t>(i32At(p, 4 + 132)), 7u);
    EXPECT_EQ(p[4 + 136], 0);
    EXPECT_EQ(i32At(p, 4 + 140), 750);
    EXPECT_EQ(i32At(p, 4 + 144), 0xFFFFFF);
    EXPECT_EQ(i32At(p, 4 + 148), 60);
    EXPECT_EQ(i32At(p, 4 + 156), 180);
    EXPECT_EQ(i32At(p, 4 + 160), 0);
    EXPECT_EQ(i32At(p, 4 + 352), 3);
    EXPECT_EQ(p[4 + 356], 0);
}

TEST(ReplayRecords, WordRecordAndLongCall) {
    const auto r = wordRecord(std::string(200, 'C'), "CQ ", -10, 1);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    // A 200-character call is cut to 128. A word record carries its one value at 4+148, a count of
    // 0 and the word as its text.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(p + 4)), 128u);
    EXPECT_EQ(i32At(p, 4 + 148), -10);
    EXPECT_EQ(i32At(p, 4 + 352), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 4 + 356), "CQ ");
}

TEST(ReplayRecords, TextRecordCutTo500) {
    const auto r = textRecord(MSG_OV_ALIVE, std::string(600, 'x'));
    EXPECT_EQ(r.msg, MSG_OV_ALIVE);
    EXPECT_EQ(std::strlen(r.text.data()), 500u);
}

// Zero is never handed out: the counter starts at 1, runs through the top value and wraps to 1,
// and a counter built with 0 also gives 1.
TEST(PacketCounter, StartsAtOneAndSkipsZeroOnWrap) {
    PacketCounter c;
    EXPECT_EQ(c.take(), 1u);
    EXPECT_EQ(c.take(), 2u);
    PacketCounter w(0xFFFFFFFEu);
    EXPECT_EQ(w.take(), 0xFFFFFFFEu);
    EXPECT_EQ(w.take(), 0xFFFFFFFFu);
    EXPECT_EQ(w.take(), 1u);
    EXPECT_EQ(PacketCounter(0).take(), 1u);
}
