// The entries of a received timing list that the playback sounds, and their lengths.
#include "station/engine/played_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

// Copies the values from the first slot and sets MorseIdx on its own, so a test can give an index
// that disagrees with the number of values; every slot after the values stays zero.
cw::TCwData recordOf(std::initializer_list<std::int32_t> values, std::int32_t morseIdx) {
    cw::TCwData r{};
    std::copy(values.begin(), values.end(), r.Morse.begin());
    r.MorseIdx = morseIdx;
    return r;
}

// The lengths of the entries played, a space's negative.
std::vector<std::int64_t> played(const cw::TCwData& r, std::int64_t speed) {
    std::vector<std::int64_t> out;
    // The loop ends at the first index where PlayedEntryAt gives no entry, so the vector's size is
    // the number of entries the playback would sound.
    for (int i = 0; const auto e = cw::PlayedEntryAt(r, i, speed); ++i)
        out.push_back(e->mark ? e->ms : -e->ms);
    return out;
}

TEST(PlayedEntry, TheListEndsAtItsIndexItsSizeOrItsFirstZero) {
    // Every slot holds 60 and the index is INT_MAX, so only the size of the list can end it.
    const cw::TCwData full = [] {
        cw::TCwData r{};
        r.Morse.fill(60);
        r.MorseIdx = INT_MAX;
        return r;
    }();
    struct Case {
        const char* what;
        cw::TCwData record;
        std::size_t entries;
    } cases[] = {
        {"index counts the values", recordOf({60, -60, 180, -120}, 4), 4},
        {"entry MorseIdx itself is played", recordOf({60, -60, 180, -120}, 2), 3},
        {"a zero ends the list", recordOf({60, 0, 180, -120}, 4), 1},
        {"nothing after a first zero", recordOf({0, 60}, 2), 0},
        {"a negative index plays nothing", recordOf({60, -60}, -1), 0},
        {"the most negative index plays nothing", recordOf({60, -60}, INT_MIN), 0},
        {"never past the list's last entry", full, cw::TX_ARRAY_SZ + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(played(c.record, 100).size(), c.entries) << c.what;
        // Each record is also asked for the entry just past its end, one past the list, and a
        // negative index; none may yield an entry.
        for (const int i : {static_cast<int>(c.entries), cw::TX_ARRAY_SZ + 1, -1})
            EXPECT_FALSE(cw::PlayedEntryAt(c.record, i, 100)) << c.what << ", entry " << i;
    }
}

TEST(PlayedEntry, LengthsAreCutToOneSecondThenScaledToTheSpeed) {
    // INT_MAX and INT_MIN come back as 1000 and -1000 at every speed, so the cut to one second
    // comes before scaling.
    const cw::TCwData r = recordOf({60, -60, 1000, -1001, INT_MAX, INT_MIN, 1, 3}, 8);
    EXPECT_EQ(played(r, 100), (std::vector<std::int64_t>{60, -60, 1000, -1000, 1000, -1000, 1, 3}));
    // At 150 %, 1 becomes 1.5 and rounds to 2, and 3 becomes 4.5 and rounds to 4.
    EXPECT_EQ(played(r, 150), (std::vector<std::int64_t>{90, -90, 1500, -1500, 1500, -1500, 2, 4}));
    // Halves go to the even neighbour: 1 * 50 % is 0.5, 3 * 50 % is 1.5.
    EXPECT_EQ(played(r, 50), (std::vector<std::int64_t>{30, -30, 500, -500, 500, -500, 0, 2}));
}

} // namespace
