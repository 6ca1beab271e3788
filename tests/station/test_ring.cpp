// The receive ring: records go in at Add and come out at Current, in order, across the wrap,
// and an overflow drops the oldest waiting records the way the playback expects.
#include "station/engine/ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using cw::LLCwData;
using cw::TCwData;

TCwData record(std::uint32_t packet) {
    TCwData r{};
    r.Packet = packet;
    r.MorseIdx = static_cast<std::int32_t>(packet % 50);
    r.Ready = false;
    r.Next = 0xDEADBEEF; // what arrives in these two fields means nothing to the ring
    return r;
}

// Consumes every waiting record and returns their packet numbers.
std::vector<std::uint32_t> drain(LLCwData& ring) {
    std::vector<std::uint32_t> packets;
    while (cw::CurrentCwReady(ring)) {
        packets.push_back(cw::CurrentCwData(ring)->Packet);
        cw::NextCwData(ring);
    }
    return packets;
}

class RingTest : public ::testing::Test {
  protected:
    void SetUp() override { cw::InitCwList(ring); }
    LLCwData ring;
};

TEST(Ring, OperationsBeforeTheRingIsBuiltDoNothing) {
    LLCwData ring;
    cw::AddCwData(ring, record(1));
    cw::NextCwData(ring);
    EXPECT_EQ(cw::CurrentCwData(ring), nullptr);
    EXPECT_FALSE(cw::CurrentCwReady(ring));
    EXPECT_TRUE(ring.Slots.empty());
}

TEST_F(RingTest, IsACircleOf5001EmptySlots) {
    ASSERT_EQ(ring.Slots.size(), 5001u);
    EXPECT_EQ(ring.Head, ring.Add);
    EXPECT_EQ(ring.Head, ring.Current);
    std::uint32_t slot = ring.Head;
    for (int i = 0; i < 5001; ++i) {
        ASSERT_FALSE(ring.Slots[slot].Ready);
        slot = ring.Slots[slot].Next;
        if (i < 5000) {
            ASSERT_NE(slot, ring.Head) << i;
        }
    }
    EXPECT_EQ(slot, ring.Head);
}

TEST_F(RingTest, RecordsComeOutInTheOrderTheyWentIn) {
    for (std::uint32_t p = 1; p <= 3; ++p)
        cw::AddCwData(ring, record(p));
    ASSERT_TRUE(cw::CurrentCwReady(ring));
    EXPECT_EQ(cw::CurrentCwData(ring)->MorseIdx, 1);
    EXPECT_EQ(drain(ring), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_FALSE(cw::CurrentCwData(ring)->Ready);
    EXPECT_EQ(ring.Current, ring.Add);
}

TEST_F(RingTest, TheIncomingNextFieldDoesNotBreakTheLinks) {
    cw::AddCwData(ring, record(1));
    EXPECT_EQ(ring.Slots[0].Next, 1u);
    EXPECT_EQ(ring.Add, 1u);
}

TEST_F(RingTest, KeepsOrderAcrossTheWrap) {
    std::uint32_t sent = 0;
    std::vector<std::uint32_t> received;
    for (int round = 0; round < 2 * 5001 / 7 + 3; ++round) {
        for (int i = 0; i < 7; ++i)
            cw::AddCwData(ring, record(++sent));
        for (std::uint32_t p : drain(ring))
            received.push_back(p);
    }
    ASSERT_GT(sent, 2u * 5001u);
    ASSERT_EQ(received.size(), sent);
    for (std::uint32_t i = 0; i < sent; ++i)
        ASSERT_EQ(received[i], i + 1);
}

TEST_F(RingTest, HoldsAFullBacklogOf5000) {
    for (std::uint32_t p = 1; p <= 5000; ++p)
        cw::AddCwData(ring, record(p));
    EXPECT_FALSE(ring.Slots[ring.Add].Ready);
    const auto packets = drain(ring);
    ASSERT_EQ(packets.size(), 5000u);
    EXPECT_EQ(packets.front(), 1u);
    EXPECT_EQ(packets.back(), 5000u);
}

TEST_F(RingTest, OverflowDropsTheBacklogAndPlaysOnlyNewArrivals) {
    for (std::uint32_t p = 1; p <= 5001; ++p)
        cw::AddCwData(ring, record(p));
    // The 5001st record drops the oldest one, at Current: consumption stops there.
    EXPECT_FALSE(cw::CurrentCwReady(ring));
    EXPECT_TRUE(drain(ring).empty());

    // Every later arrival is consumed on its own, one slot behind the writer; the records that
    // still wait further round the ring are never reached.
    for (std::uint32_t p = 5002; p <= 5005; ++p) {
        cw::AddCwData(ring, record(p));
        EXPECT_EQ(drain(ring), std::vector<std::uint32_t>{p});
    }
}

TEST_F(RingTest, ConsumingAnEmptySlotMovesCurrentOn) {
    cw::NextCwData(ring);
    EXPECT_EQ(ring.Current, 1u);
    cw::AddCwData(ring, record(9)); // written at slot 0, behind Current
    EXPECT_FALSE(cw::CurrentCwReady(ring));
}

TEST_F(RingTest, RebuildingEmptiesTheRing) {
    cw::AddCwData(ring, record(1));
    ring.Callsign = "X";
    cw::InitCwList(ring);
    EXPECT_FALSE(cw::CurrentCwReady(ring));
    EXPECT_TRUE(ring.Callsign.empty());
    EXPECT_EQ(ring.Add, ring.Head);
}

} // namespace
