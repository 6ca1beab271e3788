// Text pasted into the edit line (Ctrl+V, the editor's menu, the mouse's middle button) meets
// the same column filter as typed keys, and a pasted edit is one the close question knows of.
#include "editor_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kesp::test {
namespace {

using PasteTest = EditorTest;

const QString kEditLine = "Edit Line not added, EXIT anyway?";

TEST_F(PasteTest, CtrlVKeepsWhatTheColumnAccepts) {
    start();
    struct Case {
        int column;
        QString before;
        int cursor;
        QString pasted;
        QString kept;
    };
    const QString nearlyFull(127, 'a');
    const QString long200(200, 't');
    const std::vector<Case> cases{
        {ColSymbol, "", 0, "XYZ", ""},
        {ColSymbol, "11", 1, "3x0 y3", "13031"},
        {ColWavFile, "", 0, "ab.c-9_Z", "abc9Z"},
        {ColText, "", 0, QString::fromUtf8("\xC3\xA9\xE2\x82\xACx\tz"), QString::fromUtf8("\xC3\xA9xz")},
        {ColText, nearlyFull, 127, "bcde", nearlyFull + "bc"}, // typing stops at 129 characters
        {ColResponse, "", 0, "<AR>", "<AR>"},
        {ColType, long200, 200, "Letter", long200 + "Letter"}, // the Type cell has no limit
        {ColAlternate, "", 0, "?!", "?!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        form().setEditCell(c.column, c.before);
        QLineEdit* editor = form().editCellEditor(c.column);
        editor->setCursorPosition(c.cursor);
        QGuiApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(form().editCell(c.column), c.kept);
        EXPECT_EQ(editor->text(), c.kept);
        EXPECT_EQ(editor->cursorPosition(), c.cursor + c.kept.size() - c.before.size());
    }
}

TEST_F(PasteTest, AddStoresOnlyTheAcceptedPaste) {
    start();
    form().setEditCell(ColText, "K");
    form().setEditCell(ColWavFile, "k");
    form().setEditCell(ColResponse, "K");
    QLineEdit* symbol = form().editCellEditor(ColSymbol);
    QGuiApplication::clipboard()->setText("XYZ");
    QTest::keyClick(symbol, Qt::Key_V, Qt::ControlModifier);
    click("BitBtn1");
    ASSERT_EQ(fake_.messages.size(), 1u);
    EXPECT_EQ(fake_.messages[0].second, "All Edit fields must be filled!");
    EXPECT_TRUE(form().cell(ColText, 1).isEmpty());

    QGuiApplication::clipboard()->setText("3X1Y3");
    QTest::keyClick(symbol, Qt::Key_V, Qt::ControlModifier);
    click("BitBtn1");
    EXPECT_EQ(form().cell(ColText, 1), "K");
    EXPECT_EQ(form().cell(ColSymbol, 1), "313");
}

// The editor's context menu pastes through QLineEdit::paste, with no key at all: only a paste
// that changes the cell is an edit the close asks about.
TEST_F(PasteTest, APasteFromTheMenuThatChangesTheCellIsAskedAboutAtClose) {
    start();
    QLineEdit* symbol = form().editCellEditor(ColSymbol);
    QGuiApplication::clipboard()->setText("XYZ");
    symbol->paste();
    EXPECT_TRUE(form().editCell(ColSymbol).isEmpty());
    EXPECT_FALSE(form().editLinePending());

    QGuiApplication::clipboard()->setText("13");
    symbol->paste();
    EXPECT_EQ(form().editCell(ColSymbol), "13");
    EXPECT_TRUE(form().editLinePending());
    click("BitBtn2");
    EXPECT_EQ(fake_.questions, std::vector<QString>{kEditLine});
    EXPECT_TRUE(form().isVisible()); // the answer was No
}

// The middle button pastes the selection, where the platform has one (X11 does, the offscreen
// platform does not: there this test skips; ctest runs it again under Xvfb).
TEST_F(PasteTest, MiddleButtonPastesOnlyWhatTheColumnAccepts) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "the platform " << QGuiApplication::platformName().toStdString()
                     << " has no selection to paste with the middle button";
    start();
    QLineEdit* symbol = form().editCellEditor(ColSymbol);
    clipboard->setText("XYZ", QClipboard::Selection);
    QTest::mouseClick(symbol, Qt::MiddleButton);
    EXPECT_TRUE(form().editCell(ColSymbol).isEmpty());
    EXPECT_FALSE(form().editLinePending());

    clipboard->setText("3x1 3", QClipboard::Selection);
    QTest::mouseClick(symbol, Qt::MiddleButton);
    EXPECT_EQ(form().editCell(ColSymbol), "313");
    EXPECT_TRUE(form().editLinePending());
    click("BitBtn2");
    EXPECT_EQ(fake_.questions, std::vector<QString>{kEditLine});
}

} // namespace
} // namespace kesp::test
