// The pad's text control. Every way text can be put into it from outside (the paste keys, the
// context menu, the X11 middle-click selection, drag and drop) arrives at insertFromMimeData;
// the pad window takes that text there, so it is sent like a Ctrl+V paste and never enters the
// pad unsent. A drop, from the pad itself or from elsewhere, is taken as a copy: it adds at the
// end as a paste does and never removes the dragged original. The pad never gives text away
// either: a drag out of it offers only a copy, so no drop target, in this program or another,
// can take the dragged text out of the pad. The pad holds what the stations
// said, as they saw it: it has no undo or redo, and its context menu offers no delete. Its font
// is always one the machine has: a family it lacks becomes the desktop's fixed-pitch font.
// Window thread only.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QTextEdit>

#include <functional>
#include <optional>

namespace cw {

class PadTextEdit final : public QTextEdit {
    Q_OBJECT
  public:
    explicit PadTextEdit(QWidget* parent = nullptr);

    // Takes text that is put into the pad; when unset, the text is inserted as usual.
    std::function<void(const QString& text)> takePastedText;

    // The context menu as the pad offers it (the caller owns it).
    QMenu* CreateContextMenu(const QPoint& position);

  protected:
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    // Whether a press at this viewport point grabs the selection for a drag.
    bool IsOnSelection(const QPoint& point) const;
    bool IsThirdClick(const QPoint& point) const;
    void StartCopyDrag();

    // Where the left button went down on the selection, while a drag may still start there.
    std::optional<QPoint> dragFrom_;
    // The last double click: a press soon after it and near it is a triple click's third.
    QElapsedTimer sinceDoubleClick_;
    QPoint doubleClickAt_;
};

}  // namespace cw
