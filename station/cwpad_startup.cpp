// The pad window's first show: the other windows, the configuration, the library, the serial
// key, the tone and the wave device, in that order.
#include "station/cwpad.h"

#include "common/ConfigForm.h"
#include "common/mmerrmsg.h"
#include "common/morselib.h"
#include "platform/clock.h"
#include "station/SettingsForm.h"
#include "station/StatusBar.h"
#include "station/calllist.h"
#include "station/udpconn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QTextEdit>

#include <exception>
#include <functional>
#include <string>

namespace cw {

namespace {

const QString STATION_CAPTION = "DALVO";
constexpr int DEFAULT_SPEED_WPM = 12;
constexpr int BACKLOG_BAR_MAXIMUM = 5000;

// Runs one restoring step; a failure (a value that does not convert, an unreadable file) is
// noted. A window's load restores every value it can before it reports the ones it could not.
bool TryRestore(const std::function<void()>& step, QStringList& failures) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        failures << QString::fromLocal8Bit(e.what());
        return false;
    }
}

// The multimedia error, then what failed and what to do about it.
QString WaveOpenErrorText(int error, const std::string& why) {
    return QString("%1\n\nThe sound output could not be opened%2.\nOn a computer without sound, start the "
                   "station with SDL_AUDIODRIVER=dummy in its environment, for example: SDL_AUDIODRIVER=dummy ./dalvo")
        .arg(QString::fromLatin1(MultimediaErrorText(error)),
             why.empty() ? QString() : ": " + QString::fromStdString(why));
}

} // namespace

void Tcwpad::FormShow() {
    if (Initialised || !FirstShow)
        return;
    FirstShow = false;
    SerialOpen = false;

    Config = new TConfig(this);
    SettingsForm = new TSettingsForm(*this, this);
    Status = new TStatus(*this, this);
    UDPConn = new TUDPConn(*this);
    UDPConn->hide();
    if (CallList)
        CallList->SetConfig(Config);

    QStringList failures;
    if (QFileInfo::exists(ConfigPath())) {
        LoadStoredSettings(failures);
    } else {
        ApplyDefaultSettings();
    }

    if (!ReadStartLibrary()) {
        RestorePadSettings(failures);
        ReportConfigFailures(failures);
        return;
    }

    MorsePad->setFocus();
    Initialised = true;
    Pcm.InitWaveBuffers();
    OpenStoredSerialKey();
    MakeTone(Pcm.Tone, TransmitPitch(), TransmitVolume());

    const int opened = Pcm.OpenWaveOut(*devices_.wave, WaveNotices());
    if (opened != 0) {
        RestorePadSettings(failures);
        ReportConfigFailures(failures);
        ShowMessage(MessageKind::Error, "Error", WaveOpenErrorText(opened, devices_.wave->openFailure()));
        // The device never opened, so this close passes at once (after the show has finished).
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }

    if (SettingsForm->rbLoop->isChecked()) {
        AudioMethod = LOOP_AUDIO;
        SettingsForm->SaveSettings();
        const int n = Pcm.CanLoopAudio(*devices_.clock, TransmitToneRebuild());
        SettingsForm->pLoop->setText(QString::number(n));
    } else {
        AudioMethod = RESET_AUDIO;
        SettingsForm->rbReset->setChecked(true);
    }

    cbOVChannels->setCurrentIndex(0);
    RxBacklog = 0;
    InitProgress(0, BACKLOG_BAR_MAXIMUM);

    RestorePadSettings(failures);
    ReportConfigFailures(failures);

    TakeCommandLineHost();
}

void Tcwpad::LoadStoredSettings(QStringList& failures) {
    if (!TryRestore([this] { Config->LoadConfig(ConfigPath()); }, failures)) {
        // An unreadable file counts as none: the start-up defaults apply.
        ApplyDefaultSettings();
        return;
    }
    TryRestore([this] { SettingsForm->LoadSettings(); }, failures);
    TryRestore([this] { Status->LoadSettings(); }, failures);
    TryRestore([this, &failures] { UDPConn->LoadSettings(failures); }, failures);
    if (CallList)
        TryRestore([this] { CallList->LoadSettings(); }, failures);
    LoadLibraryPath();
}

