// The definitions grid and the edit line, driven through the real widgets: Add with its checks
// and text forms, New, Delete, the key filter of each column, the type buttons and the hints.
#include "editor_fixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace kesp::test {
namespace {

using GridTest = EditorTest;

// A fresh start shows the column titles in row 0, no definitions, and an edit line already loaded
// with row 1: Count "1" and type Letter, with the Letter1 button checked to match.
TEST_F(GridTest, StartsEmptyWithRowOneInTheEditLine) {
    start();
    // The titles are indexed by column number, so their order must follow the column order that
    // cell() uses.
    const QStringList titles{"Count", "Text", "Symbol", "Wav File", "Response", "Type", "Alternate"};
    for (int c = 0; c < TForm1::kColumns; ++c)
        EXPECT_EQ(form().cell(c, 0), titles[c]);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(form().selectedRow(), 1);
    EXPECT_EQ(form().editCell(ColCount), "1");
    EXPECT_EQ(form().editCell(ColType), "Letter");
    EXPECT_EQ(checkedType(), "Letter1");
    EXPECT_FALSE(form().libraryChanged());
    EXPECT_FALSE(form().editLinePending());
    // Nothing has changed yet, so closing succeeds without asking the save question.
    EXPECT_TRUE(form().close());
    EXPECT_TRUE(fake_.questions.empty());
}

TEST_F(GridTest, AddRefusesAnEmptyCellOtherThanAlternate) {
    start();
    // Each pass empties one column from Count through Type in turn; this relies on those column
    // constants being consecutive, with Alternate after Type.
    for (int empty = ColCount; empty <= ColType; ++empty) {
        SCOPED_TRACE(empty);
        fake_.messages.clear();
        // Count is refilled on every pass because an earlier pass emptied it.
        form().setEditCell(ColCount, "1");
        for (int c = ColText; c <= ColAlternate; ++c)
            form().setEditCell(c, "E");
        form().setEditCell(empty, "");
        click("BitBtn1");
        ASSERT_EQ(fake_.messages.size(), 1u);
        EXPECT_EQ(fake_.messages[0].first, QMessageBox::Critical);
        EXPECT_EQ(fake_.messages[0].second, "All Edit fields must be filled!");
        // A refused Add writes nothing into row 1 and leaves the library unchanged.
        EXPECT_TRUE(form().cell(ColText, 1).isEmpty());
        EXPECT_FALSE(form().libraryChanged());
    }
    fake_.messages.clear();
    // An empty Alternate is the one gap Add accepts.
    add("E", "1", "Letter", "");
    EXPECT_TRUE(fake_.messages.empty());
    EXPECT_EQ(form().cell(ColText, 1), "E");
}

TEST_F(GridTest, AddStoresTheTextInItsForms) {
    start();
    // Text longer than one character is stored between backslashes with its spaces removed, so "S
    // K" becomes "\SK\". A backslash already at either end is not doubled, bracketed text stays as
    // typed, and a single space is kept.
    const std::vector<std::pair<QString, QString>> cases{
        {"E", "E"},         {"AR", "\\AR\\"},       {"S K", "\\SK\\"}, {"\\BT", "\\BT\\"},
        {"KN\\", "\\KN\\"}, {"[noise]", "[noise]"}, {"   ", "\\"},     {" ", " "}};
    // Each Add fills the next free row, so row follows the case being checked.
    int row = 1;
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed.toStdString());
        add(typed, "13", "Prosign");
        EXPECT_EQ(form().cell(ColText, row), stored);
        ++row;
    }
}

TEST_F(GridTest, AddWritesTheSelectedRowAndLoadsTheNextOne) {
    start();
    add("A", "13", "Letter", "alpha");
    // The helper writes "wav" as the file and the text as the Response.
    EXPECT_EQ(form().cell(ColCount, 1), "1");
    EXPECT_EQ(form().cell(ColSymbol, 1), "13");
    EXPECT_EQ(form().cell(ColWavFile, 1), "wav");
    EXPECT_EQ(form().cell(ColResponse, 1), "A");
    EXPECT_EQ(form().cell(ColType, 1), "Letter");
    EXPECT_EQ(form().cell(ColAlternate, 1), "alpha");
    EXPECT_TRUE(form().libraryChanged());
    EXPECT_FALSE(form().editLinePending());
    // After Add the next row is selected and loaded: Count shows its number, every other cell is
    // cleared, and Type keeps "Letter".
    EXPECT_EQ(form().selectedRow(), 2);
    EXPECT_EQ(form().editCell(ColCount), "2");
    for (int c : {ColText, ColSymbol, ColWavFile, ColResponse, ColAlternate})
        EXPECT_TRUE(form().editCell(c).isEmpty());
    EXPECT_EQ(form().editCell(ColType), "Letter");

    // A row chosen with a single click after the load is the one that Add overwrites.
    form().selectRow(1);
    add("B", "3111", "Letter");
    // B replaced A in row 1, so row 2 is still empty.
    EXPECT_EQ(texts(), QStringList{"B"});
}

