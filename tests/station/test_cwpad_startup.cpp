// The pad window's first show, its tool buttons and the two-pass shut-down, on a temporary
// program folder with fake devices.
#include "config_file.h"
#include "pad_fixture.h"


#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextStream>
#include <QToolButton>

#include <stdexcept>

using namespace pad_testing;

using config_file::WriteConfig;

namespace {

// Reads the whole file as Latin-1 text so that tests can look for exact "key=value\r\n" lines. A
// file that cannot be opened gives an empty string, so every contains() check on it fails instead
// of the test stopping.
QString ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}


} // namespace

TEST(CwpadStartup, FirstStartWithoutConfigurationAppliesTheDefaults) {
    // A fresh temporary program folder with no DALVO.CFG, so every value checked below is a
    // built-in default. The timings follow the speed: at 12 wpm a dit is 1200 / 12 = 100 ms and a
    // dah three dits, 300 ms.
    PadStation s;
    cw::Tcwpad& pad = s.Start();

    EXPECT_EQ(pad.width(), cw::DEFAULT_WIDTH);
    EXPECT_EQ(pad.height(), cw::DEFAULT_HEIGHT);
    EXPECT_EQ(pad.SettingsForm->tbSpeed->value(), 12);
    EXPECT_EQ(pad.SettingsForm->tbDit->value(), 100);
    EXPECT_EQ(pad.SettingsForm->tbDah->value(), 300);
    EXPECT_TRUE(pad.SettingsForm->rbReset->isChecked());
    EXPECT_EQ(pad.AudioMethod, cw::RESET_AUDIO);
    EXPECT_EQ(pad.lMorselib->text(), s.Path("MORSE.LIB"));
    EXPECT_TRUE(pad.eComment->text().isEmpty()) << "a missing comment key empties the comment";
    EXPECT_TRUE(pad.Initialised);
    // Entry 3 of the loaded library reads "C", which shows that the MORSE.LIB beside the program
    // was read, as lMorselib says.
    EXPECT_EQ(cw::getShort(pad.MorseLib[3].Text), "C");
    EXPECT_TRUE(pad.StatData.Waveopen);
    EXPECT_EQ(pad.pProgress->maximum(), 5000);
    EXPECT_FALSE(pad.UDPConn->isVisible());
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(pad.Pcm.Tone.TonePeriod, 11) << "the tone table is built from the status panel's 1000 Hz";
}

TEST(CwpadStartup, ClosingWritesTheConfigurationAndTheNextStartRestoresIt) {
    const auto folder = std::make_unique<QTemporaryDir>();
    {
        // The first run changes values in several windows, then closes so that DALVO.CFG is
        // written; the checks read the raw file before a second station reads it back.
        PadStation s;
        cw::Tcwpad& pad = s.Start();
        pad.SettingsForm->tbSpeed->setValue(20);
        pad.SettingsForm->AdvancedBtnClick();
        pad.SettingsForm->cbAudio->setChecked(false);
        pad.Status->Volume->setValue(40);
        pad.eComment->setText("Hello there");
        pad.move(120, 80);
        pad.resize(600, 320);
        s.SetOwnCall("AB1CD");
        s.CloseWithoutKeying();

        EXPECT_FALSE(pad.isVisible());
        const QString cfg = ReadFile(s.Path("DALVO.CFG"));
        EXPECT_TRUE(cfg.contains("tbSpeed=20\r\n"));
        EXPECT_TRUE(cfg.contains("Volume=40\r\n"));
        EXPECT_TRUE(cfg.contains("eComment=Hello there\r\n"));
        EXPECT_TRUE(cfg.contains("lMorselib=" + s.Path("MORSE.LIB") + "\r\n"));
        EXPECT_TRUE(cfg.contains("cbCallSign.0=AB1CD\r\n"));

        // The same program folder, a new run.
        PadStation next;
        // The second station takes over the first one's folder, so it starts on the DALVO.CFG just
        // written rather than on an empty folder.
        next.folder.swap(s.folder);
        cw::Tcwpad& again = next.Start();
        EXPECT_EQ(again.SettingsForm->tbSpeed->value(), 20);
        // Not stored on its own here: the restored speed of 20 wpm gives 1200 / 20 = 60 ms, the
        // same rule that gives 100 ms at 12 wpm.
        EXPECT_EQ(again.SettingsForm->tbDit->value(), 60);
        EXPECT_FALSE(again.SettingsForm->cbAudio->isChecked());
        EXPECT_EQ(again.Status->Volume->value(), 40);
        EXPECT_EQ(again.eComment->text(), "Hello there");
        EXPECT_EQ(again.size(), QSize(600, 320));
        EXPECT_EQ(again.UDPConn->cbCallSign->currentText(), "AB1CD");
        EXPECT_EQ(again.windowTitle(), "Dalvo : AB1CD");
        EXPECT_TRUE(next.messages.empty());
        // The folders go back to their first owners, so each station ends with the folder it
        // created.
        next.folder.swap(s.folder);
    }
}

