// The keying loop: polls the chosen key, times every key-down and key-up with the station's
// millisecond clock, builds the timing list of the character being keyed, ends characters and
// words, sounds the sidetone, lights the lamp, keys RTS, lets window events run, sleeps and
// plays received keying while the station is not transmitting.
//
// One pass is Pass(): its inputs are the station's clock, the key sources and the settings
// window's controls, so tests drive passes one by one with a fake clock and fake keys instead of
// running Run(). The values here live for one run of the loop.
//
// Window thread only.
#pragma once

#include "platform/joystick.h"

#include <cstdint>

namespace cw {

class Tcwpad;

class KeyingLoop {
public:
    explicit KeyingLoop(Tcwpad& pad) : pad_(pad) {}
    KeyingLoop(const KeyingLoop&) = delete;
    KeyingLoop& operator=(const KeyingLoop&) = delete;

    // The loop start. Returns false when Closing is already set (the loop then ends at once).
    bool Start();

    // One pass. A failure raised inside it is caught: it is reported once, Closing is set and
    // the window is asked to close, so the loop ends through its normal end.
    void Pass();

    // The loop end: the wave device is closed, also while a buffer is still queued on it. When
    // the device cannot be closed, the close notice is stood in for, so the window still closes.
    void Finish();

    // Start, passes until Closing, Finish.
    void Run();

    // --- Values of one run --------------------------------------------------------------
    std::uint32_t PassTime = 0;  // the clock read at the pass's input step
    int PassResult = 0;          // a multimedia error number, 0 when none
    bool Keyed = false;          // some key-down was seen since the loop started
    bool DitMemory = false;      // the iambic keyer's element memories
    bool DahMemory = false;
    JoyState Joystick;           // the last joystick read (button mask 0 at the start)

private:
    void PassSteps();
    void KeyInput();
    bool StraightKeyDown();
    void HandlePassResult();
    void CharacterAndWordEnd();
    void ClearTimingList();
    int StartTone();
    void StopTone();
    void AppendTiming(std::int32_t value);

    Tcwpad& pad_;
};

}  // namespace cw
