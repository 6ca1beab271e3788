// The settings window's controls with their design values, its layout and its wiring.
#include "station/SettingsForm.h"

#include "station/SettingsHost.h"
#include "station/settings_widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace cw {

namespace {

// Radio buttons exclude each other only among siblings with the same parent, so the group box
// passed here sets the groups: Iambic/Manual, the four inputs, Loop/Reset and the three Orvanta
// send modes. The check is set before ConnectHandlers runs, so a design choice runs no click
// handler.
QRadioButton* Radio(QWidget* parent, const char* name, const char* caption, const char* hint, bool checked) {
    auto* radio = new QRadioButton(QString::fromLatin1(caption), parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setToolTip(QString::fromLatin1(hint));
    radio->setChecked(checked);
    return radio;
}

QGroupBox* Group(const char* title, QWidget* parent) {
    return new QGroupBox(QString::fromLatin1(title), parent);
}

} // namespace

// The host is held by reference and must outlive the form. Qt::Window makes the widget a top-level
// window even though it has a parent, which still deletes it. CustomizeWindowHint with only the
// title and close hints leaves the other title-bar buttons, such as minimise and maximise, off the
// frame.
TSettingsForm::TSettingsForm(SettingsHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      host_(host) {
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("DALVO Configuration"));

    auto* tabs = new QTabWidget(this);
    BuildMorseTab(tabs);
    BuildTranslationTab(tabs);
    BuildKeyTab(tabs);
    BuildTransmitTab(tabs);
    BuildOrvantaTab(tabs);
    // Tabs are added Morse (0), Translation (1), Morse Key (2), so index 2 opens on the key page;
    // changing the order of the Build calls changes which page this selects.
    tabs->setCurrentIndex(2); // "Morse Key"

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bOK = new QPushButton(QStringLiteral("Close"), bottom);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setToolTip(QStringLiteral("Close the form"));
    bottomLayout->addStretch();
    bottomLayout->addWidget(bOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(bottom);
    // SetFixedSize holds the window at its layout's size hint, so the user cannot resize it and it
    // follows the size of its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Its size is stored at close even when it was never shown.
    adjustSize();
    // Focus given before the window is shown takes effect when the window becomes active, so the
    // Close button starts with it.
    bOK->setFocus();

    // Every control already has its design value when it is wired, so building the form runs no
    // handler. From here on, valueChanged fires for slider values set by code as well as for
    // dragging, so ShowSliderPositions runs after the wiring.
    ConnectHandlers();
    ShowSliderPositions();
    // The Keyboard input uses the Down arrow as the morse key, so the form and each listed control
    // drop that key. Controls not listed, such as rbJoystick, rbComport, rbLoop, seComport,
    // cbDitMemory and bOK, still receive it.
    SwallowDownArrowOn({this, cbFlashingLight, cbAudio, cbRxFlashingLight, cbRxAudio, tbRxSpeed, tbRxTone,
                        tbTranslationSpeed, rbIambic, rbManual, rbKeyboard, tbSpeed, AdvancedBtn, tbDit,
                        tbDah, tbInter, tbChar, tbAverage, tbBreakIn});
}

void TSettingsForm::BuildMorseTab(QTabWidget* tabs) {
    auto* page = new QWidget(tabs);
    auto* transmit = Group("Transmit", page);
    cbFlashingLight =
        CheckBox(transmit, "cbFlashingLight", "Flashing Light", "Flash light on morse transmit", true);
    cbAudio = CheckBox(transmit, "cbAudio", "Audio", "Sound audio for morse transmit", true);
    auto* transmitLayout = new QVBoxLayout(transmit);
    transmitLayout->addWidget(cbFlashingLight);
    transmitLayout->addWidget(cbAudio);

    auto* receive = Group("Receive", page);
    cbRxFlashingLight =
        CheckBox(receive, "cbRxFlashingLight", "Flashing Light", "Flash light for incoming morse", true);
    cbRxAudio = CheckBox(receive, "cbRxAudio", "Audio", "Sound audio for incoming morse", true);
    auto* receiveLayout = new QVBoxLayout(receive);
    receiveLayout->addWidget(cbRxFlashingLight);
    receiveLayout->addWidget(cbRxAudio);

    auto* speed = Group("Incoming Morse Speed", page);
    tbRxSpeed = MakeTrackBar(speed, "tbRxSpeed", "Change the incoming morse speed", 50, 150, 100, 10);
    pPlaybackSpeed = ValuePanel(speed, "pPlaybackSpeed", "00");
    auto* speedLayout = new QHBoxLayout(speed);
    speedLayout->addWidget(tbRxSpeed);
    speedLayout->addWidget(pPlaybackSpeed);

    auto* tone = Group("Incoming Morse Tone", page);
    tbRxTone = MakeTrackBar(tone, "tbRxTone", "Change the incoming morse tone", 100, 1500, 1000, 100);
    pRxTone = ValuePanel(tone, "pRxTone", "00");
    auto* toneLayout = new QHBoxLayout(tone);
    toneLayout->addWidget(tbRxTone);
    toneLayout->addWidget(pRxTone);

    // Transmit and Receive sit side by side in row 0, and the two slider groups span both columns
    // below them. The stretch on the empty row 3 keeps all four at the top of the page.
    auto* layout = new QGridLayout(page);
    layout->addWidget(transmit, 0, 0);
    layout->addWidget(receive, 0, 1);
    layout->addWidget(speed, 1, 0, 1, 2);
    layout->addWidget(tone, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);
    tabs->addTab(page, QStringLiteral("Morse "));
}

void TSettingsForm::BuildTranslationTab(QTabWidget* tabs) {
    auto* page = new QWidget(tabs);
    // A single-control box gets a layout created with the box as parent, which installs it as the
    // box's layout; the box owns it, so no pointer is kept.
    auto* incoming = Group("Incoming Morse Code", page);
    rbAutoTranslation =
        CheckBox(incoming, "rbAutoTranslation", "Display TEXT for Morse (if text is available)",
                 "Display Text for each Morse Code symbol", true);
    (new QVBoxLayout(incoming))->addWidget(rbAutoTranslation);

    auto* transmitted = Group("Transmitted Morse Code", page);
    cbTranslateMorse = CheckBox(transmitted, "cbTranslateMorse", "Translate Morse symbols and display TEXT",
                                "Display text for morse symbols transmitted", true);
    (new QVBoxLayout(transmitted))->addWidget(cbTranslateMorse);

    auto* text = Group("Incoming Text ", page);
    text->setToolTip(QStringLiteral("Choose to sound incoming text as morse code"));
    cbIncomingText = CheckBox(text, "cbIncomingText", "Translate TEXT ONLY messages to Morse",
                              "Sound incoming text as morse code", false);
    tbTranslationSpeed =
        MakeTrackBar(text, "tbTranslationSpeed", "Set the morse speed of the text translation", 5, 50, 12, 2);
    TranslationPanel = ValuePanel(text, "TranslationPanel", "00");
    // The check box spans all three columns of row 0; row 1 holds the WPM label, the slider and
    // its value panel.
    auto* textLayout = new QGridLayout(text);
    textLayout->addWidget(cbIncomingText, 0, 0, 1, 3);
    textLayout->addWidget(new QLabel(QStringLiteral("WPM"), text), 1, 0);
    textLayout->addWidget(tbTranslationSpeed, 1, 1);
    textLayout->addWidget(TranslationPanel, 1, 2);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(incoming);
    layout->addWidget(transmitted);
    layout->addWidget(text);
    layout->addStretch();
    tabs->addTab(page, QStringLiteral("Translation"));
}

void TSettingsForm::BuildKeyTab(QTabWidget* tabs) {
    auto* page = new QWidget(tabs);

    auto* key = Group("Morse Key", page);
    rbIambic = Radio(key, "rbIambic", "Iambic", "Iambic key connected to selected port", false);
    rbManual = Radio(key, "rbManual", "Manual", "Manual morse key connected to selected port", true);
    cbDitMemory = CheckBox(key, "cbDitMemory", "Dit Memory", "Enable the dit memory for iambic keying", true);
    // It is created checked but disabled, so the user cannot change it until something enables it.
    cbDitMemory->setEnabled(false);
    auto* keyLayout = new QVBoxLayout(key);
    keyLayout->addWidget(rbIambic);
    keyLayout->addWidget(rbManual);
    keyLayout->addWidget(cbDitMemory);

    auto* input = Group("Morse Input", page);
    rbJoystick = Radio(input, "rbJoystick", "Joystick", "Use the Joystick port for Morse Key input", false);
    rbKeyboard = Radio(input, "rbKeyboard", "Keyboard", "Use the DOWN Arrow key as a Morse Key", true);
    rbComport = Radio(input, "rbComport", "COM Port", "Use the COM (serial) port for Morse Key input", false);
    rbMouse = Radio(input, "rbMouse", "Mouse",
                    "Place the Mouse cursor in the Flasher box and press the Mouse buttons", false);
    auto* inputLayout = new QVBoxLayout(input);
    for (QWidget* w : {rbJoystick, rbKeyboard, rbComport, rbMouse})
        inputLayout->addWidget(w);

    auto* sounder = Group("Sounder Interface", page);
    cbReverseRTS = CheckBox(sounder, "cbReverseRTS", "Reverse RTS Pins", "", false);
    (new QVBoxLayout(sounder))->addWidget(cbReverseRTS);

    auto* keying = Group("Internal Keying", page);
    keying->setToolTip(QStringLiteral("These checkboxes set up the way that DALVO keys morse code"));
    rbLoop = Radio(keying, "rbLoop", "Looping Method",
                   "Use this method for less key click, may not work for all sound cards", false);
    rbReset =
        Radio(keying, "rbReset", "Reset Method", "Use RESET Method if Looping Method does not work", true);
    // The grid puts pLoop beside rbLoop in row 0, with rbReset alone under them in row 1.
    pLoop = ValuePanel(keying, "pLoop", "0");
    auto* keyingLayout = new QGridLayout(keying);
    keyingLayout->addWidget(rbLoop, 0, 0);
    keyingLayout->addWidget(pLoop, 0, 1);
    keyingLayout->addWidget(rbReset, 1, 0);

    auto* port = Group("COM Port", page);
    seComport = new QSpinBox(port);
    seComport->setObjectName(QStringLiteral("seComport"));
    seComport->setToolTip(QStringLiteral("Com (Serial) port to use for morse key"));
    // Port numbers run from 1 to 6 and start at 1. The value is set before ConnectHandlers, so it
    // does not call seComportChange.
    seComport->setRange(1, 6);
    seComport->setValue(1);
    (new QVBoxLayout(port))->addWidget(seComport);

    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Read-only and disabled, the help text can be neither edited nor focused. ShowKeyboardHelp
    // fills it in the system's fixed-width font, and its height is then capped at 70 pixels.
    Memo1->setReadOnly(true);
    Memo1->setEnabled(false);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ShowKeyboardHelp();
    Memo1->setMaximumHeight(70);

    // Key type and input source share row 0, sounder and port share row 1, and the keying method
    // and help text span both columns below them.
    auto* layout = new QGridLayout(page);
    layout->addWidget(key, 0, 0);
    layout->addWidget(input, 0, 1);
    layout->addWidget(sounder, 1, 0);
    layout->addWidget(port, 1, 1);
    layout->addWidget(keying, 2, 0, 1, 2);
    layout->addWidget(Memo1, 3, 0, 1, 2);
    tabs->addTab(page, QStringLiteral("Morse Key"));
}

void TSettingsForm::BuildTransmitTab(QTabWidget* tabs) {
    auto* page = new QWidget(tabs);

    auto* speed = Group("Character Speed WPM", page);
    tbSpeed = MakeTrackBar(speed, "tbSpeed", "Set this value within 5 wpm of your expected morse transmit rate",
                       5, 50, 12, 2);
    SpeedPanel = ValuePanel(speed, "SpeedPanel", "00");
    AdvancedBtn = new QPushButton(QStringLiteral("Reset"), speed);
    AdvancedBtn->setObjectName(QStringLiteral("AdvancedBtn"));
    AdvancedBtn->setToolTip(QStringLiteral("Reset timing to WPM rate"));
    cbLockSpeed = CheckBox(speed, "cbLockSpeed", "Lock ", "", false);
    auto* speedLayout = new QHBoxLayout(speed);
    speedLayout->addWidget(tbSpeed);
    speedLayout->addWidget(SpeedPanel);
    speedLayout->addWidget(AdvancedBtn);
    speedLayout->addWidget(cbLockSpeed);

    auto* advanced = Group("Advanced Morse", page);
    tbDit = MakeTrackBar(advanced, "tbDit", "Dit timing in milliseconds", 15, 750, 25, 75);
    DitPanel = ValuePanel(advanced, "DitPanel", "00");
    tbDah = MakeTrackBar(advanced, "tbDah", "Dah timing in milliseconds", 1, 750, 1, 75);
    DahPanel = ValuePanel(advanced, "DahPanel", "00");
    tbInter = MakeTrackBar(advanced, "tbInter", "Inter-symbol delay in milliseconds", 1, 1000, 1, 100);
    MaxInterPanel = ValuePanel(advanced, "MaxInterPanel", "00");
    tbChar = MakeTrackBar(advanced, "tbChar", "Inter-character delay in milliseconds", 1, 1000, 1, 100);
    MaxCharPanel = ValuePanel(advanced, "MaxCharPanel", "00");
    tbAverage = MakeTrackBar(advanced, "tbAverage", "Morse transmit speed change averaging", 5, 50, 20, 5);
    AveragePanel = ValuePanel(advanced, "AveragePanel", "00");
    tbBreakIn = MakeTrackBar(advanced, "tbBreakIn", "CW break in - milliseconds", 100, 10000, 1500, 1000);
    BreakInPanel = ValuePanel(advanced, "BreakInPanel", "00");

    auto* grid = new QGridLayout(advanced);
    // Each entry becomes one grid row, from 0 for Dit to 5 for Break In: the label in column 0,
    // the slider in 1 and its value panel in 2. A further slider needs only a new entry.
    const struct {
        const char* label;
        QSlider* slider;
        QLabel* panel;
    } rows[] = {{"Dit ", tbDit, DitPanel},
                {"Dah", tbDah, DahPanel},
                {"Inter Delay", tbInter, MaxInterPanel},
                {"Char Delay", tbChar, MaxCharPanel},
                {"Averaging", tbAverage, AveragePanel},
                {"Break In", tbBreakIn, BreakInPanel}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), advanced), row, 0);
        grid->addWidget(r.slider, row, 1);
        grid->addWidget(r.panel, row, 2);
        ++row;
    }

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(speed);
    layout->addWidget(advanced);
    layout->addStretch();
    tabs->addTab(page, QStringLiteral("Transmit"));
}

