// Benchmark of the stand-in reflector program over loopback (plain sockets, no Qt):
// 1. Relay throughput: 100 stations join one channel; one of them sends records as fast as the
//    reflector takes them, and the other 99 count what arrives. Figure: datagrams relayed per
//    second (the reflector is one thread, so this is one core).
// 2. Relay latency: two stations on a channel; one sends 2000 records per second, each stamped
//    with its send time; the other takes the time from send to arrival (median, 99th percentile).
// Usage: reflector_bench [--seconds S]   (default 3 per figure). Run by hand; it is not a test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t BENCH_PORT = 27890;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int Socket() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    const int big = 8 << 20;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    return s;
}

void SendTo(int s, const void* data, std::size_t n) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(BENCH_PORT);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(s, data, n, 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
}

void Join(int s, std::uint16_t channel) {
    const std::uint8_t join[4] = {4, 0, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(channel >> 8)};
    SendTo(s, join, sizeof(join));
}

std::vector<std::uint8_t> Record() {
    std::vector<std::uint8_t> r(496, 0);
    r[0] = 3;
    r[2] = 0xEC;
    r[3] = 0x01;
    return r;
}

pid_t StartReflector(const std::string& program) {
    const std::string port = std::to_string(BENCH_PORT);
    const char* argv[] = {program.c_str(), "--port", port.c_str(), "--bind", "127.0.0.1", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return pid;
}

double Throughput(double seconds) {
    std::vector<int> stations;
    for (int i = 0; i < 100; ++i) {
        stations.push_back(Socket());
        Join(stations.back(), 1000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> received{0};
    std::thread counter([&] {
        std::vector<pollfd> fds;
        for (std::size_t i = 1; i < stations.size(); ++i)
            fds.push_back({stations[i], POLLIN, 0});
        char buffer[600];
        while (!stop) {
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            for (const pollfd& p : fds) {
                if (!(p.revents & POLLIN))
                    continue;
                while (::recv(p.fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
                    ++received;
            }
        }
    });

    const auto record = Record();
    const std::int64_t start = NowNs();
    const std::int64_t end = start + static_cast<std::int64_t>(seconds * 1e9);
    // Paced in bursts so the reflector's socket buffer does not simply overflow.
    while (NowNs() < end) {
        for (int i = 0; i < 50; ++i)
            SendTo(stations[0], record.data(), record.size());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    counter.join();
    const double elapsed = static_cast<double>(NowNs() - start) / 1e9 - 0.3;
    const std::uint8_t logoff[4] = {2, 0, 0xE8, 0x03};
    for (int s : stations) {
        SendTo(s, logoff, sizeof(logoff));
        ::close(s);
    }
    // The reflector works off what is still queued before the next figure.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return static_cast<double>(received) / elapsed;
}

void Latency(double seconds, double& median, double& p99, std::size_t& count) {
    const int sender = Socket();
    const int receiver = Socket();
    Join(sender, 2000);
    Join(receiver, 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::vector<double> ms;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char buffer[600];
        pollfd p{receiver, POLLIN, 0};
        while (!stop) {
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const std::int64_t now = NowNs();
            while (::recv(receiver, buffer, sizeof(buffer), MSG_DONTWAIT) == 496) {
                std::int64_t sent;
                std::memcpy(&sent, buffer + 200, sizeof(sent));
                ms.push_back(static_cast<double>(now - sent) / 1e6);
            }
        }
    });
    auto record = Record();
    const std::int64_t period = 500000; // 2000 per second
    std::int64_t next = NowNs();
    const std::int64_t end = next + static_cast<std::int64_t>(seconds * 1e9);
    while (next < end) {
        while (NowNs() < next) {
        }
        const std::int64_t now = NowNs();
        std::memcpy(record.data() + 200, &now, sizeof(now));
        SendTo(sender, record.data(), record.size());
        next += period;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    reader.join();
    std::sort(ms.begin(), ms.end());
    count = ms.size();
    median = ms.empty() ? 0 : ms[ms.size() / 2];
    p99 = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    ::close(sender);
    ::close(receiver);
}

} // namespace

int main(int argc, char* argv[]) {
    double seconds = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds")
            seconds = std::stod(argv[i + 1]);
    }
    const std::string program = std::string(DALVO_PROGRAM_DIR) + "/reflector";
    const pid_t pid = StartReflector(program);
    if (pid == 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return 1;
    }
    const double rate = Throughput(seconds);
    std::printf("relay throughput, 100 stations on one channel: %.0f datagrams/s   (target >= 200000)\n", rate);
    double median = 0, p99 = 0;
    std::size_t count = 0;
    Latency(seconds, median, p99, count);
    std::printf("relay latency at 2000 datagrams/s (%zu): median %.3f ms, p99 %.3f ms   (target p99 <= 1 ms)\n", count,
                median, p99);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return 0;
}