TEST_F(GridTest, OnAFullGridNewAndAddStayOnTheLastRow) {
    start();
    // Rows 1 to kLastRow - 1 are filled directly, which leaves only the last row free.
    for (int r = 1; r < TForm1::kLastRow; ++r) {
        form().setCell(ColCount, r, QString::number(r));
        form().setCell(ColText, r, QString::number(r));
    }
    click("BitBtn4");
    EXPECT_EQ(form().selectedRow(), TForm1::kLastRow);
    // New loaded the last row, and Count shows its number, so kLastRow is 250.
    EXPECT_EQ(form().editCell(ColCount), "250");
    add("Z", "3311", "Letter");
    EXPECT_EQ(form().cell(ColText, TForm1::kLastRow), "Z");
    EXPECT_EQ(form().cell(ColCount, TForm1::kLastRow), "250");
    EXPECT_EQ(form().selectedRow(), TForm1::kLastRow);
    // There is no row after the last, so the edit line keeps the added text instead of being
    // cleared.
    EXPECT_EQ(form().editCell(ColText), "Z");
}

TEST_F(GridTest, EnterTypedIntoTheEditLineAdds) {
    start();
    QLineEdit* text = form().editCellEditor(ColText);
    text->setFocus();
    QTest::keyClicks(text, "K");
    // Each Tab moves the edit line one column on, so three Tabs take it from Text to Response. The
    // focus widget is used because focus moves to the next column's editor.
    for (int c = ColSymbol; c <= ColResponse; ++c)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form().editColumn(), ColResponse);
    form().setEditCell(ColSymbol, "313");
    form().setEditCell(ColWavFile, "k");
    QTest::keyClicks(form().editCellEditor(ColResponse), "K");
    // Typing into the edit line marks it pending until Add takes it.
    EXPECT_TRUE(form().editLinePending());
    QTest::keyClick(form().editCellEditor(ColResponse), Qt::Key_Return);
    EXPECT_EQ(texts(), QStringList{"K"});
    EXPECT_EQ(form().cell(ColResponse, 1), "K");
    EXPECT_FALSE(form().editLinePending());
    // After Return runs Add, the edit column goes back to Text for the next row.
    EXPECT_EQ(form().editColumn(), ColText);
}

