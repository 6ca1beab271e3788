// Joystick 1 over SDL, with SDL's virtual joystick standing in for a device being plugged in,
// pressed and unplugged.
#include "platform/joystick.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(SdlJoystick, ReportsNoneThenButtonsThenUnplugged) {
    SdlJoystick joystick;
    JoyState state;
    state.wButtons = 0xABCD;
    ASSERT_EQ(joystick.readJoystick(state), JOYERR_PARMS) << "a joystick is attached to this machine";
    EXPECT_EQ(state.wButtons, 0u) << "a joystick that cannot be read holds no button";

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* handle = SDL_JoystickOpen(index);
    ASSERT_NE(handle, nullptr) << SDL_GetError();

    const struct {
        bool button1, button2;
        std::uint32_t mask;
    } presses[] = {{false, false, 0}, {true, false, 1}, {true, true, 3}, {false, true, 2}};
    for (const auto& p : presses) {
        SDL_JoystickSetVirtualButton(handle, 0, p.button1 ? SDL_PRESSED : SDL_RELEASED);
        SDL_JoystickSetVirtualButton(handle, 1, p.button2 ? SDL_PRESSED : SDL_RELEASED);
        ASSERT_EQ(joystick.readJoystick(state), JOYERR_NOERROR);
        EXPECT_EQ(state.wButtons, p.mask);
    }
    SDL_JoystickSetVirtualAxis(handle, 0, -32768);
    SDL_JoystickSetVirtualAxis(handle, 1, 32767);
    ASSERT_EQ(joystick.readJoystick(state), JOYERR_NOERROR);
    EXPECT_EQ(state.wXpos, 0u);
    EXPECT_EQ(state.wYpos, 65535u);
    EXPECT_EQ(state.wZpos, 32767u) << "a missing axis reads as centred";

    // Pulled out while button 1 is held: the key must not stay down on the last mask read.
    SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle, 1, SDL_RELEASED);
    ASSERT_EQ(joystick.readJoystick(state), JOYERR_NOERROR);
    ASSERT_EQ(state.wButtons, 1u);
    SDL_JoystickClose(handle);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    EXPECT_EQ(joystick.readJoystick(state), JOYERR_UNPLUGGED);
    EXPECT_EQ(state.wButtons, 0u);
    EXPECT_EQ(joystick.readJoystick(state), JOYERR_UNPLUGGED);

    const int again = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
    ASSERT_GE(again, 0) << SDL_GetError();
    EXPECT_EQ(joystick.readJoystick(state), JOYERR_NOERROR);
    SDL_JoystickDetachVirtual(again);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// The station's tests key with the fake: it must drop the buttons on a failed read as well.
TEST(FakeJoystick, AFailedReadHoldsNoButton) {
    FakeJoystick joystick;
    JoyState state;
    joystick.state.wButtons = 1;
    ASSERT_EQ(joystick.readJoystick(state), JOYERR_NOERROR);
    ASSERT_EQ(state.wButtons, 1u);
    joystick.result = JOYERR_UNPLUGGED;
    EXPECT_EQ(joystick.readJoystick(state), JOYERR_UNPLUGGED);
    EXPECT_EQ(state.wButtons, 0u);
}

} // namespace
} // namespace cw
