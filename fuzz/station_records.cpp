// libFuzzer target: the record readers every datagram goes through: the message code, each
// record's exact-length reader with its Boolean bytes, the zero-terminated fields read within
// their sizes, and the shown forms of a peer's texts.
#include "common/records.h"
#include "common/textfield.h"
#include "station/engine/peer_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cw::messageCode(data, size);
    if (const auto hdr = cw::fromBytes<cw::TRadioDataHdr>(data, size)) {
        cw::TCwData record = hdr->Data;
        if (cw::readZText(record.Callsign).size() > 129 || cw::readZText(record.MorseText).size() > 129)
            std::abort();
        cw::MakeRecordTextsShowable(record);
    }
    if (const auto text = cw::fromBytes<cw::TOVTextHdr>(data, size)) {
        if (cw::readZText(text->text).size() > 501)
            std::abort();
    }
    if (const auto morse = cw::fromBytes<cw::TOVMorseHdr>(data, size)) {
        cw::readZText(morse->Text);
        cw::readZText(morse->Morse);
    }
    cw::fromBytes<cw::TRadioFreqHdr>(data, size);
    cw::fromBytes<cw::TCwData>(data, size);
    return 0;
}