TEST_F(GridTest, EachColumnFiltersItsKeys) {
    start();
    struct Case {
        int column;
        const char* typed;
        const char* kept;
    };
    // Symbol keeps only 1, 3 and 0, dropping 2, x, space and minus, so "13x0 2-3" becomes "1303".
    // Wav File keeps only letters and digits. The other columns keep every key typed here.
    const std::vector<Case> cases{{ColText, "a.B /", "a.B /"},     {ColSymbol, "13x0 2-3", "1303"},
                                  {ColWavFile, "Ab.c_9-", "Abc9"}, {ColResponse, "<AR>", "<AR>"},
                                  {ColType, "Punct.", "Punct."},   {ColAlternate, "?!", "?!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The cell is emptied first, so the result shows only this case's keys.
        form().setEditCell(c.column, "");
        QTest::keyClicks(form().editCellEditor(c.column), c.typed);
        EXPECT_EQ(form().editCell(c.column), c.kept);
    }
    // Backspace and the control character 4 pass the Symbol filter.
    QTest::keyClick(form().editCellEditor(ColSymbol), Qt::Key_Backspace);
    // "1303" loses its last digit.
    EXPECT_EQ(form().editCell(ColSymbol), "130");
}

TEST_F(GridTest, AFullCellTakesOnlyBackspaceAndEnter) {
    start();
    // 129 characters is over the limit, so typed characters are dropped, while Backspace still
    // shortens the cell to 128.
    const QString full(129, 'x');
    for (int column : {ColText, ColSymbol, ColWavFile, ColResponse, ColAlternate}) {
        SCOPED_TRACE(column);
        form().setEditCell(column, full);
        QLineEdit* editor = form().editCellEditor(column);
        // The cursor is moved to the end so that Backspace removes the last character.
        editor->end(false);
        QTest::keyClicks(editor, "1a");
        EXPECT_EQ(form().editCell(column), full);
        QTest::keyClick(editor, Qt::Key_Backspace);
        EXPECT_EQ(form().editCell(column).size(), 128);
    }
    // Type has no such limit: "ab" is appended to the 129 characters.
    form().setEditCell(ColType, full);
    form().editCellEditor(ColType)->end(false);
    QTest::keyClicks(form().editCellEditor(ColType), "ab");
    EXPECT_EQ(form().editCell(ColType), full + "ab");
}

TEST_F(GridTest, ARefusedKeyStillMarksTheEditLine) {
    start();
    ASSERT_FALSE(form().editLinePending());
    QTest::keyClicks(form().editCellEditor(ColSymbol), "x");
    EXPECT_TRUE(form().editCell(ColSymbol).isEmpty());
    // A key press marks the edit line pending even when the filter drops the character.
    EXPECT_TRUE(form().editLinePending());
}

TEST_F(GridTest, NewLoadsTheFirstFreeRowKeepingTheType) {
    start();
    add("A", "13", "Letter");
    add("B", "3111", "Letter");
    form().selectRow(1);
    // Calling StringGrid1Click after selecting row 1 loads that row into the edit line, as the
    // later empty-grid test shows.
    form().StringGrid1Click();
    form().setEditCell(ColType, "Figure");
    click("BitBtn4");
    // New ignores the selected row and loads row 3, the first free one, but keeps the Type typed
    // into the edit line.
    EXPECT_EQ(form().selectedRow(), 3);
    EXPECT_EQ(form().editCell(ColCount), "3");
    for (int c : {ColText, ColSymbol, ColWavFile, ColResponse, ColAlternate})
        EXPECT_TRUE(form().editCell(c).isEmpty());
    EXPECT_EQ(form().editCell(ColType), "Figure");
    EXPECT_EQ(QApplication::focusWidget(), form().editCellEditor(form().editColumn()));
}

TEST_F(GridTest, DoubleClickBelowTheFreeRowLoadsTheFreeRow) {
    start();
    add("A", "13", "Letter");
    add("B", "3111", "Letter");
    auto* grid = control<QTableWidget>("StringGrid1");
    // Grid widget rows are one below form rows, because the titles sit in the header.
    const QRect rect = grid->visualItemRect(grid->item(5, ColText)); // row 6
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    // A double click on row 6 loads row 3, the first free row, not the row that was clicked.
    EXPECT_EQ(form().selectedRow(), 3);
    EXPECT_EQ(form().editCell(ColCount), "3");

    const QRect first = grid->visualItemRect(grid->item(0, ColText));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(form().selectedRow(), 1);
    // A double click on a filled row loads that row's own cells.
    EXPECT_EQ(form().editCell(ColText), "A");
    EXPECT_EQ(form().editCell(ColSymbol), "13");
}

TEST_F(GridTest, DoubleClickOnRowOneOfAnEmptyGridLoadsRowOne) {
    start();
    // Count is emptied first; loading row 1 of an empty grid still writes "1".
    form().setEditCell(ColCount, "");
    form().selectRow(1);
    form().StringGrid1Click();
    EXPECT_EQ(form().selectedRow(), 1);
    EXPECT_EQ(form().editCell(ColCount), "1");
}

// Five definitions A to E fill rows 1 to 5, and row 3 ("C") is selected before each test.
class DeleteTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start();
        for (const char* t : {"A", "B", "C", "D", "E"})
            add(t, "13", "Letter");
        ASSERT_EQ(texts(), (QStringList{"A", "B", "C", "D", "E"}));
        form().selectRow(3);
    }
};

TEST_F(DeleteTest, RowsBelowMoveUpAndTheLastIsEmptied) {
    click("BitBtn3");
    EXPECT_EQ(texts(), (QStringList{"A", "B", "D", "E"}));
    for (int c = 0; c < TForm1::kColumns; ++c)
        EXPECT_TRUE(form().cell(c, 5).isEmpty()) << c;
    // E moved from row 5 to row 4 and its Count was renumbered from "5" to "4".
    EXPECT_EQ(form().cell(ColCount, 4), "4");
    EXPECT_TRUE(form().libraryChanged());
    EXPECT_EQ(form().editCell(ColText), "D"); // the selected row is loaded again
    // Delete asks for no confirmation.
    EXPECT_TRUE(fake_.questions.empty());
}

TEST_F(DeleteTest, EscapeDeletesFromTheWindowTheGridAndTheEditLine) {
    // Each Escape deletes the selected row 3 again: first C, then D, then E.
    QTest::keyClick(&form(), Qt::Key_Escape);
    EXPECT_EQ(texts(), (QStringList{"A", "B", "D", "E"}));
    QTest::keyClick(form().editCellEditor(ColSymbol), Qt::Key_Escape);
    EXPECT_EQ(texts(), (QStringList{"A", "B", "E"}));
    auto* grid = control<QTableWidget>("StringGrid1");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(texts(), (QStringList{"A", "B"}));
}

