// The definitions grid and the edit line: load a row, New, Add, Delete, the type buttons and
// the key filter of the edit line's columns.
#include "LibEdit.h"

#include "BusyCursor.h"
#include "HintTracker.h"
#include "common/latin1.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>

namespace kesp {

namespace {

// The edit line's hint for each column, shown while the mouse is over it.
QString columnHint(int column) {
    switch (column) {
    case ColText:
        return "Text which will represent the morse symbol";
    case ColSymbol:
        return "Morse components  [1 = dit, 3 = dah]  A=13  B=3111  C=3131";
    case ColWavFile:
        return "The WAV file name, no file extension";
    case ColResponse:
        return "Users response to this morse symbol";
    case ColType:
        return "Morse group for this symbol [Letter, Figure, Prosign]";
    case ColAlternate:
        return "Alternate user response for this symbol";
    default:
        return {};
    }
}

} // namespace

void TForm1::StringGrid1Click() {
    const int row = selectedRow();
    // A row below the first free one is not edited: the first free row is.
    if (cell(ColText, row - 1).isEmpty()) {
        BitBtn4Click();
        return;
    }
    for (int c = ColText; c <= ColResponse; ++c)
        setEditCell(c, cell(c, row));
    const QString type = cell(ColType, row);
    if (!type.isEmpty())
        setEditCell(ColType, type);
    setEditCell(ColCount, QString::number(row));
    if (!type.isEmpty())
        SetButton(type);
    setEditCell(ColAlternate, cell(ColAlternate, row));
}

int TForm1::firstFreeRow() const {
    int row = 1;
    while (row < kLastRow && !cell(ColText, row).isEmpty())
        ++row;
    return row;
}

void TForm1::BitBtn4Click() {
    selectRow(firstFreeRow());
    StringGrid1Click();
    focusEditColumn(editColumn_);
}

void TForm1::EnterPressed() {
    for (int c = ColCount; c <= ColType; ++c) {
        if (editCell(c).isEmpty()) {
            services_.showMessage(this, QMessageBox::Critical, "All Edit fields must be filled!");
            return;
        }
    }
    const std::string text = cw::QStringToLatin1(editCell(ColText));
    if (NeedsBackslashes(text))
        setEditCell(ColText, cw::Latin1ToQString(AddBackslash(text)));

    // A row below the first free one (selected by a single click) would leave a gap, and the
    // save drops every definition below a gap: the definition goes into the first free row.
    int row = selectedRow();
    if (row > firstFreeRow()) {
        row = firstFreeRow();
        selectRow(row);
    }
    for (int c = ColText; c < kColumns; ++c)
        setCell(c, row, editCell(c));
    if (cell(ColCount, row).isEmpty())
        setCell(ColCount, row, QString::number(row));
    LibraryChanged = true;
    EditLinePending = false;
    SetButton(cell(ColType, row));

    if (inEditLine(QApplication::focusWidget()))
        focusEditColumn(ColText);
    else
        editColumn_ = ColText;
    if (row < kLastRow)
        selectRow(row + 1);
    StringGrid1Click();
}

void TForm1::BitBtn3Click() {
    BusyCursor busy;
    QCoreApplication::processEvents();
    const int row = selectedRow();
    // Exactly the selected definition goes; every row below moves up one, gaps included, so no
    // other definition is lost. An empty row holds nothing to delete.
    if (!cell(ColText, row).isEmpty()) {
        for (int r = row; r <= kLastRow; ++r) {
            for (int c = ColText; c < kColumns; ++c)
                setCell(c, r, r < kLastRow ? cell(c, r + 1) : QString());
            setCell(ColCount, r, cell(ColText, r).isEmpty() ? QString() : QString::number(r));
        }
        LibraryChanged = true;
    }
    StringGrid1Click();
}

void TForm1::SetButton(const QString& typeText) {
    const TypeButton button = TypeButtonFor(cw::QStringToLatin1(typeText));
    if (button == TypeButton::None)
        return;
    // Qt reports the toggle only on a real change, so an already checked button runs nothing.
    typeButtons_[static_cast<int>(button)]->setChecked(true);
}

void TForm1::typeButtonClick(TypeButton button) {
    setEditCell(ColType, typeButtons_[static_cast<int>(button)]->text());
    EditLinePending = true;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid2) {
        // The row's own focus passes on to the editor of the current column.
        if (event->type() == QEvent::FocusIn)
            focusEditColumn(editColumn_);
        return false;
    }
    const QVariant column = watched->property("editColumn");
    if (!column.isValid())
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
        editColumn_ = column.toInt();
        StringGrid2Click();
        return false;
    case QEvent::KeyPress:
        return editLineKey(column.toInt(), static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

bool TForm1::editLineKey(int column, QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        BitBtn3->click(); // the window's cancel button
        return true;
    case Qt::Key_Tab:
        if (column < ColAlternate) {
            focusEditColumn(column + 1);
        } else {
            auto checked = std::find_if(typeButtons_.begin(), typeButtons_.end(),
                                        [](const QRadioButton* b) { return b->isChecked(); });
            (checked != typeButtons_.end() ? *checked : typeButtons_.front())->setFocus(Qt::TabFocusReason);
        }
        return true;
    case Qt::Key_Backtab:
        if (column > ColText)
            focusEditColumn(column - 1);
        else
            StringGrid1->setFocus(Qt::BacktabFocusReason);
        return true;
    default:
        break;
    }
    // The paste keys insert no character of their own: the editor pastes, and the cell keeps
    // what the column accepts of the pasted text.
    if (event->matches(QKeySequence::Paste)) {
        EditLinePending = true;
        return false;
    }

    char32_t key = 0;
    if (event->key() == Qt::Key_Backspace)
        key = KEY_BACKSPACE;
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = KEY_ENTER;
    else if (event->key() == Qt::Key_Delete || event->text().isEmpty())
        return false; // moving and deleting keys type no character
    else
        key = event->text().toUcs4().value(0);

    key = StringGrid2KeyPress(column, key);
    if (key == 0)
        return true;
    if (key == KEY_ENTER) {
        EnterPressed();
        return true;
    }
    return false;
}

char32_t TForm1::StringGrid2KeyPress(int column, char32_t key) {
    EditLinePending = true;
    return EditKeyAccepted(column, static_cast<std::size_t>(editCell(column).size()), key) ? key : 0;
}

void TForm1::StringGrid2Click() {
    const QString hint = columnHint(editColumn_);
    if (!hint.isEmpty())
        StringGrid2->setStatusTip(hint);
    if (hints_)
        hints_->refresh();
}

void TForm1::StringGrid2Exit() {
    StringGrid2->setStatusTip("Edit the selected definiton, TAB to next column,  ENTER to add");
    if (hints_)
        hints_->refresh();
}

void TForm1::focusEditColumn(int column) {
    editColumn_ = std::clamp(column, static_cast<int>(ColText), static_cast<int>(ColAlternate));
    if (QLineEdit* editor = editCellEditor(editColumn_))
        editor->setFocus(Qt::OtherFocusReason);
}

bool TForm1::inEditLine(const QWidget* widget) const {
    return widget && (widget == StringGrid2 || StringGrid2->isAncestorOf(widget));
}

void TForm1::focusChanged(QWidget* old, QWidget* now) {
    // Focus that goes to another window (a message box) does not leave the edit line.
    if (inEditLine(old) && now && now->window() == this && !inEditLine(now))
        StringGrid2Exit();
}

} // namespace kesp
