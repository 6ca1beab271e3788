// The editor's start, load, save, dialogs, help and close questions with real library files.
#include "editor_fixture.h"

#include "libedit/About.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QTimer>

#include <cstring>

namespace kesp::test {
namespace {

using FilesTest = EditorTest;

// Two Letters and then a Figure, already in the group order a save writes, so a saved and reloaded
// copy can be compared with this vector whole.
const std::vector<DefinitionRow> kThree{definition("A", "13", "Letter"), definition("B", "3111", "Letter"),
                                        definition("1", "13333", "Figure")};

// Fails the test unless the file reads back with result 0. The 214 kB image is kept on the heap.
std::unique_ptr<cw::Morse_Library> readBack(const QString& file) {
    auto lib = std::make_unique<cw::Morse_Library>();
    EXPECT_EQ(ReadMorseLibraryFile(*lib, file.toStdString()), 0);
    return lib;
}

// Text is length-prefixed, so only its first len characters form the string.
std::string text(const cw::Library_Data& rec) {
    return std::string(rec.Text.chars, rec.Text.len);
}

// The working folder holds no MY.LIB, so the bare name resolves to the program folder. Row 3 shows
// a count of 3, the edit line shows the first row, and a fresh load leaves no unsaved change and
// no pending edit.
TEST_F(FilesTest, ABareNameOnTheCommandLineLoadsThatFileOfTheEditorsFolder) {
    writeLibrary("MY.LIB", kThree);
    start({"MY.LIB"});
    EXPECT_EQ(texts(), (QStringList{"A", "B", "1"}));
    EXPECT_EQ(form().cell(ColCount, 3), "3");
    EXPECT_EQ(form().cell(ColSymbol, 3), "13333");
    EXPECT_EQ(form().cell(ColType, 3), "Figure");
    EXPECT_EQ(form().editCell(ColText), "A");
    EXPECT_FALSE(form().libraryChanged());
    EXPECT_FALSE(form().editLinePending());
}

// A library kept apart from the editor, in stationA/ of another folder, named on the command
// line as a user would from the working folder: loaded, proposed by Save, and saved in place.
TEST_F(FilesTest, APathOnTheCommandLineOpensThatLibraryAndSaveWritesItBack) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir("stationA"));
    const QString library = elsewhere.filePath("stationA/MORSE.LIB");
    const struct {
        const char* what;
        QString argument;
        QString workingDir;
    } cases[] = {
        {"absolute, from the working folder", library, workDir_.path()},
        {"relative to the working folder", "stationA/MORSE.LIB", elsewhere.path()},
        {"relative with ..", "../stationA/MORSE.LIB", elsewhere.filePath("stationA")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass starts with a fresh fake and a newly written library, so questions, dialogs or
        // rows left by the previous pass cannot satisfy its checks.
        fake_ = FakeServices{};
        auto lib = std::make_unique<cw::Morse_Library>();
        StoreDefinitions(*lib, kThree);
        ASSERT_EQ(WriteMorseLibraryFile(*lib, library.toStdString()), 0);
        // The working folder differs per case, so each relative argument still names the same
        // stationA/MORSE.LIB.
        ASSERT_TRUE(QDir::setCurrent(c.workingDir));

        start({c.argument});
        EXPECT_EQ(texts(), (QStringList{"A", "B", "1"}));
        EXPECT_TRUE(fake_.messages.empty());
        click("BitBtn4");
        add("E", "1", "Letter");
        // The first Save is cancelled only to record the proposed name. canonicalFilePath resolves
        // ".." and relative parts before the comparison.
        fake_.dialogReplies.push_back(std::nullopt);
        click("Save1");
        ASSERT_EQ(fake_.dialogs.size(), 1u);
        EXPECT_EQ(QFileInfo(fake_.dialogs[0].fileName).canonicalFilePath(), QFileInfo(library).canonicalFilePath());

        // Accepting the opened file raises no question. The file then holds the three definitions
        // plus E, and no MORSE.LIB appears in the program folder.
        fake_.dialogReplies.push_back(fake_.dialogs[0].fileName); // the user takes the name proposed
        click("Save1");
        EXPECT_TRUE(fake_.questions.empty()) << "the library that was opened is replaced without a question";
        EXPECT_EQ(ListLibraryDefinitions(*readBack(library)).size(), 4u);
        EXPECT_FALSE(QFileInfo::exists(path("MORSE.LIB")));
        // Destroyed here so that the next start builds a new window.
        form_.reset();
    }
}

TEST_F(FilesTest, ABareNameThatIsNoFileOfTheWorkingFolderIsTheEditorsOwn) {
    writeLibrary("MY.LIB", kThree);
    writeLibrary("ONLY.LIB", {definition("E", "1", "Letter")});
    const QString mineHere = QDir(workDir_.path()).filePath("MY.LIB");
    auto lib = std::make_unique<cw::Morse_Library>();
    StoreDefinitions(*lib, {definition("T", "3", "Letter")});
    ASSERT_EQ(WriteMorseLibraryFile(*lib, mineHere.toStdString()), 0);

    // MY.LIB exists in both folders, and the working folder's copy, holding only T, wins. ONLY.LIB
    // exists only in the program folder and still loads.
    start({"MY.LIB"});
    EXPECT_EQ(texts(), QStringList{"T"}) << "the working folder's file comes first";
    form_.reset();
    start({"ONLY.LIB"});
    EXPECT_EQ(texts(), QStringList{"E"});
}

// A file that is no library, and one that is not there: each is named with the reason, the
// grid stays empty, and Save neither proposes that name nor replaces the file unasked.
TEST_F(FilesTest, ALibraryOnTheCommandLineThatCannotBeReadIsNamedAndNotReplacedUnasked) {
    QFile odd(path("NOTES.TXT"));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    // 13 bytes, which is the count the expected message quotes.
    odd.write("not a library");
    odd.close();
    const struct {
        QString argument;
        QString reason;
        bool asked; // before the save replaces it
    } cases[] = {
        {path("NOTES.TXT"), "it holds 13 bytes, and a library holds 214354", true},
        {path("GONE.LIB"), "there is no such file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        fake_ = FakeServices{};
        start({c.argument});
        ASSERT_EQ(fake_.messages.size(), 1u);
        EXPECT_TRUE(fake_.messages[0].second.contains("\"" + c.argument + "\""));
        EXPECT_TRUE(fake_.messages[0].second.contains(c.reason)) << fake_.messages[0].second.toStdString();
        EXPECT_TRUE(texts().isEmpty());

        add("A", "13", "Letter");
        // The first reply cancels, so the proposed name can be seen. The second picks the
        // argument. answers is empty, so the fake answers No to any question.
        fake_.dialogReplies = {std::nullopt, c.argument};
        click("Save1");
        EXPECT_TRUE(fake_.dialogs[0].fileName.isEmpty()) << "no name is proposed";
        click("Save1"); // the user picks that file all the same, and answers No if asked
        EXPECT_EQ(fake_.questions.size(), c.asked ? 1u : 0u);
        // NOTES.TXT existed, so its question got No and the file keeps its 13 bytes. GONE.LIB did
        // not exist, so nothing is asked and a full-size library is written there.
        EXPECT_EQ(QFileInfo(c.argument).size(), c.asked ? 13 : static_cast<qint64>(cw::LIBRARY_FILE_SIZE));
        form_.reset();
    }
}

TEST_F(FilesTest, ABareNameFoundNowhereIsReportedWithEveryPlaceLookedIn) {
    start({"NOPE.LIB"});
    ASSERT_EQ(fake_.messages.size(), 1u);
    // The working-folder path is listed before the program-folder path, which is the order the
    // lookup tries them.
    EXPECT_EQ(fake_.messages[0].second, "An unknown error has occured!\nCannot read \"" +
                                            QDir(workDir_.path()).filePath("NOPE.LIB") + "\" or \"" +
                                            path("NOPE.LIB") + "\": there is no such file.");
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(FilesTest, SaveAsksBeforeItReplacesAFileOtherThanTheOneOpened) {
    writeLibrary("MINE.LIB", kThree);
    writeLibrary("OTHER.LIB", {definition("E", "1", "Letter")});
    start({"MINE.LIB"});
    // Both saves pick OTHER.LIB. The first is answered No and leaves its single definition. The
    // second is answered Yes, replaces it with kThree and clears the changed flag.
    fake_.answers = {false, true};
    fake_.dialogReplies = {path("OTHER.LIB"), path("OTHER.LIB")};
    click("Save1");
    ASSERT_EQ(fake_.questions.size(), 1u);
    EXPECT_TRUE(fake_.questions[0].contains(path("OTHER.LIB")));
    EXPECT_EQ(ListLibraryDefinitions(*readBack(path("OTHER.LIB"))).size(), 1u) << "No keeps the file";
    click("Save1");
    EXPECT_EQ(fake_.questions.size(), 2u);
    EXPECT_EQ(ListLibraryDefinitions(*readBack(path("OTHER.LIB"))), kThree) << "Yes replaces it";
    EXPECT_FALSE(form().libraryChanged());
}

TEST_F(FilesTest, SaveGroupsTheRowsWritesTheSpaceRecordAndShowsTheSavedOrder) {
    start();
    // The rows are written straight into the grid in mixed type order, so only the save can put
    // them into group order.
    const std::vector<std::pair<QString, QString>> rows{{"s1", "Script"},   {"l2", "Letter"},
                                                        {"m3", "Modifier"}, {"f4", "Figure"},
                                                        {"l5", "Letter"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        form().setCell(ColCount, r, QString::number(r));
        form().setCell(ColText, r, rows[i].first);
        form().setCell(ColSymbol, r, "13");
        form().setCell(ColType, r, rows[i].second);
    }
    fake_.dialogReplies.push_back(path("OUT.LIB"));
    click("Save1");

    ASSERT_EQ(fake_.dialogs.size(), 1u);
    const FileDialogSetup& dialog = fake_.dialogs[0];
    EXPECT_EQ(dialog.mode, FileDialogSetup::Mode::Save);
    EXPECT_EQ(dialog.title, "SAVE");
    EXPECT_EQ(dialog.initialDir, dir_.path());
    EXPECT_EQ(dialog.defaultExt, "lib");
    EXPECT_EQ(dialog.filters, (QStringList{"Library files (*.lib)", "All files (*.*)"}));

    EXPECT_EQ(QFileInfo(path("OUT.LIB")).size(), static_cast<qint64>(cw::LIBRARY_FILE_SIZE));
    const auto lib = readBack(path("OUT.LIB"));
    // Record 0 is the space record, with Text " " and Gname Control. After it come l2 and l5
    // (Letter), f4 (Figure), then s1 and m3, which share group 5 and keep their grid order. An
    // empty record ends the list.
    EXPECT_EQ(text((*lib)[0]), " ");
    EXPECT_EQ(std::string((*lib)[0].Gname.chars, (*lib)[0].Gname.len), "Control");
    const std::vector<std::string> order{"l2", "l5", "f4", "s1", "m3", ""};
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(text((*lib)[i + 1]), order[i]) << i;

    EXPECT_EQ(texts(), (QStringList{"l2", "l5", "f4", "s1", "m3"})); // reloaded in the saved order
    EXPECT_TRUE(form().cell(ColCount, 6).isEmpty());
    EXPECT_FALSE(form().libraryChanged());
    EXPECT_TRUE(fake_.messages.empty());
}

TEST_F(FilesTest, AFailedSaveReportsAndKeepsTheGridAndTheFlag) {
    writeLibrary("MORSE.LIB", kThree);
    start({"MORSE.LIB"});
    form().selectRow(2);
    click("BitBtn3"); // delete B
    // The folder does not exist, so writing fails. The message must name the path and the system's
    // reason, and the grid and changed flag must stay as they were before the save.
    fake_.dialogReplies.push_back(path("nofolder/OUT.LIB"));
    click("Save1");
    ASSERT_EQ(fake_.messages.size(), 1u);
    EXPECT_EQ(fake_.messages[0].first, QMessageBox::Critical);
    EXPECT_TRUE(fake_.messages[0].second.startsWith("Can't Write Morse Definition Library!\n"));
    EXPECT_TRUE(fake_.messages[0].second.contains("\"" + path("nofolder/OUT.LIB") + "\": No such file"))
        << fake_.messages[0].second.toStdString();
    EXPECT_TRUE(form().libraryChanged());
    EXPECT_EQ(texts(), (QStringList{"A", "1"}));
}

TEST_F(FilesTest, AfterASaveTheGridHoldsTheSameDefinitions) {
    // Saving over the opened file and reloading must give back the same rows, and the file must
    // read back equal to kThree.
    writeLibrary("MORSE.LIB", kThree);
    start({"MORSE.LIB"});
    fake_.dialogReplies.push_back(path("MORSE.LIB"));
    click("Save1");
    EXPECT_EQ(texts(), (QStringList{"A", "B", "1"}));
    EXPECT_EQ(ListLibraryDefinitions(*readBack(path("MORSE.LIB"))), kThree);
}

TEST_F(FilesTest, OpenLoadsTheChosenFileAndEmptiesTheRowsBelow) {
    writeLibrary("BIG.LIB", kThree);
    writeLibrary("SMALL.LIB", {definition("E", "1", "Letter")});
    start();
    fake_.dialogReplies = {path("BIG.LIB"), path("SMALL.LIB")};
    click("OpenBtn");
    EXPECT_EQ(texts(), (QStringList{"A", "B", "1"}));
    add("C", "3131", "Letter");
    ASSERT_TRUE(form().libraryChanged());
    click("OpenBtn");
    EXPECT_EQ(texts(), QStringList{"E"});
    // Rows 2 to 4 held B, 1 and the added C. Loading the one-row SMALL.LIB must clear them.
    for (int r = 2; r <= 4; ++r)
        EXPECT_TRUE(form().cell(ColCount, r).isEmpty()) << r;
    EXPECT_FALSE(form().libraryChanged());
    // Open asked about the unsaved change; the fake answered No, so it was dropped.
    EXPECT_EQ(fake_.questions, std::vector<QString>{"Save Changes to Morse Definition Library?"});
    EXPECT_EQ(fake_.dialogs[0].title, "OPEN");
    EXPECT_EQ(fake_.dialogs[0].mode, FileDialogSetup::Mode::Open);
}

TEST_F(FilesTest, AFileThatIsNoLibraryIsNamedWithTheReasonAndChangesNothing) {
    QFile odd(path("ODD.LIB"));
    ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
    // 1000 bytes matches neither library size, so the message quotes both sizes. The grid keeps
    // the added row, and the changed flag stays set.
    odd.write(QByteArray(1000, 'x'));
    odd.close();
    start();
    add("A", "13", "Letter");
    fake_.dialogReplies.push_back(path("ODD.LIB"));
    click("OpenBtn");
    ASSERT_EQ(fake_.messages.size(), 1u);
    EXPECT_EQ(fake_.messages[0].first, QMessageBox::Information);
    EXPECT_EQ(fake_.messages[0].second,
              "An unknown error has occured!\nCannot read \"" + path("ODD.LIB") +
                  "\": it is not a Morse definition library: it holds 1000 bytes, and a library holds 214354 "
                  "(36646 in the older form).");
    EXPECT_EQ(texts(), QStringList{"A"});
    EXPECT_TRUE(form().libraryChanged()); // the unsaved row is still protected at close
}

TEST_F(FilesTest, TheNextSaveProposesTheNameTheOpenDialogLastHeld) {
    writeLibrary("MORSE.LIB", kThree);
    start();
    // Open picks MORSE.LIB, then a second Open and a Save are both cancelled. Each later dialog
    // still proposes the last chosen name, and the cancelled Save writes nothing.
    fake_.dialogReplies = {path("MORSE.LIB"), std::nullopt, std::nullopt};
    click("OpenBtn");
    click("OpenBtn"); // cancelled
    EXPECT_EQ(fake_.dialogs[1].fileName, path("MORSE.LIB"));
    click("Save1"); // cancelled
    ASSERT_EQ(fake_.dialogs.size(), 3u);
    EXPECT_EQ(fake_.dialogs[2].fileName, path("MORSE.LIB"));
    EXPECT_FALSE(QFileInfo::exists(path("OUT.LIB")));
}

TEST_F(FilesTest, AnOldFormLibraryOpensConvertedAndSavesInTheCurrentForm) {
    auto old = std::make_unique<cw::Old_Morse_Library>();
    // The old image starts zeroed, and set writes a length byte followed by the characters.
    std::memset(static_cast<void*>(old->data()), 0, sizeof(cw::Old_Morse_Library));
    auto set = [](auto& field, const char* value) {
        field.len = static_cast<std::uint8_t>(std::strlen(value));
        std::memcpy(field.chars, value, field.len);
    };
    set((*old)[0].Text, " ");
    set((*old)[1].Text, "T");
    set((*old)[1].Symbol, "3");
    set((*old)[1].Filename, "TEE");
    set((*old)[1].Response, "T");
    set((*old)[1].Gname, "Letter");
    set((*old)[2].Text, "\\AR\\");
    set((*old)[2].Symbol, "13131");
    set((*old)[2].Response, "<AR>");
    set((*old)[2].Gname, "Prosign");
    QFile file(path("OLD.LIB"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(old->data()), sizeof(cw::Old_Morse_Library));
    file.close();
    // Only a file of exactly OLD_LIBRARY_FILE_SIZE bytes is read as the older form.
    ASSERT_EQ(file.size(), static_cast<qint64>(cw::OLD_LIBRARY_FILE_SIZE));

    start({"OLD.LIB"});
    // Record 0 is the space record and is not shown, so grid rows begin with record 1.
    EXPECT_EQ(texts(), (QStringList{"T", "\\AR\\"}));
    EXPECT_EQ(form().cell(ColWavFile, 1), "TEE");
    fake_.dialogReplies.push_back(path("OLD.LIB"));
    click("Save1");
    // Saving always writes the current form, so the file grows to LIBRARY_FILE_SIZE.
    EXPECT_EQ(QFileInfo(path("OLD.LIB")).size(), static_cast<qint64>(cw::LIBRARY_FILE_SIZE));
    const auto lib = readBack(path("OLD.LIB"));
    EXPECT_EQ(text((*lib)[1]), "T");
    EXPECT_EQ(text((*lib)[2]), "\\AR\\");
}

// Nesting the folder three times makes the full path longer than FILENAME_SZ. The save must still
// create exactly MORSE.LIB at that path, and the second reply reopens it after the row is deleted.
TEST_F(FilesTest, PathsLongerThanAFileNameFieldAreSavedAndOpenedWhole) {
    QString folder = dir_.path();
    for (int i = 0; i < 3; ++i)
        folder += "/libraries-of-morse-definitions-kept-here";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/MORSE.LIB";
    ASSERT_GT(file.size(), cw::FILENAME_SZ);
    start();
    add("Q", "3313", "Letter");
    fake_.dialogReplies = {file, file};
    click("Save1");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"MORSE.LIB"});
    EXPECT_EQ(ListLibraryDefinitions(*readBack(file)).size(), 1u);
    form().selectRow(1);
    click("BitBtn3");
    click("OpenBtn");
    EXPECT_EQ(texts(), QStringList{"Q"});
    EXPECT_TRUE(fake_.messages.empty());
}

// pending means the edit line holds text not yet added, and changed means the library has unsaved
// rows. answers and dialog are the scripted replies, with a dialog name meaning a file in the
// program folder and nullopt meaning cancel. questions, closes and saved are the expected results.
struct CloseCase {
    const char* name;
    bool pending;
    bool changed;
    std::deque<bool> answers;
    std::deque<std::optional<QString>> dialog;
    std::vector<QString> questions;
    bool closes;
    bool saved;
};

class CloseTest : public EditorTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, AsksAboutTheEditLineThenTheLibrary) {
    const CloseCase& c = GetParam();
    start();
    // add sets the changed flag. Typing into the Text cell alone makes an edit pending without
    // changing the library.
    if (c.changed)
        add("A", "13", "Letter");
    if (c.pending)
        QTest::keyClicks(form().editCellEditor(ColText), "B");
    ASSERT_EQ(form().editLinePending(), c.pending);
    ASSERT_EQ(form().libraryChanged(), c.changed);
    fake_.answers = c.answers;
    for (const auto& reply : c.dialog)
        fake_.dialogReplies.push_back(reply ? path(*reply) : reply);

    click("BitBtn2");
    EXPECT_EQ(fake_.questions, c.questions);
    EXPECT_EQ(form().isVisible(), !c.closes);
    EXPECT_EQ(QFileInfo::exists(path("SAVED.LIB")), c.saved);
}

const QString kEditLine = "Edit Line not added, EXIT anyway?";
const QString kSaveChanges = "Save Changes to Morse Definition Library?";

// The edit-line question comes first, and No to it keeps the window open without asking about the
// library. After Yes, the save question follows only if the library changed. A save that is
// cancelled or fails also keeps the window open.
INSTANTIATE_TEST_SUITE_P(
    Questions, CloseTest,
    ::testing::Values(
        CloseCase{"Nothing", false, false, {}, {}, {}, true, false},
        CloseCase{"PendingNo", true, true, {false}, {}, {kEditLine}, false, false},
        CloseCase{"PendingYesThenNo", true, true, {true, false}, {}, {kEditLine, kSaveChanges}, true, false},
        CloseCase{"PendingYesOnly", true, false, {true}, {}, {kEditLine}, true, false},
        CloseCase{"ChangedYesSaves", false, true, {true}, {QString("SAVED.LIB")}, {kSaveChanges}, true, true},
        CloseCase{
            "ChangedYesButCancelled", false, true, {true}, {std::nullopt}, {kSaveChanges}, false, false},
        CloseCase{"ChangedYesButFailed",
                  false,
                  true,
                  {true},
                  {QString("nofolder/SAVED.LIB")},
                  {kSaveChanges},
                  false,
                  false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// An empty Admin.htm in the program folder is enough for its local-file URL to be opened. When
// opening fails, the message names the page and mentions a web browser.
TEST_F(FilesTest, HelpOpensTheEditorsHelpPage) {
    QFile page(path("Admin.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    start();
    click("BitBtn5");
    ASSERT_EQ(fake_.openedUrls.size(), 1u);
    EXPECT_EQ(fake_.openedUrls[0], QUrl::fromLocalFile(path("Admin.htm")));
    EXPECT_TRUE(fake_.messages.empty());

    fake_.openSucceeds = false;
    click("BitBtn5");
    ASSERT_EQ(fake_.messages.size(), 1u);
    EXPECT_TRUE(fake_.messages[0].second.startsWith("Cannot open the help page " + path("Admin.htm") + "\n"));
    EXPECT_TRUE(fake_.messages[0].second.contains("web browser"));
}

// The themes' help picture reads as a broken-image cross at button size: the Help button
// shows its caption alone, whatever the icon theme.
TEST_F(FilesTest, TheHelpButtonShowsNoPicture) {
    const QString theme = QIcon::themeName();
    // A new window is built for each theme. The theme active before the test is restored
    // afterwards so later tests are not affected.
    for (const QString& name : {theme, QString("Adwaita"), QString("hicolor")}) {
        SCOPED_TRACE(name.toStdString());
        QIcon::setThemeName(name);
        start();
        EXPECT_TRUE(control<QPushButton>("BitBtn5")->icon().isNull());
        EXPECT_EQ(control<QPushButton>("BitBtn5")->text(), "&Help");
        form_.reset();
    }
    QIcon::setThemeName(theme);
}

TEST(AboutBox, ClosesItselfWhenItsTimerFires) {
    TAboutBox about;
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.size(), QSize(295, 151));
    EXPECT_TRUE(about.timer()->isActive());
    EXPECT_EQ(about.timer()->interval(), 2500);
    about.show();
    // Calling the timer slot directly stands for the 2500 ms expiry. It must hide the box and stop
    // the timer.
    about.Timer1Timer();
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(about.timer()->isActive());
}

} // namespace
} // namespace kesp::test