TEST(CwpadStartup, AValueThatDoesNotConvertIsReportedAndTheStartUpGoesOn) {
    // "fast" is not a number, so loading tbSpeed fails. Exactly one warning names the key, the
    // keys after it still load, and the slider keeps its 12 wpm default.
    PadStation s;
    WriteConfig(s.Path("DALVO.CFG"), {"tbSpeed=fast", "Volume=55", "eComment=Still here"});
    cw::Tcwpad& pad = s.Start();

    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].kind, cw::MessageKind::Warning);
    EXPECT_TRUE(s.messages[0].text.contains("tbSpeed"));
    EXPECT_TRUE(pad.Initialised);
    EXPECT_TRUE(pad.StatData.Waveopen);
    EXPECT_EQ(pad.Status->Volume->value(), 55) << "the windows after the bad value still load";
    EXPECT_EQ(pad.eComment->text(), "Still here");
    EXPECT_EQ(pad.SettingsForm->tbDit->value(), 100) << "timings follow the speed slider's 12 wpm";
    EXPECT_EQ(pad.SettingsForm->tbDah->value(), 300);
}

TEST(CwpadStartup, AStoredRemotePortOutOfRangeIsReportedAndTheDefaultKept) {
    const struct {
        const char* stored;
        const char* reported;
    } cases[] = {{"-7", "'-7' is out of range for sePort (0 to 65535)"},
                 {"78900", "'78900' is out of range for sePort (0 to 65535)"},
                 {"port", "'port' is not a valid integer value for sePort"}};
    // Each case gets its own station and folder, so the message count is per case. sePort takes 0
    // to 65535: -7 and 78900 fall outside it, and "port" is not an integer at all. Each case keeps
    // the default 7890, and the keys written after sePort still load.
    for (const auto& c : cases) {
        PadStation s;
        WriteConfig(s.Path("DALVO.CFG"), {"cbRemote.0=reflector.example", QString("sePort=") + c.stored,
                                          "cbCallSign.0=AB1CD", "sbChannel=1234"});
        cw::Tcwpad& pad = s.Start();
        ASSERT_EQ(s.messages.size(), 1u) << c.stored;
        EXPECT_EQ(s.messages[0].kind, cw::MessageKind::Warning);
        // The warning lists the failed keys after a fixed heading, so only its end is compared
        // with the expected line.
        EXPECT_TRUE(s.messages[0].text.endsWith(QString("keep their defaults:\n") + c.reported))
            << s.messages[0].text.toStdString();
        EXPECT_EQ(pad.UDPConn->sePort->value(), 7890) << c.stored;
        EXPECT_EQ(pad.UDPConn->cbCallSign->currentText(), "AB1CD") << "the controls after it still load";
        EXPECT_EQ(pad.UDPConn->sbChannel->value(), 1234);
    }
}

