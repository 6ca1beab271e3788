// TConfig's places, sizes and fonts at their limits, long files, and saving beside a folder
// the user may not write. Real widgets under the offscreen platform, real files.
#include "common/ConfigForm.h"
#include "tests/unwritable_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

using namespace cw;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "test_config_places";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

struct Key {
    const char* key;
    const char* value;
};

TConfig& Filled(TConfig& config, std::initializer_list<Key> keys) {
    for (const Key& k : keys)
        config.AddItem(k.key, k.value);
    return config;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A window that was never shown has no place of its own: it stores its size only, so the
// next start lets the window system place it instead of piling it into the corner.
TEST(ConfigPlaces, AWindowNeverShownStoresNoPlace) {
    App();
    QWidget never;
    never.setObjectName("Status");
    never.resize(347, 143);
    TConfig config;
    config.StorePosition(&never);
    EXPECT_EQ(config.Lines(), (QStringList{"Status_POS_HEIGHT=143", "Status_POS_WIDTH=347"}));
}

// Restored, never shown, stored again: the same place, so it survives any number of starts in
// which the window stays closed.
TEST(ConfigPlaces, ARestoredPlaceIsStoredBackUnchangedWithoutAShow) {
    App();
    TConfig stored;
    Filled(stored, {{"SettingsForm_POS_HEIGHT", "300"},
                    {"SettingsForm_POS_WIDTH", "400"},
                    {"SettingsForm_POS_LEFT", "120"},
                    {"SettingsForm_POS_TOP", "75"}});
    QWidget restored;
    restored.setObjectName("SettingsForm");
    stored.GetPosition(&restored);
    TConfig again;
    again.StorePosition(&restored);
    EXPECT_EQ(again.Lines(), stored.Lines());
}

TEST(ConfigPlaces, AShownWindowStoresWhereItIs) {
    App();
    QWidget shown;
    shown.setObjectName("CallList");
    shown.resize(200, 100);
    shown.show();
    TConfig config;
    config.StorePosition(&shown);
    EXPECT_EQ(config.Value("CallList_POS_LEFT"), QString::number(shown.x()));
    EXPECT_EQ(config.Value("CallList_POS_TOP"), QString::number(shown.y()));
}

// Values from a damaged or foreign file: what would overflow, or put a window where no screen
// shows it, keeps the default; storing afterwards writes sane numbers.
TEST(ConfigPlaces, ExtremePlacesAndSizesKeepTheDefaults) {
    App();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const std::string right = std::to_string(screen.right());
    const std::string bottom = std::to_string(screen.bottom());
    struct Case {
        const char* what;
        std::initializer_list<Key> keys;
        QRect expected; // left, top, width, height
    } cases[] = {
        {"top at the largest int", {{"w_POS_TOP", "2147483647"}}, QRect(30, 40, 200, 100)},
        {"left at the smallest int", {{"w_POS_LEFT", "-2147483648"}}, QRect(30, 40, 200, 100)},
        {"both far off", {{"w_POS_LEFT", "100000"}, {"w_POS_TOP", "-100000"}}, QRect(30, 40, 200, 100)},
        {"width and height beyond Qt", {{"w_POS_WIDTH", "2147483647"}, {"w_POS_HEIGHT", "-5"}},
         QRect(30, 40, 200, 100)},
        {"partly off the left edge is kept", {{"w_POS_LEFT", "-150"}}, QRect(-150, 40, 200, 100)},
        {"on the screen's far corner", {{"w_POS_LEFT", right.c_str()}, {"w_POS_TOP", bottom.c_str()}},
         QRect(screen.right(), screen.bottom(), 200, 100)},
    };
    for (const Case& c : cases) {
        QWidget w;
        w.setObjectName("w");
        w.setGeometry(30, 40, 200, 100);
        TConfig config;
        Filled(config, c.keys);
        config.GetPosition(&w);
        EXPECT_EQ(QRect(w.x(), w.y(), w.width(), w.height()), c.expected) << c.what;

        TConfig out;
        out.StorePosition(&w);
        EXPECT_EQ(out.Value("w_POS_LEFT"), QString::number(c.expected.x())) << c.what;
        EXPECT_EQ(out.Value("w_POS_TOP"), QString::number(c.expected.y())) << c.what;
    }
}

TEST(ConfigPlaces, AControlsPlaceIsHeldWithinQtsRange) {
    App();
    QWidget window;
    QWidget child(&window);
    child.setObjectName("MorsePad");
    child.setGeometry(0, 37, 490, 185);
    TConfig config;
    Filled(config, {{"MorsePad_POS_LEFT", "2147483647"}, {"MorsePad_POS_TOP", "5"}});
    config.GetPosition(&child);
    EXPECT_EQ(child.geometry(), QRect(0, 37, 490, 185));
}

TEST(ConfigFonts, SizesAFontCannotHaveKeepTheDefault) {
    App();
    struct Case {
        const char* what;
        std::initializer_list<Key> keys;
        int points; // -1: pixel-sized
        int pixels; // -1: point-sized
        const char* charset;
    } cases[] = {
        {"size at the largest int", {{"p_FONT_SIZE", "2147483647"}}, 10, -1, "1"},
        {"height at the smallest int", {{"p_FONT_HEIGHT", "-2147483648"}}, 10, -1, "1"},
        {"height beyond a font", {{"p_FONT_HEIGHT", "100000"}}, 10, -1, "1"},
        {"charset beyond a byte", {{"p_FONT_CHARSET", "70000"}}, 10, -1, "1"},
        {"largest size taken", {{"p_FONT_SIZE", "512"}}, 512, -1, "1"},
        {"cell height taken as pixels", {{"p_FONT_HEIGHT", "30"}, {"p_FONT_CHARSET", "255"}}, -1, 30, "255"},
    };
    for (const Case& c : cases) {
        QTextEdit edit;
        edit.setObjectName("p");
        QFont font("Courier New");
        font.setPointSize(10);
        edit.setFont(font);
        TConfig config;
        Filled(config, c.keys);
        config.GetFont(&edit);
        EXPECT_EQ(edit.font().pointSize(), c.points) << c.what;
        EXPECT_EQ(edit.font().pixelSize(), c.pixels) << c.what;

        TConfig out;
        out.StoreFont(&edit);
        const int size = out.Value("p_FONT_SIZE").toInt();
        const int height = out.Value("p_FONT_HEIGHT").toInt();
        EXPECT_TRUE(size >= 1 && size <= 4096) << c.what << " size " << size;
        EXPECT_TRUE(height <= -1 && height >= -4096) << c.what << " height " << height;
        EXPECT_EQ(out.Value("p_FONT_CHARSET"), c.charset) << c.what;
    }
}

// A runaway history: every item is looked up once on the way in and once on the way out.
// (Its speed is measured in bench/config_store_bench.)
TEST(ConfigLongFiles, TwentyThousandHistoryItemsComeBackInOrder) {
    App();
    constexpr int kItems = 20000;
    QComboBox source;
    source.setObjectName("cbRemote");
    source.setEditable(true);
    for (int i = 0; i < kItems; ++i)
        source.addItem(QString("host%1.example").arg(i));
    source.setEditText("host7.example");

    QTemporaryDir dir;
    const QString path = dir.filePath("DALVO.CFG");
    {
        TConfig out;
        out.AddItem("CBREMOTE.2", "stays first"); // case-blind: the first line of a key is the one
        out.StoreText(&source);
        out.SaveConfig(path);
    }
    TConfig in;
    in.LoadConfig(path);
    EXPECT_EQ(in.Lines().size(), kItems + 1);
    EXPECT_EQ(in.Lines().first(), "cbRemote.2=host1.example");

    QComboBox restored;
    restored.setObjectName("cbRemote");
    restored.setEditable(true);
    in.GetText(&restored);
    ASSERT_EQ(restored.count(), kItems);
    EXPECT_EQ(restored.itemText(0), "host0.example");
    EXPECT_EQ(restored.itemText(kItems - 1), QString("host%1.example").arg(kItems - 1));
    EXPECT_EQ(restored.currentText(), "host7.example");
}

// The folder forbids the temporary file, the file may be written: the save writes in place.
// Where the folder allows it, the file is still replaced whole (a new file takes its name).
TEST(ConfigSave, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
    App();
    QTemporaryDir dir;
    const QString path = dir.filePath("DALVO.CFG");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("tbSpeed=12\r\n");
    }
    TConfig config;
    config.AddItem("tbSpeed", "25");

    const ino_t before = test_folders::InodeOf(path);
    config.SaveConfig(path);
    EXPECT_NE(test_folders::InodeOf(path), before) << "a writable folder gets an atomic replace";

    config.AddItem("tbSpeed", "30");
    ASSERT_TRUE(test_folders::LockFolderAround(dir.path(), path));
    const ino_t locked = test_folders::InodeOf(path);
    const bool saved = test_folders::RunAsOrdinaryUser([&] {
        try {
            config.SaveConfig(path);
            return true;
        } catch (const ConfigFileError&) {
            return false;
        }
    });
    test_folders::UnlockFolder(dir.path());
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadAll(path), "tbSpeed=30\r\n");
    EXPECT_EQ(test_folders::InodeOf(path), locked);
}
