// The station's windows and what their places and the pad's font become across a start and a
// close: fake devices, a temporary program folder, the real windows under the offscreen
// platform. (The same under a real window manager: test_placement_under_wm.)
#include "config_file.h"
#include "pad_fixture.h"

#include <QFileInfo>
#include <QMap>

using namespace pad_testing;

using config_file::WriteConfig;
using config_file::ReadConfig;

// Windows that stay closed keep the place the file gave them; windows that never had one
// store none, so the window system places them when they first open.
TEST(StationWindowPlaces, WindowsThatStayClosedKeepTheirStoredPlaceOrStoreNone) {
    PadStation s;
    WriteConfig(s.Path("DALVO.CFG"), {"SettingsForm_POS_LEFT=310", "SettingsForm_POS_TOP=120", "Status_POS_LEFT=40",
                                      "Status_POS_TOP=300"});
    s.Start();
    s.CloseWithoutKeying();

    const QMap<QString, QString> cfg = ReadConfig(s.Path("DALVO.CFG"));
    EXPECT_EQ(cfg.value("SettingsForm_POS_LEFT"), "310");
    EXPECT_EQ(cfg.value("SettingsForm_POS_TOP"), "120");
    EXPECT_EQ(cfg.value("Status_POS_LEFT"), "40");
    EXPECT_EQ(cfg.value("Status_POS_TOP"), "300");
    for (const char* never : {"UDPConn", "CallList"}) {
        EXPECT_FALSE(cfg.contains(QString(never) + "_POS_LEFT")) << never;
        EXPECT_FALSE(cfg.contains(QString(never) + "_POS_TOP")) << never;
        EXPECT_TRUE(cfg.contains(QString(never) + "_POS_WIDTH")) << never;
    }
    EXPECT_TRUE(cfg.contains("cwpad_POS_LEFT")) << "the shown main window stores its place";
}

// Values no font or screen can have, as a damaged file may hold them: the start takes the
// defaults, and the close (which the sanitizer build checks for overflow) writes sane values.
TEST(StationWindowPlaces, ExtremeFontSizeAndPlaceKeepTheDefaultsAndCloseCleanly) {
    PadStation s;
    WriteConfig(s.Path("DALVO.CFG"), {"MorsePad_FONT_SIZE=2147483647", "MorsePad_FONT_HEIGHT=-2147483648",
                                      "UDPConn_POS_TOP=2147483647", "UDPConn_POS_LEFT=2147483647",
                                      "cwpad_POS_TOP=2147483647"});
    cw::Tcwpad& pad = s.Start();
    EXPECT_EQ(pad.MorsePad->font().pointSize(), 10);
    pad.UDPConn->show(); // a window that shows at the default place the file could not change
    const QPoint connectPlace = pad.UDPConn->pos();
    s.CloseWithoutKeying();
    EXPECT_TRUE(s.messages.empty());

    const QMap<QString, QString> cfg = ReadConfig(s.Path("DALVO.CFG"));
    EXPECT_EQ(cfg.value("MorsePad_FONT_SIZE"), "10");
    const int height = cfg.value("MorsePad_FONT_HEIGHT").toInt();
    EXPECT_TRUE(height < 0 && height > -100) << height;
    EXPECT_EQ(cfg.value("UDPConn_POS_LEFT"), QString::number(connectPlace.x()));
    EXPECT_EQ(cfg.value("UDPConn_POS_TOP"), QString::number(connectPlace.y()));
    EXPECT_NE(cfg.value("cwpad_POS_TOP"), "2147483647");
}
