// Whether the Down-arrow key (the keyboard Morse key) is held, and when it went down and up,
// tracked from the key events of the widget it is installed on. Window thread.
#pragma once

#include "platform/key_edges.h"

#include <QObject>

#include <utility>
#include <vector>

class QWidget;

namespace cw {

class KeyState {
  public:
    virtual ~KeyState() = default;
    virtual bool isDown() const = 0;
    // The presses and releases since the last call, oldest first, each placed when it happened.
    // A source that only knows its present state has none to tell.
    virtual std::vector<KeyEdge> takeEdges() { return {}; }
};

// Event filter: a press of Qt::Key_Down marks the key held, its release marks it up; auto-repeat
// events change nothing. The widget losing the focus, or its window being deactivated, marks the
// key up too, since the release would then go elsewhere and the key would stick; that release is
// placed when it is read. Events pass on unchanged to the widget.
class KeyStateTracker final : public QObject, public KeyState {
    Q_OBJECT
  public:
    // clock places the edges (KeyEdgeLog).
    explicit KeyStateTracker(Clock& clock, QObject* parent = nullptr);

    // Starts tracking the key events of widget (which must outlive the tracking or be removed).
    void watch(QWidget* widget);

    bool isDown() const override { return down_; }
    std::vector<KeyEdge> takeEdges() override { return edges_.take(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void change(bool down, std::uint64_t eventMs);

    bool down_ = false;
    KeyEdgeLog edges_;
};

// Test double: the present state, and the edges a test hands in.
class FakeKeyState final : public KeyState {
  public:
    bool isDown() const override { return down; }
    std::vector<KeyEdge> takeEdges() override { return std::exchange(edges, {}); }
    bool down = false;
    std::vector<KeyEdge> edges;
};

} // namespace cw
