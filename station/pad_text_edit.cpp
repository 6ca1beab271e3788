#include "station/pad_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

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

// The text box starts a drag of its own from a press on the selection and offers it as a move;
// when a target takes the move, the box removes the dragged text. The pad starts the drag
// itself instead, with a copy as the only action a target can take. Presses anywhere else, and
// every other use of the mouse, stay the text box's.
void PadTextEdit::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    dragFrom_.reset();
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) && !IsThirdClick(at) &&
        IsOnSelection(at)) {
        dragFrom_ = at;
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void PadTextEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_ || !(event->buttons() & Qt::LeftButton)) {
        dragFrom_.reset();
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - *dragFrom_).manhattanLength() > QApplication::startDragDistance()) {
        dragFrom_.reset();
        StartCopyDrag();
    }
    event->accept();
}

void PadTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragFrom_ || event->button() != Qt::LeftButton) {
        QTextEdit::mouseReleaseEvent(event);
        return;
    }
    // A click on the selection that did not become a drag puts the caret there, as it does
    // anywhere else.
    dragFrom_.reset();
    setTextCursor(cursorForPosition(event->position().toPoint()));
    event->accept();
}

void PadTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    sinceDoubleClick_.start();
    doubleClickAt_ = event->position().toPoint();
    QTextEdit::mouseDoubleClickEvent(event);
}

// As the text box decides it: the press hits a character of the selection or its edge.
bool PadTextEdit::IsOnSelection(const QPoint& point) const {
    const QTextCursor selection = textCursor();
    if (!selection.hasSelection())
        return false;
    const int at = cursorForPosition(point).position();
    const QPointF inDocument = point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return at >= selection.selectionStart() && at <= selection.selectionEnd() &&
           document()->documentLayout()->hitTest(inDocument, Qt::ExactHit) != -1;
}

// The text box selects the whole line at a triple click, also on a selection.
bool PadTextEdit::IsThirdClick(const QPoint& point) const {
    return sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
           (point - doubleClickAt_).manhattanLength() < QApplication::startDragDistance();
}

void PadTextEdit::StartCopyDrag() {
    // From the viewport, where the text box starts its own drags.
    auto* drag = new QDrag(viewport());
    drag->setMimeData(createMimeDataFromSelection());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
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
