// The main window's count of handlers under way. Each entry point that may wait for the mail
// service (or let events run) holds one; a close asked for meanwhile is put off until the last
// of them has returned, so no waiting code touches a closed window. Window thread only.
#pragma once

#include "mailclient/MailForm.h"

#include <QMetaObject>
#include <QPointer>

namespace cw {

class TMailForm::Entry {
  public:
    explicit Entry(TMailForm& form) : form_(form) { ++form_.entries_; }
    ~Entry() {
        if (--form_.entries_ == 0 && form_.closeWanted_ && !form_.closedForGood_)
            QMetaObject::invokeMethod(&form_, [w = QPointer<TMailForm>(&form_)] {
                if (w)
                    w->close();
            }, Qt::QueuedConnection);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

  private:
    TMailForm& form_;
};

} // namespace cw
