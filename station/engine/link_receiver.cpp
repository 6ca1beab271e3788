/*
 * Sorts each datagram from the link into a verdict. A sender the open link does not accept is
 * rejected first. Broadcast records pass the duplicate filter and split into station and keying
 * records. On a mail link, the client's fixed-size text commands are read, and anything else is
 * ignored. Open resets the filter; Close only drops the senders and the mail flag.
 */
#include "station/engine/link_receiver.h"

#include "common/records.h"
#include "common/textfield.h"
#include "station/engine/peer_text.h"

#include <algorithm>
#include <cstring>

namespace cw {

namespace {

bool IsMailCommand(std::uint16_t code) {
    return code == MSG_OV_ALIVE || code == MSG_OV_CHANNEL || code == MSG_OV_EXIT || code == MSG_OV_TIME ||
           code == MSG_OV_CLEAR;
}

constexpr std::size_t TEXT_OFFSET = offsetof(TOVTextHdr, text);

} // namespace

void LinkReceiver::Open(SenderCheck senders, bool mailLink) {
    senders_ = std::move(senders);
    mailLink_ = mailLink;
    filter_.Reset();
}

void LinkReceiver::Close() {
    senders_ = SenderCheck();
    mailLink_ = false;
}

Reception LinkReceiver::Receive(const std::uint8_t* data, std::size_t length, const NetEndpoint& sender) {
    Reception r;
    if (!senders_.Accepts(sender)) {
        r.verdict = Verdict::ForeignSender;
        return r;
    }
    const std::size_t held = std::min(length, RECEIVE_BUFFER_SIZE);
    // Only the first RECEIVE_BUFFER_SIZE bytes are used to read the code, and a code that cannot
    // be read counts as 0.
    r.code = messageCode(data, held).value_or(0);

    if (r.code == MSG_BROADCAST) {
        const auto hdr = fromBytes<TRadioDataHdr>(data, length);
        if (!hdr) {
            r.verdict = Verdict::Ignored;
            return r;
        }
        const TCwData& rec = hdr->Data;
        // The filter runs before the Timed test, so station and keying records share one packet
        // number per call sign.
        if (!filter_.Accept(readZText(rec.Callsign), rec.Packet)) {
            r.verdict = Verdict::Duplicate;
            return r;
        }
        if (rec.Timed) {
            r.verdict = Verdict::StationRecord;
            r.callsign = ShownPeerName(readZText(rec.Callsign));
            r.text = ShownPeerName(readZText(rec.MorseText));
        } else {
            r.verdict = Verdict::KeyingRecord;
            r.record = rec;
            MakeRecordTextsShowable(r.record);
        }
        return r;
    }

    // The client's commands are all text datagrams: a shorter or longer one is not read.
    if (mailLink_ && IsMailCommand(r.code) && length == sizeof(TOVTextHdr)) {
        r.verdict = Verdict::MailCommand;
        // The command text is read from its fixed field, bounded by that field's size.
        r.text = readZText(reinterpret_cast<const char*>(data) + TEXT_OFFSET, sizeof(TOVTextHdr::text));
        return r;
    }
    r.verdict = Verdict::Ignored;
    return r;
}

} // namespace cw
