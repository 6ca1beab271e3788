// The timing decoder: classes the marks of a hand-keyed character into a symbol of "1" (dit) and
// "3" (dah), keeps rings of timing samples, and averages them into the timing sliders, from which
// it derives the thresholds MaxDit, MaxInter and MaxChar that the keying loop and the classing
// use. The sliders themselves are reached through TimingControls, so this stays free of widgets.
// Plain C++, no Qt. Window thread only (the controls are widgets of the settings window).
#pragma once

#include "common/cwconst.h"

#include <cstdint>

namespace cw {

// The settings window's track bars that the decoder reads and writes.
enum class TimingSlider { Average, Dit, Dah, Inter, Char, Speed };

// The timing controls as the decoder sees them. Implemented by the settings window.
class TimingControls {
  public:
    virtual ~TimingControls() = default;

    virtual int Position(TimingSlider slider) const = 0;
    // Sets a slider as the user would: the position is held within the slider's range, and the
    // slider's change handler runs only when the position really changes.
    virtual void SetPosition(TimingSlider slider, int position) = 0;
    // Runs the change handler of Dit, Dah, Inter or Char with no sender: it shows the value and
    // applies its slider's rule only while the user has that slider in hand.
    virtual void RunChangeHandler(TimingSlider slider) = 0;

    virtual bool LockSpeed() const = 0; // cbLockSpeed checked
    virtual bool Iambic() const = 0;    // rbIambic checked
    // The user is setting the speed: tbSpeed is in hand or AdvancedBtn has the keyboard focus.
    virtual bool SpeedControlsFocused() const = 0;

    // Caption of SpeedPanel: the estimated sending speed.
    virtual void ShowEstimatedSpeed(std::uint16_t wpm) = 0;
    // Caption of the status panel's wpm panel: the actual keying speed.
    virtual void ShowActualSpeed(std::uint16_t wpm) = 0;
};

// Classes the character's timing list List into Symbol, files every mark and gap as a sample
// (n = averaging depth, the rings' entries 1..n), copies the list into TxCwData.Morse and
// MorseIdx, and looks the symbol up in Lib: Symbol ends as the definition's Response or "?".
// A list without a mark gives the symbol "0". Returns GetSymbolData's result.
int TranslateSymbolAVG(std::uint16_t n, Stat_Data& Stat, symstr& Symbol, const Morse_Library& Lib,
                       const Char_Array& List, TCwData& TxCwData);

// Unless the lock is checked: averages the sample rings into tbInter, tbDit, tbDah (the last
// two only for a manual key) and tbChar, then derives MaxDit, MaxInter and MaxChar from the
// slider positions.
void CalculateAVG(Stat_Data& Stat, TimingControls& Controls);

// Empties the gap, dit and character rings (entries 1..50) and seeds each entry 1 from tbDit.
void ClearAVG(Stat_Data& Stat, const TimingControls& Controls);

// Shows the actual speed (characters since StartTime, five to a word) and, while the user is not
// setting the speed, moves tbSpeed to the speed that the current timings give. Now and StartTime
// are readings of the station's 32-bit millisecond clock.
void CalculateWPM(const Stat_Data& Stat, std::uint32_t Now, std::uint32_t StartTime,
                  TimingControls& Controls);

} // namespace cw
