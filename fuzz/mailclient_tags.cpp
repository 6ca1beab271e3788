// libFuzzer target: the mail client's readers of the service's replies: tag values, service
// times, channel lists, the poll verdict and a search walk over the reply.
#include "mailclient/engine/poll_rules.h"
#include "mailclient/engine/search_walk.h"
#include "mailclient/engine/tags.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (const char* tag : {"<ms1970>", "<DE>", "<TO>", "<Orvanta>", "<TextMail>", "<channel>"}) {
        const std::string value = cw::mail::GetXMLData(tag, body);
        if (value.find('<') != std::string::npos)
            std::abort();
    }
    cw::mail::StripChannels(body);
    const auto outcome = cw::mail::judgePoll(200, body, "1000", "A1");
    if (outcome.isNew && !(*cw::mail::readServiceTime(outcome.lastTime) > 1000))
        std::abort();
    if (auto walk = cw::mail::SearchWalk::begin(cw::mail::GetXMLData("<ms1970>", body), "*", "*")) {
        const std::string before = walk->asked();
        walk->onReply(cw::mail::GetXMLData("<ms1970>", body), cw::mail::GetXMLData("<DE>", body),
                      cw::mail::GetXMLData("<TO>", body));
        if (!walk->finished() && walk->asked() == before)
            std::abort();  // a walk that goes on has moved on
    }
    return 0;
}
