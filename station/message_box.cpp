#include "message_box.h"

#include <QMessageBox>

namespace cw {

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
