// Joystick 1 read as the keying loop polls it: position and a button mask, or an error code.
// Window thread.
#pragma once

#include <cstdint>

namespace cw {

inline constexpr int JOYERR_NOERROR = 0;
inline constexpr int JOYERR_PARMS = 165;     // no joystick present (none was ever found)
inline constexpr int JOYERR_NOCANDO = 166;   // the joystick layer could not be started
inline constexpr int JOYERR_UNPLUGGED = 167; // the joystick that was read before is gone

struct JoyState {
    std::uint32_t wXpos = 0; // axes 0..2 of the device scaled to 0..65535 (centre 32767/32768)
    std::uint32_t wYpos = 0;
    std::uint32_t wZpos = 0;
    std::uint32_t wButtons = 0; // bit 0: button 1, bit 1: button 2, ...
};

class Joystick {
  public:
    virtual ~Joystick() = default;
    // Fills state and returns 0, or returns an error code above and clears state: a joystick
    // that cannot be read holds no button, so a button held as it was pulled out does not keep
    // the key down.
    virtual int readJoystick(JoyState& state) = 0;
};

// The first joystick SDL finds. A joystick plugged in later is found by the next read; one that
// is unplugged gives JOYERR_UNPLUGGED until a joystick is attached again.
class SdlJoystick final : public Joystick {
  public:
    SdlJoystick() = default;
    ~SdlJoystick() override;
    SdlJoystick(const SdlJoystick&) = delete;
    SdlJoystick& operator=(const SdlJoystick&) = delete;

    int readJoystick(JoyState& state) override;

  private:
    bool started_ = false;
    bool failed_ = false;
    bool lost_ = false;
    void* joystick_ = nullptr; // SDL_Joystick*
};

// Test double: returns result and, when it is 0, copies state (else clears it, as above).
class FakeJoystick final : public Joystick {
  public:
    int readJoystick(JoyState& out) override {
        ++reads;
        out = result == JOYERR_NOERROR ? state : JoyState{};
        return result;
    }
    int result = JOYERR_NOERROR;
    JoyState state;
    int reads = 0;
};

} // namespace cw
