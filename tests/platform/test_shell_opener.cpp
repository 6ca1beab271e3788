// The shell opener starting a real program of a folder with split arguments, and handing
// documents and addresses to the desktop (here a recording handler instead of a browser).
#include "platform/shell_opener.h"

#include "qt_app.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw {

// Takes the place of the desktop's handler for the schemes it is registered for.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    std::vector<std::string> urls;
  public slots:
    void open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

namespace {

class DesktopShellOpenerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { TestApp<QCoreApplication>(); }

    // A program that writes its folder and its arguments, one a line, into "ran.txt".
    QString makeProgram() {
        const QString path = dir.filePath("program");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > ran.tmp && mv ran.tmp ran.txt\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    QString waitForRun() {
        QFile ran(dir.filePath("ran.txt"));
        if (!QTest::qWaitFor([&] { return ran.exists(); }, 5000) || !ran.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(ran.readAll());
    }

    QTemporaryDir dir;
    DesktopShellOpener opener;
};

TEST_F(DesktopShellOpenerTest, StartsAProgramInTheGivenFolderWithItsParametersSplit) {
    ASSERT_TRUE(opener.shellOpenFile(makeProgram(), R"(-x "two words" $HOME;ls)", dir.path(), 1));
    EXPECT_EQ(waitForRun(), dir.path() + "\n-x\ntwo words\n$HOME;ls\n");
}

// The programs of the program folder are binaries: one copied there starts in that folder.
TEST_F(DesktopShellOpenerTest, StartsABinaryProgram) {
    const QString touch = QStandardPaths::findExecutable("touch");
    ASSERT_FALSE(touch.isEmpty());
    const QString program = dir.filePath("kesp");
    ASSERT_TRUE(QFile::copy(touch, program));
    ASSERT_TRUE(opener.shellOpenFile(program, "ran.txt", dir.path(), 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath("ran.txt")); }, 5000));
}

TEST_F(DesktopShellOpenerTest, AMissingFileOpensNothing) {
    EXPECT_FALSE(opener.shellOpenFile(dir.filePath("kesp"), "", dir.path(), 1));
    EXPECT_FALSE(opener.shellOpenFile("no-such-file", "", dir.path(), 1));
}

// A page is a document even where the file system marks every file executable (FAT and NTFS
// media): it must reach the desktop's handler, not be started as a program.
TEST_F(DesktopShellOpenerTest, DocumentsAndAddressesGoToTheDesktopsHandler) {
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler("file", &desktop, "open");
    QDesktopServices::setUrlHandler("http", &desktop, "open");
    QFile page(dir.filePath("Help.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>Help</body></html>\n");
    page.close();

    EXPECT_TRUE(opener.shellOpenFile(page.fileName(), "", dir.path(), 1));
    ASSERT_TRUE(page.setPermissions(page.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                    QFileDevice::ExeOther));
    EXPECT_TRUE(opener.shellOpenFile(page.fileName(), "", dir.path(), 1));
    EXPECT_TRUE(opener.shellOpenFile("http://localhost/users", "", "", 1));

    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("http");
    const std::string pageUrl = QUrl::fromLocalFile(page.fileName()).toString().toStdString();
    EXPECT_EQ(desktop.urls, (std::vector<std::string>{pageUrl, pageUrl, "http://localhost/users"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("ran.txt")));
}

} // namespace
} // namespace cw

#include "test_shell_opener.moc"
