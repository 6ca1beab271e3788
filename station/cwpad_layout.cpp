// The pad window's controls: the tool bar at the top, the pad in the middle, the status bar at
// the bottom. Object names are the configuration keys.
#include "station/cwpad.h"

#include "station/pad_text_edit.h"
#include "station/tool_icons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cw {

namespace {

// The tool bar's fixed height: inside its 2-pixel top and bottom margins 33 pixels remain, room
// for the 31-high Panel2 and the 26-high buttons.
constexpr int TOOL_BAR_HEIGHT = 37;
// The status bar's fixed height, a little above its tallest controls, the 24-high buttons and
// Panel4.
constexpr int STATUS_BAR_HEIGHT = 28;
// Timer1's interval in ms; the timer is only made here, and nothing in this file starts it.
constexpr int BREAK_IN_START_INTERVAL = 1000;
// Timer2's keep-alive period, 30 s; like Timer1 it is not started here.
constexpr int KEEP_ALIVE_INTERVAL = 30000;

// A flat tool-bar button of fixed size. Passing a null icon, as the QRV, QRL and QRX buttons do,
// makes it a text-only button; with an icon the text is not shown.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon,
                             const QString& text = {}) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // clicking a tool button leaves the pad's focus (the key) alone
    if (!icon.isNull())
        b->setIcon(icon);
    if (!text.isEmpty())
        b->setText(text);
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    b->setFixedSize(24, 26);
    return b;
}

// A round lamp icon: lit in its colour while the button is enabled, greyed by Qt while disabled.
QIcon LampIcon(const QColor& colour) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::darkGray);
    // The 12-pixel circle sits one pixel in from each edge of the 14-pixel map, so the antialiased
    // rim and the grey pen are not clipped.
    p.drawEllipse(1, 1, 12, 12);
    return QIcon(pm);
}

// A small indicator lamp: it starts disabled, so Qt shows it greyed, and a disabled button emits
// no clicks; enabling it shows the lamp in its colour.
QToolButton* MakeStateLight(QWidget* parent, const char* name, const QString& hint, const QColor& colour) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true); // flat
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(LampIcon(colour));
    b->setEnabled(false);
    b->setFixedSize(20, 20);
    return b;
}

void PaintBlack(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
    // Without auto-fill a plain widget does not paint its Window colour, and the black would not
    // show.
    w->setAutoFillBackground(true);
}

} // namespace

void Tcwpad::BuildControls() {
    setObjectName("cwpad");
    setWindowTitle("Dalvo");

    auto* central = new QWidget(this);
    central->setObjectName("PadArea");
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(BuildToolBar());

    // The pad's pastes go to PasteText, which sends the text before it is shown.
    auto* pad = new PadTextEdit(this);
    pad->takePastedText = [this](const QString& text) { PasteText(text); };
    MorsePad = pad;
    MorsePad->setObjectName("MorsePad");
    MorsePad->installEventFilter(this); // before the Down-arrow tracker, which must see every key
    MorsePad->setAcceptRichText(false);
    MorsePad->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont padFont("Courier New");
    padFont.setStyleHint(QFont::TypeWriter);
    padFont.setPointSize(10);
    MorsePad->setFont(padFont);
    // setTextColor covers text typed at the cursor; the palette's Text colour covers the rest, so
    // both are set red.
    MorsePad->setTextColor(Qt::red);
    QPalette padPalette = MorsePad->palette();
    padPalette.setColor(QPalette::Text, Qt::red);
    MorsePad->setPalette(padPalette);
    // Stretch 1: the pad takes all the height the two fixed-height bars leave.
    outer->addWidget(MorsePad, 1);

    outer->addWidget(BuildStatusBar());

    FontDialog1 = new QFontDialog(this);
    FontDialog1->setObjectName("FontDialog1");
    // printer_ must exist before PrintDialog1, which is given its pointer; the window's unique_ptr
    // owns the printer, the dialog is a child widget.
    printer_ = std::make_unique<QPrinter>();
    PrintDialog1 = new QPrintDialog(printer_.get(), this);
    PrintDialog1->setObjectName("PrintDialog1");
    dFileOpen = new QFileDialog(this);
    dFileOpen->setObjectName("dFileOpen");

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(BREAK_IN_START_INTERVAL);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(KEEP_ALIVE_INTERVAL);
}

