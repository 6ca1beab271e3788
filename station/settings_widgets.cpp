/*
 * Builds checkboxes, track bars and value panels from Latin-1 names, captions and hints. TrackBar
 * counts how deep it is inside its own handling of user input, and InHand reads that count.
 */
#include "station/settings_widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>

namespace cw {

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, const char* hint, bool checked) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(QString::fromLatin1(hint));
    box->setChecked(checked);
    return box;
}

// A depth counter rather than a flag, so an input event delivered while another is being handled
// still leaves the bar in hand until the outer one returns.
bool TrackBar::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::Timer: { // the repeat of a click held on the track
        ++userInputDepth_;
        const bool handled = QSlider::event(event);
        --userInputDepth_;
        return handled;
    }
    default:
        return QSlider::event(event);
    }
}

TrackBar* MakeTrackBar(QWidget* parent, const char* name, const char* hint, int min, int max, int position,
                       int tickEvery) {
    auto* slider = new TrackBar(parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setToolTip(QString::fromLatin1(hint));
    // The range is set before the value, since QSlider clamps a value to its current range, which
    // starts at 0..99.
    slider->setRange(min, max);
    slider->setValue(position);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(tickEvery);
    slider->setMinimumWidth(150);
    return slider;
}

QLabel* ValuePanel(QWidget* parent, const char* name, const char* text) {
    auto* panel = new QLabel(QString::fromLatin1(text), parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // Without auto-fill, the palette's white Window colour would not be painted behind the text.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(palette);
    panel->setMinimumWidth(44);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return panel;
}

} // namespace cw