// Runs with or without a configuration file (a missing text key empties the comment), and also
// when the start-up stops early: the close stores these controls, and would otherwise write
// their design values over the stored ones.
void Tcwpad::RestorePadSettings(QStringList& failures) {
    TryRestore([this] { Config->GetFont(MorsePad); }, failures);
    TryRestore([this] { Config->GetPosition(this); }, failures);
    TryRestore([this] { Config->GetPosition(MorsePad); }, failures);
    TryRestore([this] { Config->GetText(eComment); }, failures);
}

void Tcwpad::ApplyDefaultSettings() {
    resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);
    SettingsForm->tbSpeed->setValue(DEFAULT_SPEED_WPM);
    SettingsForm->AdvancedBtnClick();
    SettingsForm->rbReset->setChecked(true);
    AudioMethod = RESET_AUDIO;
}

void Tcwpad::ReportConfigFailures(QStringList& failures) {
    if (failures.isEmpty())
        return;
    ShowMessage(MessageKind::Warning, STATION_CAPTION,
                QString("Some settings in %1 could not be read and keep their defaults:\n%2")
                    .arg(ConfigPath(), failures.join('\n')));
    failures.clear();
}

void Tcwpad::LoadLibraryPath() {
    Config->GetText(lMorselib);
}

void Tcwpad::StoreLibraryPath() {
    Config->StoreText(lMorselib);
}

int Tcwpad::ReadMorseLibrary() {
    return cw::ReadMorseLibrary(MorseLib, QFile::encodeName(lMorselib->text()).toStdString());
}

bool Tcwpad::ReadStartLibrary() {
    const QString beside = QDir(ProgramFolder()).filePath(CW_MORSE_LIBRARY);
    if (lMorselib->text().isEmpty())
        lMorselib->setText(beside);
    const QString stored = lMorselib->text();
    const int result = ReadMorseLibrary();
    if (result == 0)
        return true;
    QString report = QString::fromStdString(LibraryReadErrorText(stored.toStdString(), result));
    // A stored library that has gone (a copied program folder, a moved build) leaves the
    // station the one beside it, which the next start then keeps.
    if (QFileInfo(stored).absoluteFilePath() != QFileInfo(beside).absoluteFilePath()) {
        lMorselib->setText(beside);
        const int fallback = ReadMorseLibrary();
        if (fallback == 0) {
            ShowMessage(MessageKind::Information, STATION_CAPTION,
                        report + QString("\nThe library beside the program, \"%1\", is used instead.").arg(beside));
            return true;
        }
        report += "\n" + QString::fromStdString(LibraryReadErrorText(beside.toStdString(), fallback));
        lMorselib->setText(stored); // nothing was loaded in its place
    }
    ShowMessage(MessageKind::Information, STATION_CAPTION, report);
    return false;
}

void Tcwpad::OpenStoredSerialKey() {
    if (!SettingsForm->rbComport->isChecked() || SerialOpen)
        return;
    // As in the settings window: a port whose sounder line cannot be set is not kept open.
    if (OpenSerialPort(SettingsForm->seComport->value())) {
        if (SetSerialRTS(!SettingsForm->cbReverseRTS->isChecked())) {
            SerialOpen = true;
            return;
        }
        CloseSerialPort();
    }
    SerialOpen = false;
    SettingsForm->rbKeyboard->setChecked(true);
}

WaveOutNotices Tcwpad::WaveNotices() {
    // The device outlives nothing of the window: a notice that comes after the window is gone
    // finds nobody to tell.
    QPointer<Tcwpad> self(this);
    WaveOutNotices notices;
    notices.opened = [self] {
        if (self)
            self->WaveOutOpened();
    };
    notices.done = [self](WaveHeader* header) {
        if (self)
            self->WaveOutDone(header);
    };
    notices.closed = [self] {
        if (self)
            self->WaveOutClosed();
    };
    return notices;
}

void Tcwpad::TakeCommandLineHost() {
    if (devices_.commandLineHost.isEmpty())
        return;
    try {
        UDPConn->cbRemote->setEditText(devices_.commandLineHost);
        UDPConn->ConnectButtonClick();
    } catch (...) {
        UDPConn->cbRemote->clearEditText();
    }
}

} // namespace cw
