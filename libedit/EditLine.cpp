#include "EditLine.h"

#include <QLineEdit>

namespace kesp {

QWidget* EditLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex&) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // The cell is the definition's text: keep it current with every key, not only at the end.
    connect(editor, &QLineEdit::textEdited, this,
            [this, editor] { emit const_cast<EditLineDelegate*>(this)->commitData(editor); });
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
