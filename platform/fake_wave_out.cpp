#include "platform/fake_wave_out.h"

#include <algorithm>

namespace cw {

int FakeWaveOutDevice::open(WaveOutNotices notices) {
    if (open_)
        return MMSYSERR_ALLOCATED;
    if (openResult != MMSYSERR_NOERROR)
        return openResult;
    open_ = true;
    notices_ = std::move(notices);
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
    return breakLoop();
}

int FakeWaveOutDevice::resetAt(std::int64_t ns) {
    resetsAt.push_back(ns);
    return reset();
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
    const std::uint32_t count = header->dwBufferLength / 2;
    if (count > 0 && header->lpData == nullptr)
        return MMSYSERR_INVALPARAM;
    writes.push_back({header, std::vector<std::int16_t>(header->lpData, header->lpData + count),
                      header->dwBufferLength, header->dwLoops, flags, false, atNs});
    header->dwFlags.store((flags & ~WHDR_DONE) | WHDR_INQUEUE);
    queued.push_back(header);
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::breakLoop() {
    ++breakLoopCalls;
    if (!open_)
        return MMSYSERR_INVALHANDLE;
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
    ++resetCalls;
    if (!open_)
        return MMSYSERR_INVALHANDLE;
    finishAll();
    return MMSYSERR_NOERROR;
}

int FakeWaveOutDevice::close() {
    ++closeCalls;
    if (!open_)
        return MMSYSERR_INVALHANDLE;
    if (closeResult != MMSYSERR_NOERROR)
        return closeResult;
    finishAll();
    open_ = false;
    pending_.push_back([this] {
        if (notices_.closed)
            notices_.closed();
    });
    return MMSYSERR_NOERROR;
}

bool FakeWaveOutDevice::finishNext() {
    if (queued.empty())
        return false;
    WaveHeader* header = queued.front();
    queued.pop_front();
    header->dwFlags.store((header->dwFlags.load() | WHDR_DONE) & ~WHDR_INQUEUE);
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
    while (!pending_.empty()) {
        auto notice = std::move(pending_.front());
        pending_.pop_front();
        notice();
        ++delivered;
    }
    return delivered;
}

} // namespace cw
