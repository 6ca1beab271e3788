// Accepts connections, receives each request whole and sends each reply, so that no worker ever
// waits on a client: a worker takes a request only once its head and its whole body are here,
// and hands its reply back to be sent. One thread watches every connection.
//
// A connection must deliver its head within the head time-out and its whole request within the
// request time-out, both counted from its acceptance (else 408); a head may be at most the head
// limit long (else 431). Once the head is complete the judge reads it: a refused request is
// answered at once, before any body; a taken one names the length of its body, which is then
// received. A reply must make progress within the write time-out, or the connection is dropped.
// When more connections are held than allowed, one is dropped to make room for the newcomer: the
// one accepted longest ago of the address that holds the most, so that one address churning
// connections pushes out its own and never another's. When every one held is with a worker, the
// newcomer is closed instead, so that complete requests waiting for a worker cannot pile up
// without bound. Every request refused or dropped here is reported in one line: what it was, where
// it came from, and why; repeats from one address for one reason are summed up in a line with
// their count, at most once a second (RefusalSummary).
//
// Thread use: run() on one thread; stop() and reply() from any thread, also before run().
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct Peer {
    std::string address;
    int port = 0;
    std::string text() const;
};

// The judge's reading of a complete request head.
struct HeadVerdict {
    bool taken = false;
    std::size_t bodyLength = 0; // taken: the body to receive before a worker gets the request
    std::string interim;        // taken: bytes to send before the body ("100 Continue"), or none
    std::string reply;          // refused: the whole reply
    int status = 0;             // refused: its status
    std::string what;           // the request for report lines, as "PUT /CQ/"
    std::string why;            // refused: the reason for the report line
};

class RequestGate {
  public:
    struct Limits {
        std::chrono::milliseconds headTimeout{5000};
        std::chrono::milliseconds requestTimeout{15000};
        std::chrono::milliseconds writeTimeout{5000};
        std::size_t headLimit = 16 * 1024;
        // Connections held: receiving a request, handed to the handler and not yet given to
        // reply(), or sending a reply.
        std::size_t maxWaiting = 1000;
    };
    struct Request {
        int fd;
        Peer peer;
        std::string what;
        std::string bytes; // the head with CR LF line ends, then the whole body
    };
    // Reads a complete head (CR LF line ends); called on the gate's thread.
    using Judge = std::function<HeadVerdict(const std::string& head, const Peer& peer)>;
    // Takes a complete request; it must hand the connection back through reply().
    using Handler = std::function<void(Request request)>;
    using Reporter = std::function<void(const std::string& line)>;

    RequestGate(Limits limits, Judge judge, Handler handler, Reporter reporter);
    ~RequestGate();
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // Accepts on the listening socket until stop(); false when waiting for events failed.
    bool run(int listenFd);
    void stop();
    // Sends the reply to a request handed out and closes the connection. What the socket does
    // not take at once is sent by the gate's thread; after stop() it is dropped.
    void reply(const Request& request, std::string bytes);

  private:
    struct PendingReply {
        int fd;
        Peer peer;
        std::string what;
        std::string bytes;
        std::size_t sent; // by the worker, at once
    };
    class Loop;

    Limits limits_;
    Judge judge_;
    Handler handler_;
    Reporter reporter_;
    int stopFd_ = -1;
    int replyFd_ = -1;
    std::mutex replyMutex_;
    bool running_ = false;
    std::vector<PendingReply> pendingReplies_;
    std::atomic<std::size_t> handedOut_{0}; // requests handed to the handler, not yet given to reply()
};
