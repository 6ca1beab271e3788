#include "platform/shell_opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace cw {

namespace {

// A file the system runs by itself: a binary or a script that names its interpreter. The
// executable bit alone does not tell, since some file systems (FAT, NTFS) set it on every file.
bool isProgram(const QFileInfo& file) {
    if (!file.isFile() || !file.isExecutable())
        return false;
    QFile program(file.absoluteFilePath());
    if (!program.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = program.read(4);
    return head == "\177ELF" || head.startsWith("#!");
}

} // namespace

bool DesktopShellOpener::shellOpenFile(const QString& fileName, const QString& params,
                                       const QString& defaultDir, int /*showCmd*/) {
    const QFileInfo file(fileName);
    if (!file.exists()) {
        const QUrl address(fileName, QUrl::StrictMode);
        return address.isValid() && !address.scheme().isEmpty() && QDesktopServices::openUrl(address);
    }
    if (isProgram(file)) {
        // Arguments go to the program as a list: no shell ever reads them.
        return QProcess::startDetached(file.absoluteFilePath(), QProcess::splitCommand(params),
                                       defaultDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : defaultDir);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace cw
