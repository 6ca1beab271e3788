// The pad window's file buttons and layout on the real window under the offscreen platform:
// another library or a text file through the open button, printing to a PDF read back with
// pdftotext, the font dialog, the dialogs ending a sounding element, and the layout numbers.
#include "pad_fixture.h"

#include "station/engine/text_records.h"

#include "config_file.h"
#include "modal_dialogs.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>

#include <sys/stat.h>

using namespace pad_testing;

namespace {

// Fixture for the file, print, font and layout tests. It starts a fresh PadStation with own call
// AB1CD for each test. It also makes the pad's file dialog a Qt-drawn one, so Open can reach the
// dialog's child widgets.
class PadFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.Start();
        s.SetOwnCall("AB1CD");
        // A native file dialog has no Qt child widgets, so the "fileNameEdit" field that Open
        // fills in would not be found.
        s.pad->dFileOpen->setOption(QFileDialog::DontUseNativeDialog);
    }
    cw::Tcwpad& pad() { return *s.pad; }

    // Creates the parent folders first, so names with a folder part such as "old.LIB/notes.txt"
    // work. QFile's WriteOnly mode truncates an existing file, so rewriting a name leaves none of
    // its earlier bytes. The file is closed when f goes out of scope, before the caller opens it.
    // A failed open is only reported as a test failure; the path is returned either way.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = s.Path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The handler is set up before the click because the click opens the dialog modally. The
    // handler both selects the file and types the path into the name field, then accepts, so the
    // pad receives exactly this path.
    void Open(const QString& path) {
        WhenModal<QFileDialog>([path](QFileDialog& d) {
            d.selectFile(path);
            if (auto* name = d.findChild<QLineEdit*>("fileNameEdit"))
                name->setText(path); // as typed, whatever the list still has selected
            static_cast<QDialog&>(d).accept();
        });
        pad().sbOpenFile->click();
    }
    // Gives the newest recorded message box text, or a null QString when none was shown. An empty
    // list therefore makes a comparison fail instead of reading past the end.
    QString LastMessage() const { return s.messages.empty() ? QString() : s.messages.back().text; }

    PadStation s;
};

// A sent file appears after the own-call header "DE  AB1CD:\t", a blank line, "SENDING TEXT: " and
// another blank line. A short file raises no message box.
TEST_F(PadFilesTest, ATextFileIsShownAfterItsHeading) {
    Open(WriteFile("abc.txt", "ABC"));
    EXPECT_TRUE(s.messages.empty());
    EXPECT_TRUE(s.PadText().endsWith("\n\nSENDING TEXT: \n\nABC")) << s.PadText().toStdString();
    EXPECT_TRUE(s.PadText().contains("DE  AB1CD:\t"));
}

// Checks the limit on both sides. 10240 bytes is shown whole with no box. 10241 bytes (10240 'b'
// plus 'c') loses the 'c' and raises exactly one LARGE_TEXT_MESSAGE box. The pad is cleared
// between the two runs so the first file's text cannot satisfy the second run's checks.
TEST_F(PadFilesTest, AnUnlinkedFileShowsItsFirst10240BytesAndSaysWhenItWasCut) {
    Open(WriteFile("exact.txt", QByteArray(10240, 'a')));
    EXPECT_TRUE(s.PadText().endsWith("SENDING TEXT: \n\n" + QString(10240, 'a')));
    EXPECT_TRUE(s.messages.empty()) << "a file of exactly 10240 bytes is whole";

    pad().MorsePad->clear();
    Open(WriteFile("long.txt", QByteArray(10240, 'b') + "c"));
    EXPECT_TRUE(s.PadText().endsWith(QString(10240, 'b')));
    EXPECT_FALSE(s.PadText().contains('c'));
    ASSERT_EQ(s.messages.size(), 1u) << "the file was cut, linked or not";
    EXPECT_EQ(LastMessage(), cw::LARGE_TEXT_MESSAGE);
}

