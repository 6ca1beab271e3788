#include "mailclient/MessageForm.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace cw {

TMessageForm::TMessageForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("MessageForm");
    setWindowTitle("Dalvo Logfile");
    resize(480, 300);
    Msgpad = new QPlainTextEdit(this);
    Msgpad->setObjectName("Msgpad");
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(17);
    Msgpad->setFont(courier);
    // Entries wrap at the window's width, so each reads whole at any size of the window; a
    // long word (a timing text, a reply body) breaks where it must.
    Msgpad->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Msgpad->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Msgpad);
    connect(Msgpad, &QPlainTextEdit::textChanged, this, &TMessageForm::MsgpadChange);
}

void TMessageForm::AddText(const QString& text) {
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + " " +
                          locale.toString(now.time(), QLocale::LongFormat);
    Msgpad->moveCursor(QTextCursor::End);
    Msgpad->insertPlainText("\n" + stamp + ": " + text);
    Msgpad->moveCursor(QTextCursor::End);
}

QString TMessageForm::logText() const { return Msgpad->toPlainText(); }

void TMessageForm::MsgpadChange() {
    if (Msgpad->document()->characterCount() - 1 <= MAX_LOG)
        return;
    QTextCursor cursor(Msgpad->document());
    cursor.setPosition(DROP, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();  // a change itself: drops a further 5000 while still too long
}

} // namespace cw
