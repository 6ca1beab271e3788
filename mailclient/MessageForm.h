// TMessageForm: the mail client's log window. Each entry is a new line of the date and time,
// ": " and the text; the log keeps at most 30000 characters by dropping its oldest 5000 at a
// time. Entries are plain text whatever they hold. Window thread only.
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace cw {

class TMessageForm : public QWidget {
    Q_OBJECT

  public:
    static constexpr int MAX_LOG = 30000;
    static constexpr int DROP = 5000;

    explicit TMessageForm(QWidget* owner);

    void AddText(const QString& text);
    QString logText() const;

  private:
    void MsgpadChange();

    QPlainTextEdit* Msgpad;
};

} // namespace cw