// Only the file's own name decides whether it is a library, so a ".txt" file inside a folder
// ending ".LIB" is sent as text.
TEST_F(PadFilesTest, ATextFileInAFolderNamedLikeALibraryIsStillText) {
    Open(WriteFile("old.LIB/notes.txt", "HI"));
    EXPECT_TRUE(s.PadText().endsWith("HI"));
    EXPECT_TRUE(s.messages.empty());
}

// The library file is the raw bytes of a whole Morse_Library, with record 1's Response changed to
// "X". "Taken" is proved by the pad's MorseLib holding that "X". "Remembered" is proved by
// lMorselib showing the file's path.
TEST_F(PadFilesTest, AGoodLibraryIsTakenAndRemembered) {
    cw::Morse_Library lib = TestLibrary();
    cw::setShort(lib[1].Response, "X");
    const QString path =
        WriteFile("other.lib", QByteArray(reinterpret_cast<const char*>(&lib), sizeof(lib)));
    Open(path);
    EXPECT_EQ(LastMessage(), "Loaded Morse Library OK");
    EXPECT_EQ(s.messages.back().caption, "DALVO");
    EXPECT_EQ(cw::getShort(pad().MorseLib[1].Response), "X");
    EXPECT_EQ(pad().lMorselib->text(), path);
}

// Three bad files are tried: the first 1000 bytes of a library, a full-size library whose record 0
// Symbol is "1" instead of "0", and that same library with 500 extra bytes. Each must raise an
// error naming the file and its reason. Each must also leave the library in use (record 0 "0",
// record 1 "E") and the shown path unchanged.
TEST_F(PadFilesTest, ABadLibraryLeavesTheOneInUse) {
    const QString before = pad().lMorselib->text();
    cw::Morse_Library noSpace = TestLibrary();
    cw::setShort(noSpace[0].Symbol, "1");
    const QByteArray whole(reinterpret_cast<const char*>(&noSpace), sizeof(noSpace));
    const struct {
        QByteArray bytes;
        QString why;
    } cases[] = {{whole.left(1000), "it is shorter than a library of 214354 bytes."},
                 {whole, "it is no Morse definition library (its first record is not the space record)."},
                 {whole + QByteArray(500, 'z'), "its first record is not the space record"}};
    for (const auto& [bytes, why] : cases) {
        s.messages.clear();
        const QString bad = WriteFile("bad.lib", bytes);
        Open(bad);
        EXPECT_TRUE(LastMessage().startsWith("Error Reading Morse Library File \"" + bad + "\": "))
            << LastMessage().toStdString();
        EXPECT_TRUE(LastMessage().contains(why)) << LastMessage().toStdString();
        // The byte count in the failure output tells which of the three cases failed.
        EXPECT_EQ(cw::getShort(pad().MorseLib[0].Symbol), "0") << bytes.size();
        EXPECT_EQ(cw::getShort(pad().MorseLib[1].Response), "E");
        EXPECT_EQ(pad().lMorselib->text(), before);
    }
}

// Opening a named pipe for reading blocks until a writer appears. The file must therefore be
// refused on its type, before it is read, with one message and no heading in the pad.
TEST_F(PadFilesTest, APipeIsRefusedWithoutWaiting) {
    const QString fifo = s.Path("pipe.txt");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    pad().SendTextFile(fifo); // the file dialog would not offer it; a typed path could
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_TRUE(LastMessage().contains("not a regular file"));
    EXPECT_EQ(s.PadText(), "") << "no heading for a file that is not sent";
}

