/*
 * Reads a station datagram by first taking its code with messageCode and then the record type that
 * code names with fromBytes. A wrong length or an unknown code reads as nothing. Text codes fill
 * text, MSG_OV_DATA fills text and morse, and MSG_BROADCAST copies the keying record.
 */
#include "mailclient/engine/datagram.h"

#include "common/records.h"
#include "common/textfield.h"

namespace cw::mail {

std::optional<StationDatagram> readStationDatagram(const void* data, std::size_t len) {
    const auto code = messageCode(data, len);
    if (!code)
        return std::nullopt;
    StationDatagram d;
    d.code = *code;
    switch (*code) {
    case MSG_LOGOFF:
        // MSG_LOGOFF carries nothing to keep; the record is read only to check the datagram's
        // length.
        if (!fromBytes<TRadioFreqHdr>(data, len))
            return std::nullopt;
        return d;
    case MSG_BROADCAST: {
        const auto r = fromBytes<TRadioDataHdr>(data, len);
        if (!r)
            return std::nullopt;
        d.record = r->Data;
        return d;
    }
    case MSG_OV_DATA: {
        const auto r = fromBytes<TOVMorseHdr>(data, len);
        if (!r)
            return std::nullopt;
        d.text = readZText(r->Text);
        d.morse = readZText(r->Morse);
        return d;
    }
    case MSG_OV_ADDR:
    case MSG_OV_PORT:
    case MSG_OV_CHANNEL:
    case MSG_OV_CALLSIGN:
    case MSG_OV_ERROR:
    case MSG_OV_SEND:
    case MSG_OV_WORD:
    case MSG_OV_SEARCH:
    case MSG_OV_CLEAR: {
        const auto r = fromBytes<TOVTextHdr>(data, len);
        if (!r)
            return std::nullopt;
        d.text = readZText(r->text);
        return d;
    }
    default:
        return std::nullopt;
    }
}

} // namespace cw::mail
