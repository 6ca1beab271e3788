// The pad window's file buttons: open another Morse library or send a text file, print the pad,
// choose the pad's font. Each dialog is modal and stops the keying loop's passes while it is
// open, so a sounding element is ended first.
#include "common/ConfigForm.h"
#include "common/latin1.h"
#include "common/morselib.h"
#include "station/cwpad.h"
#include "station/engine/text_records.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

namespace cw {

namespace {

const QString STATION_CAPTION = "DALVO";
const QString APP_CAPTION = "Dalvo";
constexpr int TAB_COLUMNS = 8;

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

// Splits a line into pieces that fit width; an empty line stays one empty piece.
QStringList FitToWidth(const QString& line, const QFontMetrics& metrics, int width) {
    QStringList pieces;
    QString rest = line;
    do {
        int n = rest.size();
        while (n > 1 && metrics.horizontalAdvance(rest.left(n)) > width)
            --n;
        pieces.append(rest.left(n));
        rest = rest.mid(n);
    } while (!rest.isEmpty());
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
    if (file.size() > static_cast<qint64>(TEXT_SEND_LIMIT))
        ShowMessage(MessageKind::Information, APP_CAPTION, LARGE_TEXT_MESSAGE);
    CheckCallsign(OwnCallsign());
    SendText(TEXT_FILE_HEADING.substr(0, 2));
    ShowText(Latin1ToQString(TEXT_FILE_HEADING));
    const QByteArray bytes = file.read(static_cast<qint64>(TEXT_SEND_LIMIT));
    file.close();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    SendText(text);
    ShowText(Latin1ToQString(text.substr(0, text.find('\0'))));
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
    int y = metrics.ascent() + lineHeight; // one empty line first
    for (QTextBlock block = MorsePad->document()->begin(); block.isValid(); block = block.next()) {
        for (const QString& piece : FitToWidth(ExpandTabs(block.text()), metrics, page.width())) {
            if (y > page.height()) {
                printer.newPage();
                y = metrics.ascent();
            }
            painter.drawText(0, y, piece);
            y += lineHeight;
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
