// The station's texts on the mail-client link: the text datagram's bytes, the greeting answers
// and the channel names of a channel list.
#include "station/engine/mail_link_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A TOVTextHdr read back by its wire layout: code at 0 (16-bit little-endian), text from 2.
struct WireText {
    std::uint16_t code;
    std::string text;
};

// Checks that each datagram is 504 bytes. The code is rebuilt little-endian from bytes 0 and 1, so
// 29 reads from bytes 29 and 0. The text is read from offset 2 up to the first zero, and at most
// 501 bytes, so a field with no zero still stops inside the buffer.
WireText readWire(const std::vector<std::uint8_t>& d) {
    EXPECT_EQ(d.size(), 504u);
    const auto* field = reinterpret_cast<const char*>(d.data() + 2);
    return {static_cast<std::uint16_t>(d[0] | d[1] << 8), std::string(field, strnlen(field, 501))};
}

std::vector<std::string> channelsOf(const std::string& text) { return cw::StripChannels(text); }

} // namespace

TEST(MailLinkTexts, TextDatagramIsCutTo500AndZeroFilled) {
    // The 600 characters must come back as 500. The text then fills bytes 2 to 501, and the last
    // two bytes must stay zero.
    const auto d = cw::BuildOVText(29, std::string(600, 'x'));
    const WireText w = readWire(d);
    EXPECT_EQ(w.code, 29);
    EXPECT_EQ(w.text, std::string(500, 'x'));
    EXPECT_EQ(d[502], 0);
    EXPECT_EQ(d[503], 0);

    const auto shortText = cw::BuildOVText(34, "Send Text!");
    EXPECT_EQ(readWire(shortText).text, "Send Text!");
    // "Send Text!" has 10 characters and fills bytes 2 to 11, so every byte from 12 to 503 must be
    // zero.
    for (std::size_t i = 12; i < 504; ++i)
        ASSERT_EQ(shortText[i], 0) << i;
}

TEST(MailLinkTexts, GreetingAnswersInOrderOrTheConfigError) {
    // The answers come in the settings' order with codes 21 to 24, and the port is sent as decimal
    // text.
    const auto answers = cw::GreetingAnswers({"mail.example.net", 8873, "TEST", "G4ABC"});
    ASSERT_EQ(answers.size(), 4u);
    const std::vector<std::pair<std::uint16_t, std::string>> expected = {
        {21, "mail.example.net"}, {22, "8873"}, {23, "TEST"}, {24, "G4ABC"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(readWire(answers[i]).code, expected[i].first);
        EXPECT_EQ(readWire(answers[i]).text, expected[i].second);
    }

    // An empty host, a zero port or an empty callsign each replace all four answers with the
    // single code-27 error.
    for (const cw::MailLinkSettings& incomplete : {cw::MailLinkSettings{"", 8873, "CQ", "G4ABC"},
                                                  cw::MailLinkSettings{"host", 0, "CQ", "G4ABC"},
                                                  cw::MailLinkSettings{"host", 8873, "CQ", ""}}) {
        const auto error = cw::GreetingAnswers(incomplete);
        ASSERT_EQ(error.size(), 1u);
        EXPECT_EQ(readWire(error[0]).code, 27);
        EXPECT_EQ(readWire(error[0]).text, "DALVO Config ERROR");
    }
    // An empty channel is no error: the client is told the empty channel.
    EXPECT_EQ(cw::GreetingAnswers({"host", 1, "", "A"}).size(), 4u);
}

TEST(MailLinkTexts, ChannelNamesOfAList) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"<channels><channel>CQ</channel><channel>TEST</channel></channels>", {"CQ", "TEST"}},
        {"<channel>CQ<channel>TEST", {"CQ", "TEST"}}, // the last name runs to the end
        {"<channel>A</channel><channel></channel>", {"A", ""}},
        {"no channels here at all", {}},
        {"", {}},
        {"<channel>", {}},          // 9 characters: not searched
        {"<channel>X", {"X"}},      // 10 characters
        {"<CHANNEL>CQ</CHANNEL>", {}}, // the tag's case counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(channelsOf(c.text), c.names) << c.text;
}

TEST(MailLinkTexts, ListCutByTheSenderLosesOnlyItsCutOffLastName) {
    std::string list = "<channels>";
    int n = 0;
    // Entries are added until the list reaches at least 500 characters, so the cut at 500 can fall
    // inside an entry.
    while (list.size() < 500)
        list += "<channel>CHANNEL" + std::to_string(n++) + "</channel>";
    const std::string cut = list.substr(0, 500);
    const auto names = channelsOf(cut);
    ASSERT_FALSE(names.empty());
    // Names are numbered from 0, so the last name equals its index only if the parser dropped a
    // cut-off fragment such as "CHANN" instead of returning it.
    EXPECT_EQ(names.back(), "CHANNEL" + std::to_string(names.size() - 1)) << "no cut-off name";
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], "CHANNEL" + std::to_string(i));
}
