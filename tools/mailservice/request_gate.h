// Accepts connections and waits for each one's request head without holding a worker, so that
// clients that send their head slowly, or never, cannot keep other clients waiting. One thread
// watches every waiting connection; a connection whose head is not complete within the head
// time-out is answered 408 and closed, one whose head grows past the head limit 431. When more
// connections wait than allowed, the one that has waited longest is dropped to make room for the
// newcomer. A complete head goes to the handler with every byte read so far.
//
// Thread use: run() on one thread; stop() from any thread, also before run().
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

class RequestGate {
  public:
    struct Limits {
        std::chrono::milliseconds headTimeout{5000};
        std::size_t headLimit = 16 * 1024;
        std::size_t maxWaiting = 1000;
    };
    // Takes over the connection (a non-blocking socket) and the bytes received on it.
    using Handler = std::function<void(int fd, std::string received)>;

    RequestGate(Limits limits, Handler handler);
    ~RequestGate();
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // Accepts on the listening socket until stop(); false when waiting for events failed.
    bool run(int listenFd);
    void stop();

  private:
    Limits limits_;
    Handler handler_;
    int stopFd_ = -1;
};
