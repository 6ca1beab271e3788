/*
 * Builds the transmit view, a text pad with Play, Clear, Clipboard and Close buttons. Play emits
 * the pad's current text, including any edits the user made. Clear empties the pad before emitting
 * clearRequested, and Close only hides the window. AddText appends at the end of the pad, while a
 * clipboard paste goes in at the cursor. The stored position is restored each time the window is
 * shown.
 */
#include "mailclient/VWindow.h"

#include "common/ConfigForm.h"
#include "common/config_lines.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cw {

namespace {

// The button is parented to the window, which owns it from then on.
QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

} // namespace

TVWindow::TVWindow(QWidget* owner, TConfig& config) : QWidget(owner, Qt::Window), config_(config) {
    setObjectName("VWindow");
    setWindowTitle("View Morse TX");
    setMinimumWidth(275);
    resize(400, 260);
    ViewPad = new QPlainTextEdit(this);
    ViewPad->setObjectName("ViewPad");
    ViewPad->setToolTip("Transmitted Text");
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(13);
    ViewPad->setFont(courier);
    bPlay = button(this, "bPlay", "Play", "Play the morse transmitted");
    bClear = button(this, "bClear", "Clear", "Clear the form");
    bClipboard = button(this, "bClipboard", "Clipboard", "Copy a Orvanta message from the Clipboard");
    bClose = button(this, "bClose", "Close", "Close the Viewer");

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bPlay, bClear, bClipboard, bClose})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ViewPad, 1);
    layout->addLayout(buttons);

    connect(bPlay, &QPushButton::clicked, this, [this] { emit playRequested(ViewPad->toPlainText()); });
    connect(bClear, &QPushButton::clicked, this, [this] {
        ViewPad->clear();
        emit clearRequested();
    });
    connect(bClipboard, &QPushButton::clicked, this, &TVWindow::bClipboardClick);
    connect(bClose, &QPushButton::clicked, this, &QWidget::hide);
}

void TVWindow::AddText(const QString& text) {
    // The cursor moves to the end first, so new text is appended even if the user moved the
    // cursor. Moving it again keeps the view at the end.
    ViewPad->moveCursor(QTextCursor::End);
    ViewPad->insertPlainText(text);
    ViewPad->moveCursor(QTextCursor::End);
}

void TVWindow::clearPad() { ViewPad->clear(); }

QString TVWindow::padText() const { return ViewPad->toPlainText(); }

void TVWindow::showEvent(QShowEvent* event) {
    try {
        config_.GetPosition(this);
    } catch (const ConfigConversionError&) {
        // a damaged stored position leaves the window where it is
    }
    // Focus on Play means Enter or Space plays the pad once the window is shown.
    bPlay->setFocus();
    QWidget::showEvent(event);
}

void TVWindow::bClipboardClick() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Nothing is inserted when the clipboard holds no text; otherwise the text goes in at the
    // pad's cursor, not at its end.
    if (data != nullptr && data->hasText())
        ViewPad->insertPlainText(data->text());
}

} // namespace cw
