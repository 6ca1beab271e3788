/*
 * Builds the 504-byte text datagrams sent to the mail client, answers its greeting from the mail
 * settings, and pulls the channel names out of a received channel list.
 */
#include "station/engine/mail_link_texts.h"

#include "common/cwconst.h"
#include "common/records.h"
#include "common/textfield.h"

namespace cw {

std::vector<std::uint8_t> BuildOVText(std::uint16_t code, std::string_view text) {
    // The record is zeroed whole first, so every byte after the text's terminator goes out as 0.
    auto record = zeroRecord<TOVTextHdr>();
    record.msg = code;
    writeZText(record.text, text);
    return toBytes(record);
}

std::vector<std::vector<std::uint8_t>> GreetingAnswers(const MailLinkSettings& settings) {
    if (settings.server.empty() || settings.port == 0 || settings.callsign.empty())
        return {BuildOVText(MSG_OV_ERROR, "DALVO Config ERROR")};
    return {BuildOVText(MSG_OV_ADDR, settings.server), BuildOVText(MSG_OV_PORT, std::to_string(settings.port)),
            BuildOVText(MSG_OV_CHANNEL, settings.channel), BuildOVText(MSG_OV_CALLSIGN, settings.callsign)};
}

std::vector<std::string> StripChannels(std::string_view text) {
    const std::string_view tag = XML_CHANNELS;
    const bool mayBeCut = text.size() >= static_cast<std::size_t>(TEXT_SZ);
    std::vector<std::string> names;
    std::string_view rest = text;
    while (rest.size() > tag.size()) {
        const auto at = rest.find(tag);
        if (at == std::string_view::npos)
            break;
        rest.remove_prefix(at + tag.size());
        const auto end = rest.find('<');
        if (end == std::string_view::npos) {
            if (!mayBeCut)
                names.emplace_back(rest);
            break;
        }
        names.emplace_back(rest.substr(0, end));
        // The rest now starts at the closing "<", where the next search for the tag begins:
        // "<channel>A<channel>B</x>" gives A and B.
        rest.remove_prefix(end);
    }
    return names;
}

} // namespace cw
