// The stand-in mail service over real loopback sockets: the replies the mail client reads, the
// stamps, the store across a restart, and the refusals.
#include "mail_service_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// The expected list follows the order in which start adds the channels: CQ, TEST, then MY CH.
TEST_F(MailServiceTest, ChannelListNamesEachChannelAfterAChannelTag) {
    const RawReply reply = rawGet(port, "/channels");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "<channels><channel>CQ</channel><channel>TEST</channel><channel>MY CH</channel></channels>");
    EXPECT_TRUE(reply.closedByServer);
}

TEST_F(MailServiceTest, TimeReplyCarriesTheServiceClock) {
    // wallClock is read on each request, so the change shows in the very next reply.
    EXPECT_EQ(rawGet(port, "/CQ/time").body, "<ms1970>1700000000000</ms1970>");
    wallClock = 1'700'000'000'250;
    EXPECT_EQ(rawGet(port, "/TEST/time").body, "<ms1970>1700000000250</ms1970>");
}

TEST_F(MailServiceTest, PollWithNothingLaterEchoesTheAskedTimeExactly) {
    // The asked text comes back verbatim: "000123" keeps its zeros, and the largest int64 value
    // and a negative time come back as sent.
    for (const std::string asked : {"1700000000000", "0", "-43200000", "000123", "9223372036854775807"})
        EXPECT_EQ(poll("/CQ/", asked), "<ms1970>" + asked + "</ms1970>");
}

TEST_F(MailServiceTest, PostedMessageIsStampedOnArrivalAndReturnedAsPosted) {
    // Latin-1 bytes, a line feed and a text that looks like a time tag all come back unchanged;
    // the service's own tag comes first, so readers that take the first one get the real stamp.
    const std::string body = std::string("<msg><DE>A</DE><TO>CQ</TO><Orvanta>DALVO_V1.3\n-50+50-500</Orvanta>") +
                             "<TextMail>\xE9t\xE9 &lt;ms1970>5</TextMail></msg>";
    wallClock = 1'700'000'000'100;
    const RawReply posted = rawPut(port, "/CQ/", body);
    EXPECT_EQ(posted.status, 200);
    EXPECT_EQ(posted.body, "<ms1970>1700000000100</ms1970>");

    // Asking one millisecond before the stamp returns the message, while asking at the stamp
    // returns only the tag, so a poll gives what came strictly after the asked time.
    EXPECT_EQ(poll("/CQ/", "1700000000099"), "<ms1970>1700000000100</ms1970>" + body);
    EXPECT_EQ(poll("/CQ/", "1700000000100"), "<ms1970>1700000000100</ms1970>");
    EXPECT_EQ(poll("/TEST/", "0"), "<ms1970>0</ms1970>") << "channels keep their own messages";
}

TEST_F(MailServiceTest, BodyIsStoredAsSentWhateverItsContentType) {
    // A form's type would have the body read into form fields, and an empty message stored in
    // its place with a success reply; without a boundary it would be refused after being taken.
    const std::string body = "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nCQ DE A\r\n--XX--\r\n";
    const std::string types[] = {"multipart/form-data; boundary=XX", "MULTIPART/FORM-DATA; boundary=XX",
                                 "multipart/form-data", "application/x-www-form-urlencoded", "text/plain"};
    std::int64_t stamp = 1'700'000'000'000;
    for (const std::string& type : types) {
        // Each round moves the clock one millisecond on, so polling from stamp - 1 finds only that
        // round's message; round one stamps 1700000000001 and polls from 1700000000000.
        wallClock = ++stamp;
        const RawReply posted = rawHttp(port, "PUT /CQ/ HTTP/1.0\r\ncontent-type: " + type + "\r\nContent-Length: " +
                                                  std::to_string(body.size()) + "\r\n\r\n" + body);
        EXPECT_EQ(posted.status, 200) << type;
        EXPECT_EQ(poll("/CQ/", std::to_string(stamp - 1)), "<ms1970>" + std::to_string(stamp) + "</ms1970>" + body)
            << type;
    }
}

TEST_F(MailServiceTest, WalkVisitsEveryMessageOnceInOrderOfArrival) {
    wallClock = 5000;
    // The walk starts at the store's own time rather than at 5000, since the stamps must keep
    // growing whatever the wall clock reads.
    const std::int64_t start = store->now();
    std::vector<std::string> bodies;
    for (int i = 0; i < 5; ++i) {
        bodies.push_back("<DE>S" + std::to_string(i) + "</DE>");
        ASSERT_EQ(rawPut(port, "/MY%20CH/", bodies.back()).status, 200);
        if (i == 2)
            wallClock = 4000; // the wall clock steps back: stamps still grow
    }
    std::string asked = std::to_string(start);
    std::vector<std::string> seen;
    std::int64_t previous = start;
    for (;;) {
        // A reply is "<ms1970>" (8 characters), the stamp, "</ms1970>" (9 characters), then the
        // body. Each poll asks from the stamp just returned, and a reply that echoes the asked
        // time means nothing later is left, which ends the walk.
        const std::string reply = poll("/MY%20CH/", asked);
        const auto close = reply.find("</ms1970>");
        const std::string stamp = reply.substr(8, close - 8);
        if (stamp == asked)
            break;
        EXPECT_GT(std::stoll(stamp), previous);
        previous = std::stoll(stamp);
        seen.push_back(reply.substr(close + 9));
        asked = stamp;
    }
    EXPECT_EQ(seen, bodies);
}

