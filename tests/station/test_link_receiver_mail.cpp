// The receiver's rules for the mail client's commands: taken only on the mail-client link, only
// from the link's senders, and only as whole text datagrams.
#include "station/engine/link_receiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const cw::NetEndpoint Client{cw::NetAddress::FromIPv4(0x7F000001), 8874};

// A text datagram by its wire layout (code u16 @0, text @2), cut or padded to length.
std::vector<std::uint8_t> TextDatagram(std::uint16_t code, const char* text, std::size_t length = 504) {
    std::vector<std::uint8_t> d(std::max<std::size_t>(length, 504), 0);
    d[0] = static_cast<std::uint8_t>(code);
    d[1] = static_cast<std::uint8_t>(code >> 8);
    std::memcpy(d.data() + 2, text, std::strlen(text));
    d.resize(length);
    return d;
}

cw::Verdict VerdictOf(cw::LinkReceiver& r, const std::vector<std::uint8_t>& d, const cw::NetEndpoint& from = Client) {
    return r.Receive(d.data(), d.size(), from).verdict;
}

} // namespace

TEST(LinkReceiverMail, CommandsOnlyOnTheMailLinkAsWholeTextDatagrams) {
    cw::LinkReceiver mail;
    mail.Open(cw::SenderCheck::Addresses({Client.address}, Client.port), true);
    for (const std::uint16_t code : {20, 23, 28, 33, 34}) {
        const auto r = mail.Receive(TextDatagram(code, "TEXT").data(), 504, Client);
        EXPECT_EQ(r.verdict, cw::Verdict::MailCommand) << code;
        EXPECT_EQ(r.text, "TEXT");
        for (const std::size_t length : {2u, 4u, 503u, 505u, 760u})
            EXPECT_EQ(VerdictOf(mail, TextDatagram(code, "TEXT", length)), cw::Verdict::Ignored) << code << " " << length;
    }
    for (const std::uint16_t code : {1, 2, 4, 21, 22, 24, 27, 29, 30, 31, 32})
        EXPECT_EQ(VerdictOf(mail, TextDatagram(code, "x")), cw::Verdict::Ignored) << code;
    EXPECT_EQ(VerdictOf(mail, TextDatagram(20, "ALIVE!"), {Client.address, 8873}), cw::Verdict::ForeignSender);
    EXPECT_EQ(VerdictOf(mail, TextDatagram(20, "ALIVE!"), {cw::NetAddress::FromIPv4(0x0A000001), 8874}),
              cw::Verdict::ForeignSender);

    // A text that fills its field is read within the field.
    std::vector<std::uint8_t> full(504, 'A');
    full[0] = 23;
    full[1] = 0;
    EXPECT_EQ(mail.Receive(full.data(), full.size(), Client).text.size(), 501u);

    cw::LinkReceiver reflector;
    reflector.Open(cw::SenderCheck::Only(Client), false);
    for (const std::uint16_t code : {20, 23, 28, 33, 34})
        EXPECT_EQ(VerdictOf(reflector, TextDatagram(code, "x")), cw::Verdict::Ignored) << code;
}
