// The pad window's file buttons: open another Morse library or send a text file, print the pad,
// choose the pad's font. Each dialog is modal and stops the keying loop's passes while it is
// open, so a sounding element is ended first.
#include "common/ConfigForm.h"
#include "common/latin1.h"
#include "common/morselib.h"
#include "station/cwpad.h"
#include "station/engine/text_records.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextLayout>
#include <QTextEdit>

#include <memory>

namespace cw {

namespace {

const QString STATION_CAPTION = "DALVO";
const QString APP_CAPTION = "Dalvo";
constexpr int TAB_COLUMNS = 8;
// How long printing runs before it lets the window's events through.
constexpr qint64 PRINT_EVENTS_INTERVAL_MS = 20;

// A pad line as printed: Tabs become blanks to the next column of eight.
QString ExpandTabs(const QString& line) {
    QString out;
    for (QChar c : line) {
        if (c == QLatin1Char('\t')) {
            out.append(QString(TAB_COLUMNS - out.size() % TAB_COLUMNS, QLatin1Char(' ')));
        } else {
            out.append(c);
        }
    }
    return out;
}

// Splits a line into pieces that fit width, breaking between words where it can and anywhere in
// a word longer than the width; an empty line stays one empty piece. One layout pass over the
// line, so a pad line of a whole received file takes no longer than its length.
QStringList FitToWidth(const QString& line, const QFont& font, QPaintDevice* device, int width) {
    if (line.isEmpty())
        return {QString()};
    QTextLayout layout(line, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList pieces;
    layout.beginLayout();
    for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine()) {
        piece.setLineWidth(width);
        pieces.append(line.mid(piece.textStart(), piece.textLength()));
    }
    layout.endLayout();
    return pieces;
}

} // namespace

void Tcwpad::sbOpenFileClick() {
    Loop.EndSoundingElement();
    dFileOpen->setNameFilters({"Morse Libarary (*Morse.lib)", "All Files (*)"});
    dFileOpen->setFileMode(QFileDialog::ExistingFile);
    dFileOpen->setAcceptMode(QFileDialog::AcceptOpen);
    if (dFileOpen->exec() != QDialog::Accepted || dFileOpen->selectedFiles().isEmpty())
        return;
    const QString path = dFileOpen->selectedFiles().constFirst();
    if (IsLibraryFileName(QStringToLatin1(QFileInfo(path).fileName()))) {
        OpenLibraryFile(path);
    } else {
        SendTextFile(path);
    }
}

void Tcwpad::OpenLibraryFile(const QString& path) {
    // Read beside the library in use: the decoder keeps that one unless the new one is whole.
    auto image = std::make_unique<Morse_Library>();
    const int result = cw::ReadMorseLibrary(*image, QFile::encodeName(path).toStdString());
    if (result != 0 || !HoldsSpaceRecord(*image)) {
        ShowMessage(MessageKind::Information, STATION_CAPTION,
                    result != 0 ? QString::fromStdString(LibraryReadErrorText(path.toStdString(), result))
                                : QString("Error Reading Morse Library File \"%1\": it is no Morse definition "
                                          "library (its first record is not the space record).")
                                      .arg(path));
        return;
    }
    MorseLib = *image;
    lMorselib->setText(path);
    ShowMessage(MessageKind::Information, STATION_CAPTION, "Loaded Morse Library OK");
}

void Tcwpad::SendTextFile(const QString& path) {
    // Only a regular file: opening a pipe or a device could wait for ever.
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        ShowMessage(MessageKind::Error, APP_CAPTION, QString("Cannot open file \"%1\". It is not a regular file.").arg(path));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(MessageKind::Error, APP_CAPTION, QString("Cannot open file \"%1\". %2").arg(path, file.errorString()));
        return;
    }
    const bool large = file.size() > static_cast<qint64>(TEXT_SEND_LIMIT);
    CheckCallsign(OwnCallsign());
    SendText(TEXT_FILE_HEADING.substr(0, 2));
    ShowText(Latin1ToQString(TEXT_FILE_HEADING));
    const QByteArray bytes = file.read(static_cast<qint64>(TEXT_SEND_LIMIT));
    file.close();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::size_t sent = SendText(text);
    // The pad shows what the other stations got; a file that went nowhere shows as read. Either
    // way a file cut to the limit says so, linked or not.
    const std::string_view shown = sent > 0 ? text.substr(0, sent) : text;
    ShowText(Latin1ToQString(shown.substr(0, shown.find('\0'))));
    if (large)
        ShowMessage(MessageKind::Information, APP_CAPTION, LARGE_TEXT_MESSAGE);
}

void Tcwpad::sbPrintClick() {
    Loop.EndSoundingElement();
    if (PrintDialog1->exec() != QDialog::Accepted)
        return;
    const QString failure = PrintPad(*printer_);
    if (!failure.isEmpty())
        ShowMessage(MessageKind::Error, APP_CAPTION, failure);
}

QString Tcwpad::PrintPad(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        return QString("The pad could not be printed: %1 cannot be opened for printing.")
            .arg(where.isEmpty() ? QString("no printer") : where);
    }
    painter.setFont(MorsePad->font());
    const QFontMetrics metrics(painter.font(), &printer);
    const QRect page = painter.viewport();
    const int lineHeight = metrics.lineSpacing();
    // Received text and timers keep running while a long pad prints, so the text is taken as it
    // stands now; only user input waits, so nothing can start a second print or edit the pad.
    const QStringList lines = MorsePad->toPlainText().split(QLatin1Char('\n'));
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    int y = metrics.ascent() + lineHeight; // one empty line first
    for (const QString& line : lines) {
        for (const QString& piece : FitToWidth(ExpandTabs(line), painter.font(), &printer, page.width())) {
            if (y > page.height()) {
                printer.newPage();
                y = metrics.ascent();
            }
            painter.drawText(0, y, piece);
            y += lineHeight;
        }
        if (sinceEvents.elapsed() >= PRINT_EVENTS_INTERVAL_MS) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceEvents.restart();
        }
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return "The pad could not be printed: the printer reported an error.";
    return {};
}

void Tcwpad::sbFontClick() {
    Loop.EndSoundingElement();
    FontDialog1->setCurrentFont(MorsePad->font());
    if (FontDialog1->exec() != QDialog::Accepted)
        return;
    MorsePad->setFont(FontDialog1->selectedFont());
    if (Config)
        Config->StoreFont(MorsePad);
}

} // namespace cw
