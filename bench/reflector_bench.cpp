// Benchmark of the stand-in reflector program over loopback (plain sockets, no Qt):
// 1. Relay throughput: 100 stations join one channel; one of them sends records and the other 99
//    count what arrives. Each record taken in goes out as 99 datagrams; the figure is datagrams
//    sent out (relayed) per second, with records taken in per second beside it. The sender keeps a
//    fixed number of records in flight, so the reflector always has work and its socket never
//    overflows; what is lost anyway is reported.
// 2. Relay latency: two stations on a channel; one sends 2000 records per second, each stamped
//    with its send time; the other busy-polls its socket and takes the time from send to arrival
//    (median, 99th percentile). The same run without the reflector (station to station) shows
//    what the machine's loopback and scheduler alone give.
// The reflector is one thread; it is pinned to one core and the benchmark's threads to others
// (when the machine has at least 4), so "one core" is the reflector's alone. The first half
// second of each figure is warm-up and is not counted.
// Usage: reflector_bench [--seconds S] [--no-pin]   (default 3 per figure). Run by hand; it is not
// a test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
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
constexpr std::int64_t WARM_UP_NS = 500'000'000;
constexpr int STATIONS = 100;
constexpr int RECEIVING_THREADS = 2;
constexpr std::uint64_t RECORDS_IN_FLIGHT = 64;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The CPUs this process may use: the last is the reflector's, the one before the sender's, the
// rest the receivers'. Empty: no pinning (each then says -1).
std::vector<int> g_cpus;

int ReflectorCpu() { return g_cpus.empty() ? -1 : g_cpus.back(); }
int SenderCpu() { return g_cpus.empty() ? -1 : g_cpus[g_cpus.size() - 2]; }
int ReceiverCpu(std::size_t n) { return g_cpus.empty() ? -1 : g_cpus[n % (g_cpus.size() - 2)]; }

// who 0: the calling thread.
void Pin(pid_t who, int cpu) {
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(who, sizeof(set), &set);
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int Socket() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in a = Loopback(0);
    ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
    const int big = 4 << 20;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    return s;
}

