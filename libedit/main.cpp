// kesp: the editor of the Morse definition library. An optional first argument names a library
// file to load at start: a path, absolute or from the working folder, or the bare name of a file
// in the editor's folder.
#include "About.h"
#include "LibEdit.h"
#include "ProgramIcon.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The application title; window captions stay exactly as set (no name is appended).
    QApplication::setApplicationName("Zarn - Kesp");
    QApplication::setWindowIcon(kesp::ProgramIcon());

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    kesp::TForm1 form(QApplication::applicationDirPath(), arguments);

    // The splash runs its own modal loop; the editor shows once it has closed itself.
    kesp::TAboutBox about;
    about.exec();
    form.show();
    return QApplication::exec();
}
