// What the editor asks of the desktop: file dialogs, message boxes and the opener of the help
// page. The window takes them as replaceable functions, so a test can answer a dialog or a
// question without a modal loop. Window thread only.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace kesp {

// One file dialog's settings. fileName is what the dialog holds between uses: the name it
// proposes, and after a confirmed use the name that was chosen.
struct FileDialogSetup {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString title;
    QString initialDir;
    QString defaultExt;
    QStringList filters; // the first one is chosen
    QString fileName;
};

struct EditorServices {
    // Shows a file dialog; the chosen path, or nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* parent, const FileDialogSetup&)> runFileDialog;
    // A message box with an OK button.
    std::function<void(QWidget* parent, QMessageBox::Icon, const QString& text)> showMessage;
    // A confirmation with Yes and No; true for Yes.
    std::function<bool(QWidget* parent, const QString& question)> confirm;
    // Opens a document with the desktop's handler; false when that failed.
    std::function<bool(const QUrl&)> openUrl;
};

// The real dialogs, message boxes and desktop opener.
EditorServices DefaultEditorServices();

} // namespace kesp
