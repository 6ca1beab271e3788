// TVWindow: the transmit view. It shows the Morse timing text of the message being composed as
// it grows; the user may edit it, play it into the station, clear the composed message or paste
// a message from the clipboard. Play and Clear are carried out by the main window through the
// signals. Window thread only.
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace cw {

class TConfig;

class TVWindow : public QWidget {
    Q_OBJECT

  public:
    TVWindow(QWidget* owner, TConfig& config);

    // Appends text at the end of the pad, with no line break added.
    void AddText(const QString& text);
    void clearPad();
    QString padText() const;

    QPlainTextEdit* ViewPad;
    QPushButton* bPlay;
    QPushButton* bClear;
    QPushButton* bClipboard;
    QPushButton* bClose;

  signals:
    void playRequested(const QString& padText);
    void clearRequested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void bClipboardClick();

    TConfig& config_;
};

} // namespace cw