std::uint16_t PortOf(int s) {
    sockaddr_in a{};
    socklen_t n = sizeof(a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

void SendTo(int s, const void* data, std::size_t n, std::uint16_t port = BENCH_PORT) {
    const sockaddr_in a = Loopback(port);
    ::sendto(s, data, n, 0, reinterpret_cast<const sockaddr*>(&a), sizeof(a));
}

void Join(int s, std::uint16_t channel) {
    const std::uint8_t join[4] = {4, 0, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(channel >> 8)};
    SendTo(s, join, sizeof(join));
}

void LogOff(int s, std::uint16_t channel) {
    const std::uint8_t logoff[4] = {2, 0, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(channel >> 8)};
    SendTo(s, logoff, sizeof(logoff));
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
    Pin(pid, ReflectorCpu());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return pid;
}

// Reads every waiting datagram of the sockets, as many at a time as recvmmsg takes.
std::uint64_t Drain(const std::vector<int>& sockets) {
    constexpr int BATCH = 64;
    static thread_local std::vector<char> buffers(BATCH * 600);
    static thread_local std::vector<iovec> vectors(BATCH);
    static thread_local std::vector<mmsghdr> messages(BATCH);
    for (int i = 0; i < BATCH; ++i) {
        vectors[i] = {buffers.data() + i * 600, 600};
        messages[i].msg_hdr = {};
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    std::uint64_t got = 0;
    for (int s : sockets) {
        int n;
        while ((n = ::recvmmsg(s, messages.data(), BATCH, MSG_DONTWAIT, nullptr)) > 0)
            got += static_cast<std::uint64_t>(n);
    }
    return got;
}

struct Throughput {
    double relayedPerSecond = 0;
    double recordsPerSecond = 0;
    std::uint64_t lost = 0;
};

Throughput MeasureThroughput(double seconds) {
    std::vector<int> stations;
    for (int i = 0; i < STATIONS; ++i) {
        stations.push_back(Socket());
        Join(stations.back(), 1000);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> received{0};
    std::vector<std::thread> receivers;
    for (int t = 0; t < RECEIVING_THREADS; ++t) {
        receivers.emplace_back([&, t] {
            Pin(0, ReceiverCpu(static_cast<std::size_t>(t)));
            std::vector<int> mine;
            for (std::size_t i = 1 + static_cast<std::size_t>(t); i < stations.size(); i += RECEIVING_THREADS)
                mine.push_back(stations[i]);
            while (!stop) // busy: a receiver that sleeps would be what is measured
                received += Drain(mine);
        });
    }

    Pin(0, SenderCpu());
    const auto record = Record();
    constexpr std::uint64_t FAN_OUT = STATIONS - 1;
    std::uint64_t sent = 0;
    std::uint64_t lostRecords = 0; // given up on after a stall: their copies never all arrived
    const std::int64_t start = NowNs();
    const std::int64_t countFrom = start + WARM_UP_NS;
    const std::int64_t end = countFrom + static_cast<std::int64_t>(seconds * 1e9);
    std::uint64_t receivedAtCountFrom = 0;
    std::uint64_t sentAtCountFrom = 0;
    bool counting = false;
    std::int64_t lastProgress = start;
    std::uint64_t lastReceived = 0;
    for (std::int64_t now = start; now < end; now = NowNs()) {
        const std::uint64_t got = received;
        if (!counting && now >= countFrom) {
            counting = true;
            receivedAtCountFrom = got;
            sentAtCountFrom = sent;
        }
        if (got != lastReceived) {
            lastReceived = got;
            lastProgress = now;
        } else if (now - lastProgress > 50'000'000) {
            lostRecords = sent - got / FAN_OUT; // nothing moves: what is still out will not come
            lastProgress = now;
        }
        const auto inFlight = static_cast<std::int64_t>(sent - lostRecords) - static_cast<std::int64_t>(got / FAN_OUT);
        if (inFlight < static_cast<std::int64_t>(RECORDS_IN_FLIGHT)) {
            SendTo(stations[0], record.data(), record.size());
            ++sent;
        }
    }
    const std::uint64_t receivedAtEnd = received;
    const std::uint64_t sentAtEnd = sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    for (std::thread& t : receivers)
        t.join();

    const double elapsed = static_cast<double>(end - countFrom) / 1e9;
    Throughput result;
    result.relayedPerSecond = static_cast<double>(receivedAtEnd - receivedAtCountFrom) / elapsed;
    result.recordsPerSecond = static_cast<double>(sentAtEnd - sentAtCountFrom) / elapsed;
    result.lost = sent * FAN_OUT - received;
    for (int s : stations) {
        LogOff(s, 1000);
        ::close(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return result;
}

// The reflector's time spent ready but waiting for its CPU, and its number of runs so far (the
// scheduler's own count): what other programs on its core add to the latency.
struct RunQueue {
    double waitedMs = 0;
    unsigned long long runs = 0;
};

RunQueue ReadRunQueue(pid_t pid) {
    RunQueue r;
    const std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        unsigned long long onCpu = 0, waited = 0;
        if (std::fscanf(f, "%llu %llu %llu", &onCpu, &waited, &r.runs) == 3)
            r.waitedMs = static_cast<double>(waited) / 1e6;
        std::fclose(f);
    }
    return r;
}

struct Latency {
    double median = 0;
    double p99 = 0;
    std::size_t count = 0;
};

// Records at 2000 per second from one socket to the port; the receiving socket is busy-polled.
Latency MeasureLatency(double seconds, int sender, int receiver, std::uint16_t toPort) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(seconds * 2000) + 4000);
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> countFrom{0};
    std::thread reader([&] {
        Pin(0, ReceiverCpu(0));
        char buffer[600];
        while (!stop) {
            if (::recv(receiver, buffer, sizeof(buffer), MSG_DONTWAIT) != 496)
                continue;
            const std::int64_t now = NowNs();
            std::int64_t sent;
            std::memcpy(&sent, buffer + 200, sizeof(sent));
            if (sent >= countFrom)
                ms.push_back(static_cast<double>(now - sent) / 1e6);
        }
    });
    Pin(0, SenderCpu());
    auto record = Record();
    const std::int64_t period = 500000; // 2000 per second
    std::int64_t next = NowNs();
    countFrom = next + WARM_UP_NS;
    const std::int64_t end = countFrom + static_cast<std::int64_t>(seconds * 1e9);
    while (next < end) {
        while (NowNs() < next) {
        }
        const std::int64_t now = NowNs();
        std::memcpy(record.data() + 200, &now, sizeof(now));
        SendTo(sender, record.data(), record.size(), toPort);
        next += period;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    reader.join();
    std::sort(ms.begin(), ms.end());
    Latency l;
    l.count = ms.size();
    l.median = ms.empty() ? 0 : ms[ms.size() / 2];
    l.p99 = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    return l;
}

Latency RelayLatency(double seconds) {
    const int sender = Socket();
    const int receiver = Socket();
    Join(sender, 2000);
    Join(receiver, 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Latency l = MeasureLatency(seconds, sender, receiver, BENCH_PORT);
    LogOff(sender, 2000);
    LogOff(receiver, 2000);
    ::close(sender);
    ::close(receiver);
    return l;
}

Latency DirectLatency(double seconds) {
    const int sender = Socket();
    const int receiver = Socket();
    const Latency l = MeasureLatency(seconds, sender, receiver, PortOf(receiver));
    ::close(sender);
    ::close(receiver);
    return l;
}

void ChooseCpus(bool pin) {
    cpu_set_t set;
    if (!pin || ::sched_getaffinity(0, sizeof(set), &set) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            g_cpus.push_back(cpu);
    }
    if (g_cpus.size() < 2 + RECEIVING_THREADS)
        g_cpus.clear();
}

} // namespace

int main(int argc, char* argv[]) {
    double seconds = 3;
    bool pin = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else if (a == "--no-pin")
            pin = false;
    }
    ChooseCpus(pin);
    if (g_cpus.empty())
        std::printf("threads not pinned\n");
    else
        std::printf("reflector pinned to CPU %d, benchmark threads to the others\n", ReflectorCpu());

    const std::string program = std::string(DALVO_PROGRAM_DIR) + "/reflector";
    const pid_t pid = StartReflector(program);
    if (pid == 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return 1;
    }
    const Throughput t = MeasureThroughput(seconds);
    std::printf("relay throughput, 100 stations on one channel: %.0f datagrams/s relayed (%.0f records/s taken in, "
                "each to 99 stations; %llu lost)   (target >= 200000)\n",
                t.relayedPerSecond, t.recordsPerSecond, static_cast<unsigned long long>(t.lost));
    const RunQueue before = ReadRunQueue(pid);
    const Latency relay = RelayLatency(seconds);
    const RunQueue after = ReadRunQueue(pid);
    std::printf("relay latency at 2000 datagrams/s (%zu): median %.3f ms, p99 %.3f ms   (target p99 <= 1 ms)\n",
                relay.count, relay.median, relay.p99);
    std::printf("  meanwhile the reflector waited %.1f ms in all for its CPU over %llu runs\n",
                after.waitedMs - before.waitedMs, after.runs - before.runs);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    const Latency direct = DirectLatency(seconds);
    std::printf("loopback alone, station to station (%zu): median %.3f ms, p99 %.3f ms\n", direct.count, direct.median,
                direct.p99);
    return 0;
}
