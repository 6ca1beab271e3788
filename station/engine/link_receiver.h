// What the station does with one datagram that arrived on its link, decided without widgets:
// the sender check, the length checks, the duplicate filter and the reading of the record's
// fields within their sizes. The connect window acts on the verdict.
//
// Reading rules: a datagram is taken into a buffer of RECEIVE_BUFFER_SIZE (504) bytes (a longer
// one is cut there). Code 3 is a keying record only when the datagram is exactly 496 bytes; it
// then passes the duplicate filter (keyed by its sender's call sign) and is a station record
// (status or call sign, Timed set) or a keying record. The mail-client commands (20, 23, 28,
// 33, 34) count only on the mail-client link and only as whole text datagrams (504 bytes).
// Everything else is ignored.
// Plain C++, no Qt. Window thread only.
#pragma once

#include "common/cwconst.h"
#include "station/engine/duplicate_filter.h"
#include "station/engine/sender_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cw {

inline constexpr std::size_t RECEIVE_BUFFER_SIZE = sizeof(TOVTextHdr);

enum class Verdict {
    ForeignSender, // not from the link's peer: nothing happens at all
    Ignored,       // from the peer, but nothing to act on (other codes, wrong lengths)
    Duplicate,     // a copy of a record already taken
    KeyingRecord,  // record: to the receive ring and the playback
    StationRecord, // callsign and text: to the station list
    MailCommand,   // code and text: the mail-client link's commands
};

struct Reception {
    Verdict verdict = Verdict::Ignored;
    std::uint16_t code = 0;
    TCwData record{};     // KeyingRecord: its texts in their shown forms (peer_text.h)
    std::string callsign; // StationRecord: shown form
    std::string text;     // StationRecord: shown form; MailCommand: the text as sent
};

class LinkReceiver {
  public:
    // A link opened: it hears these senders, takes the mail-client commands when mailLink is
    // set, and every call sign's last packet number is "none" again.
    void Open(SenderCheck senders, bool mailLink);
    // No link: every sender is foreign.
    void Close();

    // length: the datagram's full length (it may exceed the bytes given, at most
    // RECEIVE_BUFFER_SIZE of which are read).
    Reception Receive(const std::uint8_t* data, std::size_t length, const NetEndpoint& sender);

  private:
    SenderCheck senders_;
    bool mailLink_ = false;
    DuplicateFilter filter_;
};

} // namespace cw
