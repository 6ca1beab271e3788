#include "station/message_box.h"

#include "station/cwpad.h"

#include <QMessageBox>

namespace cw {

void Tcwpad::ShowMessage(MessageKind kind, const QString& caption, const QString& text) {
    // No pass runs while the box is open, and the key's release goes to the box: the element
    // sounding now ends as a key-up would, or tone, lamp and RTS would stay on behind the box.
    Loop.EndSoundingElement();
    devices_.messageBox(this, kind, caption, text);
}

MessageBoxFn QtMessageBox() {
    return [](QWidget* parent, MessageKind kind, const QString& caption, const QString& text) {
        QMessageBox::Icon icon = QMessageBox::Information;
        if (kind == MessageKind::Warning)
            icon = QMessageBox::Warning;
        if (kind == MessageKind::Error)
            icon = QMessageBox::Critical;
        QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    };
}

} // namespace cw
