// The keying loop: polls the chosen key, times every key-down and key-up with the station's
// millisecond clock, builds the timing list of the character being keyed, ends characters and
// words, sounds the sidetone, lights the lamp, keys RTS, lets window events run, sleeps and
// plays received keying while the station is not transmitting.
//
// A pass sleeps PollInterval ms while a key source must be polled or a mark, a character or a
// word is being timed. Otherwise (the keyboard or the mouse as key, nothing pending) it waits
// for the next window event for at most IDLE_WAIT_MS: a key or mouse event ends that wait at
// once, so the timing is as fine as with polling, and an idle station does not wake a
// thousand times a second.
//
// One pass is Pass(): its inputs are the station's clock, the key sources and the settings
// window's controls, so tests drive passes one by one with a fake clock and fake keys instead of
// running Run(). The values here live for one run of the loop.
//
// Window thread only.
#pragma once

#include "platform/joystick.h"
#include "station/engine/iambic.h"

#include <cstdint>

namespace cw {

class Tcwpad;

inline constexpr unsigned IDLE_WAIT_MS = 10;

class KeyingLoop : private IambicElements {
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

    // Ends the element that is sounding as a key-up would: the mark is timed, the lamp, RTS and
    // the tone go off. Called before a modal dialog stops the passes.
    void EndSoundingElement();

    // --- Values of one run --------------------------------------------------------------
    std::uint32_t PassTime = 0;  // the clock read at the pass's input step
    int PassResult = 0;          // a multimedia error number, 0 when none
    bool Keyed = false;          // some key-down was seen since the loop started
    ElementMemory Memory;        // the iambic keyer's element memories
    JoyState Joystick;           // the last joystick read (button mask 0 at the start)

private:
    void PassSteps();
    // Nothing is being timed and the chosen key reaches the window as events.
    bool WaitsForEvents() const;
    // holdOffKeyDown: a collision holds the key; a key-up still ends the mark.
    void KeyInput(bool holdOffKeyDown);
    bool StraightKeyDown();
    void StraightKeyHeld();
    void HandlePassResult();
    void CharacterAndWordEnd();
    void ClearTimingList();
    // The steps every element start shares: lamp, RTS, break-in light, "TXing", Timer1 off.
    void BeginTransmitting();
    int StartTone();
    void StopTone();

    // The iambic keyer (iambic_keying.cpp).
    void IambicKeyerPass(bool holdOffKeyDown);
    Paddles ReadPaddles();
    int StartDit() override;
    int StartDah() override;
    void EndElement() override;
    int StartIambicElement(bool dah);
    // A still-queued buffer would make the element's write fail: the device is reset first.
    void ResetQueuedOutput();

    Tcwpad& pad_;
    bool keyerElement_ = false; // the sounding element is the keyer's, not the straight key's
};

}  // namespace cw
