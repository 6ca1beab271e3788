// The station's modal message boxes go through one replaceable function, so that tests can
// record what would be shown instead of blocking on a dialog. Every box the station raises goes
// through Tcwpad::ShowMessage (defined in message_box.cpp), which first ends the element that is
// sounding. Window thread only.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace cw {

enum class MessageKind { Information, Warning, Error };

// Shows text with a single OK button and returns when the user has closed the box. The real
// one runs QMessageBox::exec, which keeps dispatching window events while it is open.
using MessageBoxFn =
    std::function<void(QWidget* parent, MessageKind kind, const QString& caption, const QString& text)>;

MessageBoxFn QtMessageBox();

}  // namespace cw
