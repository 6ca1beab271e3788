// libFuzzer target: the playback of a received keying record: the entries of its timing list
// that are sounded (bounded by MorseIdx, the list's size and its first 0), their lengths at the
// playback speed, and each mark written as a shaped element to the sound device. The first byte
// picks the speed (50 to 150 percent, as the slider allows); the rest is the keying datagram,
// zero-filled to its size.
#include "common/records.h"
#include "platform/fake_wave_out.h"
#include "station/engine/played_entry.h"
#include "station/engine/tone.h"
#include "station/pcm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

// A shaped element of ms milliseconds holds ms * 11.025 samples rounded, kept within the
// element's limits.
void checkElement(std::int64_t ms, std::uint32_t bufferLength) {
    const std::int64_t samples = bufferLength / 2;
    check(bufferLength % 2 == 0 && samples >= cw::MIN_ELEMENT_SAMPLES && samples <= cw::MAX_ELEMENT_SAMPLES);
    const std::int64_t exact = ms * cw::SAMPLE_RATE; // in thousandths of a sample
    if (exact > cw::MIN_ELEMENT_SAMPLES * 1000 && exact < cw::MAX_ELEMENT_SAMPLES * 1000)
        check(std::llabs(samples * 1000 - exact) <= 500);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::int64_t speed = 50 + data[0] % 101;
    std::vector<std::uint8_t> datagram(sizeof(cw::TRadioDataHdr), 0);
    std::memcpy(datagram.data(), data + 1, std::min(size - 1, datagram.size()));
    const cw::TCwData record = cw::fromBytes<cw::TRadioDataHdr>(datagram.data(), datagram.size())->Data;

    static cw::FakeWaveOutDevice device;
    static cw::PcmUnit pcm;
    if (!pcm.BuffersAllocated()) {
        pcm.InitWaveBuffers();
        check(pcm.OpenWaveOut(device, {}) == 0);
        cw::MakeTone(pcm.Tone, 750, 80);
    }
    device.writes.clear();

    int entries = 0;
    std::size_t marks = 0;
    while (const auto entry = cw::PlayedEntryAt(record, entries, speed)) {
        const std::int32_t v = record.Morse[entries];
        check(entries <= record.MorseIdx && entries <= cw::TX_ARRAY_SZ && v != 0);
        check(entry->mark == (v > 0));
        // At most LONGEST_ENTRY_MS scaled by the speed, else the value scaled and rounded.
        const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(v));
        if (magnitude >= cw::LONGEST_ENTRY_MS)
            check(entry->ms * 100 == cw::LONGEST_ENTRY_MS * speed);
        else
            check(std::llabs(entry->ms * 100 - magnitude * speed) <= 50);
        if (entry->mark) {
            check(pcm.WriteShapedElement(entry->ms) == 0);
            ++marks;
            check(device.writes.size() == marks);
            checkElement(entry->ms, device.writes.back().bufferLength);
            device.finishAll();
            device.deliverNotices();
        }
        ++entries;
    }
    // The list ends at its first 0 and never goes on after it.
    const std::int64_t end = std::find(record.Morse.begin(), record.Morse.end(), 0) - record.Morse.begin();
    check(entries == std::clamp<std::int64_t>(std::min<std::int64_t>(end, record.MorseIdx + std::int64_t{1}),
                                              0, cw::TX_ARRAY_SZ + 1));
    for (int i = entries; i <= cw::TX_ARRAY_SZ + 2; ++i)
        check(!cw::PlayedEntryAt(record, i, speed));
    check(!cw::PlayedEntryAt(record, -1, speed));
    return 0;
}
