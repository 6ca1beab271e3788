#include "platform/joystick.h"

#include <SDL.h>

namespace cw {

namespace {

SDL_Joystick* asJoystick(void* p) {
    return static_cast<SDL_Joystick*>(p);
}

std::uint32_t axisPosition(SDL_Joystick* joystick, int axis) {
    if (axis >= SDL_JoystickNumAxes(joystick))
        return 32767; // an axis the device lacks reads as centred
    return static_cast<std::uint32_t>(SDL_JoystickGetAxis(joystick, axis) + 32768);
}

} // namespace

SdlJoystick::~SdlJoystick() {
    if (joystick_ != nullptr)
        SDL_JoystickClose(asJoystick(joystick_));
    if (started_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int SdlJoystick::readJoystick(JoyState& state) {
    state = JoyState{};
    if (!started_ && !failed_) {
        // The station pumps no SDL events: state is read on demand, and input must count while
        // a Qt window, which SDL does not know, has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // The joystick layer brings up SDL's event layer, which would otherwise take over
        // Ctrl+C and SIGTERM and turn them into events nobody reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        failed_ = !started_;
        if (started_)
            SDL_JoystickEventState(SDL_IGNORE);
    }
    if (failed_)
        return JOYERR_NOCANDO;

    SDL_JoystickUpdate(); // also notices devices that came or went
    if (joystick_ != nullptr && !SDL_JoystickGetAttached(asJoystick(joystick_))) {
        SDL_JoystickClose(asJoystick(joystick_));
        joystick_ = nullptr;
        lost_ = true;
    }
    if (joystick_ == nullptr && SDL_NumJoysticks() > 0)
        joystick_ = SDL_JoystickOpen(0);
    if (joystick_ == nullptr)
        return lost_ ? JOYERR_UNPLUGGED : JOYERR_PARMS;

    lost_ = false;
    SDL_Joystick* joystick = asJoystick(joystick_);
    state.wXpos = axisPosition(joystick, 0);
    state.wYpos = axisPosition(joystick, 1);
    state.wZpos = axisPosition(joystick, 2);
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int i = 0; i < buttons && i < 32; ++i) {
        if (SDL_JoystickGetButton(joystick, i))
            state.wButtons |= 1u << i;
    }
    return JOYERR_NOERROR;
}

} // namespace cw
