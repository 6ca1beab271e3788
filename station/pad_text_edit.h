// The pad's text control. Every way text can be put into it from outside (the paste keys, the
// context menu, the X11 middle-click selection, drag and drop) arrives at insertFromMimeData;
// the pad window takes that text there, so it is sent like a Ctrl+V paste and never enters the
// pad unsent. Window thread only.
#pragma once

#include <QTextEdit>

#include <functional>

namespace cw {

class PadTextEdit final : public QTextEdit {
    Q_OBJECT
  public:
    explicit PadTextEdit(QWidget* parent = nullptr) : QTextEdit(parent) {}

    // Takes text that is put into the pad; when unset, the text is inserted as usual.
    std::function<void(const QString& text)> takePastedText;

  protected:
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace cw