// A text the user emptied is stored empty: the old comment, reflector and call sign do not
// come back at the next start (the comment would go out with every status again).
TEST(CwpadStartup, TextsTheUserEmptiedStayEmptyAtTheNextStart) {
    PadStation s;
    // Two history entries are stored for each combo box, so the test can tell the current text
    // from the list that stays behind.
    WriteConfig(s.Path("DALVO.CFG"),
                {"eComment=Gone fishing", "cbRemote.1=reflector.example", "cbRemote.0=reflector.example",
                 "cbCallSign.1=AB1CD", "cbCallSign.0=AB1CD", "cbOVCallsign.0=AB1CD"});
    cw::Tcwpad& pad = s.Start();
    ASSERT_EQ(pad.eComment->text(), "Gone fishing");
    ASSERT_EQ(pad.UDPConn->cbRemote->currentText(), "reflector.example");
    pad.eComment->clear();
    pad.UDPConn->cbRemote->setEditText("");
    pad.UDPConn->cbCallSign->setEditText("");
    pad.UDPConn->cbOVCallsign->setEditText("");
    // Closing writes the emptied current texts. The next start must show them empty, not fall back
    // to the first history item.
    s.CloseWithoutKeying();

    PadStation next;
    next.folder.swap(s.folder);
    cw::Tcwpad& again = next.Start();
    EXPECT_EQ(again.eComment->text(), "");
    EXPECT_EQ(again.UDPConn->cbRemote->currentText(), "");
    // The emptied current text does not clear the stored list: item 0 is still the reflector.
    EXPECT_EQ(again.UDPConn->cbRemote->itemText(0), "reflector.example") << "the history stays";
    EXPECT_EQ(again.UDPConn->cbCallSign->currentText(), "");
    EXPECT_EQ(again.UDPConn->cbOVCallsign->currentText(), "");
    // The title is built from the own call, so an empty call leaves only the prefix and the
    // separator.
    EXPECT_EQ(again.windowTitle(), "Dalvo : ");
    EXPECT_TRUE(next.messages.empty());
    next.folder.swap(s.folder);
}

// A real start-up box runs its own event loop: the device's open notice and the break-in
// timer's first tick come while it shows. The keying loop must not start inside it, or the
// first show would never return and the window would never be mapped.
TEST(CwpadStartup, AStartUpWarningLeavesTheKeyingLoopToTheMainEventLoop) {
    // "abc" cannot be a volume, so showing the window brings up one warning box. The hook below
    // runs inside that box and does what arrives while it is open: the device's open notice, a
    // break-in tick, and whatever events that tick posted.
    PadStation s;
    WriteConfig(s.Path("DALVO.CFG"), {"Volume=abc", "eComment=Keep this"});
    s.whileMessageShows = [&s] {
        s.wave.deliverNotices();       // the device reports open
        s.pad->Button1Click();         // the break-in timer ticks
        QApplication::processEvents(); // and whatever that tick posted runs, inside the box
    };
    bool loopRanInsideABox = false;
    int sleeps = 0;
    bool windowShownWhileKeying = false;
    // Each sleep is one pass of the keying loop. If any sleep happens while a box is open, the
    // loop ran inside the box; setting Closing ends it so the test can fail instead of hanging.
    // Otherwise sleeps 10 to 109 hold the key, one 100-pass mark, and the 500th sleep asks the
    // window to close.
    s.clock.onSleep = [&](unsigned) {
        if (s.openMessageBoxes > 0) {
            loopRanInsideABox = true;
            s.pad->StatData.Closing = true; // end it, so that the test can report
            return;
        }
        windowShownWhileKeying = s.pad->isVisible();
        ++sleeps;
        s.downArrow.down = sleeps >= 10 && sleeps < 110; // one mark of 100 ms
        if (sleeps == 500)
            s.pad->close();
    };
    s.Create();
    s.pad->show();
    s.whileMessageShows = nullptr;

    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].kind, cw::MessageKind::Warning);
    EXPECT_TRUE(s.messages[0].text.contains("Volume"));
    // Until the box has closed, nothing has started the keying loop.
    EXPECT_FALSE(loopRanInsideABox);
    EXPECT_FALSE(s.pad->InputStarted);

    s.FocusPad();
    // Only this tick, from the main event loop, starts the loop. processEvents returns after the
    // close at sleep 500 ends the loop.
    s.pad->Button1Click(); // the next tick, from the main event loop
    QApplication::processEvents();
    EXPECT_FALSE(loopRanInsideABox);
    EXPECT_TRUE(windowShownWhileKeying);
    EXPECT_EQ(s.wave.writes.size(), 1u) << "the key sounded";
    EXPECT_EQ(s.pad->StatData.Count, 1) << "and its character was decoded";
    s.wave.deliverNotices(); // the close notice closes the window, which stores the settings
    EXPECT_FALSE(s.pad->isVisible());
    const QString cfg = ReadFile(s.Path("DALVO.CFG"));
    // The volume that failed to load is stored as its default, 15, not as the bad text. The
    // comment loaded after it is stored unchanged.
    EXPECT_TRUE(cfg.contains("Volume=15\r\n")) << "the volume that did not convert keeps its default";
    EXPECT_TRUE(cfg.contains("eComment=Keep this\r\n"));
}

