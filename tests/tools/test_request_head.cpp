// Finding the end of a request head with LF or CR LF line ends, its CR LF form, and the printable
// first line that goes into report lines.
#include "tools/mailservice/request_head.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

TEST(RequestHead, EndsAtTheFirstEmptyLine) {
    struct Case {
        std::string received;
        std::optional<std::size_t> length;
    };
    const std::vector<Case> cases = {
        {"GET / HTTP/1.0\r\n\r\n", 18},
        {"GET / HTTP/1.0\n\n", 16},
        {"GET / HTTP/1.0\r\n\n", 17},
        {"GET / HTTP/1.0\n\r\nbody\n\n", 17},
        {"GET / HTTP/1.0\r\nA: b\r\n\r\nbody", 24},
        {"\r\n", 2}, // an empty first line ends the head; the library refuses it
        {"GET / HTTP/1.0\r\n", std::nullopt},
        {"GET / HTTP/1.0\r\nA: b\r\r\n", std::nullopt}, // a line that is a lone CR is not empty
        {"GET / HTTP/1.0\r\n\r", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(requestHeadLength(c.received), c.length) << c.received;
}

TEST(RequestHead, SearchGoesOnWhereTheLastOneStopped) {
    // The head's last two bytes arrive one at a time.
    std::string received = "GET / HTTP/1.0\n";
    EXPECT_EQ(requestHeadLength(received), std::nullopt);
    const std::size_t from = received.size() - 2;
    received += "\r";
    EXPECT_EQ(requestHeadLength(received, from), std::nullopt);
    received += "\n";
    EXPECT_EQ(requestHeadLength(received, from), received.size());
}

TEST(RequestHead, EveryLineEndBecomesCrLf) {
    EXPECT_EQ(withCrlfLineEnds("GET / HTTP/1.0\nA: b\r\n\n"), "GET / HTTP/1.0\r\nA: b\r\n\r\n");
    EXPECT_EQ(withCrlfLineEnds("\n"), "\r\n");
    EXPECT_EQ(withCrlfLineEnds("GET / HTTP/1.0\r\n\r\n"), "GET / HTTP/1.0\r\n\r\n");
}

TEST(RequestHead, FirstLineIsPrintableAndShort) {
    EXPECT_EQ(printableFirstLine("GET /CQ/time HTTP/1.0\r\nHost: x\r\n\r\n"), "GET /CQ/time HTTP/1.0");
    EXPECT_EQ(printableFirstLine("GET /CQ/time HTTP/1.0\nHost: x"), "GET /CQ/time HTTP/1.0");
    // Control bytes, a backslash and bytes above ASCII cannot forge a line or move a terminal.
    EXPECT_EQ(printableFirstLine(std::string("GET /\x1b[2J\\\r\x00\xe9", 13)),
              "GET /\\x1B[2J\\x5C\\x0D\\x00\\xE9");
    EXPECT_EQ(printableFirstLine("GET /" + std::string(200, 'a') + " HTTP/1.0\r\n", 10),
              "GET /aaaaa... (214 bytes)");
    EXPECT_EQ(printableFirstLine(""), "");
}
