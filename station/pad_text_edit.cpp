#include "station/pad_text_edit.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>

namespace cw {

namespace {

// The standard menu's actions that would change text the other stations already have.
const char* const REMOVED_ACTIONS[] = {"edit-undo", "edit-redo", "edit-delete"};

// font with its family replaced by the desktop's fixed-pitch family when the machine lacks it.
QFont FontTheMachineHas(QFont font) {
    if (!QFontDatabase::hasFamily(font.family())) {
        // The desktop's fixed-pitch font may be named by an alias ("monospace"); the family that
        // alias stands for is the one a font dialog lists.
        font.setFamily(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
    }
    return font;
}

} // namespace

PadTextEdit::PadTextEdit(QWidget* parent) : QTextEdit(parent) {
    setUndoRedoEnabled(false);
}

void PadTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!takePastedText || source == nullptr) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    if (source->hasText() && !source->text().isEmpty())
        takePastedText(source->text());
}

void PadTextEdit::dropEvent(QDropEvent* event) {
    if (!takePastedText) {
        QTextEdit::dropEvent(event);
        return;
    }
    // The text box would take a drag inside the pad for a move and remove the dragged text, which
    // the other stations still have. Answering with a copy also keeps the drag's source, this
    // pad or another program, from removing it.
    QDragLeaveEvent endOfDrag; // clears the drop caret the drag drew
    QTextEdit::dragLeaveEvent(&endOfDrag);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    insertFromMimeData(event->mimeData());
}

QMenu* PadTextEdit::CreateContextMenu(const QPoint& position) {
    QMenu* menu = createStandardContextMenu(position);
    for (QAction* action : menu->actions()) {
        for (const char* name : REMOVED_ACTIONS) {
            if (action->objectName() == QLatin1String(name))
                action->setVisible(false);
        }
    }
    return menu;
}

void PadTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void PadTextEdit::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        const QFont usable = FontTheMachineHas(font());
        if (usable.family() != font().family())
            setFont(usable);
    }
}

} // namespace cw
