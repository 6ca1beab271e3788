// libFuzzer target: the station's receive handler without its window: the sender check, the
// length checks, the duplicate filter and the reading of every record field (link_receiver.h),
// over a run of datagrams. The first byte of each input picks the link (reflector or mail
// client) and whether the datagrams come from the peer; the rest is split into datagrams at
// every 0xFF 0xFE pair.
#include "station/engine/link_receiver.h"
#include "station/engine/station_rows.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool mailLink = data[0] & 1;
    const bool fromPeer = data[0] & 2;
    const cw::NetEndpoint peer{cw::NetAddress::FromIPv4(0x7F000001), 7890};
    const cw::NetEndpoint stranger{cw::NetAddress::FromIPv4(0x7F000002), 7890};
    cw::LinkReceiver receiver;
    receiver.Open(cw::SenderCheck::Only(peer), mailLink);
    cw::StationRows rows;

    std::size_t start = 1;
    std::uint32_t clock = 0;
    for (std::size_t i = 1; i <= size; ++i) {
        const bool end = i == size || (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE);
        if (!end)
            continue;
        // The handler reads at most the receive buffer; the full length may be longer.
        std::vector<std::uint8_t> buffer(data + start, data + start + std::min(i - start, cw::RECEIVE_BUFFER_SIZE));
        const cw::Reception r = receiver.Receive(buffer.data(), i - start, fromPeer ? peer : stranger);
        if (!fromPeer && r.verdict != cw::Verdict::ForeignSender)
            std::abort();
        if (r.verdict == cw::Verdict::StationRecord) {
            for (const char c : r.callsign + r.text) {
                if (static_cast<unsigned char>(c) < 32)
                    std::abort(); // control characters never reach the list
            }
            rows.AddActivity(r.callsign, r.text, clock += 1000, "00:00");
        }
        if (r.verdict == cw::Verdict::KeyingRecord)
            rows.AddCallsign(std::string(r.record.Callsign.data()), clock += 1000, "00:00");
        rows.Age(clock);
        start = i + 2;
        ++i;
    }
    return 0;
}
