#include "station/pad_text_edit.h"

#include <QMimeData>

namespace cw {

void PadTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!takePastedText || source == nullptr) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    if (source->hasText() && !source->text().isEmpty())
        takePastedText(source->text());
}

} // namespace cw
