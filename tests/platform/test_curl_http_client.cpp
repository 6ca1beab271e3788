// The HTTP client over libcurl against a test server on loopback: HTTP/1.0, header lines,
// replies of any status, the body limit, redirects, failures, the busy state and disconnect.
#include "platform/curl_http_client.h"
#include "qt_app.h"
#include "test_http_server.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace cw;
using platform_testing::TestHttpServer;

namespace {
// The server and its sockets need the application from their construction on.
struct AppFirst {
    AppFirst() { TestApp<QCoreApplication>(); }
};
} // namespace

// Each test gets a fresh loopback server and a fresh client.
class CurlHttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // aboutToSend runs before each request and may set header lines. The first test checks
        // that they arrive next to the client's own From and Host lines.
        http.aboutToSend = [](HttpHeaders& h) {
            setHttpHeader(h, "Content-type", "text/html");
            setHttpHeader(h, "User-Agent", "ORVANTA");
        };
    }
    // Members are built in declaration order and destroyed in reverse. Declared first, the
    // application exists before the server and client are built, and outlives both.
    AppFirst app;
    TestHttpServer server;
    CurlHttpClient http;
};

// rfind at position 0 checks that the request line comes first and says HTTP/1.0. busy() is false
// again once get() has returned.
TEST_F(CurlHttpClientTest, GetSendsAnHttp10RequestWithItsHeaderLines) {
    server.responder = [](const TestHttpServer::Request&) { return TestHttpServer::reply(200, "<ms1970>5"); };
    const HttpReply r = http.get(server.url("/CQ/time"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<ms1970>5");
    ASSERT_EQ(server.requests.size(), 1u);
    const std::string& head = server.requests[0].head;
    EXPECT_EQ(head.rfind("GET /CQ/time HTTP/1.0\r\n", 0), 0u) << head;
    for (const char* line : {"From: Dalvo", "Content-type: text/html", "User-Agent: ORVANTA", "Host: 127.0.0.1"})
        EXPECT_NE(head.find(line), std::string::npos) << line;
    EXPECT_FALSE(http.busy());
}

// With no responder set, the server answers 200 with an empty body. It reads exactly
// Content-Length bytes after the blank line, so a wrong length would cut or stall the body.
TEST_F(CurlHttpClientTest, PutSendsTheBodyWithItsLength) {
    const std::string body = "<msg><DE>A1</DE></msg>";
    const HttpReply r = http.put(server.url("/CQ/"), body);
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].head.rfind("PUT /CQ/ HTTP/1.0\r\n", 0), 0u);
    EXPECT_NE(server.requests[0].head.find("Content-Length: " + std::to_string(body.size())), std::string::npos);
    EXPECT_EQ(server.requests[0].body, body);
}

// A non-2xx status is returned as a reply with its body, not thrown as HttpError.
TEST_F(CurlHttpClientTest, ErrorStatusReturnsWithItsBody) {
    server.responder = [](const TestHttpServer::Request&) { return TestHttpServer::reply(404, "missing"); };
    const HttpReply r = http.get(server.url("/x"));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "missing");
}

// The limit is inclusive: exactly MAX_BODY bytes pass, one more throws.
TEST_F(CurlHttpClientTest, ABodyPastTheLimitFailsTheRequest) {
    server.responder = [](const TestHttpServer::Request&) {
        return TestHttpServer::reply(200, std::string(HttpClient::MAX_BODY + 1, 'x'));
    };
    EXPECT_THROW(http.get(server.url("/big")), HttpError);
    server.responder = [](const TestHttpServer::Request&) {
        return TestHttpServer::reply(200, std::string(HttpClient::MAX_BODY, 'x'));
    };
    EXPECT_EQ(http.get(server.url("/big")).body.size(), HttpClient::MAX_BODY);
}

// hops counts redirects. Starting from 0, hops 1 to 4 point to /again and hop 5 points to /end, so
// the client follows five redirects. From -10 it takes fifteen, which is too many, so the request
// throws. A Location with a file scheme throws as well.
TEST_F(CurlHttpClientTest, RedirectsOnlyToHttpAndAtMostFive) {
    int hops = 0;
    server.responder = [&](const TestHttpServer::Request& r) {
        if (r.head.rfind("GET /end ", 0) == 0)
            return TestHttpServer::reply(200, "arrived");
        ++hops;
        return TestHttpServer::reply(302, "", "Location: " + server.url(hops < 5 ? "/again" : "/end") + "\r\n");
    };
    EXPECT_EQ(http.get(server.url("/start")).body, "arrived");
    hops = -10;  // now more than five hops
    EXPECT_THROW(http.get(server.url("/start")), HttpError);
    server.responder = [](const TestHttpServer::Request&) {
        return TestHttpServer::reply(302, "", "Location: file:///etc/passwd\r\n");
    };
    EXPECT_THROW(http.get(server.url("/start")), HttpError);
}

