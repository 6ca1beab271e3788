// Small builders for the controls of the settings window and the status panel: the objectName
// of each control is its configuration key. Window thread only.
#pragma once

class QCheckBox;
class QLabel;
class QSlider;
class QWidget;

namespace cw {

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, const char* hint, bool checked);

// A horizontal track bar of min..max at position, with a tick mark every tickEvery steps.
QSlider* TrackBar(QWidget* parent, const char* name, const char* hint, int min, int max, int position,
                  int tickEvery);

// A small white panel that shows a number.
QLabel* ValuePanel(QWidget* parent, const char* name, const char* text);

} // namespace cw