TEST_F(MailServiceTest, PollWithoutATimeGetsTheChannelsFirstMessage) {
    rawPut(port, "/CQ/", "first");
    rawPut(port, "/CQ/", "second");
    // An empty time gets the channel's first message; it carries 1700000000000 because the clock
    // was never moved.
    EXPECT_EQ(poll("/CQ/", ""), "<ms1970>1700000000000</ms1970>first");
    EXPECT_EQ(rawGet(port, "/CQ/").body, "<ms1970>1700000000000</ms1970>first");
}

TEST_F(MailServiceTest, StampsNeverRepeatAndFollowEveryTimeHandedOut) {
    const std::int64_t told = store->now();
    std::vector<std::int64_t> stamps;
    for (int i = 0; i < 3; ++i)
        stamps.push_back(store->store("CQ", "same millisecond"));
    // Three stores in one millisecond get told+1, told+2 and told+3: each stamp is one past the
    // greatest time handed out so far, including the time now() gave.
    EXPECT_EQ(stamps, (std::vector<std::int64_t>{told + 1, told + 2, told + 3}));

    wallClock = told - 60'000; // the clock goes back a minute
    // substr(8) leaves the digits followed by "</ms1970>", and stoll stops at the '<'.
    const std::int64_t later = std::stoll(rawGet(port, "/CQ/time").body.substr(8));
    EXPECT_GE(later, stamps.back());
    EXPECT_GT(store->store("TEST", "after"), later);
}

TEST_F(MailServiceTest, MessagesAndChannelsSurviveARestart) {
    rawPut(port, "/TEST/", "kept");
    // With the clock unmoved since the put, now() here equals the message's stamp.
    const std::int64_t stamp = store->now();
    wallClock = 1'000; // after the restart the clock is far behind
    // The restart keeps the database file, so only the service and store objects are new; the
    // stamp check below shows the store does not fall back to the clock of 1000.
    restart();
    EXPECT_EQ(poll("/TEST/", "0"), "<ms1970>" + std::to_string(stamp) + "</ms1970>kept");
    EXPECT_GT(store->store("TEST", "next"), stamp);
    EXPECT_EQ(rawGet(port, "/channels").body.find("<channel>TEST</channel>") != std::string::npos, true);
}

TEST_F(MailServiceTest, BodyOverTheLimitIsRefusedAndNothingIsStored) {
    restart(100);
    // With a limit of 100, a body of exactly 100 bytes is taken and 101 is refused, so the bound
    // includes the limit.
    EXPECT_EQ(rawPut(port, "/CQ/", std::string(100, 'x')).status, 200);
    const RawReply refused = rawPut(port, "/CQ/", std::string(101, 'y'));
    EXPECT_EQ(refused.status, 413);
    // The 100-byte message was stamped 1700000000000, so polling from that time shows whether the
    // refused body was stored.
    EXPECT_EQ(poll("/CQ/", "1700000000000"), "<ms1970>1700000000000</ms1970>");

    // A client that waits for "100 Continue" is refused before it sends the body.
    const RawReply early = rawHttp(port, "PUT /CQ/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\nExpect: 100-continue\r\n"
                                         "Content-Length: 5000\r\n\r\n");
    EXPECT_EQ(early.status, 413);
}