// An empty URL and a non-HTTP scheme fail. Once the scoped server is destroyed, its port refuses
// connections. busy() is false after each failure.
TEST_F(CurlHttpClientTest, UnusableUrlsAndRefusedConnectionsFail) {
    EXPECT_THROW(http.get(""), HttpError);
    EXPECT_THROW(http.get("file:///etc/passwd"), HttpError);
    std::string refused;  // a port that nobody listens on once its server is gone
    {
        TestHttpServer gone;
        refused = gone.url("/");
    }
    EXPECT_THROW(http.get(refused), HttpError);
    EXPECT_FALSE(http.busy());
}

// The server never answers, and Qt events still run while get() waits. So the timer fires about 50
// ms in and sees the client busy. A second get() there throws instead of running inside the first,
// and disconnect() ends the hanging request, which then throws.
TEST_F(CurlHttpClientTest, EventsRunWhileARequestWaitsAndItCanBeEnded) {
    server.responder = [](const TestHttpServer::Request&) { return std::string(); };  // never answers
    bool sawBusy = false;
    bool secondRefused = false;
    QTimer::singleShot(50, [&] {
        sawBusy = http.busy();
        try {
            http.get(server.url("/second"));
        } catch (const HttpError&) {
            secondRefused = true;
        }
        http.disconnect();
    });
    EXPECT_THROW(http.get(server.url("/hang")), HttpError);
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(secondRefused);
    EXPECT_FALSE(http.busy());
}

// requests is cleared on each pass, so index 1 is always the redirected request. For both 302 and
// 307, that request stays a PUT and carries the whole body.
TEST_F(CurlHttpClientTest, PutFollowsARedirectWithItsWholeBody) {
    const std::string body = "<msg><DE>A1</DE><TO>CQ</TO></msg>";
    for (const int status : {302, 307}) {
        server.requests.clear();
        server.responder = [&](const TestHttpServer::Request& r) {
            if (r.head.rfind("PUT /moved/ ", 0) == 0)
                return TestHttpServer::reply(200, "<ms1970>7</ms1970>");
            return TestHttpServer::reply(status, "", "Location: " + server.url("/moved/") + "\r\n");
        };
        const HttpReply r = http.put(server.url("/CQ/"), body);
        EXPECT_EQ(r.body, "<ms1970>7</ms1970>") << status;
        ASSERT_EQ(server.requests.size(), 2u) << status;
        EXPECT_EQ(server.requests[1].head.rfind("PUT /moved/ HTTP/1.0\r\n", 0), 0u) << status;
        EXPECT_EQ(server.requests[1].body, body) << status;
    }
}

// The 500 ms limit counts time without progress, not the length of the whole request. One byte
// every 40 ms keeps the request alive.
TEST_F(CurlHttpClientTest, HeaderBytesTrickledInKeepTheRequestAlive) {
    CurlHttpClient watchful(std::chrono::milliseconds(500));
    server.trickleIntervalMs = 40;
    server.responder = [](const TestHttpServer::Request&) {
        return std::string("HTTP/1.0 200 OK\r\nX-Slow: header lines come one byte at a time\r\n\r\n<ms1970>5");
    };
    const HttpReply r = watchful.get(server.url("/CQ/time")); // about 3 s, no gap over 40 ms
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<ms1970>5");

    // A server that stops in the middle of its header is given up.
    server.closeAfterAnswer = false;
    server.responder = [](const TestHttpServer::Request&) { return std::string("HTTP/1.0 200 OK\r\n"); };
    try {
        watchful.get(server.url("/CQ/time"));
        ADD_FAILURE() << "a stalled reply returned";
    } catch (const HttpError& e) {
        EXPECT_EQ(std::string(e.what()), "no progress for 500 ms");
    }
    EXPECT_FALSE(watchful.busy());
}