TEST_F(GridTest, EnterInTheGridPressesAddAndOnAFocusedButtonThatButton) {
    start();
    // Count "1" and Type "Letter" are already in the edit line, so every required cell is filled.
    form().setEditCell(ColText, "E");
    form().setEditCell(ColSymbol, "1");
    form().setEditCell(ColWavFile, "e");
    form().setEditCell(ColResponse, "E");
    auto* grid = control<QTableWidget>("StringGrid1");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(texts(), QStringList{"E"});
    auto* newButton = control<QPushButton>("BitBtn4");
    newButton->setFocus();
    form().selectRow(1);
    QTest::keyClick(newButton, Qt::Key_Return);
    // The selection moved from row 1 to the first free row 2, and no second definition was added.
    EXPECT_EQ(form().selectedRow(), 2); // New ran, not Add
    EXPECT_EQ(texts(), QStringList{"E"});
}

TEST_F(DeleteTest, BelowTheLastDefinitionNothingIsDeleted) {
    auto* grid = control<QTableWidget>("StringGrid1");
    grid->setCurrentCell(8, ColText); // row 9, below the five definitions
    // Row 9 holds no definition, so Delete leaves the grid as it was.
    form().BitBtn3Click();
    EXPECT_EQ(texts(), (QStringList{"A", "B", "C", "D", "E"}));
}

TEST_F(GridTest, DeleteWithoutDefinitionsKeepsTheTitles) {
    start();
    click("BitBtn3");
    EXPECT_EQ(form().cell(ColText, 0), "Text");
    EXPECT_EQ(form().cell(ColCount, 0), "Count");
    // Deleting from an empty grid keeps the title row and does not mark the library changed.
    EXPECT_FALSE(form().libraryChanged());
}

TEST_F(GridTest, SetButtonChoosesByTheSecondCharacter) {
    start();
    // The button is chosen by the type's second letter: "Control" and "Modifier" share "o", and
    // "Zebra" shares "e" with "Letter".
    const std::vector<std::pair<QString, QString>> cases{
        {"Figure", "Figure1"},   {"Prosign", "Prosign1"},   {"Punct.", "Punctuation1"},
        {"Special", "Special1"}, {"Script", "Script1"},     {"Control", "Modifier1"},
        {"Letter", "Letter1"},   {"Modifier", "Modifier1"}, {"Zebra", "Letter1"}};
    for (const auto& [type, button] : cases) {
        SCOPED_TRACE(type.toStdString());
        form().setEditCell(ColType, type);
        form().SetButton(type);
        EXPECT_EQ(checkedType(), button);
        // A button that becomes checked writes its caption into the Type cell.
        EXPECT_EQ(form().editCell(ColType), control<QRadioButton>(button.toLatin1().constData())->text());
    }
    // A wrong-case letter, a one-letter type and an empty type all fall back to Letter1.
    for (const QString& type : {QString("Xyz"), QString("LETTER"), QString("L"), QString()}) {
        form().SetButton(type);
        EXPECT_EQ(checkedType(), "Letter1");
    }
}

TEST_F(GridTest, CheckingTheCheckedButtonChangesNothing) {
    start();
    form().setEditCell(ColType, "Lemon");
    // "Lemon" selects Letter1, which is already checked, so no button changes and the Type cell
    // and the pending flag stay as they are.
    form().SetButton("Lemon"); // Letter1 is already checked
    EXPECT_EQ(form().editCell(ColType), "Lemon");
    EXPECT_FALSE(form().editLinePending());
    control<QRadioButton>("Special1")->click();
    EXPECT_EQ(form().editCell(ColType), "Special");
    EXPECT_TRUE(form().editLinePending());
}

TEST_F(GridTest, ThePanelShowsTheHintUnderTheMouse) {
    start();
    auto* panel = control<QLabel>("Panel1");
    auto enter = [](QWidget* w) {
        // Sending an enter event imitates the mouse moving over the widget.
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(w, &event);
    };
    enter(control<QPushButton>("BitBtn1"));
    EXPECT_EQ(panel->text(), "Add/Replace  Morse Definition");
    enter(control<QLabel>("Label1")); // a label shows the window's hint
    EXPECT_EQ(panel->text(), "Select a Morse Definition to Edit");
    enter(form().editCellEditor(ColSymbol));
    // When an editor of the edit line has focus, the panel shows that column's hint.
    form().editCellEditor(ColSymbol)->setFocus();
    EXPECT_EQ(panel->text(), "Morse components  [1 = dit, 3 = dah]  A=13  B=3111  C=3131");
    form().editCellEditor(ColWavFile)->setFocus();
    EXPECT_EQ(panel->text(), "The WAV file name, no file extension");
    control<QPushButton>("Save1")->setFocus();
    // When Save1 has focus, the panel shows the status tip of StringGrid2.
    EXPECT_EQ(control<QTableWidget>("StringGrid2")->statusTip(),
              "Edit the selected definiton, TAB to next column,  ENTER to add");
    EXPECT_EQ(panel->text(), "Edit the selected definiton, TAB to next column,  ENTER to add");
}

} // namespace
} // namespace kesp::test