// Runs pdftotext with -layout, writing to standard output ("-"). It waits up to 20 seconds and
// returns an empty string if the run does not finish, so the checks fail instead of hanging.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pad's own printer is set to PDF output first. The print dialog's "filename" field is also
// set, when the dialog has one, then the dialog is accepted. Counting all 300 'W's shows that an
// over-long line is wrapped rather than clipped at the page edge.
TEST_F(PadFilesTest, ThePadPrintsToAPdfThatHoldsItsLines) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    pad().MorsePad->setPlainText("14:05  DE  AB1CD:\tCQ CQ\nSECOND LINE\n" + QString(300, 'W'));
    const QString pdf = s.Path("pad.pdf");
    QPrinter& printer = pad().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    WhenModal<QPrintDialog>([pdf](QPrintDialog& d) {
        // The dialog's own file field is what a user would type the PDF's name into.
        if (auto* name = d.findChild<QLineEdit*>("filename"))
            name->setText(pdf);
        d.accept();
    });
    pad().sbPrint->click();
    EXPECT_TRUE(s.messages.empty()) << LastMessage().toStdString();
    const QString text = PdfText(pdf);
    // simplified() turns the tab and the double blanks into single spaces, so "14:05  DE
    // AB1CD:\tCQ CQ" reads "14:05 DE AB1CD: CQ CQ".
    EXPECT_TRUE(text.simplified().startsWith("14:05 DE AB1CD: CQ CQ")) << text.toStdString();
    EXPECT_TRUE(text.contains("CQ CQ"));
    EXPECT_TRUE(text.contains("SECOND LINE"));
    EXPECT_EQ(text.count('W'), 300) << "a long line is printed whole, over several printed lines";
    EXPECT_LT(text.indexOf("CQ CQ"), text.indexOf("SECOND LINE"));
}

QString WithoutBlanks(QString text) {
    text.remove(QRegularExpression("\\s"));
    return text;
}

// Calls PrintPad directly with no dialog; an empty return means the print succeeded.
TEST_F(PadFilesTest, ALineOfAWholeReceivedFileIsPrintedWholeAndWrapped) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    // A received file used to come in as one pad line; its fitting to the page was quadratic.
    const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString longLine;
    // The 36-character alphabet is repeated 278 times, giving 10008 characters, then cut to
    // exactly 10000.
    while (longLine.size() < 10000)
        longLine += alphabet;
    longLine.truncate(10000);
    const QString words = "CQ CQ DE AB1CD PSE K " + QString("WORDS STAY WHOLE ").repeated(20);
    pad().MorsePad->setPlainText(longLine + "\n" + words);
    const QString pdf = s.Path("long.pdf");
    pad().Printer().setOutputFormat(QPrinter::PdfFormat);
    pad().Printer().setOutputFileName(pdf);
    ASSERT_EQ(pad().PrintPad(pad().Printer()), "");

    const QString text = PdfText(pdf);
    // With all whitespace removed, the comparison holds only if every character was printed once,
    // in order, wherever the lines were broken.
    EXPECT_EQ(WithoutBlanks(text), WithoutBlanks(longLine + words)) << "every character once, in order";
    const QStringList wordList = words.split(' ', Qt::SkipEmptyParts);
    int longPieces = 0;
    // Printed lines are split at newlines and form feeds (page breaks). A line with no blank is a
    // piece of the long line. A line with blanks must be made only of whole words from words.
    // Under 200 characters a line, 10000 characters need at least 50 lines.
    for (const QString& printed : text.split(QRegularExpression("[\n\f]"), Qt::SkipEmptyParts)) {
        const QString line = printed.trimmed();
        EXPECT_LT(line.size(), 200) << "each printed line fits the page";
        if (!line.contains(' ')) {
            ++longPieces;
            continue;
        }
        for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(wordList.contains(word)) << "a line of words wraps between words: " << word.toStdString();
    }
    EXPECT_GT(longPieces, 50) << "the long line is spread over many printed lines";
}

// s.Path("missing-folder/...") names a folder that the test never creates, so writing the PDF
// fails. The accepted dialog must then end in exactly one message that says so.
TEST_F(PadFilesTest, AFailedPrintIsReported) {
    QPrinter& printer = pad().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(s.Path("missing-folder/pad.pdf"));
    WhenModal<QPrintDialog>([](QPrintDialog& d) { d.accept(); });
    pad().sbPrint->click();
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_TRUE(LastMessage().startsWith("The pad could not be printed")) << LastMessage().toStdString();
}