// A copied program folder: its DALVO.CFG names the library of a folder that is gone. The
// station says which path failed, takes the MORSE.LIB beside it, and keys with it.
TEST(CwpadStartup, AStoredLibraryThatIsGoneFallsBackToTheOneBesideTheProgram) {
    PadStation s;
    // A library whose entry 13 decodes three short elements ("111") as S. It is written raw,
    // sizeof(lib) bytes, beside the program, so the fallback has a library with S in it.
    cw::Morse_Library lib = TestLibrary();
    cw::setShort(lib[13].Text, "S");
    cw::setShort(lib[13].Symbol, "111");
    cw::setShort(lib[13].Response, "S");
    {
        QFile beside(s.Path("MORSE.LIB"));
        ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
        beside.write(reinterpret_cast<const char*>(&lib), sizeof(lib));
    }
    const QString gone = "/no/such/folder/stationA/MORSE.LIB";
    WriteConfig(s.Path("DALVO.CFG"), {"lMorselib=" + gone});
    cw::Tcwpad& pad = s.Start();

    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].caption, "DALVO");
    // One box names the failed stored path and the reason, then the path used instead.
    EXPECT_EQ(s.messages[0].text, "Error Reading Morse Library File \"" + gone +
                                      "\": its folder does not exist.\nThe library beside the program, \"" +
                                      s.Path("MORSE.LIB") + "\", is used instead.");
    EXPECT_TRUE(pad.Initialised);
    EXPECT_TRUE(pad.StatData.Waveopen);
    EXPECT_EQ(pad.lMorselib->text(), s.Path("MORSE.LIB"));

    s.SetOwnCall("AB1CD");
    s.FocusPad();
    s.StartLoop();
    s.Gap(200);
    // Each dit is a 100 ms mark and a 100 ms space. The extra Gap(200) after each letter makes a
    // 300 ms break, which ends the letter. "\tTEST" shows that the fallback library, with its S,
    // was used.
    const auto dit = [&s] { s.Key(100); s.Gap(100); };
    s.Key(300); // T
    s.Gap(300);
    dit(); // E
    s.Gap(200);
    dit(); dit(); dit(); // S
    s.Gap(200);
    s.Key(300); // T
    s.Gap(300);
    EXPECT_TRUE(s.PadText().endsWith("\tTEST")) << s.PadText().toStdString();

    // The first close only stops the loop. Finish lets it end, and the device's close notice then
    // closes the window, which stores the settings.
    pad.close(); // refused while the device is open: the loop ends and closes it
    pad.Loop.Finish();
    s.wave.deliverNotices();
    EXPECT_FALSE(pad.isVisible());
    // The stored path is now the fallback, so the next start finds it at once.
    EXPECT_EQ(config_file::ReadConfig(s.Path("DALVO.CFG")).value("lMorselib"), s.Path("MORSE.LIB"))
        << "the next start finds the library that was used";
}

TEST(CwpadStartup, ALibraryThatCannotBeReadAnywhereStopsTheStartUpButTheWindowStillCloses) {
    // Both libraries fail: the stored path's folder does not exist, and the file beside the
    // program is five bytes, shorter than the size the message gives. One box lists both failures
    // in order.
    PadStation s;
    {
        QFile beside(s.Path("MORSE.LIB"));
        ASSERT_TRUE(beside.open(QIODevice::WriteOnly | QIODevice::Truncate));
        beside.write("short");
    }
    WriteConfig(s.Path("DALVO.CFG"),
                {"lMorselib=" + s.Path("missing/MORSE.LIB"), "eComment=Keep this", "cwpad_POS_WIDTH=640"});
    cw::Tcwpad& pad = s.Start();

    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text, "Error Reading Morse Library File \"" + s.Path("missing/MORSE.LIB") +
                                      "\": its folder does not exist.\nError Reading Morse Library File \"" +
                                      s.Path("MORSE.LIB") + "\": it is shorter than a library of 214354 bytes.");
    EXPECT_EQ(s.messages[0].caption, "DALVO");
    EXPECT_FALSE(pad.Initialised);
    EXPECT_FALSE(s.wave.isOpen());
    // With no library, start-up stops before the device opens and before the sample buffers are
    // allocated.
    EXPECT_FALSE(pad.Pcm.BuffersAllocated());

    pad.close();
    EXPECT_FALSE(pad.isVisible()) << "without a wave device the close passes at once";
    EXPECT_TRUE(QFileInfo::exists(s.Path("DALVO.CFG")));
    const QString cfg = ReadFile(s.Path("DALVO.CFG"));
    // The file is still written on close, with the stored values kept rather than overwritten by
    // the defaults of a start-up that did not finish.
    EXPECT_TRUE(cfg.contains("lMorselib=" + s.Path("missing/MORSE.LIB"))) << "nothing was loaded instead";
    EXPECT_TRUE(cfg.contains("eComment=Keep this\r\n")) << "the stored comment is not lost";
    EXPECT_TRUE(cfg.contains("cwpad_POS_WIDTH=640\r\n")) << "nor the stored window size";
}

