// Pad input: the pad's key handlers (the "Typing" status, Backspace against a header, the
// swallowed arrows, the clipboard keys), typed characters sent as text records, pastes, and the
// text sender that sends a text in chunks.
#include "common/latin1.h"
#include "station/SettingsForm.h"
#include "station/StatusBar.h"
#include "station/cwpad.h"
#include "station/engine/link_records.h"
#include "station/engine/text_records.h"
#include "station/pad_output.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace cw {

namespace {

constexpr int TYPED_COPIES = 2;
constexpr int CHUNK_COPIES = 1;
const QString APP_CAPTION = "Dalvo";

bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

// The control characters of Ctrl+C, Ctrl+V and Ctrl+X, which are never sent.
bool IsClipboardControl(char c) {
    return c == 3 || c == 22 || c == 24;
}

char ToLatin1(QChar c) {
    return c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
}

} // namespace

bool Tcwpad::MorsePadKeyEvent(QKeyEvent* event) {
    int key = event->key();
    const bool paste = event->matches(QKeySequence::Paste);
    MorsePadKeyDown(key, paste);
    if (key == 0)
        return true;
    if (event->text().isEmpty())
        return false;
    char c = ToLatin1(event->text().front());
    MorsePadKeyPress(c);
    return c == 0;
}

void Tcwpad::MorsePadKeyDown(int& key, bool paste) {
    if (key != Qt::Key_Down)
        SendStatusMessage("Typing");
    if (key == Qt::Key_Backspace) {
        // Backspace always acts at the pad's end, and never removes the Tab that ends a header.
        const QString text = MorsePad->toPlainText();
        if (!text.isEmpty() && text.back() == QLatin1Char('\t'))
            key = 0;
        PadCaretToEnd(MorsePad);
    } else if (IsArrow(key)) {
        key = 0;
    } else {
        SendStatusMessage("Typing");
    }
    // Shift+Insert pastes as Ctrl+V does; the pad's own copy and cut serve Ctrl+C and Ctrl+X.
    if (paste) {
        key = 0;
        const QString text = QApplication::clipboard()->text();
        if (!text.isEmpty())
            PasteText(text);
    }
}

void Tcwpad::MorsePadKeyPress(char& key) {
    if (!TextLinked())
        return;
    if (sbCollision->isEnabled()) {
        key = 0;
        return;
    }
    Timer1->stop();
    if (key == 0 || IsClipboardControl(key)) {
        RestartBreakInTimer();
        return;
    }
    if (OVConnected && SettingsForm->cbSendText->isChecked())
        bSend->setEnabled(true);
    const QString own = OwnCallsign();
    CheckCallsign(own);
    StartTextTransmission();
    ++TxPacket;
    TxCwData = TypedCharacterRecord(QStringToLatin1(own), Status->Tone->value(), TxPacket, key);
    SendTextRecord(TYPED_COPIES);
    LastActivity = Now();
    RestartBreakInTimer();
}

void Tcwpad::PasteText(const QString& text) {
    PadCaretToEnd(MorsePad);
    std::string bytes = QStringToLatin1(text);
    if (bytes.size() > TEXT_SEND_LIMIT) {
        ShowMessage(MessageKind::Information, APP_CAPTION, LARGE_TEXT_MESSAGE);
        bytes.resize(TEXT_SEND_LIMIT);
    }
    SendText(bytes);
    PadCaretToEnd(MorsePad);
    MorsePad->insertPlainText(text);
}

void Tcwpad::SendText(std::string_view data) {
    Timer1->stop();
    StopText = false;
    if (TextLinked()) {
        const QString own = OwnCallsign();
        const std::string call = QStringToLatin1(own);
        CheckCallsign(own);
        StartTextTransmission();
        InitProgress(0, static_cast<int>(data.size()));
        std::size_t i = 0;
        while (i < data.size() && !StopText) {
            QCoreApplication::processEvents(); // the Stop button and a close can end the sending here
            if (StopText)
                break;
            const std::size_t n = TextChunkLength(i, data.size());
            ++TxPacket;
            TxCwData = TextChunkRecord(call, Status->Tone->value(), TxPacket, data.substr(i, n));
            i += n;
            UpdateProgress(static_cast<int>(i));
            SendTextRecord(CHUNK_COPIES);
        }
    }
    InitProgress(0, 0);
    RestartBreakInTimer();
}

bool Tcwpad::TextLinked() const {
    return Connected || (OVConnected && SettingsForm && SettingsForm->cbSendText->isChecked());
}

void Tcwpad::StartTextTransmission() {
    StatData.BreakIn = false;
    sbBreakIn->setEnabled(true);
    Status->UpdateTime(StartTime);
    Status->count->setText(QString::number(StatData.Count));
}

void Tcwpad::RestartBreakInTimer() {
    // While an element sounds the timer stays off: the element's end starts the break-in delay.
    if (!StatData.Sending)
        Timer1->start();
}

void Tcwpad::SendTextRecord(int copies) {
    // Text records go only to a linked reflector; the mail client gets no text records.
    if (Connected)
        SendDatagram(RecordDatagram(TxCwData), copies);
}

} // namespace cw
