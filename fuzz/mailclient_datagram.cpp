// libFuzzer target: the mail client's reading of the station's datagrams and the gathering of a
// keyed record into the message being composed.
#include "mailclient/engine/datagram.h"
#include "mailclient/engine/morse_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto d = cw::mail::readStationDatagram(data, size);
    if (!d)
        return 0;
    std::string text;
    cw::mail::AddText(text, d->text);
    if (d->code == cw::MSG_BROADCAST) {
        for (const bool empty : {true, false}) {
            const std::string piece = cw::mail::gatherPiece(d->record, empty);
            // what is gathered must read back into records of at most TX_ARRAY_SZ values
            for (const auto& record : cw::mail::readMorseText(piece).records)
                if (record.empty() || record.size() > static_cast<std::size_t>(cw::TX_ARRAY_SZ))
                    std::abort();
        }
    }
    return 0;
}