// The font chosen in the dialog, at 17 points, must be on the pad and in the config under
// MorsePad_FONT_SIZE as soon as the click returns.
TEST_F(PadFilesTest, AChosenFontIsTakenAndStoredAtOnce) {
    QFont chosen = pad().MorsePad->font();
    chosen.setPointSize(17);
    WhenModal<QFontDialog>([chosen](QFontDialog& d) {
        d.setCurrentFont(chosen);
        d.accept();
    });
    pad().sbFont->click();
    EXPECT_EQ(pad().MorsePad->font().pointSize(), 17);
    EXPECT_EQ(pad().Config->Value("MorsePad_FONT_SIZE"), "17");
}

// The handler reads the dialog's current font before accepting, so it sees the font the dialog
// opened with. Accepting must also store the family under MorsePad_FONT_NAME.
TEST_F(PadFilesTest, TheFontDialogStartsOnThePadsFontAndOkKeepsIt) {
    const QFont before = pad().MorsePad->font();
    QString shownFamily;
    WhenModal<QFontDialog>([&](QFontDialog& d) {
        shownFamily = d.currentFont().family();
        d.accept();
    });
    pad().sbFont->click();
    EXPECT_EQ(shownFamily, before.family()) << "the dialog opens on the font in use";
    EXPECT_EQ(pad().MorsePad->font().family(), before.family()) << "OK without a change changes nothing";
    EXPECT_EQ(pad().MorsePad->font().pointSize(), before.pointSize());
    EXPECT_EQ(pad().Config->Value("MorsePad_FONT_NAME"), before.family());
}

// No fixture here, because each case must write the config before Start; each builds its own
// PadStation.
class StoredFontTest : public ::testing::TestWithParam<const char*> {};

// Whether this machine has the family decides what is expected. A family it has is kept. A family
// it lacks is replaced by one it has that is fixed pitch, checked by 'i' and 'W' having the same
// advance. The stored size of 14 holds in both cases.
TEST_P(StoredFontTest, AStoredFamilyTheMachineLacksBecomesItsFixedPitchFont) {
    const QString stored = GetParam();
    const bool machineHasIt = QFontDatabase::hasFamily(stored);
    PadStation s;
    config_file::WriteConfig(s.Path(cw::CW_CONFIG_FILENAME), {"MorsePad_FONT_NAME=" + stored, "MorsePad_FONT_SIZE=14"});
    s.Start();
    const QFont font = s.pad->MorsePad->font();
    EXPECT_EQ(font.pointSize(), 14);
    EXPECT_TRUE(QFontDatabase::hasFamily(font.family())) << font.family().toStdString();
    EXPECT_EQ(font.family() == stored, machineHasIt) << "a family the machine has stays as the user chose it";
    if (!machineHasIt) {
        const QFontMetrics metrics(font);
        EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W')) << font.family().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Families, StoredFontTest,
                         ::testing::Values("Courier New", "No Such Font Anywhere", "DejaVu Serif"));

// Holding the down arrow through one Loop.Pass makes the pad start sending. The dialog handler
// runs while the dialog is open, so it sees whatever state the click left before showing it. The
// handler rejects the dialog, so no font change mixes in.
TEST_F(PadFilesTest, ADialogEndsTheSoundingElementFirst) {
    s.FocusPad();
    s.StartLoop();
    s.downArrow.down = true;
    pad().Loop.Pass();
    ASSERT_TRUE(pad().StatData.Sending);
    bool soundingWhileOpen = true;
    WhenModal<QFontDialog>([&](QFontDialog& d) {
        soundingWhileOpen = pad().StatData.Sending || !s.wave.queued.empty();
        d.reject();
    });
    pad().sbFont->click();
    EXPECT_FALSE(soundingWhileOpen) << "no tone is left on behind the dialog";
    EXPECT_EQ(pad().StatData.num, 2) << "the mark was timed as a key-up";
}

// A window height and the pad's expected minimum height. For 250 the expected value is 83, one
// third with the fraction dropped.
struct LayoutCase {
    int height;
    int padMinimum;
};

class LayoutTest : public PadFilesTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, ThePadsMinimumHeightIsAThirdOfTheWindow) {
    pad().resize(490, GetParam().height);
    // Lets the resize event be handled before the minimum height is read.
    QApplication::processEvents();
    EXPECT_EQ(pad().MorsePad->minimumHeight(), GetParam().padMinimum);
}

