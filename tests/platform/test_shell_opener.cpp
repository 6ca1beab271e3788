// The shell opener starting a real program of a folder with split arguments.
#include "platform/shell_opener.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace cw {
namespace {

class DesktopShellOpenerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_shell_opener";
        static char* argv[] = {name, nullptr};
        static auto* app = new QCoreApplication(argc, argv);
        (void)app;
    }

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

TEST_F(DesktopShellOpenerTest, AMissingFileOpensNothing) {
    EXPECT_FALSE(opener.shellOpenFile(dir.filePath("kesp"), "", dir.path(), 1));
    EXPECT_FALSE(opener.shellOpenFile("no-such-file", "", dir.path(), 1));
}

} // namespace
} // namespace cw
