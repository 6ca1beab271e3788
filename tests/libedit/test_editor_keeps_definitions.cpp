// No definition is lost without the user's word: Add never leaves a gap the save would skip, a
// save that leaves definitions out says which and stays unsaved, Delete removes exactly one
// row, Open asks before it replaces unsaved work, and after a save the edit line still points
// at its own definition. Real mouse clicks and keys on the real window; real library files.
#include "editor_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTableWidget>

#include <deque>
#include <optional>
#include <utility>

namespace kesp::test {
namespace {

const QString kSaveChanges = "Save Changes to Morse Definition Library?";

class KeepsDefinitionsTest : public EditorTest {
  protected:
    QTableWidget* grid() { return control<QTableWidget>("StringGrid1"); }

    QPoint cellCentre(int row) { return grid()->visualItemRect(grid()->item(row - 1, ColText)).center(); }
    void clickRow(int row) { QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(row)); }
    void doubleClickRow(int row) {
        clickRow(row);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(row));
    }

    // Types a definition into the edit line, cell by cell, as a user does.
    void typeDefinition(const QString& text, const QString& symbol, const QString& type) {
        const std::pair<int, QString> cells[] = {
            {ColText, text}, {ColSymbol, symbol}, {ColWavFile, "wav"}, {ColResponse, text}, {ColType, type}};
        for (const auto& [column, value] : cells) {
            QLineEdit* editor = form().editCellEditor(column);
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Backspace);
            QTest::keyClicks(editor, value);
        }
    }

    void placeRow(int row, const QString& text, const QString& type) {
        form().setCell(ColCount, row, QString::number(row));
        form().setCell(ColText, row, text);
        form().setCell(ColSymbol, row, "13");
        form().setCell(ColWavFile, row, "wav");
        form().setCell(ColResponse, row, text);
        form().setCell(ColType, row, type);
    }

    std::vector<DefinitionRow> saved(const QString& name) {
        auto lib = std::make_unique<cw::Morse_Library>();
        EXPECT_EQ(ReadMorseLibraryFile(*lib, path(name).toStdString()), 0);
        return ListLibraryDefinitions(*lib);
    }

    static std::vector<std::string> textsOf(const std::vector<DefinitionRow>& rows) {
        std::vector<std::string> texts;
        for (const DefinitionRow& r : rows)
            texts.push_back(r.text);
        return texts;
    }
};

