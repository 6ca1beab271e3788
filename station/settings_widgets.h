// Small builders for the controls of the settings window and the status panel: the objectName
// of each control is its configuration key. Window thread only.
#pragma once

#include <QSlider>

class QCheckBox;
class QLabel;
class QWidget;

namespace cw {

// A horizontal track bar that knows when the user has it in hand: while it has the keyboard
// focus, and while it handles the user's own input (a click or hold on the track, a drag of the
// handle, the wheel, a key), which moves it even when its window is not the active one and the
// focus therefore lies elsewhere.
class TrackBar : public QSlider {
  public:
    explicit TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}
    bool InHand() const { return hasFocus() || userInputDepth_ > 0; }

  protected:
    bool event(QEvent* event) override;

  private:
    int userInputDepth_ = 0;
};

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, const char* hint, bool checked);

// A horizontal track bar of min..max at position, with a tick mark every tickEvery steps.
TrackBar* MakeTrackBar(QWidget* parent, const char* name, const char* hint, int min, int max, int position,
                  int tickEvery);

// A small white panel that shows a number.
QLabel* ValuePanel(QWidget* parent, const char* name, const char* text);

} // namespace cw