TEST(CwpadStartup, AFailedWaveOpenShowsTheErrorAndCloses) {
    PadStation s;
    WriteConfig(s.Path("DALVO.CFG"), {"eComment=Keep this", "MorsePad_FONT_SIZE=14"});
    s.wave.openResult = cw::MMSYSERR_BADDEVICEID;
    s.wave.openFailureText = "ALSA: Couldn't open audio device: No such file or directory";
    cw::Tcwpad& pad = s.Start();

    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].kind, cw::MessageKind::Error);
    const QStringList lines = s.messages[0].text.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Wave Device ID out of range") << "the multimedia error text comes first";
    EXPECT_EQ(lines[2], "The sound output could not be opened: ALSA: Couldn't open audio device: No such file "
                        "or directory.");
    EXPECT_TRUE(lines[3].contains("SDL_AUDIODRIVER=dummy"));
    // The window closes itself after the error, but only when events are processed.
    QApplication::processEvents();
    EXPECT_FALSE(pad.isVisible());
    const QString cfg = ReadFile(s.Path("DALVO.CFG"));
    EXPECT_TRUE(cfg.contains("eComment=Keep this\r\n")) << "the stored comment is not lost";
    EXPECT_TRUE(cfg.contains("MorsePad_FONT_SIZE=14\r\n")) << "nor the pad's font";
}

TEST(CwpadStartup, TheLoopingMethodIsTestedAndItsCountShown) {
    PadStation s;
    // The looping audio method is chosen in the stored settings. When the device ends the loop at
    // once, the count shown is 1.
    WriteConfig(s.Path("DALVO.CFG"), {"rbLoop=1", "rbReset=0"});
    s.wave.finishOnBreakLoop = true; // the device ends the loop at once
    cw::Tcwpad& pad = s.Start();

    EXPECT_EQ(pad.AudioMethod, cw::LOOP_AUDIO);
    EXPECT_EQ(pad.SettingsForm->pLoop->text(), "1");

    // A second station whose device never ends the loop shows a count of 151. The method is not
    // changed back because of it.
    PadStation never;
    WriteConfig(never.Path("DALVO.CFG"), {"rbLoop=1", "rbReset=0"});
    cw::Tcwpad& stuck = never.Start();
    EXPECT_EQ(stuck.AudioMethod, cw::LOOP_AUDIO) << "the method stays looping whatever the count";
    EXPECT_EQ(stuck.SettingsForm->pLoop->text(), "151");
}

TEST(CwpadStartup, ASecondShowRunsNoStartUpStep) {
    // Hiding and showing the window again keeps the same settings window, store and typed text,
    // and brings no message.
    PadStation s;
    cw::Tcwpad& pad = s.Start();
    cw::TSettingsForm* settings = pad.SettingsForm;
    cw::TConfig* config = pad.Config;
    pad.eComment->setText("typed");

    pad.hide();
    pad.show();

    EXPECT_EQ(pad.SettingsForm, settings);
    EXPECT_EQ(pad.Config, config);
    EXPECT_EQ(pad.eComment->text(), "typed");
    EXPECT_TRUE(s.messages.empty());
}

