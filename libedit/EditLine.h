// The edit line's cells: each editable cell holds a line editor that stays open, so the row
// reads as one line of boxes. A cell's text follows its editor key by key, and text put into
// a cell shows in its editor. Text that reaches a cell other than by a typed key (pasted with
// the keyboard, the mouse's middle button or the menu, or dropped) passes the column's key
// filter character by character. Window thread only.
#pragma once

#include <QStyledItemDelegate>

namespace kesp {

class EditLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

  signals:
    // The user changed the text of the cell in this column (typing, pasting, dropping).
    void cellEdited(int column);
};

} // namespace kesp
