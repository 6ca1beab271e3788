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

// How the pad acts on a key that its handlers let through. The pad's text changes only at its
// end, as the other stations' pads do: a typed character never replaces a selection nor lands
// where the mouse put the caret, and Backspace removes the last character. Undo, redo and the
// delete keys would change text the other stations already have: they do nothing and send
// nothing. Every other key (caret moves, selecting, copy, cut) is the pad's own.
enum class PadKeyAction { PadDefault, Swallow, Backspace, NewLine, Character };

PadKeyAction ActionOf(const QKeyEvent& event) {
    if (event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo))
        return PadKeyAction::Swallow;
    const int key = event.key();
    if (key == Qt::Key_Delete || event.matches(QKeySequence::DeleteEndOfWord) ||
        event.matches(QKeySequence::DeleteEndOfLine) || event.matches(QKeySequence::DeleteCompleteLine))
        return PadKeyAction::Swallow;
    if (key == Qt::Key_Backspace)
        return PadKeyAction::Backspace;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return PadKeyAction::NewLine;
    // As for any text field, a key held with Ctrl (or Ctrl and Shift) types nothing.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return PadKeyAction::PadDefault;
    const QString text = event.text();
    if (!text.isEmpty() && (text.front().isPrint() || text.front() == QLatin1Char('\t')))
        return PadKeyAction::Character;
    return PadKeyAction::PadDefault;
}

} // namespace

bool Tcwpad::MorsePadKeyEvent(QKeyEvent* event) {
    int key = event->key();
    MorsePadKeyDown(key, event->matches(QKeySequence::Paste));
    const PadKeyAction action = ActionOf(*event);
    if (key == 0 || action == PadKeyAction::Swallow)
        return true;
    if (event->text().isEmpty())
        return false;
    char c = ToLatin1(event->text().front());
    MorsePadKeyPress(c);
    if (c == 0)
        return true;
    // The pad shows the character as it went out, at its end.
    switch (action) {
    case PadKeyAction::Backspace:
        PadDeleteLastCharacter(MorsePad);
        return true;
    case PadKeyAction::NewLine:
        PadAppendEmptyLine(MorsePad);
        return true;
    case PadKeyAction::Character:
        PadInsert(MorsePad, QString(QChar(static_cast<unsigned char>(c))));
        return true;
    case PadKeyAction::Swallow:
    case PadKeyAction::PadDefault:
        break;
    }
    return false;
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
    const std::string bytes = QStringToLatin1(text);
    const std::string_view whole(bytes);
    const std::size_t sent = SendText(whole.substr(0, TEXT_SEND_LIMIT));
    // The pad shows what the other stations got; a paste that went nowhere shows whole.
    PadInsert(MorsePad, Latin1ToQString(sent > 0 ? whole.substr(0, sent) : whole));
    if (sent == TEXT_SEND_LIMIT && bytes.size() > TEXT_SEND_LIMIT)
        ShowMessage(MessageKind::Information, APP_CAPTION, LARGE_TEXT_MESSAGE);
}

std::size_t Tcwpad::SendText(std::string_view data) {
    Timer1->stop();
    StopText = false;
    std::size_t sent = 0;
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
            if (SendTextRecord(CHUNK_COPIES))
                sent = i;
        }
    }
    InitProgress(0, 0);
    RestartBreakInTimer();
    return sent;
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

bool Tcwpad::SendTextRecord(int copies) {
    // Text records go only to a linked reflector; the mail client gets no text records.
    if (!Connected)
        return false;
    SendDatagram(RecordDatagram(TxCwData), copies);
    return true;
}

} // namespace cw
