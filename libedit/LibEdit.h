// The library editor's window: the definitions grid, the one-row edit line below it, the
// seven type buttons, the seven buttons and the hint panel; loading a library into the grid,
// saving the grid as a library, the file dialogs, help and the questions at close.
// Rows are numbered as the user sees them: row 0 is the title row, rows 1 to 250 hold
// definitions. Window thread only.
#pragma once

#include "EditorServices.h"
#include "common/cwconst.h"
#include "editrules.h"
#include "librarygrid.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

namespace kesp {

class HintTracker;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kLastRow = cw::LIB_SZ; // rows 1 to 250 hold definitions
    static constexpr int kColumns = 7;

    // Builds the window for the editor in programDir; a first argument names a library to load,
    // a path taken from the working folder (or a bare name of a file in programDir).
    TForm1(const QString& programDir, const QStringList& arguments,
           EditorServices services = DefaultEditorServices(), QWidget* parent = nullptr);
    ~TForm1() override;

    // --- The grids ---------------------------------------------------------------------
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    QString editCell(int col) const;
    void setEditCell(int col, const QString& text);
    QLineEdit* editCellEditor(int col) const;
    int selectedRow() const;
    void selectRow(int row);
    int editColumn() const { return editColumn_; }

    bool libraryChanged() const { return LibraryChanged; }
    bool editLinePending() const { return EditLinePending; }
    const cw::Morse_Library& libraryBuffer() const { return *LibraryBuffer; }
    const FileDialogSetup& openDialog() const { return OpenDialog1; }
    const FileDialogSetup& saveDialog() const { return SaveDialog1; }

    // --- Definitions grid and edit line ------------------------------------------------
    void StringGrid1Click(); // load the selected row into the edit line
    void BitBtn4Click();     // New: load the first free row
    void EnterPressed();     // Add: write the edit line into the selected row
    void BitBtn3Click();     // Delete the selected row
    void SetButton(const QString& typeText);
    void DisplayHint(const QString& hint);

    // --- Library file, dialogs, help, exit ---------------------------------------------
    // True when the file was read; a message names it, and `alsoLooked` beside it, when not.
    bool PutLibrary(const QString& fileName, const QStringList& alsoLooked = {});
    // 0, or -1 when the file could not be written. Definitions the library could not take are
    // named in one message.
    int SaveLibrary(const QString& fileName);
    void Save1Click();
    void OpenBtnClick();
    void BitBtn5Click();
    void BitBtn2Click();

  protected:
    void closeEvent(QCloseEvent* event) override;  // the close questions
    void keyPressEvent(QKeyEvent* event) override; // default and cancel buttons
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override; // the edit line's keys

  private:
    void buildControls();
    void buildGrids();
    void buildTypeButtons();
    void buildButtons();
    void FormCreate(const QStringList& arguments);
    void prepareDialog(FileDialogSetup& dialog, FileDialogSetup::Mode mode, const QString& title) const;
    QTableWidgetItem* gridItem(int col, int row) const; // row 0 is the title row; null outside
    void clearRow(int row);
    int firstFreeRow() const; // the first row with an empty Text (row 250 when none is)
    // Asks the close's save question about unsaved changes and saves on Yes; true when the
    // library may now be replaced (nothing unsaved, No, or a save that kept everything).
    bool settleUnsavedChanges();
    StoreReport saveGrid(const QString& fileName, int& result);
    // After the reload that follows a save: the selection and the edit line's row number move
    // to where their definitions now are.
    void followSavedRows(const StoreReport& report);

    // The edit line.
    bool editLineKey(int column, QKeyEvent* event); // true when the key is used up
    char32_t StringGrid2KeyPress(int column, char32_t key);
    void StringGrid2Click();
    void StringGrid2Exit();
    void focusEditColumn(int column);
    bool inEditLine(const QWidget* widget) const;
    void focusChanged(QWidget* old, QWidget* now);

    // The type buttons: each writes its caption into the Type cell when it becomes checked.
    void typeButtonClick(TypeButton button);
    void Letter1Click() { typeButtonClick(TypeButton::Letter); }
    void Figure1Click() { typeButtonClick(TypeButton::Figure); }
    void Modifier1Click() { typeButtonClick(TypeButton::Modifier); }
    void Prosign1Click() { typeButtonClick(TypeButton::Prosign); }
    void Punctuation1Click() { typeButtonClick(TypeButton::Punctuation); }
    void Script1Click() { typeButtonClick(TypeButton::Script); }
    void Special1Click() { typeButtonClick(TypeButton::Special); }

    const QString programDir_;
    EditorServices services_;
    std::unique_ptr<cw::Morse_Library> LibraryBuffer;
    bool LibraryChanged = false;
    bool EditLinePending = false;
    int editColumn_ = ColText;
    FileDialogSetup OpenDialog1;
    FileDialogSetup SaveDialog1;
    QString libraryFile_; // the file last read or written: Save replaces it without asking

    HintTracker* hints_ = nullptr;
    QLabel* Label1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    std::array<QRadioButton*, 7> typeButtons_{}; // in TypeButton order
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* OpenBtn = nullptr;
    QPushButton* Save1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLabel* Panel1 = nullptr;
    bool centred_ = false;
};

} // namespace kesp