TEST(CwpadStartup, AHostOnTheCommandLineOnlyShowsTheConnectWindow) {
    PadStation s;
    // A host given on the command line only fills in and shows the connect window: disconnect
    // stays checked and no connection is made.
    cw::Tcwpad& pad = s.Start("reflector.example");

    EXPECT_TRUE(pad.UDPConn->isVisible());
    EXPECT_EQ(pad.UDPConn->cbRemote->currentText(), "reflector.example");
    EXPECT_TRUE(pad.UDPConn->bDisconnect->isChecked());
    EXPECT_FALSE(pad.Connected);
    EXPECT_FALSE(pad.UDPConn->cbCallSign->currentText().isEmpty())
        << "an empty call sign becomes the address";
}

TEST(CwpadStartup, ClosingWhileTheLoopRunsTakesTwoPasses) {
    // The key is held, so a tone is queued when the close comes during the 20th sleep. That close
    // is refused: the window stays visible while Closing is set, and the loop ends.
    PadStation s;
    cw::Tcwpad& pad = s.Start();
    s.FocusPad();
    s.downArrow.down = true; // a tone is queued when the close comes
    int sleeps = 0;
    bool firstCloseRefused = false;
    s.clock.onSleep = [&](unsigned) {
        if (++sleeps == 20) {
            pad.close();
            firstCloseRefused = pad.isVisible() && pad.StatData.Closing;
        }
    };

    pad.Button1Click();
    QApplication::processEvents(); // the loop runs until the close request
    s.clock.onSleep = nullptr;

    EXPECT_TRUE(firstCloseRefused);
    ASSERT_EQ(s.wave.writes.size(), 1u) << "the held key's tone was queued";
    EXPECT_EQ(s.wave.closeCalls, 1);
    // The device is closed once, and the queued tone is emptied so that it can close. No settings
    // are written while the window stays open.
    EXPECT_TRUE(s.wave.queued.empty()) << "the queued tone was stopped so that the device closes";
    EXPECT_TRUE(pad.isVisible());
    EXPECT_FALSE(QFileInfo::exists(s.Path("DALVO.CFG")));

    // The close notice repeats the close, which now goes through: the device is marked closed and
    // DALVO.CFG is written.
    s.wave.deliverNotices(); // the close notice closes the window again
    EXPECT_FALSE(pad.isVisible());
    EXPECT_FALSE(pad.StatData.Waveopen);
    EXPECT_TRUE(QFileInfo::exists(s.Path("DALVO.CFG")));
}

TEST(CwpadStartup, ADeviceThatWillNotCloseStillLetsTheWindowClose) {
    // The device answers every close with still-playing. The window still closes after the second
    // attempt, and the settings are written.
    PadStation s;
    cw::Tcwpad& pad = s.Start();
    s.wave.closeResult = cw::WAVERR_STILLPLAYING;
    pad.close();
    pad.Button1Click();
    // The first processEvents enters the loop. The second delivers what follows the refused close,
    // and the close call is made again.
    QApplication::processEvents(); // loop entry, then the stand-in for the close notice
    QApplication::processEvents();

    EXPECT_EQ(s.wave.closeCalls, 2);
    EXPECT_FALSE(pad.isVisible());
    EXPECT_TRUE(QFileInfo::exists(s.Path("DALVO.CFG")));
}

TEST(CwpadStartup, AFailureInsideAPassIsReportedOnceAndEndsTheLoop) {
    // An exception from the third pass's sleep is caught, shown in one box, and ends the loop as a
    // close does. The device is closed once, and its notice then closes the window.
    PadStation s;
    cw::Tcwpad& pad = s.Start();
    int sleeps = 0;
    s.clock.onSleep = [&](unsigned) {
        if (++sleeps == 3)
            throw std::runtime_error("serial port vanished");
    };
    pad.Button1Click();
    QApplication::processEvents();
    s.clock.onSleep = nullptr;

    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_TRUE(s.messages[0].text.contains("serial port vanished"));
    EXPECT_TRUE(pad.StatData.Closing);
    EXPECT_EQ(s.wave.closeCalls, 1);
    s.wave.deliverNotices();
    EXPECT_FALSE(pad.isVisible());
}

