// Tag reading, service times, channel lists and request URLs.
#include "mailclient/engine/service_url.h"
#include "mailclient/engine/tags.h"

#include <gtest/gtest.h>

using namespace cw::mail;

// GetXMLData takes the text after the first match of the tag, up to the next '<' or the end of the
// body. The second "<DE>" is never reached, so the result is ABC and not XYZ. The match is
// case-sensitive, so "<de>" finds nothing. A tag that is absent, or empty, gives an empty string.
TEST(GetXMLData, ValueAfterFirstTagUpToNextOpeningBracket) {
    const std::string body = "<msg><DE>ABC</DE><TO>CQ</TO><DE>XYZ</DE>";
    EXPECT_EQ(GetXMLData("<DE>", body), "ABC");
    EXPECT_EQ(GetXMLData("<TO>", body), "CQ");
    EXPECT_EQ(GetXMLData("<Orvanta>", body), "");
    EXPECT_EQ(GetXMLData("<de>", body), "");
    EXPECT_EQ(GetXMLData("<ms1970>", "<ms1970>123"), "123");
    EXPECT_EQ(GetXMLData("", body), "");
}

// Only an optional leading minus followed by decimal digits that fill the whole string is read.
// The value must also fit in a signed 64-bit number: INT64_MAX parses, but one more fails. A plus
// sign, spaces, a hex prefix or trailing letters all fail.
TEST(ReadServiceTime, OnlyDecimalTimesThatFit) {
    EXPECT_EQ(readServiceTime("978307200000"), 978307200000LL);
    EXPECT_EQ(readServiceTime("-43200000"), -43200000LL);
    EXPECT_EQ(readServiceTime("9223372036854775807"), INT64_MAX);
    for (const char* bad : {"", "-", " 1", "1 ", "12abc", "0x10", "+5", "9223372036854775808"})
        EXPECT_FALSE(readServiceTime(bad)) << bad;
}

// Names come back in document order. A last element without its closing tag runs to the end of the
// string, and an empty element still counts as one empty name.
TEST(StripChannels, NamesInOrderWithOrWithoutClosingTag) {
    using V = std::vector<std::string>;
    EXPECT_EQ(StripChannels("<channel>CQ</channel><channel>TEST</channel>"), (V{"CQ", "TEST"}));
    EXPECT_EQ(StripChannels("<channel>CQ</channel><channel>TEST"), (V{"CQ", "TEST"}));
    EXPECT_EQ(StripChannels("<channel></channel>"), (V{""}));
    EXPECT_EQ(StripChannels("no channels here at all"), V{});
    EXPECT_EQ(StripChannels("<channel>"), V{});  // 9 characters are not searched
}

// Only names that are exactly "." or ".." are dropped; "...", ".a" and "a." stay. A dropped
// element without a closing tag ends at the next "<channel>" or at the end of the string.
TEST(WithoutUnreachableChannels, DotNamesLeaveTheListWithTheirClosingTag) {
    struct Case {
        const char* list;
        const char* kept;
        std::vector<std::string> dropped;
    };
    const Case cases[] = {
        {"<channels><channel>.</channel><channel>CQ</channel><channel>..</channel></channels>",
         "<channels><channel>CQ</channel></channels>", {".", ".."}},
        {"<channel>...</channel><channel>.a</channel><channel>a.</channel>",
         "<channel>...</channel><channel>.a</channel><channel>a.</channel>", {}},
        {"<channel>.<channel>CQ", "<channel>CQ", {"."}},  // no closing tags
        {"<channel>CQ</channel><channel>..", "<channel>CQ</channel>", {".."}},
        {"<channel></channel>", "<channel></channel>", {}},
    };
    for (const Case& c : cases) {
        // The list of dropped names is fresh for each case, so it holds only the names this call
        // dropped, in order.
        std::vector<std::string> dropped;
        EXPECT_EQ(withoutUnreachableChannels(c.list, dropped), c.kept) << c.list;
        EXPECT_EQ(dropped, c.dropped) << c.list;
        // Every name left in the list must also pass reachableChannel, so the two functions agree
        // on what is reachable.
        for (const std::string& name : StripChannels(c.kept))
            EXPECT_TRUE(reachableChannel(name)) << c.list;
    }
}

// Each '<' becomes "&lt;", while '>' and other characters stay. The round trip below must hold
// even for typed text that already looks like an entity or holds a bare '&'.
TEST(NeutraliseTags, NoOpeningBracketSurvives) {
    EXPECT_EQ(neutraliseTags("HI <ms1970>5"), "HI &lt;ms1970>5");
    EXPECT_EQ(neutraliseTags("+60-60"), "+60-60");
    // The receiving side reads back what was typed.
    for (const char* typed : {"HI <ms1970>5", "<<", "A&LT;B", "&lt", "1 < 2 & 3"})
        EXPECT_EQ(restoreTags(neutraliseTags(typed)), typed) << typed;
}

// The host must be non-empty and free of '/', '@', space and tab. The port must be decimal digits
// in 1..65535, so "0", "65536", "-1", "80a" and "" are all refused.
TEST(ServiceUrl, BaseAddressAcceptsOnlyPlainHostsAndPorts) {
    EXPECT_EQ(baseAddress("mail.example", "8873"), "http://mail.example:8873");
    EXPECT_EQ(baseAddress("127.0.0.1", "65535"), "http://127.0.0.1:65535");
    const std::pair<const char*, const char*> bad[] = {
        {"", "8873"},          {"a/b", "8873"}, {"user@host", "8873"}, {"a b", "8873"}, {"a\tb", "8873"},
        {"host", "0"},         {"host", "65536"}, {"host", ""},        {"host", "80a"}, {"host", "-1"},
        {"host", "123456"},
    };
    for (const auto& [host, port] : bad)
        EXPECT_FALSE(baseAddress(host, port)) << host << ":" << port;
}

// The channel is percent-encoded as a single path segment: a space becomes %20, '/' becomes %2F
// and '?' becomes %3F. This way a name cannot add path segments or a query. The time goes into the
// ms1970 query parameter after the channel's slash.
TEST(ServiceUrl, ChannelIsOnePercentEncodedSegment) {
    const std::string base = "http://h:1";
    EXPECT_EQ(channelListUrl(base), "http://h:1/channels");
    EXPECT_EQ(timeUrl(base, "CQ"), "http://h:1/CQ/time");
    EXPECT_EQ(timeUrl(base, "My Net"), "http://h:1/My%20Net/time");
    EXPECT_EQ(nextMessageUrl(base, "a/b?c", "123"), "http://h:1/a%2Fb%3Fc/?ms1970=123");
    EXPECT_EQ(postUrl(base, "CQ"), "http://h:1/CQ/");
}