QWidget* Tcwpad::BuildToolBar() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(TOOL_BAR_HEIGHT);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(2);

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(2);
    // Flasher at (4,4) sized 32x23 leaves 4 pixels on each side: 4+32+4 = 40 wide, 4+23+4 = 31
    // high, showing the sunken frame of width 2 around the lamp.
    Panel2->setFixedSize(40, 31);
    PaintBlack(Panel2);
    Flasher = new QFrame(Panel2);
    Flasher->setObjectName("Flasher");
    Flasher->setGeometry(4, 4, 32, 23);
    PaintBlack(Flasher);
    // Both are filtered because Flasher covers most of Panel2: a press on either must reach
    // eventFilter to count as the mouse key.
    Panel2->installEventFilter(this);
    Flasher->installEventFilter(this);
    row->addWidget(Panel2);

    sbConnect = MakeSpeedButton(Panel1, "sbConnect", "Connect", ToolButtonIcon(ToolIcon::Connect));
    sbCallsign = MakeSpeedButton(Panel1, "sbCallsign", "Users active on channel", ToolButtonIcon(ToolIcon::Users));
    // Disabled at start.
    sbCallsign->setEnabled(false);
    SpeedButton1 =
        MakeSpeedButton(Panel1, "SpeedButton1", "Web view of all users", ToolButtonIcon(ToolIcon::WebPage));
    sbOpenFile = MakeSpeedButton(Panel1, "sbOpenFile", "Open Library File / Send File",
                                 ToolButtonIcon(ToolIcon::OpenFile));
    sbPrint = MakeSpeedButton(Panel1, "sbPrint", "Print", ToolButtonIcon(ToolIcon::Print));
    sbFont = MakeSpeedButton(Panel1, "sbFont", "Font", ToolButtonIcon(ToolIcon::Font));
    sbSettings = MakeSpeedButton(Panel1, "sbSettings", "Configuration", ToolButtonIcon(ToolIcon::Settings));
    sbStatus = MakeSpeedButton(Panel1, "sbStatus", "Volume", ToolButtonIcon(ToolIcon::Volume));
    sbHelp = MakeSpeedButton(Panel1, "sbHelp", "HTML Help for Dalvo", ToolButtonIcon(ToolIcon::Help));
    sbLibrary = MakeSpeedButton(Panel1, "sbLibrary", "Morse Library Editor", ToolButtonIcon(ToolIcon::Library));
    for (QToolButton* b : {sbConnect, sbCallsign, SpeedButton1, sbOpenFile, sbPrint, sbFont, sbSettings,
                           sbStatus, sbHelp, sbLibrary}) {
        row->addWidget(b);
    }
    row->addSpacing(6);

    // No icon, so these three show their text.
    sbQRV = MakeSpeedButton(Panel1, "sbQRV", "Listening...", {}, "QRV");
    sbQRL = MakeSpeedButton(Panel1, "sbQRL", "I am BUSY...", {}, "QRL");
    sbQRX = MakeSpeedButton(Panel1, "sbQRX", "I am AWAY...", {}, "QRX");
    auto* statusGroup = new QButtonGroup(Panel1);
    statusGroup->setObjectName("StatusGroup");
    // Exclusive: exactly one of the status buttons stays checked; QRV is the one checked at start.
    statusGroup->setExclusive(true);
    for (QToolButton* b : {sbQRV, sbQRL, sbQRX}) {
        b->setCheckable(true);
        b->setFixedSize(32, 26);
        statusGroup->addButton(b);
        row->addWidget(b);
    }
    sbQRV->setChecked(true);

    ConfigButton = new QPushButton("Config", Panel1);
    ConfigButton->setObjectName("ConfigButton");
    // Made but hidden.
    ConfigButton->setVisible(false);
    row->addWidget(ConfigButton);

    eComment = new QLineEdit("Hello World!", Panel1);
    eComment->setObjectName("eComment");
    // The comment goes out with the call sign, limited to 60 characters.
    eComment->setMaxLength(60);
    eComment->setToolTip("Comment to appear with Callsign...");
    eComment->setMinimumWidth(60);
    row->addWidget(eComment, 1);
    row->addStretch(0); // takes what the comment's maximum width (FormResize) leaves over
    return Panel1;
}