TEST(CwpadToolButtons, HelpOpensThePageAndSaysWhyWhenItCannot) {
    // With no Help.htm, the shell is not called and a box says the file is missing. An empty file
    // is enough for the shell to be called, with the program folder as its directory.
    PadStation s;
    cw::Tcwpad& pad = s.Start();
    pad.sbHelp->click();
    EXPECT_TRUE(s.shell.calls.empty());
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text, "Cannot open the help page " + s.Path("Help.htm") + "\nThere is no such file.");

    QFile help(s.Path("Help.htm"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    pad.sbHelp->click();
    ASSERT_EQ(s.shell.calls.size(), 1u);
    EXPECT_EQ(s.shell.calls[0].fileName, s.Path("Help.htm"));
    EXPECT_EQ(s.shell.calls[0].defaultDir, s.folder->path());
    EXPECT_EQ(s.messages.size(), 1u);

    // When the shell reports failure, both the help page and the web page give a box that mentions
    // a web browser, so messages 1 and 2 belong to these two clicks.
    s.shell.result = false; // no desktop handler
    pad.sbHelp->click();
    pad.SpeedButton1->click();
    ASSERT_EQ(s.messages.size(), 3u);
    EXPECT_TRUE(s.messages[1].text.startsWith("Cannot open the help page " + s.Path("Help.htm") + "\n"));
    EXPECT_TRUE(s.messages[2].text.startsWith("Cannot open the web page http://"));
    for (const auto& m : {s.messages[1], s.messages[2]})
        EXPECT_TRUE(m.text.contains("web browser")) << m.text.toStdString();
}

TEST(CwpadToolButtons, LibraryButtonStartsTheEditorWithoutLookingForIt) {
    // The editor is run through the shell without checking that "kesp" exists, and a failed shell
    // call shows no box.
    PadStation s;
    cw::Tcwpad& pad = s.Start();
    s.shell.result = false;
    pad.sbLibrary->click();
    ASSERT_EQ(s.shell.calls.size(), 1u);
    EXPECT_EQ(s.shell.calls[0].fileName, s.Path("kesp"));
    EXPECT_TRUE(s.messages.empty());
}

// Without an icon theme (as on a bare window manager) every tool button still shows a picture
// of its own; none is a letter or another button's picture.
TEST(CwpadToolButtons, EachToolButtonShowsAnIconOfItsOwn) {
    const QString theme = QIcon::themeName();
    // The icon theme is set to one that does not exist only while the window is built, then
    // restored so later tests see the theme they had.
    QIcon::setThemeName("no-such-theme");
    PadStation s;
    cw::Tcwpad& pad = s.Create();
    QIcon::setThemeName(theme);
    const QToolButton* buttons[] = {pad.sbConnect, pad.sbCallsign, pad.SpeedButton1, pad.sbOpenFile,
                                    pad.sbPrint,   pad.sbFont,     pad.sbSettings,   pad.sbStatus,
                                    pad.sbHelp,    pad.sbLibrary};
    // Each button's icon is drawn at 16 by 16 and compared with every icon drawn before it, so two
    // buttons drawing the same picture fail.
    std::vector<QImage> pictures;
    for (const QToolButton* b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        ASSERT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        const QImage picture = b->icon().pixmap(16, 16).toImage();
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << "looks like another button";
        pictures.push_back(picture);
    }
}

TEST(CwpadToolButtons, WindowButtonsShowTheirWindows) {
    // Each button shows its window, and the speed button passes an http address to the shell.
    PadStation s;
    cw::Tcwpad& pad = s.Start();
    pad.sbStatus->click();
    pad.sbSettings->click();
    pad.sbConnect->click();
    EXPECT_TRUE(pad.Status->isVisible());
    EXPECT_TRUE(pad.SettingsForm->isVisible());
    EXPECT_TRUE(pad.UDPConn->isVisible());
    pad.SpeedButton1->click();
    ASSERT_EQ(s.shell.calls.size(), 1u);
    EXPECT_TRUE(s.shell.calls[0].fileName.startsWith("http://"));
}

TEST(CwpadStartup, ACallSignTypedIntoTheConnectWindowIsUpperCase) {
    PadStation s;
    // The connect window is made active and the call sign box given focus, so the key clicks reach
    // it. Lower-case typing shows in upper case, and the pad's title follows the call at once.
    cw::Tcwpad& pad = s.Start();
    pad.sbConnect->click();
    QApplication::setActiveWindow(pad.UDPConn);
    pad.UDPConn->cbCallSign->setFocus();

    QTest::keyClicks(pad.UDPConn->cbCallSign, "dl1abc");

    EXPECT_EQ(pad.UDPConn->cbCallSign->currentText(), "DL1ABC");
    EXPECT_EQ(pad.windowTitle(), "Dalvo : DL1ABC");
}
