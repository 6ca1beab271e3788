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
// The Down arrow and the mouse report each press and release with the moment it happened
// (KeyEdge): a pass times marks and spaces from those edges, in order, so a key-down or a whole
// mark read late, by a pass held up or a program stopped for a while, keeps its length, and a
// character or word that ended in the silence before a late key-down ends before it. The tone's
// edges are placed at the key's on the sound device's clock; a key-down whose moment the device
// has sounded already starts its tone late and ends it as late, so the tone too is as long as
// the mark. A press whose tone would start more than kMostEndAheadNs (a quarter of a second)
// behind its key sounds no tone at all: its end could not be placed that far ahead, and a tone
// so late no longer follows the key. The joystick and the serial lines are polled: their edges are the passes that see
// them.
//
// One pass is Pass(): its inputs are the station's clock, the key sources and the settings
// window's controls, so tests drive passes one by one with a fake clock and fake keys instead of
// running Run(). The values here live for one run of the loop.
//
// Window thread only.
#pragma once

#include "platform/joystick.h"
#include "platform/key_edges.h"
#include "station/engine/iambic.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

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
    // The joystick's button 1 or the serial line's DSR holds the straight key.
    bool PolledKeyDown();
    bool StraightKeyDown();
    void StraightKeyHeld();
    // Starts and ends marks at the key's edges, in order.
    void ForgetKeyingHeardDuringPlayback();
    void ReplayEdges(const std::vector<KeyEdge>& edges, bool holdOffKeyDown);
    void HandlePassResult();
    // Ends the character and then the word that the silence up to at has ended.
    void CharacterAndWordEnd(std::uint32_t at);
    void EndsBefore(std::uint32_t at);
    void ClearTimingList();
    // The steps every element start shares: lamp, RTS, break-in light, "TXing", Timer1 off.
    void BeginTransmitting();
    // Without a time, the key went down or up now.
    int StartTone(std::optional<std::int64_t> atNs);
    void StopTone(std::optional<std::int64_t> atNs = std::nullopt);

    // The iambic keyer (iambic_keying.cpp).
    // mousePaddles: the left and the right button held or pressed since the last pass.
    void IambicKeyerPass(bool holdOffKeyDown, std::pair<bool, bool> mousePaddles);
    Paddles ReadPaddles(std::pair<bool, bool> mousePaddles);
    int StartDit() override;
    int StartDah() override;
    void EndElement() override;
    int StartIambicElement(bool dah);
    // A still-queued buffer would make the element's write fail: the device is reset first.
    void ResetQueuedOutput();

    Tcwpad& pad_;
    bool keyerElement_ = false; // the sounding element is the keyer's, not the straight key's
    // The straight key's last edge, and where its tone was placed: the delay of the tone behind
    // its key and the end of the last tone, on the clock's nanosecond scale.
    std::int64_t lastEdgeNs_ = 0;
    std::int64_t toneDelayNs_ = 0;
    std::int64_t toneEndNs_ = 0;
    bool markUnheard_ = false; // the sounding mark's key-down came too late for a tone
};

}  // namespace cw
