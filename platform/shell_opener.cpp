#include "platform/shell_opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace cw {

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

bool DesktopShellOpener::shellOpenFile(const QString& fileName, const QString& params,
                                       const QString& defaultDir, int /*showCmd*/) {
    const QFileInfo file(fileName);
    if (!file.exists()) {
        const QUrl address(fileName, QUrl::StrictMode);
        return address.isValid() && !address.scheme().isEmpty() && QDesktopServices::openUrl(address);
    }
    if (file.isFile() && file.isExecutable()) {
        // Arguments go to the program as a list: no shell ever reads them.
        return QProcess::startDetached(file.absoluteFilePath(), QProcess::splitCommand(params),
                                       defaultDir.isEmpty() ? programFolder() : defaultDir);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace cw