TEST_F(MailServiceTest, WrongRequestsGetTheirStatus) {
    struct Case {
        std::string request;
        int status;
    };
    // 404 covers unknown paths and channels, and 405 a known path with the wrong method. 411
    // covers a PUT without Content-Length (chunked counts as none), and 400 an unreadable length
    // or time, including "+5" and a number past the int64 range.
    const std::vector<Case> cases = {
        {"GET /nothing HTTP/1.0\r\n\r\n", 404},
        {"GET / HTTP/1.0\r\n\r\n", 404},
        {"GET /CQ HTTP/1.0\r\n\r\n", 404},
        {"GET /CQ/time/ HTTP/1.0\r\n\r\n", 404},
        {"GET /NOSUCH/time HTTP/1.0\r\n\r\n", 404},
        {"PUT /NOSUCH/ HTTP/1.0\r\nContent-Length: 1\r\n\r\nx", 404},
        {"POST /CQ/ HTTP/1.0\r\nContent-Length: 1\r\n\r\nx", 405},
        {"PUT /CQ/time HTTP/1.0\r\nContent-Length: 1\r\n\r\nx", 405},
        {"PUT /channels HTTP/1.0\r\nContent-Length: 1\r\n\r\nx", 405},
        {"DELETE /CQ/ HTTP/1.0\r\n\r\n", 405},
        {"PUT /CQ/ HTTP/1.0\r\n\r\nbody without a length", 411},
        {"PUT /CQ/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", 411},
        {"PUT /CQ/ HTTP/1.0\r\nContent-Length: -1\r\n\r\n", 400},
        {"GET /CQ/?ms1970=12abc HTTP/1.0\r\n\r\n", 400},
        {"GET /CQ/?ms1970=+5 HTTP/1.0\r\n\r\n", 400},
        {"GET /CQ/?ms1970=99999999999999999999 HTTP/1.0\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        const RawReply reply = rawHttp(port, c.request);
        EXPECT_EQ(reply.status, c.status) << c.request;
        EXPECT_EQ(reply.body.find("<ms1970>"), std::string::npos) << c.request;
    }
    // The Allow header comes only with a 405; for /CQ/time it lists GET, HEAD.
    EXPECT_EQ(rawGet(port, "/CQ/time").header.count("allow"), 0u);
    EXPECT_EQ(rawHttp(port, "DELETE /CQ/time HTTP/1.0\r\n\r\n").header["allow"], "GET, HEAD");
    EXPECT_EQ(poll("/CQ/", "0"), "<ms1970>0</ms1970>") << "no refused request stored anything";
}

TEST_F(MailServiceTest, EveryReplyEndsWithTheConnection) {
    // An HTTP/1.1 request without "Connection: close" would allow a kept connection, yet the
    // service still closes it.
    const RawReply reply = rawHttp(port, "GET /CQ/time HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.closedByServer);
}

TEST_F(MailServiceTest, TimeGivenOutStaysBehindEveryLaterStampAcrossARestart) {
    rawPut(port, "/CQ/", "before");
    wallClock = 1'700'000'060'000;
    // substr(8, 13) takes the 13-digit millisecond count, which holds while times stay 13 digits
    // long.
    const std::string position = rawGet(port, "/CQ/time").body.substr(8, 13); // a client's position
    wallClock = 1'699'999'000'000;                                              // the clock steps back
    restart();
    EXPECT_GE(std::stoll(rawGet(port, "/CQ/time").body.substr(8, 13)), std::stoll(position));
    ASSERT_EQ(rawPut(port, "/CQ/", "after").status, 200);
    const std::string next = poll("/CQ/", position);
    EXPECT_EQ(next.substr(next.find("</ms1970>") + 9), "after");
    EXPECT_GT(std::stoll(next.substr(8, 13)), std::stoll(position));
}

TEST_F(MailServiceTest, EveryPutGetsOneWholeReportLine) {
    // The reporter captures these locals by reference, so halt must come before the test returns;
    // it also joins the server, so no report is written while lines is read.
    std::mutex linesMutex;
    std::vector<std::string> lines;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    reporter = [&](const std::string& line) {
        // fetch_add returns the count before the increment, so a nonzero value means another
        // report was still running.
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // widens any overlap
        {
            const std::lock_guard lock(linesMutex);
            lines.push_back(line);
        }
        inside.fetch_sub(1);
    };
    restart();
    std::vector<std::thread> posters;
    for (int i = 0; i < 8; ++i)
        posters.emplace_back([this] { rawPut(port, "/CQ/", "x"); });
    for (auto& t : posters)
        t.join();
    rawPut(port, "/NOSUCH/", "x");
    rawPut(port, "/CQ/time", "x");
    halt();
    EXPECT_FALSE(overlapped);
    // Eight stored puts plus two refusals give 10 lines; the refusals come last because they are
    // sent only after every poster has joined.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_THAT(lines[8], ::testing::MatchesRegex(R"(refused PUT /NOSUCH/ from 127\.0\.0\.1:[0-9]+: 404 Not Found)"));
    EXPECT_THAT(lines[9],
                ::testing::MatchesRegex(R"(refused PUT /CQ/time from 127\.0\.0\.1:[0-9]+: 405 Method Not Allowed)"));
}

TEST_F(MailServiceTest, StoreTellsHowFarItsLastTimeLiesAheadOfTheClock) {
    EXPECT_EQ(store->aheadOfClock(), std::nullopt);
    constexpr std::int64_t twoDays = 2 * 86'400'000;
    // Two days are 172800000 ms, so the clock reads 1700172800000, the time the reply must carry.
    wallClock = 1'700'000'000'000 + twoDays;  // run once with the clock two days ahead
    EXPECT_EQ(rawGet(port, "/CQ/time").body, "<ms1970>1700172800000</ms1970>");
    wallClock = 1'700'000'000'000;  // and again with the true clock
    restart();
    // After the restart on the true clock, the store still holds its last time from the earlier
    // run and reports that it lies two days ahead.
    EXPECT_EQ(store->aheadOfClock(), twoDays);
    EXPECT_EQ(rawGet(port, "/CQ/time").body, "<ms1970>1700172800000</ms1970>");
    wallClock = 1'700'000'000'000 + twoDays;
    // Once the clock catches up with the stored time, nothing lies ahead and the answer is
    // nullopt.
    EXPECT_EQ(store->aheadOfClock(), std::nullopt);
}
