// The mailservice program against clients that send slowly or wrongly, over 127.0.0.1: polls
// are answered while others trickle their bodies, and every refusal leaves a line.
#include "mail_service_program.h"
#include "raw_http.h"
#include "trickling_clients.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

TEST(MailServiceProgramClients, PollsAreAnsweredWhileThirtyTwoConnectionsTrickleTheirBodies) {
    QTemporaryDir dir;
    QProcess service;
    const int port = startService(service, {"--db", dir.filePath("mail.db")});
    ASSERT_GT(port, 0);
    ASSERT_EQ(rawPut(port, "/CQ/", "before").status, 200);
    {
        // Twice as many as the service has workers; their bodies would take 8 hours to arrive.
        const TricklingClients slow(port, 32, "PUT /CQ/ HTTP/1.0\r\nContent-Length: 60000\r\n\r\n",
                                    std::chrono::milliseconds(500));
        ASSERT_EQ(slow.connected(), 32u);
        // Polls for three seconds, whatever the build's speed; the first slow one ends the test.
        const auto end = Clock::now() + std::chrono::seconds(3);
        int polls = 0;
        while (Clock::now() < end) {
            const auto start = Clock::now();
            const RawReply reply = rawGet(port, "/CQ/?ms1970=0");
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            ASSERT_EQ(reply.status, 200);
            ASSERT_THAT(reply.body, ::testing::EndsWith("before"));
            ASSERT_LT(took.count(), 1000) << "poll " << polls;
            ++polls;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_GE(polls, 5);
        EXPECT_EQ(slow.endedByServer(), 0u) << "the trickling connections are still held";
    }
    stopService(service);
}

TEST(MailServiceProgramClients, EveryRefusedRequestLeavesOneLine) {
    QTemporaryDir dir;
    QProcess service;
    const int port = startService(service, {"--db", dir.filePath("mail.db")});
    ASSERT_GT(port, 0);
    struct Case {
        std::string request;
        int status;
        std::string line; // a regular expression, after "refused "
    };
    const std::string from = R"( from 127\.0\.0\.1:[0-9]+: )";
    const std::vector<Case> cases = {
        {"GET /CQ/time HTTP/2.5\r\n\r\n", 400,
         R"("GET /CQ/time HTTP/2\.5")" + from + "400 request line or header not understood"},
        {"GET /CQ/time HTTP/1.0\r\nX-Big: " + std::string(17000, 'b') + "\r\n\r\n", 431,
         R"("GET /CQ/time HTTP/1\.0")" + from + "431 head over 16384 bytes"},
        {"GET /" + std::string(9000, 'u') + " HTTP/1.0\r\n\r\n", 414,
         R"re("GET /u{95}\.\.\. \(9014 bytes\)")re" + from + "414 request line over 8192 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rawHttp(port, c.request).status, c.status) << c.line;
    stopService(service);

    std::vector<std::string> refused;
    for (const QByteArray& line : service.readAllStandardOutput().split('\n'))
        if (line.startsWith("refused "))
            refused.push_back(line.mid(8).toStdString());
    ASSERT_EQ(refused.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_THAT(refused[i], ::testing::MatchesRegex(cases[i].line));
}
