// The window's start, the library's load into the grid and save from it, the file dialogs,
// help, Exit and the questions at close.
#include "LibEdit.h"

#include "BusyCursor.h"
#include "HintTracker.h"
#include "common/latin1.h"
#include "common/mmerrmsg.h"
#include "librarygrid.h"
#include "zarnfiles.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QUrl>

namespace kesp {

namespace {

const QString kHelpPage = QStringLiteral("Admin.htm");

std::string toPath(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

// The library a command-line argument names: a path as given, taken from the working folder
// when relative. A bare name that is no file there but one of the editor's folder still names
// that one, as it always has. `alsoLooked` gets the editor's folder's file when that was tried
// and is not the one returned, so a message can name every place the editor looked.
QString commandLineLibrary(const QString& argument, const QString& programDir, QStringList* alsoLooked) {
    const QString given = QDir::current().absoluteFilePath(argument);
    if (QFileInfo::exists(given) || QDir::isAbsolutePath(argument))
        return given;
    const QString besideEditor = QDir(programDir).absoluteFilePath(argument);
    if (QFileInfo::exists(besideEditor))
        return besideEditor;
    if (besideEditor != given)
        alsoLooked->append(besideEditor);
    return given;
}

bool sameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

} // namespace

void TForm1::FormCreate(const QStringList& arguments) {
    hints_ = new HintTracker(this);
    connect(hints_, &HintTracker::hintChanged, this, &TForm1::DisplayHint);
    LibraryBuffer = std::make_unique<cw::Morse_Library>(); // value-initialised: all zero

    const char* titles[kColumns] = {"Count", "Text", "Symbol", "Wav File", "Response", "Type", "Alternate"};
    for (int c = 0; c < kColumns; ++c)
        setCell(c, 0, titles[c]);

    // A library named on the command line is the one Open and Save propose from now on; one
    // that cannot be read is named in a message, and the empty grid is no library of that name.
    if (!arguments.isEmpty() && !arguments.first().isEmpty()) {
        QStringList alsoLooked;
        const QString file = commandLineLibrary(arguments.first(), programDir_, &alsoLooked);
        if (PutLibrary(file, alsoLooked)) {
            OpenDialog1.fileName = file;
            SaveDialog1.fileName = file;
        }
    }

    selectRow(1);
    typeButtons_[static_cast<int>(TypeButton::Letter)]->setChecked(true);
    if (editCell(ColType).isEmpty())
        setEditCell(ColType, "Letter");
    StringGrid1Click();
    LibraryChanged = false;
    EditLinePending = false;
}

bool TForm1::PutLibrary(const QString& fileName, const QStringList& alsoLooked) {
    BusyCursor busy;
    QCoreApplication::processEvents();
    std::string whyFailed;
    if (ReadMorseLibraryFile(*LibraryBuffer, toPath(fileName), &whyFailed) == -1) {
        busy.restore();
        services_.showMessage(this, QMessageBox::Information,
                              QString("%1\nCannot read \"%2\": %3.")
                                  .arg(QString::fromLatin1(cw::MultimediaErrorText(-1)),
                                       (QStringList{fileName} + alsoLooked).join("\" or \""),
                                       QString::fromStdString(whyFailed)));
        return false;
    }
    libraryFile_ = fileName;
    QCoreApplication::processEvents();
    int row = 1;
    for (const DefinitionRow& d : ListLibraryDefinitions(*LibraryBuffer)) {
        setCell(ColCount, row, QString::number(row));
        setCell(ColText, row, cw::Latin1ToQString(d.text));
        setCell(ColSymbol, row, cw::Latin1ToQString(d.symbol));
        setCell(ColWavFile, row, cw::Latin1ToQString(d.wavFile));
        setCell(ColResponse, row, cw::Latin1ToQString(d.response));
        setCell(ColType, row, cw::Latin1ToQString(d.type));
        setCell(ColAlternate, row, cw::Latin1ToQString(d.alternate));
        ++row;
    }
    // The grid shows the file and nothing else: rows of an earlier, longer library go.
    for (; row <= kLastRow; ++row)
        clearRow(row);
    return true;
}

namespace {

QString dropReasonText(DropReason reason, const QString& type) {
    switch (reason) {
    case DropReason::BelowEmptyRow:
        return "it lies below an empty row";
    case DropReason::UnknownType:
        return QString("its type \"%1\" is none of Letter, Figure, Prosign, Punct., Special, Script and "
                       "Modifier")
            .arg(type);
    case DropReason::LibraryFull:
        return QString("the library holds at most %1 definitions").arg(cw::LIB_SZ - 1);
    }
    return {};
}

} // namespace

StoreReport TForm1::saveGrid(const QString& fileName, int& result) {
    BusyCursor busy;
    std::vector<DefinitionRow> rows;
    rows.reserve(kLastRow);
    for (int r = 1; r <= kLastRow; ++r) {
        rows.push_back({cw::QStringToLatin1(cell(ColText, r)), cw::QStringToLatin1(cell(ColSymbol, r)),
                        cw::QStringToLatin1(cell(ColWavFile, r)), cw::QStringToLatin1(cell(ColResponse, r)),
                        cw::QStringToLatin1(cell(ColType, r)), cw::QStringToLatin1(cell(ColAlternate, r))});
    }
    StoreReport report = StoreDefinitions(*LibraryBuffer, rows);
    std::string whyFailed;
    result = WriteMorseLibraryFile(*LibraryBuffer, toPath(fileName), &whyFailed);
    busy.restore();
    if (result == -1) {
        services_.showMessage(this, QMessageBox::Critical,
                              QString("Can't Write Morse Definition Library!\nCannot write \"%1\": %2.")
                                  .arg(fileName, QString::fromStdString(whyFailed)));
        return report;
    }
    libraryFile_ = fileName;
    if (!report.dropped.empty()) {
        QStringList lines{QString("The library was saved without %1 of its definitions:").arg(report.dropped.size())};
        for (const DroppedRow& d : report.dropped) {
            lines << QString("Row %1 \"%2\": %3")
                         .arg(d.row)
                         .arg(cell(ColText, d.row), dropReasonText(d.reason, cell(ColType, d.row)));
        }
        lines << "The grid keeps them; mend them and save again.";
        services_.showMessage(this, QMessageBox::Warning, lines.join('\n'));
    }
    return report;
}

int TForm1::SaveLibrary(const QString& fileName) {
    int result = 0;
    saveGrid(fileName, result);
    return result;
}

void TForm1::followSavedRows(const StoreReport& report) {
    const auto savedRow = [&](int oldRow) {
        const int record =
            oldRow >= 1 && oldRow <= static_cast<int>(report.recordOfRow.size()) ? report.recordOfRow[oldRow - 1] : 0;
        const int row = ListedRowOfRecord(*LibraryBuffer, record);
        return row > 0 ? row : firstFreeRow();
    };
    const int selected = savedRow(selectedRow());
    const int loaded = savedRow(editCell(ColCount).toInt());
    selectRow(selected);
    setEditCell(ColCount, QString::number(loaded));
}

void TForm1::prepareDialog(FileDialogSetup& dialog, FileDialogSetup::Mode mode, const QString& title) const {
    dialog.mode = mode;
    dialog.title = title;
    dialog.initialDir = programDir_;
    dialog.defaultExt = "lib";
    dialog.filters = QStringList{"Library files (*.lib)", "All files (*.*)"};
}

void TForm1::Save1Click() {
    prepareDialog(SaveDialog1, FileDialogSetup::Mode::Save, "SAVE");
    const std::optional<QString> chosen = services_.runFileDialog(this, SaveDialog1);
    if (!chosen)
        return;
    // Replacing the library that is being edited is what Save is for; any other file that is
    // there already is replaced only when the user says so.
    if (QFileInfo::exists(*chosen) && !sameFile(*chosen, libraryFile_) &&
        !services_.confirm(this, QString("\"%1\" already exists. Replace it with this library?").arg(*chosen)))
        return;
    SaveDialog1.fileName = *chosen;
    int result = 0;
    const StoreReport report = saveGrid(*chosen, result);
    // After a failed save the grid keeps the user's work: it is not replaced by the old file.
    // After a save that left definitions out, the grid keeps them too, and stays unsaved.
    if (result != 0 || !report.dropped.empty())
        return;
    LibraryChanged = false;
    if (PutLibrary(*chosen)) // show the saved, grouped order
        followSavedRows(report);
}

bool TForm1::settleUnsavedChanges() {
    if (!LibraryChanged || !services_.confirm(this, "Save Changes to Morse Definition Library?"))
        return true;
    Save1Click();
    // The user asked for the changes to be kept: a cancelled, failed or partial save keeps them.
    return !LibraryChanged;
}

void TForm1::OpenBtnClick() {
    if (!settleUnsavedChanges())
        return;
    prepareDialog(OpenDialog1, FileDialogSetup::Mode::Open, "OPEN");
    if (const std::optional<QString> chosen = services_.runFileDialog(this, OpenDialog1)) {
        OpenDialog1.fileName = *chosen;
        // A file that could not be read left the grid as it was, unsaved changes included.
        if (PutLibrary(*chosen))
            LibraryChanged = false;
    }
    SaveDialog1.fileName = OpenDialog1.fileName;
}

void TForm1::BitBtn5Click() {
    const QString page = QDir(programDir_).filePath(kHelpPage);
    if (!QFileInfo::exists(page)) {
        services_.showMessage(this, QMessageBox::Information,
                              "Cannot open the help page " + page + "\nThere is no such file.");
    } else if (!services_.openUrl(QUrl::fromLocalFile(page))) {
        services_.showMessage(this, QMessageBox::Information,
                              "Cannot open the help page " + page +
                                  "\nThis desktop has no program set up to show web pages (xdg-open and a web "
                                  "browser); open the page in a web browser yourself.");
    }
}

void TForm1::BitBtn2Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (EditLinePending) {
        if (!services_.confirm(this, "Edit Line not added, EXIT anyway?")) {
            event->ignore();
            return;
        }
        EditLinePending = false;
    }
    if (!settleUnsavedChanges()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace kesp