void TSettingsForm::BuildOrvantaTab(QTabWidget* tabs) {
    auto* page = new QWidget(tabs);
    auto* messaging = Group("Messaging", page);
    cbSendText =
        CheckBox(messaging, "cbSendText", "Send TEXT with the MORSE",
                 "Translate the morse to text and send this with the Morse being sent to Orvanta", false);
    rbWordSend = Radio(messaging, "rbWordSend", "Send to Orvanta Word by Word",
                       "Sends each morse word for near real time transmission", false);
    rbOrvanta = Radio(messaging, "rbOrvanta", "Send on BREAK-IN transition",
                      "Sends complete morse QSO on TX completion ", false);
    rbManualSend = Radio(messaging, "rbManualSend", "Send Message Manually",
                         "Send the message with the Send button of the main window", true);
    auto* layout = new QVBoxLayout(messaging);
    // The casts give the braced list a single element type, which the loop needs because the check
    // box and the radio buttons are different types.
    for (QWidget* w : {static_cast<QWidget*>(cbSendText), static_cast<QWidget*>(rbWordSend),
                       static_cast<QWidget*>(rbOrvanta), static_cast<QWidget*>(rbManualSend)}) {
        layout->addWidget(w);
    }
    // The three send modes are laid out but hidden, so the page shows only cbSendText and the
    // hidden buttons take no space. rbManualSend stays checked while hidden, and sharing the box
    // keeps the three exclusive.
    for (QRadioButton* r : {rbWordSend, rbOrvanta, rbManualSend})
        r->setVisible(false);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(messaging);
    pageLayout->addStretch();
    tabs->addTab(page, QStringLiteral("Orvanta"));
}

