// The pad output: header lines when the speaker changes, the operator's decoded characters with
// the HH erase and the BT / AR line ends, received text, and the outgoing record filled for each
// keyed character.
#include "station/pad_output.h"

#include "common/latin1.h"
#include "common/textfield.h"
#include "station/SettingsForm.h"
#include "station/StatusBar.h"
#include "station/calllist.h"
#include "station/cwpad.h"
#include "station/engine/decoder.h"
#include "station/engine/link_records.h"
#include "station/engine/pad_bounds.h"
#include "station/engine/padtext.h"
#include "station/udpconn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <string>
#include <vector>

namespace cw {

namespace {
// A speaker silent for longer than this gets a new header line even with the same call sign.
constexpr qint64 HEADER_REPEAT_MS = 2 * 60 * 1000;
} // namespace

// --- Pad operations -----------------------------------------------------------------------

void PadCaretToEnd(QTextEdit* pad) {
    QTextCursor c = pad->textCursor();
    c.movePosition(QTextCursor::End);
    pad->setTextCursor(c);
}

namespace {

// Drops the pad's oldest whole lines once it holds more than its limit, down to what it keeps.
void DropOldestLines(QTextEdit* pad) {
    QTextDocument* document = pad->document();
    const int count = document->characterCount();
    if (count <= static_cast<int>(PAD_TEXT_LIMIT))
        return;
    const int firstKept = count - static_cast<int>(PAD_TEXT_KEPT);
    QTextBlock keep = document->findBlock(firstKept);
    if (keep.position() < firstKept)
        keep = keep.next();
    if (!keep.isValid())
        return;
    QTextCursor c(document);
    c.setPosition(keep.position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

// Inserts text at the end, in colour or else in the colour of the text before it, with the line
// breaks that keep the pad's lines short; then the pad drops what is past its limit.
void AppendToPad(QTextEdit* pad, const QString& text, const QColor* colour) {
    PadCaretToEnd(pad);
    QTextCursor c = pad->textCursor();
    const int lineLength = c.positionInBlock();
    QString shown = text;
    // Most inserts leave the line short of its soft limit and need no look for breaks.
    if (static_cast<std::size_t>(lineLength) + static_cast<std::size_t>(text.size()) > PAD_LINE_SOFT_LIMIT) {
        const bool lineEndsWithBlank =
            lineLength > 0 && pad->document()->characterAt(c.position() - 1) == QLatin1Char(' ');
        const std::vector<std::size_t> breaks =
            LineBreaksForAppend(static_cast<std::size_t>(lineLength), lineEndsWithBlank, QStringToLatin1(text));
        for (auto at = breaks.rbegin(); at != breaks.rend(); ++at)
            shown.insert(static_cast<qsizetype>(*at), QChar(LF));
    }
    if (colour) {
        QTextCharFormat format = c.charFormat();
        format.setForeground(*colour);
        c.insertText(shown, format);
    } else {
        c.insertText(shown);
    }
    pad->setTextCursor(c);
    DropOldestLines(pad);
}

} // namespace

void PadInsertColoured(QTextEdit* pad, const QString& text, const QColor& colour) {
    AppendToPad(pad, text, &colour);
}

void PadInsert(QTextEdit* pad, const QString& text) {
    AppendToPad(pad, text, nullptr);
}

void PadAppendEmptyLine(QTextEdit* pad) {
    PadCaretToEnd(pad);
    QTextCursor c = pad->textCursor();
    c.insertBlock();
    pad->setTextCursor(c);
    DropOldestLines(pad);
}

bool PadIsEmpty(const QTextEdit* pad) {
    return pad->document()->isEmpty();
}

void PadDeleteLastCharacter(QTextEdit* pad) {
    // Read where it is, not from a copy of the whole pad: a peer's typing sends many backspaces.
    const QTextDocument* document = pad->document();
    const int last = document->characterCount() - 2; // the document's own end is not text
    if (last >= 0 && document->characterAt(last) != QLatin1Char('\t')) {
        QTextCursor c = pad->textCursor();
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        pad->setTextCursor(c);
    }
    PadCaretToEnd(pad);
}

void PadEraseLastWord(QTextEdit* pad) {
    // Read where it is, as the pad's plain text shows it (a no-break space as a blank), not from
    // a copy of the whole pad: a peer's erase signs come in bursts, and the pad may be long.
    const QTextDocument* document = pad->document();
    const auto size = static_cast<std::size_t>(document->characterCount() - 1); // its own end is not text
    const std::size_t start = EraseLastWordStart(size, [document](std::size_t i) {
        const QChar c = document->characterAt(static_cast<int>(i));
        return c == QChar::Nbsp ? ' ' : c.toLatin1();
    });
    if (start < size) {
        QTextCursor c = pad->textCursor();
        c.setPosition(static_cast<int>(start));
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        pad->setTextCursor(c);
    }
    PadCaretToEnd(pad);
}

// --- Tcwpad -------------------------------------------------------------------------------

QString Tcwpad::OwnCallsign() const {
    return UDPConn ? UDPConn->cbCallSign->currentText() : QString();
}

void Tcwpad::EraseLastWord() {
    PadEraseLastWord(MorsePad);
    SpaceDue = true;
}

void Tcwpad::CheckCallsign(const QString& Call) {
    const QDateTime now = Now();
    if (Call == LastCallsign && LastActivity.msecsTo(now) <= HEADER_REPEAT_MS)
        return;

    LastCallsign = Call;
    PadInsertColoured(MorsePad, QString(QChar(LF)) + now.toString("hh:mm"), Qt::blue);
    PadInsertColoured(MorsePad, "  DE  " + Call, Qt::red);
    PadInsertColoured(MorsePad, QString(":") + QChar(TAB), Qt::black);
    LastActivity = now;
    if (CallList)
        CallList->ShowUser();
}

void Tcwpad::TX_ShowInput(Stat_Data& Stat) {
    if (Stat.Closing)
        return;
    TranslateSymbolAVG(static_cast<std::uint16_t>(SettingsForm->tbAverage->value()), Stat, Stat.InputSym,
                       MorseLib, Stat.time_a, TxCwData);
    std::string symbol = getShort(Stat.InputSym);
    const QString own = OwnCallsign();

    if (SettingsForm->cbTranslateMorse->isChecked()) {
        if (QStringToLatin1(LastCallsign) != readZText(TxCwData.Callsign))
            SendExtra = true;
        CheckCallsign(own);
        if (ConfirmSubWord(symbol, ERASE_WORD_LIST)) {
            if (PadIsEmpty(MorsePad))
                return;
            EraseLastWord();
        } else if (ConfirmSubWord(symbol, NEW_LINE_WORD_LIST)) {
            PadInsert(MorsePad, Latin1ToQString(symbol));
            PadAppendEmptyLine(MorsePad);
        } else {
            if (SpaceDue)
                symbol = (" " + symbol).substr(0, SYMSTR_SZ);
            PadInsertColoured(MorsePad, Latin1ToQString(symbol), Qt::black);
            Status->UpdateTime(StartTime);
        }
    } else {
        CheckCallsign(own);
        if (SpaceDue)
            symbol = (" " + symbol).substr(0, SYMSTR_SZ);
    }
    setShort(Stat.InputSym, symbol);

    if (symbol != " ")
        ++Stat.Count;
    Status->count->setText(QString::number(Stat.Count));

    // The mail client gets the text only when the user chose so; with no link the record keeps
    // its previous text (nothing is sent).
    std::string text = readZText(TxCwData.MorseText);
    if (OVConnected)
        text = SettingsForm->cbSendText->isChecked() ? symbol : std::string();
    else if (Connected)
        text = symbol;
    const Datagram record = BuildKeyedRecord(TxCwData, TxPacket, QStringToLatin1(own), Status->Tone->value(), text);
    SendDatagram(record, KeyedCopies(Connected, OVConnected, SendExtra));
}

void Tcwpad::ShowText(const QString& Text) {
    if (Text == QString(QChar(BKSPC))) {
        SpaceDue = true;
        PadDeleteLastCharacter(MorsePad);
    } else if (Text == QString(QChar(CR))) {
        // A carriage return alone shows nothing.
    } else if (ConfirmSubWord(QStringToLatin1(Text), ERASE_WORD_LIST)) {
        if (!PadIsEmpty(MorsePad))
            EraseLastWord();
    } else {
        PadInsert(MorsePad, Text);
    }
}

} // namespace cw
