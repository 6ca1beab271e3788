// One stored number that does not convert in Orvanta.CFG costs that value only: a start and a
// close of the real mail client windows (offscreen) write every other line back byte for byte.
#include "mail_fixture.h"

#include "mailclient/MessageForm.h"

#include <QDir>
#include <QFile>
#include <QStringList>

using namespace mail_testing;

namespace {

const QStringList kUsedSettings = {
    "VWindow_POS_HEIGHT=210",    "VWindow_POS_WIDTH=330",    "VWindow_POS_LEFT=20",    "VWindow_POS_TOP=30",
    "MessageForm_POS_HEIGHT=220", "MessageForm_POS_WIDTH=340", "MessageForm_POS_LEFT=40", "MessageForm_POS_TOP=50",
    "SearchForm_POS_HEIGHT=230", "SearchForm_POS_WIDTH=350", "SearchForm_POS_LEFT=60", "SearchForm_POS_TOP=70",
    "FindForm_POS_HEIGHT=240",   "FindForm_POS_WIDTH=360",   "FindForm_POS_LEFT=80",   "FindForm_POS_TOP=90",
    "MailForm_POS_HEIGHT=250",   "MailForm_POS_WIDTH=370",   "MailForm_POS_LEFT=100",  "MailForm_POS_TOP=110",
    "tbPolltimer=40",            "cbPoll=0",
};

// Every number the mail client's windows read from the store.
const char* const kNumericKeys[] = {
    "VWindow_POS_HEIGHT",    "VWindow_POS_WIDTH",    "VWindow_POS_LEFT",    "VWindow_POS_TOP",
    "MessageForm_POS_HEIGHT", "MessageForm_POS_WIDTH", "MessageForm_POS_LEFT", "MessageForm_POS_TOP",
    "SearchForm_POS_HEIGHT", "SearchForm_POS_WIDTH", "SearchForm_POS_LEFT", "SearchForm_POS_TOP",
    "FindForm_POS_HEIGHT",   "FindForm_POS_WIDTH",   "FindForm_POS_LEFT",   "FindForm_POS_TOP",
    "MailForm_POS_HEIGHT",   "MailForm_POS_WIDTH",   "MailForm_POS_LEFT",   "MailForm_POS_TOP",
    "tbPolltimer",
};

class MailSettingsTest : public MailClientTest {
  protected:
    QString configPath() const { return QDir(folder.path()).filePath("Orvanta.CFG"); }

    void write(const QStringList& lines) {
        QFile f(configPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lines.join("\r\n") + "\r\n").toLatin1());
    }

    QStringList read() const {
        QFile f(configPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

    // A new run of the program on the folder, closed again; the log of the run.
    QString startAndClose() {
        start();
        const QString log = form->msgpad->logText();
        form->close();
        form.reset();
        return log;
    }
};

// The file as a start and a close leave the user's settings: windows smaller than they can be
// come back at their least size.
TEST_F(MailSettingsTest, AStartAndACloseWriteTheStoredSettingsBackUnchanged) {
    write(kUsedSettings);
    startAndClose();
    const QStringList stored = read();
    ASSERT_EQ(stored.size(), kUsedSettings.size());
    for (int i = 0; i < stored.size(); ++i) {
        const bool size = stored[i].contains("_POS_HEIGHT") || stored[i].contains("_POS_WIDTH");
        EXPECT_TRUE(size || stored[i] == kUsedSettings[i]) << stored[i].toStdString();
    }
    startAndClose();
    EXPECT_EQ(read(), stored);
}

TEST_F(MailSettingsTest, AnUnreadableNumberLeavesEveryOtherStoredLineAsItWas) {
    write(kUsedSettings);
    startAndClose();
    const QStringList stored = read();
    for (const char* key : kNumericKeys) {
        SCOPED_TRACE(key);
        QStringList damaged = stored;
        for (QString& line : damaged)
            if (line.section('=', 0, 0) == key)
                line = QString(key) + "=abc";
        ASSERT_NE(damaged, stored);
        write(damaged);

        const QString log = startAndClose();
        EXPECT_TRUE(log.contains(QString("Bad value in Orvanta.CFG: 'abc' is not a valid integer value for ") + key))
            << log.toStdString();
        const QStringList after = read();
        ASSERT_EQ(after.size(), stored.size());
        for (int i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(after[i].section('=', 0, 0), stored[i].section('=', 0, 0));
            if (stored[i].section('=', 0, 0) != key) {
                EXPECT_EQ(after[i].toStdString(), stored[i].toStdString());
            }
        }
    }
}

} // namespace