INSTANTIATE_TEST_SUITE_P(Heights, LayoutTest, ::testing::Values(LayoutCase{300, 100}, LayoutCase{250, 83}));

// Shrunk from a tall window to its least size in one step (one drag), every control of the two
// bars shows whole, apart from its neighbours, and wide enough to use, whichever channel field
// shows.
TEST_F(PadFilesTest, AtItsLeastSizeEveryBarControlIsWholeAndUsable) {
    // Going tall first and then asking for 1x1 makes the window clamp to its minimum size in a
    // single resize.
    pad().resize(490, 600);
    QApplication::processEvents();
    pad().resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(pad().size(), pad().minimumSize()) << "reached in one step";
    EXPECT_LE(pad().height(), 150);
    EXPECT_LE(pad().width(), 490) << "the default width is not below the least";

    // Each pass shows only one of the two channel fields and relays the bars for it with
    // FormResize.
    for (QWidget* channel : std::initializer_list<QWidget*>{pad().sbChannel, pad().cbOVChannels}) {
        pad().sbChannel->setVisible(channel == pad().sbChannel);
        pad().cbOVChannels->setVisible(channel == pad().cbOVChannels);
        pad().FormResize();
        QApplication::processEvents();
        const std::string shown = channel->objectName().toStdString();
        const QRect bar = pad().Panel3->contentsRect();
        // The bottom bar's controls in left-to-right order. Each must lie inside Panel3's
        // contents. Each must also end at least 3 pixels before the next begins. QRect::right() is
        // x + width - 1, so a control at x 10 with width 40 has right() 49, and the next must
        // start at 52 or later.
        QWidget* leftToRight[] = {pad().pProgress, channel, pad().bStopPlay, pad().bClearOV,
                                  pad().bSend, pad().Panel4, pad().Panel5};
        for (QWidget* w : leftToRight)
            EXPECT_TRUE(bar.contains(w->geometry())) << w->objectName().toStdString() << " with " << shown;
        for (std::size_t i = 0; i + 1 < std::size(leftToRight); ++i) {
            EXPECT_LE(leftToRight[i]->geometry().right() + 3, leftToRight[i + 1]->x())
                << leftToRight[i]->objectName().toStdString() << " with " << shown;
        }
        EXPECT_GE(pad().pProgress->width(), 40) << shown;
    }
    EXPECT_GE(pad().eComment->width(), 60);
    EXPECT_TRUE(pad().Panel1->contentsRect().contains(pad().eComment->geometry()));
}

