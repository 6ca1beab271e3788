/*
 * Stands in for a wave output device in tests: each write is recorded with a copy of its samples
 * and the times its sound is heard from and until, headers wait in the queued list in order, and
 * every notice (opened, done, closed) is held in pending_ until the test calls deliverNotices.
 * Break-loop, reset and close first cut short the sound of the queued writes, then mark headers
 * done in queue order.
 */
#include "platform/fake_wave_out.h"

#include <algorithm>

namespace cw {

int FakeWaveOutDevice::open(WaveOutNotices notices) {
    // A second open while open fails as an allocated device would.
    if (open_)
        return MMSYSERR_ALLOCATED;
    if (openResult != MMSYSERR_NOERROR)
        return openResult;
    open_ = true;
    notices_ = std::move(notices);
    // The notice is only queued; the test decides when it arrives through deliverNotices.
    pending_.push_back([this] {
        if (notices_.opened)
            notices_.opened();
    });
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::write(WaveHeader* header) {
    return record(header, std::nullopt);
}

int FakeWaveOutDevice::writeAt(WaveHeader* header, std::int64_t ns) {
    return record(header, ns);
}

int FakeWaveOutDevice::breakLoopAt(std::int64_t ns) {
    breakLoopsAt.push_back(ns);
    return breakLoopTo(ns);
}

int FakeWaveOutDevice::resetAt(std::int64_t ns) {
    resetsAt.push_back(ns);
    const std::int64_t now = earliest();
    // Without an earliest time the given ns is used; otherwise it is capped at earliest() plus
    // kMostEndAheadNs.
    return resetTo(now == INT64_MIN ? ns : std::min(ns, now + kMostEndAheadNs));
}

std::vector<FakeWaveOutDevice::Write*> FakeWaveOutDevice::queuedWrites() {
    std::vector<Write*> found;
    // A header can be written again after it is done, so the latest write record for it is the one
    // still playing.
    for (WaveHeader* header : queued) {
        const auto last = std::find_if(writes.rbegin(), writes.rend(),
                                       [header](const Write& w) { return w.header == header; });
        if (last != writes.rend())
            found.push_back(&*last);
    }
    return found;
}

void FakeWaveOutDevice::endQueuedSound(std::int64_t ns, bool loopsOnly) {
    for (Write* w : queuedWrites()) {
        // Only writes flagged both WHDR_BEGINLOOP and WHDR_ENDLOOP count as loops here.
        if (loopsOnly && (w->flags & (WHDR_BEGINLOOP | WHDR_ENDLOOP)) != (WHDR_BEGINLOOP | WHDR_ENDLOOP))
            continue;
        // The end never falls before the sound starts nor after an end already set. Example: heard
        // from 100, no end yet, ns 50 gives 100.
        const std::int64_t end = std::max(w->heardFromNs, std::min(w->heardUntilNs.value_or(ns), ns));
        w->heardUntilNs = end;
        soundEndsNs_ = std::max(soundEndsNs_, end);
    }
}

int FakeWaveOutDevice::record(WaveHeader* header, std::optional<std::int64_t> atNs) {
    if (writeResult != MMSYSERR_NOERROR)
        return writeResult;
    if (header == nullptr)
        return MMSYSERR_INVALPARAM;
    if (!open_)
        return MMSYSERR_INVALHANDLE;
    const std::uint32_t flags = header->dwFlags.load();
    if (!(flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (std::find(queued.begin(), queued.end(), header) != queued.end())
        return WAVERR_STILLPLAYING;
    // Samples are 16-bit, so the count is half the byte length; a 7-byte buffer gives 3 samples.
    const std::uint32_t count = header->dwBufferLength / 2;
    if (count > 0 && header->lpData == nullptr)
        return MMSYSERR_INVALPARAM;
    const std::int64_t now = earliest();
    writes.push_back({header, std::vector<std::int16_t>(header->lpData, header->lpData + count),
                      header->dwBufferLength, header->dwLoops, flags, false, atNs,
                      std::max({atNs.value_or(now), now, soundEndsNs_}), std::nullopt});
    header->dwFlags.store((flags & ~WHDR_DONE) | WHDR_INQUEUE);
    queued.push_back(header);
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::breakLoop() {
    return breakLoopTo(earliest());
}

int FakeWaveOutDevice::breakLoopTo(std::int64_t ns) {
    ++breakLoopCalls;
    if (!open_)
        return MMSYSERR_INVALHANDLE;
    endQueuedSound(ns, true);
    // Marks every queued write's loop as ended, also those outside loopsOnly's selection.
    for (WaveHeader* header : queued) {
        const auto last = std::find_if(writes.rbegin(), writes.rend(),
                                       [header](const Write& w) { return w.header == header; });
        if (last != writes.rend())
            last->loopEnded = true;
    }
    if (finishOnBreakLoop)
        finishAll();
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::reset() {
    return resetTo(earliest());
}

int FakeWaveOutDevice::resetTo(std::int64_t ns) {
    ++resetCalls;
    if (!open_)
        return MMSYSERR_INVALHANDLE;
    endQueuedSound(ns, false);
    finishAll();
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::close() {
    ++closeCalls;
    if (!open_)
        return MMSYSERR_INVALHANDLE;
    if (closeResult != MMSYSERR_NOERROR)
        return closeResult;
    // Close ends all queued sound at the earliest time and finishes the headers before the device
    // is marked closed.
    endQueuedSound(earliest(), false);
    finishAll();
    open_ = false;
    pending_.push_back([this] {
        if (notices_.closed)
            notices_.closed();
    });
    return MMSYSERR_NOERROR;
}

// Headers finish in the order they were queued; returns false once none are left.
bool FakeWaveOutDevice::finishNext() {
    if (queued.empty())
        return false;
    WaveHeader* header = queued.front();
    queued.pop_front();
    header->dwFlags.store((header->dwFlags.load() | WHDR_DONE) & ~WHDR_INQUEUE);
    // The done notice is deferred like every other, carrying the header it finished.
    pending_.push_back([this, header] {
        if (notices_.done)
            notices_.done(header);
    });
    return true;
}

void FakeWaveOutDevice::finishAll() {
    while (finishNext()) {
    }
}

int FakeWaveOutDevice::deliverNotices() {
    int delivered = 0;
    // Notices queued while one is being delivered are delivered in the same call and counted too.
    while (!pending_.empty()) {
        auto notice = std::move(pending_.front());
        pending_.pop_front();
        notice();
        ++delivered;
    }
    return delivered;
}

} // namespace cw
