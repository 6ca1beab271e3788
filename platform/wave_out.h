// The wave-output device the station plays its sidetone and received keying through: 16-bit mono
// PCM at 11025 samples per second, buffers described by WaveHeader, played in the order written,
// once or looped, with a done flag and a done notice per buffer.
//
// Threads: every member function is called on the window thread (the thread that called open()).
// The notices run on that same thread, from its event loop (QCoreApplication::processEvents or
// exec), never inside a device call. Only WaveHeader::dwFlags is touched by the device's own
// audio thread, which is why it is atomic: the caller may poll it (WHDR_DONE, WHDR_INQUEUE) without
// letting events run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace cw {

inline constexpr int kWaveSampleRate = 11025; // samples per second, one channel, 16 bits each

// Header flags.
inline constexpr std::uint32_t WHDR_DONE = 1;      // set by the device when it finished the buffer
inline constexpr std::uint32_t WHDR_PREPARED = 2;  // set by prepareHeader, cleared by unprepareHeader
inline constexpr std::uint32_t WHDR_BEGINLOOP = 4; // with WHDR_ENDLOOP: the buffer plays dwLoops times
inline constexpr std::uint32_t WHDR_ENDLOOP = 8;
inline constexpr std::uint32_t WHDR_INQUEUE = 16; // set by write, cleared when the buffer is done

// Result codes (0 is success); cw::MultimediaErrorText words them.
inline constexpr int MMSYSERR_NOERROR = 0;
inline constexpr int MMSYSERR_BADDEVICEID = 2; // the audio system is there but no output opened
inline constexpr int MMSYSERR_ALLOCATED = 4;   // open() on a device that is already open
inline constexpr int MMSYSERR_INVALHANDLE = 5; // a call that needs an open device on a closed one
inline constexpr int MMSYSERR_NODRIVER = 6;    // the audio system could not be started at all
inline constexpr int MMSYSERR_NOMEM = 7;       // more buffers queued than the device holds
inline constexpr int MMSYSERR_INVALPARAM = 11; // null header, or null data with a non-zero length
inline constexpr int WAVERR_STILLPLAYING = 33; // the header is queued already
inline constexpr int WAVERR_UNPREPARED = 34;   // write of a header that was not prepared

// How far ahead of the moment it is made a reset may be placed (resetAt) and still end the sound
// where it is placed. A caller that delays its tones behind their keys keeps the delay within it,
// or a tone's end would come early.
inline constexpr std::int64_t kMostEndAheadNs = 250'000'000;

// One buffer handed to the device. The caller owns the header and must keep it alive while it is
// queued (WHDR_INQUEUE), i.e. until its done notice. lpData, dwBufferLength and dwLoops are read
// by write() only: the device copies the samples then, so the caller may refill lpData at once.
// The device knows a header by its address, so a header is never copied (the atomic sees to it).
struct WaveHeader {
    std::int16_t* lpData = nullptr;
    std::uint32_t dwBufferLength = 0; // bytes to play: 2 per sample
    std::uint32_t dwLoops = 0;        // passes when dwFlags has WHDR_BEGINLOOP and WHDR_ENDLOOP
    std::atomic<std::uint32_t> dwFlags{0};
};

// What the device tells its owner, each on the window thread in the order it happened.
struct WaveOutNotices {
    std::function<void()> opened;          // after a successful open()
    std::function<void(WaveHeader*)> done; // a buffer finished (played, broken off or reset)
    std::function<void()> closed;          // after close(), following the last done notice
};

class WaveOutDevice {
  public:
    virtual ~WaveOutDevice() = default;

    // Opens the default output for the station's sample format. Returns 0 and later delivers the
    // opened notice, or returns an error code and delivers nothing.
    virtual int open(WaveOutNotices notices) = 0;

    // Marks the header prepared (WHDR_PREPARED); a prepared header stays so. Needs no open device.
    // Returns 0, or MMSYSERR_INVALPARAM for a null header.
    virtual int prepareHeader(WaveHeader* header);

    // Clears WHDR_PREPARED. Returns 0, WAVERR_STILLPLAYING while the header is queued, or
    // MMSYSERR_INVALPARAM for a null header. Needs no open device.
    virtual int unprepareHeader(WaveHeader* header);

    // Queues the buffer behind those written before: clears WHDR_DONE, sets WHDR_INQUEUE, copies
    // dwBufferLength / 2 samples. A buffer whose flags hold both loop flags plays dwLoops times
    // (0 counts as 1), any other once. Returns 0, MMSYSERR_INVALHANDLE when not open,
    // MMSYSERR_INVALPARAM, WAVERR_UNPREPARED, WAVERR_STILLPLAYING when the header is queued
    // already (the queue is left as it was), or MMSYSERR_NOMEM.
    virtual int write(WaveHeader* header) = 0;

    // Ends the loop of every queued buffer after its current pass, so the tone ends on a whole
    // pass: the one playing finishes the pass it is in, one not reached yet plays a single
    // pass. The last buffer written is the tone that must stop; an older one may still be
    // finishing its pass. Buffers that play once are not changed, nor buffers written later.
    // Returns 0, or MMSYSERR_INVALHANDLE when not open.
    virtual int breakLoop() = 0;

    // Stops all output at once: every queued buffer gets WHDR_DONE (WHDR_INQUEUE cleared) before
    // reset() returns, and a done notice each. A device that sounds its writes a fixed delay after
    // they are made ends the sound the same delay after the reset, so a tone keeps its length.
    // Returns 0, or MMSYSERR_INVALHANDLE when not open.
    virtual int reset() = 0;

    // Closes the device, also while buffers are queued: those are reset first (done notices),
    // then the closed notice follows. Returns 0, or MMSYSERR_INVALHANDLE when not open.
    virtual int close() = 0;

    // write(), breakLoop() and reset() as though made at ns, on the scale of the device clock's
    // Clock::nowNs: an edge the caller learnt of late, or keeps a delay on, sounds where it
    // belongs against the others (a moment already played sounds as early as the device can). A
    // device that does not place its output by the clock acts at once. A reset placed ahead keeps
    // what sounds up to its moment, as long as that lies no more than kMostEndAheadNs past the
    // moment the reset is made; one placed further ends the sound that far ahead.
    virtual int writeAt(WaveHeader* header, std::int64_t ns);
    virtual int breakLoopAt(std::int64_t ns);
    virtual int resetAt(std::int64_t ns);

    // The earliest moment an edge placed now can still sound at, on the same scale: everything
    // before it has been sounded or handed on already. The lowest value for a device that does
    // not place by the clock.
    virtual std::int64_t earliestPlacementNs() { return std::numeric_limits<std::int64_t>::min(); }

    virtual bool isOpen() const = 0;

    // Why the last open() failed, in the audio system's own words; empty when it said nothing.
    virtual std::string openFailure() const { return {}; }
};

} // namespace cw
