// One stored number that does not convert, in any window's settings, costs that value only: a
// start and a close of the real station (offscreen, fake devices) write every other line of
// DALVO.CFG back byte for byte, the call signs and addresses included.
#include "config_file.h"
#include "pad_fixture.h"

#include <QFile>
#include <QStringList>

#include <memory>

using namespace pad_testing;

namespace {

// The settings a user has after some use: every window's numbers away from their design
// values, texts in the connect window. The first start and close fills in the rest.
const QStringList kUsedSettings = {
    "cwpad_POS_HEIGHT=330",       "cwpad_POS_WIDTH=560",      "cwpad_POS_LEFT=40",
    "cwpad_POS_TOP=30",           "MorsePad_FONT_CHARSET=0",  "MorsePad_FONT_HEIGHT=-16",
    "MorsePad_FONT_SIZE=12",      "eComment=Gone fishing",    "SettingsForm_POS_HEIGHT=380",
    "SettingsForm_POS_WIDTH=470", "SettingsForm_POS_LEFT=60", "SettingsForm_POS_TOP=50",
    "seComport=3",                "tbSpeed=18",               "tbDit=70",
    "tbDah=210",                  "tbInter=80",               "tbChar=240",
    "tbAverage=30",               "tbBreakIn=2500",           "tbRxSpeed=120",
    "tbRxTone=700",               "tbTranslationSpeed=20",    "Status_POS_HEIGHT=200",
    "Status_POS_WIDTH=300",       "Status_POS_LEFT=70",       "Status_POS_TOP=90",
    "Volume=40",                  "Tone=800",                 "UDPConn_POS_HEIGHT=260",
    "UDPConn_POS_WIDTH=420",      "UDPConn_POS_LEFT=80",      "UDPConn_POS_TOP=100",
    "cbRemote.1=reflector.example", "cbRemote.0=reflector.example", "sePort=7001",
    "seHostPort=4000",            "cbCallSign.1=AB1CD",       "cbCallSign.0=AB1CD",
    "cbAutoPort=0",               "cbOVServer.1=mail.example", "cbOVServer.0=mail.example",
    "seOVPort=8001",              "cbOVCallsign.1=AB1CD",     "cbOVCallsign.0=AB1CD",
    "sbChannel=1234",             "CallList_POS_HEIGHT=240",  "CallList_POS_WIDTH=330",
    "CallList_POS_LEFT=90",       "CallList_POS_TOP=110",
};

// Every number a window of the station reads from the store, by window.
struct WindowKeys {
    const char* window;
    QStringList keys;
};

const WindowKeys kNumericKeys[] = {
    {"pad window",
     {"cwpad_POS_HEIGHT", "cwpad_POS_WIDTH", "cwpad_POS_LEFT", "cwpad_POS_TOP", "MorsePad_POS_HEIGHT",
      "MorsePad_POS_WIDTH", "MorsePad_POS_LEFT", "MorsePad_POS_TOP", "MorsePad_FONT_CHARSET",
      "MorsePad_FONT_HEIGHT", "MorsePad_FONT_SIZE"}},
    {"settings window",
     {"SettingsForm_POS_HEIGHT", "SettingsForm_POS_WIDTH", "SettingsForm_POS_LEFT", "SettingsForm_POS_TOP",
      "seComport", "tbSpeed", "tbDit", "tbDah", "tbInter", "tbChar", "tbAverage", "tbBreakIn", "tbRxSpeed",
      "tbRxTone", "tbTranslationSpeed"}},
    {"status window", {"Status_POS_HEIGHT", "Status_POS_WIDTH", "Status_POS_LEFT", "Status_POS_TOP", "Volume", "Tone"}},
    {"connect window",
     {"UDPConn_POS_HEIGHT", "UDPConn_POS_WIDTH", "UDPConn_POS_LEFT", "UDPConn_POS_TOP", "sePort", "seHostPort",
      "seOVPort", "sbChannel"}},
    {"station list", {"CallList_POS_HEIGHT", "CallList_POS_WIDTH", "CallList_POS_LEFT", "CallList_POS_TOP"}},
};

// The pad fills the window's middle: its stored size follows the window's.
QStringList FollowingKeys(const QString& key) {
    if (key == "cwpad_POS_HEIGHT")
        return {"MorsePad_POS_HEIGHT"};
    if (key == "cwpad_POS_WIDTH")
        return {"MorsePad_POS_WIDTH"};
    return {};
}

QStringList ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

QString KeyOf(const QString& line) {
    return line.section('=', 0, 0);
}

// Starts a station on the program folder, closes it again without keying, and gives what the
// start-up reported.
std::vector<Message> StartAndClose(std::unique_ptr<QTemporaryDir>& folder) {
    PadStation s;
    s.folder.swap(folder);
    s.Start();
    s.CloseWithoutKeying();
    s.folder.swap(folder);
    return s.messages;
}

class UnreadableSettingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::make_unique<QTemporaryDir>();
        WriteLibrary(Path(cw::CW_MORSE_LIBRARY));
        config_file::WriteConfig(Path("DALVO.CFG"), kUsedSettings);
        ASSERT_TRUE(StartAndClose(folder).empty());
        stored = ReadLines(Path("DALVO.CFG"));
    }

    QString Path(const QString& name) const { return QDir(folder->path()).filePath(name); }

    std::unique_ptr<QTemporaryDir> folder;
    QStringList stored; // the file as a start and a close leave it
};