void TSettingsForm::ConnectHandlers() {
    // Radio buttons act when they become checked; unchecking runs nothing.
    const auto onChecked = [this](QRadioButton* radio, void (TSettingsForm::*handler)()) {
        // toggled fires for checking and unchecking alike. A click on rbIambic emits
        // toggled(false) for rbManual, which is dropped here, and toggled(true) for rbIambic,
        // which runs rbIambicClick.
        connect(radio, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    onChecked(rbKeyboard, &TSettingsForm::rbKeyboardClick);
    onChecked(rbJoystick, &TSettingsForm::rbJoystickClick);
    onChecked(rbComport, &TSettingsForm::rbComportClick);
    onChecked(rbMouse, &TSettingsForm::rbMouseClick);
    onChecked(rbIambic, &TSettingsForm::rbIambicClick);
    onChecked(rbManual, &TSettingsForm::rbManualClick);
    onChecked(rbLoop, &TSettingsForm::rbLoopClick);
    onChecked(rbReset, &TSettingsForm::rbResetClick);

    const auto onChange = [this](QSlider* slider, void (TSettingsForm::*handler)()) {
        // The new value is dropped because the handlers take no argument. The signal fires for
        // every change, whether it comes from dragging, the keyboard or setValue in code.
        connect(slider, &QSlider::valueChanged, this, [this, handler] { (this->*handler)(); });
    };
    onChange(tbRxSpeed, &TSettingsForm::tbRxSpeedChange);
    onChange(tbRxTone, &TSettingsForm::tbRxToneChange);
    onChange(tbTranslationSpeed, &TSettingsForm::tbTranslationSpeedChange);
    onChange(tbAverage, &TSettingsForm::tbAverageChange);
    onChange(tbBreakIn, &TSettingsForm::tbBreakInChange);
    onChange(tbSpeed, &TSettingsForm::tbSpeedChange);
    onChange(tbDit, &TSettingsForm::tbDitChange);
    onChange(tbDah, &TSettingsForm::tbDahChange);
    onChange(tbInter, &TSettingsForm::tbInterChange);
    onChange(tbChar, &TSettingsForm::tbCharChange);

    // With the form as context object, these connections end when the form is destroyed, so no
    // lambda runs on a destroyed form.
    connect(seComport, &QSpinBox::valueChanged, this, [this] { seComportChange(); });
    connect(AdvancedBtn, &QPushButton::clicked, this, [this] { AdvancedBtnClick(); });
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
}

// Each listed control's events reach eventFilter before the control sees them, and nothing removes
// the filter. Every pointer must already be built, since a null entry would be dereferenced, so
// this runs after the Build methods.
void TSettingsForm::SwallowDownArrowOn(std::initializer_list<QWidget*> controls) {
    for (QWidget* control : controls)
        control->installEventFilter(this);
}

bool TSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are examined, so a Down release and all other events go on to the base
    // filter unchanged.
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        // tbSpeedKeyDown turns Down into 0, and 0 marks the press as swallowed. For example, Down
        // becomes 0 and true is returned, so the control never sees it, while Up stays as it is
        // and is passed on. A press whose key code is already 0 is swallowed too.
        tbSpeedKeyDown(key);
        if (key == 0)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The key is taken by reference so that eventFilter sees the change; only Qt::Key_Down is altered.
void TSettingsForm::tbSpeedKeyDown(int& key) {
    if (key == Qt::Key_Down)
        key = 0;
}

// The base handler runs first. Hides made by the application, such as hide() in bOKClick, are not
// spontaneous, so closing with the button saves the settings.
void TSettingsForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        FormHide(); // not when the system only minimises the window
}

// Each such hide saves, whether or not any setting changed.
void TSettingsForm::FormHide() {
    SaveSettings();
}

// The form is only hidden and stays alive to be shown again; hideEvent turns this hide into a
// save.
void TSettingsForm::bOKClick() {
    hide();
}

} // namespace cw
