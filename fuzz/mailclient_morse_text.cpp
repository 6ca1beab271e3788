// libFuzzer target: the Morse timing text and text part of a fetched message read into the
// keying and word records that are played into the station.
#include "mailclient/engine/morse_text.h"
#include "mailclient/engine/replay_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::uint32_t packet = 1;
    for (const auto& values : cw::mail::readMorseText(text).records) {
        if (values.empty() || values.size() > static_cast<std::size_t>(cw::TX_ARRAY_SZ))
            std::abort();
        const auto record = cw::mail::keyingRecord("FUZZ", values, packet++);
        if (record.Data.Morse[cw::TX_ARRAY_SZ] != 0)
            std::abort();
    }
    for (const auto& word : cw::mail::splitWords(text)) {
        if (word.size() > 119)
            std::abort();
        cw::mail::wordRecord("FUZZ", word, -10, packet++);
    }
    return 0;
}
