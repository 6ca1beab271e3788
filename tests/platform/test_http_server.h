// A small HTTP server for tests on 127.0.0.1: it reads one request per connection (header and
// Content-Length body), answers with what the test's responder returns and closes the
// connection. An empty answer leaves the connection open and silent. With a trickle interval the
// answer goes out one byte per interval; without closeAfterAnswer the connection then stays open
// and silent.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform_testing {

class TestHttpServer {
  public:
    struct Request {
        std::string head;  // request line and header lines
        std::string body;
    };

    std::function<std::string(const Request&)> responder;
    std::vector<Request> requests;
    int trickleIntervalMs = 0;
    bool closeAfterAnswer = true;

    TestHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onData(s); });
        });
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }

    static std::string reply(int status, const std::string& body, const std::string& extra = {}) {
        return "HTTP/1.0 " + std::to_string(status) + " X\r\nContent-Type: text/html\r\n" + extra + "\r\n" + body;
    }

  private:
    void onData(QTcpSocket* s) {
        QByteArray& buf = buffers_[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const std::string head = buf.left(end).toStdString();
        std::size_t length = 0;
        const std::size_t at = head.find("Content-Length: ");
        if (at != std::string::npos)
            length = std::stoul(head.substr(at + 16));
        if (static_cast<std::size_t>(buf.size()) < end + 4 + length)
            return;
        requests.push_back({head, buf.mid(end + 4, static_cast<int>(length)).toStdString()});
        const std::string answer = responder ? responder(requests.back()) : reply(200, "");
        if (answer.empty())
            return;
        if (trickleIntervalMs <= 0) {
            s->write(answer.data(), static_cast<qint64>(answer.size()));
            finish(s);
            return;
        }
        auto* timer = new QTimer(s);
        QObject::connect(timer, &QTimer::timeout, s, [this, s, timer, answer, next = std::size_t(0)]() mutable {
            if (next < answer.size())
                s->write(answer.data() + next++, 1);
            if (next == answer.size()) {
                timer->stop();
                finish(s);
            }
        });
        timer->start(trickleIntervalMs);
    }

    void finish(QTcpSocket* s) {
        if (closeAfterAnswer)
            s->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

} // namespace platform_testing
