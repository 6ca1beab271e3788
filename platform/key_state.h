// Whether the Down-arrow key (the keyboard Morse key) is held, tracked from the key events of the
// widget it is installed on. Window thread.
#pragma once

#include <QObject>

class QWidget;

namespace cw {

class KeyState {
  public:
    virtual ~KeyState() = default;
    virtual bool isDown() const = 0;
};

// Event filter: a press of Qt::Key_Down marks the key held, its release marks it up; auto-repeat
// events change nothing. The widget losing the focus, or its window being deactivated, marks the
// key up too, since the release would then go elsewhere and the key would stick. Events pass on
// unchanged to the widget.
class KeyStateTracker final : public QObject, public KeyState {
    Q_OBJECT
  public:
    explicit KeyStateTracker(QObject* parent = nullptr);

    // Starts tracking the key events of widget (which must outlive the tracking or be removed).
    void watch(QWidget* widget);

    bool isDown() const override { return down_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool down_ = false;
};

// Test double.
class FakeKeyState final : public KeyState {
  public:
    bool isDown() const override { return down; }
    bool down = false;
};

} // namespace cw
