// The pad's text control. Every way text can be put into it from outside (the paste keys, the
// context menu, the X11 middle-click selection, drag and drop) arrives at insertFromMimeData;
// the pad window takes that text there, so it is sent like a Ctrl+V paste and never enters the
// pad unsent. A drop, from the pad itself or from elsewhere, is taken as a copy: it adds at the
// end as a paste does and never removes the dragged original. The pad holds what the stations
// said, as they saw it: it has no undo or redo, and its context menu offers no delete. Its font
// is always one the machine has: a family it lacks becomes the desktop's fixed-pitch font.
// Window thread only.
#pragma once

#include <QTextEdit>

#include <functional>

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
};

}  // namespace cw