// Docked beside the pad in a window of the default width, the station list takes its width
// from the window: the window widens, so both bars keep every control whole and apart, and the
// list's own bar keeps the time clear of "Close".
TEST_F(PadFilesTest, DockingTheStationListKeepsEveryControlWhole) {
    // The station list must not dock above or below the pad.
    EXPECT_FALSE(s.callList->allowedAreas() & (Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea))
        << "above or below, the list would take the pad's height";
    pad().resize(490, 250);
    pad().sbChannel->show(); // as while linked
    s.callList->show();
    QApplication::processEvents();
    int dockedMinimum = 0;
    // The list is docked on each side in turn. Each time, the window must grow beyond 490 so the
    // pad and the list both fit, and every control in both bars must stay whole and apart.
    // dockedMinimum keeps the window's minimum width from the last docking.
    for (const Qt::DockWidgetArea area : {Qt::RightDockWidgetArea, Qt::LeftDockWidgetArea}) {
        pad().addDockWidget(area, s.callList.get());
        s.callList->setFloating(false);
        QApplication::processEvents();
        const std::string where = area == Qt::RightDockWidgetArea ? "right" : "left";
        ASSERT_FALSE(s.callList->isFloating()) << where;
        EXPECT_GT(pad().width(), 490) << where;
        EXPECT_LE(pad().MorsePad->width() + s.callList->width(), pad().width()) << where;
        dockedMinimum = pad().minimumWidth();

        const QRect bottom = pad().Panel3->contentsRect();
        QWidget* leftToRight[] = {pad().pProgress, pad().sbChannel, pad().bStopPlay, pad().bClearOV,
                                  pad().bSend,     pad().Panel4,    pad().Panel5};
        for (QWidget* w : leftToRight)
            EXPECT_TRUE(bottom.contains(w->geometry())) << w->objectName().toStdString() << " " << where;
        for (std::size_t i = 0; i + 1 < std::size(leftToRight); ++i)
            EXPECT_LE(leftToRight[i]->geometry().right() + 3, leftToRight[i + 1]->x()) << where;
        EXPECT_EQ(pad().bSend->width(), 50) << where;
        EXPECT_GE(pad().pProgress->width(), 40) << where;
        EXPECT_TRUE(pad().Panel3->rect().contains(pad().Panel3->contentsRect())) << where;
        EXPECT_GE(pad().centralWidget()->width(), pad().Panel3->minimumWidth()) << where;

        const QRect top = pad().Panel1->contentsRect();
        for (QWidget* w :
             std::initializer_list<QWidget*>{pad().sbQRV, pad().sbQRL, pad().sbQRX, pad().eComment})
            EXPECT_TRUE(top.contains(w->geometry())) << w->objectName().toStdString() << " " << where;
        EXPECT_GE(pad().eComment->width(), 60) << where;

        // In the list's own bar, the time must end at least 3 pixels before Button1, and Button1
        // must end inside the list.
        EXPECT_LE(s.callList->pTime->geometry().right() + 3, s.callList->Button1->x()) << where;
        EXPECT_LE(s.callList->Button1->geometry().right(), s.callList->width()) << where;
    }
    s.callList->setFloating(true);
    QApplication::processEvents();
    // Once floating, the pad's minimum width plus the list's may not exceed the docked minimum.
    EXPECT_LE(pad().minimumWidth() + s.callList->minimumWidth(), dockedMinimum)
        << "floating, it takes no width";
}

// The bottom bar is packed from its right edge leftward with 3-pixel gaps. Both channel fields end
// at the same place. The progress bar fills from the left edge to 3 pixels before whichever
// control comes next. The comment field keeps 10 pixels clear of the pad's right edge at both
// window widths.
TEST_F(PadFilesTest, TheBottomBarIsLaidOutFromRightToLeft) {
    pad().resize(600, 300);
    QApplication::processEvents();
    // This is the exclusive right edge, one past QRect::right(); that is why Panel5 is compared
    // with contentsRect().right() + 1.
    auto right = [](QWidget* w) { return w->x() + w->width(); };
    EXPECT_EQ(right(pad().Panel5), pad().Panel3->contentsRect().right() + 1);
    EXPECT_EQ(right(pad().Panel4), pad().Panel5->x() - 3);
    EXPECT_EQ(right(pad().bSend), pad().Panel4->x() - 3);
    EXPECT_EQ(right(pad().bClearOV), pad().bSend->x() - 3);
    EXPECT_EQ(right(pad().bStopPlay), pad().bClearOV->x() - 3);
    EXPECT_EQ(right(pad().sbChannel), pad().bStopPlay->x() - 3);
    EXPECT_EQ(right(pad().cbOVChannels), pad().bStopPlay->x() - 3);
    EXPECT_EQ(pad().pProgress->width(), pad().bStopPlay->x() - 3) << "no channel field shows";
    pad().sbChannel->show();
    QApplication::processEvents();
    EXPECT_EQ(pad().pProgress->width(), pad().sbChannel->x() - 3);
    EXPECT_EQ(pad().eComment->width(), pad().MorsePad->width() - pad().eComment->x() - 10);
    pad().resize(800, 300);
    QApplication::processEvents();
    EXPECT_EQ(pad().eComment->width(), pad().MorsePad->width() - pad().eComment->x() - 10);
    EXPECT_EQ(pad().width(), 800);
}

} // namespace
