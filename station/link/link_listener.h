// What the station's link tells the window that owns it. Every call runs on the window thread,
// from the socket's events.
#pragma once

#include "common/cwconst.h"

#include <QString>

#include <cstdint>
#include <string>

namespace cw {

class LinkListener {
  public:
    virtual ~LinkListener() = default;

    // The socket is bound and the remote resolved: records may go out.
    virtual void LinkOpened() = 0;
    // Opening failed (the name did not resolve, the local port could not be bound); the socket
    // is closed again.
    virtual void LinkOpenFailed(const QString& reason) = 0;
    // An open link's socket closed.
    virtual void LinkClosed() = 0;
    // A datagram went out; count: datagrams sent since the link was opened (or last counted
    // from 0).
    virtual void DatagramSent(std::uint32_t count) = 0;

    // A datagram from the link's peer arrived, before what it carries is acted on.
    virtual void DatagramArrived() = 0;
    // A keyed character, typed character or text chunk, past the duplicate filter, its texts
    // in their shown forms.
    virtual void KeyingRecordArrived(const TCwData& record) = 0;
    // A status or call-sign record: the sender's call sign and its text (shown forms, Latin-1).
    virtual void StationRecordArrived(const std::string& callsign, const std::string& text) = 0;
    // A mail-client command (only on the mail-client link): its code and text as sent.
    virtual void MailCommandArrived(std::uint16_t code, const std::string& text) = 0;
};

} // namespace cw