// A single click selects a row below the first free one; Add puts the definition into the
// first free row, so the save keeps it.
TEST_F(KeepsDefinitionsTest, AddAfterAClickBelowTheFreeRowLandsInTheFreeRowAndIsSaved) {
    writeLibrary("MORSE.LIB", {definition("A", "13", "Letter"), definition("B", "3111", "Letter")});
    start({"MORSE.LIB"});
    clickRow(7);
    ASSERT_EQ(form().selectedRow(), 7);
    typeDefinition("C", "3131", "Letter");
    click("BitBtn1");
    EXPECT_EQ(texts(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(form().cell(ColCount, 3), "3");
    EXPECT_TRUE(form().cell(ColText, 7).isEmpty());

    fake_.dialogReplies.push_back(path("OUT.LIB"));
    click("Save1");
    EXPECT_EQ(textsOf(saved("OUT.LIB")), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(fake_.messages.empty());
    EXPECT_FALSE(form().libraryChanged());
}

// A type the library does not know, a row below a gap: the file is written without them, one
// message names each, the grid keeps them and the library stays unsaved, so the close asks.
TEST_F(KeepsDefinitionsTest, ASaveThatLeavesRowsOutNamesThemAndTheCloseAsksToSave) {
    start();
    placeRow(1, "A", "Letter");
    placeRow(2, "K", "Control");
    placeRow(3, "B", "Letter");
    placeRow(5, "Z", "Letter"); // below the empty row 4
    clickRow(4);
    typeDefinition("E", "1", "Letter");
    click("BitBtn1"); // Add: into row 4, the first free row, which closes the gap
    placeRow(7, "Y", "Letter");

    fake_.dialogReplies.push_back(path("OUT.LIB"));
    click("Save1");
    EXPECT_EQ(textsOf(saved("OUT.LIB")), (std::vector<std::string>{"A", "B", "E", "Z"}));
    ASSERT_EQ(fake_.messages.size(), 1u);
    EXPECT_EQ(fake_.messages[0].first, QMessageBox::Warning);
    const QString& text = fake_.messages[0].second;
    EXPECT_TRUE(text.contains("without 2 of its definitions")) << text.toStdString();
    EXPECT_TRUE(text.contains("Row 2 \"K\": its type \"Control\" is none of")) << text.toStdString();
    EXPECT_TRUE(text.contains("Row 7 \"Y\": it lies below an empty row")) << text.toStdString();
    EXPECT_TRUE(form().libraryChanged());
    EXPECT_EQ(form().cell(ColText, 2), "K") << "the grid keeps what was left out";
    EXPECT_EQ(form().cell(ColText, 7), "Y");

    click("BitBtn2"); // Exit: the fake answers No
    EXPECT_EQ(fake_.questions, std::vector<QString>{kSaveChanges});
    EXPECT_FALSE(form().isVisible());
}

TEST_F(KeepsDefinitionsTest, DeleteRemovesExactlyTheSelectedRow) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> rows; // row, text
        int selected;
        std::vector<std::pair<int, QString>> after;
        bool changed;
    } cases[] = {
        {"gap below: the rest moves up one", {{1, "A"}, {2, "B"}, {6, "C"}}, 1, {{1, "B"}, {5, "C"}}, true},
        {"an empty row in a gap holds nothing to delete", {{1, "A"}, {5, "C"}}, 2, {{1, "A"}, {5, "C"}}, false},
        {"last of three", {{1, "A"}, {2, "B"}, {3, "C"}}, 3, {{1, "A"}, {2, "B"}}, true},
    };
    for (const Case& c : cases) {
        start();
        for (const auto& [row, text] : c.rows)
            placeRow(row, text, "Letter");
        clickRow(c.selected);
        QTest::keyClick(grid(), Qt::Key_Escape); // the window's cancel button: Delete
        for (int r = 1; r <= 8; ++r) {
            QString expected;
            for (const auto& [row, text] : c.after)
                if (row == r)
                    expected = text;
            EXPECT_EQ(form().cell(ColText, r), expected) << c.what << ", row " << r;
            EXPECT_EQ(form().cell(ColCount, r), expected.isEmpty() ? QString() : QString::number(r))
                << c.what << ", row " << r;
        }
        EXPECT_EQ(form().libraryChanged(), c.changed) << c.what;
        form_.reset();
    }
}

TEST_F(KeepsDefinitionsTest, OpenAsksTheSaveQuestionBeforeReplacingUnsavedWork) {
    writeLibrary("OTHER.LIB", {definition("X", "3113", "Letter")});
    struct Case {
        const char* what;
        bool answer;
        std::deque<std::optional<QString>> dialogs; // save (on Yes), then open
        bool saved;
        QStringList grid;
    } cases[] = {
        {"No: the other library replaces the work", false, {QString("OTHER.LIB")}, false, {"X"}},
        {"Yes: saved first, then opened", true, {QString("MINE.LIB"), QString("OTHER.LIB")}, true, {"X"}},
        {"Yes, save cancelled: nothing is opened", true, {std::nullopt}, false, {"A"}},
    };
    for (const Case& c : cases) {
        QFile::remove(path("MINE.LIB"));
        fake_ = FakeServices{};
        start();
        typeDefinition("A", "13", "Letter");
        click("BitBtn1");
        fake_.answers = {c.answer};
        for (const auto& reply : c.dialogs)
            fake_.dialogReplies.push_back(reply ? path(*reply) : reply);
        click("OpenBtn");
        EXPECT_EQ(fake_.questions, std::vector<QString>{kSaveChanges}) << c.what;
        EXPECT_EQ(QFileInfo::exists(path("MINE.LIB")), c.saved) << c.what;
        EXPECT_EQ(texts(), c.grid) << c.what;
        EXPECT_EQ(form().libraryChanged(), c.grid == QStringList{"A"}) << c.what;
        form_.reset();
    }
}

// The save regroups the rows: "$" moves from row 1 to row 2 and "A" takes row 1. The edit line
// follows "$", so the next Add changes "$" and nothing else.
TEST_F(KeepsDefinitionsTest, AfterASaveTheEditLineStillPointsAtItsDefinition) {
    start();
    placeRow(1, "$", "Punct.");
    placeRow(2, "A", "Letter");
    placeRow(3, "_", "Punct.");
    doubleClickRow(1);
    ASSERT_EQ(form().editCell(ColText), "$");
    QLineEdit* response = form().editCellEditor(ColResponse);
    response->selectAll();
    QTest::keyClicks(response, "dollar");

    fake_.dialogReplies.push_back(path("OUT.LIB"));
    click("Save1");
    ASSERT_EQ(texts(), (QStringList{"A", "$", "_"}));
    EXPECT_EQ(form().selectedRow(), 2);
    EXPECT_EQ(form().editCell(ColCount), "2");

    click("BitBtn1");
    EXPECT_EQ(texts(), (QStringList{"A", "$", "_"}));
    EXPECT_EQ(form().cell(ColResponse, 2), "dollar");
    EXPECT_EQ(form().cell(ColResponse, 1), "A");
    EXPECT_EQ(form().cell(ColResponse, 3), "_");
}

} // namespace
} // namespace kesp::test
