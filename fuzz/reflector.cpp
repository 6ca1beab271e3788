// libFuzzer target: the stand-in reflector's rules over a run of datagrams from a few senders.
// Each datagram is a sender byte, a time step byte, then its bytes up to the next 0xFF 0xFE.
#include "tools/reflector/reflector_core.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reflector::ReflectorCore core(4, 90000);
    std::uint64_t now = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        const bool end = i == size || (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE);
        if (!end)
            continue;
        if (i - start >= 2) {
            const reflector::Peer from = reflector::Peer::IPv4(0x7F000001, static_cast<std::uint16_t>(data[start] % 6));
            now += static_cast<std::uint64_t>(data[start + 1]) * 1000;
            // The sender byte also picks which of three local addresses the datagram reached.
            reflector::LocalAddress reached;
            reached.address[15] = static_cast<std::uint8_t>(data[start] / 6 % 3);
            const auto& receivers = core.Handle(data + start + 2, i - start - 2, from, now, reached);
            if (core.ReplySources().size() != receivers.size())
                std::abort(); // every copy has the address it leaves from
            for (const reflector::Peer& to : receivers) {
                if (to == from)
                    std::abort(); // never returned to its sender
            }
            core.Expire(now);
            if (core.Stations() > 4)
                std::abort();
        }
        start = i + 2;
        ++i;
    }
    return 0;
}