TEST_F(UnreadableSettingTest, AStartAndACloseWriteTheStoredSettingsBackUnchanged) {
    // Windows of a fixed size keep theirs; every other setting is as the user left it.
    for (const QString& line : kUsedSettings) {
        const bool size = line.contains("_POS_HEIGHT") || line.contains("_POS_WIDTH");
        EXPECT_TRUE(size || stored.contains(line)) << line.toStdString();
    }
    EXPECT_TRUE(StartAndClose(folder).empty());
    EXPECT_EQ(ReadLines(Path("DALVO.CFG")), stored);
}

TEST_F(UnreadableSettingTest, AnUnreadableNumberLeavesEveryOtherStoredLineAsItWas) {
    for (const WindowKeys& window : kNumericKeys) {
        for (const QString& key : window.keys) {
            SCOPED_TRACE(QString("%1: %2").arg(window.window, key).toStdString());
            QStringList damaged = stored;
            const auto at = std::find_if(damaged.begin(), damaged.end(),
                                         [&](const QString& line) { return KeyOf(line) == key; });
            ASSERT_NE(at, damaged.end());
            *at = key + "=abc";
            config_file::WriteConfig(Path("DALVO.CFG"), damaged);

            const std::vector<Message> messages = StartAndClose(folder);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].kind, cw::MessageKind::Warning);
            EXPECT_TRUE(messages[0].text.endsWith(":\n'abc' is not a valid integer value for " + key))
                << messages[0].text.toStdString();

            const QStringList after = ReadLines(Path("DALVO.CFG"));
            ASSERT_EQ(after.size(), stored.size());
            const QStringList following = FollowingKeys(key);
            for (int i = 0; i < stored.size(); ++i) {
                const QString storedKey = KeyOf(stored[i]);
                EXPECT_EQ(KeyOf(after[i]), storedKey);
                if (storedKey != key && !following.contains(storedKey)) {
                    EXPECT_EQ(after[i].toStdString(), stored[i].toStdString());
                }
            }
        }
    }
}

// The station list restores its place again each time it is shown, from inside its show event,
// where the unreadable number must not escape.
TEST_F(UnreadableSettingTest, TheStationListShowsWithAnUnreadablePlace) {
    QStringList damaged = stored;
    for (QString& line : damaged)
        if (KeyOf(line) == "CallList_POS_LEFT")
            line = "CallList_POS_LEFT=abc";
    config_file::WriteConfig(Path("DALVO.CFG"), damaged);

    PadStation s;
    s.folder.swap(folder);
    s.Start();
    s.callList->show();
    QApplication::processEvents();
    EXPECT_TRUE(s.callList->isVisible());
    EXPECT_EQ(s.callList->pos().y(), 110) << "the readable top is taken";
    EXPECT_EQ(s.callList->size(), QSize(330, 240));
    s.CloseWithoutKeying();
    s.folder.swap(folder);
}

} // namespace
