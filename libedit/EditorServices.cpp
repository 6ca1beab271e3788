/*
 * Supplies the real desktop services: a Qt widget file dialog set up from a FileDialogSetup, modal
 * message boxes whose caption follows their icon, a Yes/No question and the desktop URL opener.
 * DefaultEditorServices packs these into the four function slots of EditorServices, and each
 * dialog blocks in exec() until the user answers.
 */
#include "EditorServices.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace kesp {

namespace {

std::optional<QString> runQtFileDialog(QWidget* parent, const FileDialogSetup& setup) {
    QFileDialog dialog(parent, setup.title, setup.initialDir);
    // The widget dialog matches "*.lib" regardless of case, so "MORSE.LIB" is listed.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(setup.filters);
    // The first filter is selected only when there is one, since first() needs a non-empty list.
    if (!setup.filters.isEmpty())
        dialog.selectNameFilter(setup.filters.first());
    dialog.setDefaultSuffix(setup.defaultExt);
    if (setup.mode == FileDialogSetup::Mode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The window asks its own replace question through confirm, and skips it for the library
        // being edited.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // An empty name leaves the dialog's own default in the name box.
    if (!setup.fileName.isEmpty())
        dialog.selectFile(setup.fileName);
    // Cancel, or an acceptance with no file, gives no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

QString captionFor(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Critical:
        return QStringLiteral("Error");
    case QMessageBox::Warning:
        return QStringLiteral("Warning");
    case QMessageBox::Question:
        return QStringLiteral("Confirm");
    // Any other icon, Information and NoIcon included, is captioned as information.
    default:
        return QStringLiteral("Information");
    }
}

void showQtMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, captionFor(icon), text, QMessageBox::Ok, parent);
    box.exec();
}

bool askQt(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, captionFor(QMessageBox::Question), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

EditorServices DefaultEditorServices() {
    return EditorServices{runQtFileDialog, showQtMessage, askQt,
                          [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
}

} // namespace kesp