QWidget* Tcwpad::BuildStatusBar() {
    Panel3 = new QFrame(this);
    Panel3->setObjectName("Panel3");
    Panel3->setFixedHeight(STATUS_BAR_HEIGHT);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The bar's controls are placed by FormResize, from right to left.

    lMorselib = new QLabel(Panel3);
    lMorselib->setObjectName("lMorselib");
    // Never shown: the label's text is the library path that ReadMorseLibrary reads and the
    // start-up may fill in.
    lMorselib->setVisible(false);

    pProgress = new QProgressBar(Panel3);
    pProgress->setObjectName("pProgress");
    // A starting range only; the backlog bar's range and value are set later through
    // SetProgressBar.
    pProgress->setRange(0, 100);
    pProgress->setValue(0);
    pProgress->setTextVisible(false);
    // resize, not a layout: FormResize moves and sizes the bar's controls itself.
    pProgress->resize(100, 16);

    bSend = new QPushButton("Send", Panel3);
    bSend->setObjectName("bSend");
    bSend->setToolTip("Send Message to Orvanta");
    // Send starts disabled.
    bSend->setEnabled(false);
    bClearOV = new QPushButton("Clear", Panel3);
    bClearOV->setObjectName("bClearOV");
    bClearOV->setToolTip("Clear text");
    bStopPlay = new QPushButton("Stop", Panel3);
    bStopPlay->setObjectName("bStopPlay");
    bStopPlay->setToolTip("Stop Sounding");
    for (QPushButton* b : {bSend, bClearOV, bStopPlay}) {
        // No focus, so pressing these leaves the pad, and with it the keyboard key, focused.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(50, 24);
    }

    sbChannel = new QSpinBox(Panel3);
    sbChannel->setObjectName("sbChannel");
    // Channel range 1 to 65535, starting at 1000; the spin box starts hidden.
    sbChannel->setRange(1, 65535);
    sbChannel->setValue(1000);
    sbChannel->setToolTip("Transmit and Receive Channel");
    sbChannel->setVisible(false);
    // Filtered so that the Down arrow, which may be the key, never steps the channel.
    sbChannel->installEventFilter(this);
    sbChannel->resize(72, 22);

    cbOVChannels = new QComboBox(Panel3);
    cbOVChannels->setObjectName("cbOVChannels");
    // The mail channels start with the single entry CQ.
    cbOVChannels->addItem("CQ");
    cbOVChannels->setToolTip("Transmit and Receive Channel");
    cbOVChannels->setVisible(false);
    cbOVChannels->installEventFilter(this);
    cbOVChannels->resize(96, 22);

    Panel4 = new QFrame(Panel3);
    Panel4->setObjectName("Panel4");
    Panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* lights = new QHBoxLayout(Panel4);
    lights->setContentsMargins(2, 0, 2, 0);
    lights->setSpacing(1);
    sbBreakIn = MakeStateLight(Panel4, "sbBreakIn", "CW Break In", QColor(230, 30, 30));
    sbConnected = MakeStateLight(Panel4, "sbConnected", "Connected", QColor(30, 200, 30));
    sbCollision = MakeStateLight(Panel4, "sbCollision", "Transmit Doubling", QColor(240, 200, 0));
    for (QToolButton* b : {sbBreakIn, sbConnected, sbCollision})
        lights->addWidget(b);
    // Three 20-wide lamps, two 1-pixel gaps and 2-pixel side margins give 66, which fits inside
    // the fixed 70 with the sunken frame.
    Panel4->setFixedSize(70, 24);

    Panel5 = new QLabel(Panel3);
    Panel5->setObjectName("Panel5");
    Panel5->setFixedSize(100, 22);
    Panel5->setAlignment(Qt::AlignCenter);
    // Black background, then yellow bold text on it.
    PaintBlack(Panel5);
    QPalette yellow = Panel5->palette();
    yellow.setColor(QPalette::WindowText, Qt::yellow);
    Panel5->setPalette(yellow);
    QFont bold = Panel5->font();
    bold.setBold(true);
    Panel5->setFont(bold);
    return Panel3;
}

} // namespace cw
