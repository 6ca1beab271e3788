#include "EditLine.h"

#include "editrules.h"

#include <QLineEdit>
#include <QPersistentModelIndex>

#include <algorithm>

namespace kesp {

namespace {

// Keeps of the text just inserted into the editor what the column accepts. The cell still
// holds the text from before the change, so the inserted part is what lies between the parts
// both texts share at their start and their end.
void filterInsertion(QLineEdit* editor, int column, const QString& before) {
    const QString after = editor->text();
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const QString inserted = after.mid(head, after.size() - head - tail);
    if (inserted.isEmpty())
        return;
    const std::size_t remaining = static_cast<std::size_t>(head + tail);
    const std::u32string kept = AcceptedInsertion(column, remaining, inserted.toStdU32String());
    const QString keptText = QString::fromStdU32String(kept);
    if (keptText == inserted)
        return;
    editor->setText(after.left(head) + keptText + after.right(tail));
    editor->setCursorPosition(static_cast<int>(head + keptText.size()));
}

} // namespace

QWidget* EditLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // The cell is the definition's text: keep it current with every change, not only at the
    // end. textEdited comes from the user's changes only, never from setText.
    connect(editor, &QLineEdit::textEdited, this, [this, editor, cell = QPersistentModelIndex(index)] {
        const QString before = cell.data(Qt::EditRole).toString();
        filterInsertion(editor, cell.column(), before);
        auto* self = const_cast<EditLineDelegate*>(this);
        emit self->commitData(editor);
        if (editor->text() != before)
            emit self->cellEdited(cell.column());
    });
    return editor;
}

void EditLineDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // Setting the same text again would move the cursor to the end while the user types.
    if (line->text() != text)
        line->setText(text);
}

void EditLineDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

} // namespace kesp
