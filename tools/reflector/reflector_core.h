// The reflector's rules, without sockets: which stations are on which channel, and where each
// datagram goes. A station joins a channel with MSG_FREQ (and moves with the next one), leaves
// with MSG_LOGOFF, and is dropped after `timeoutMs` without a datagram; a code-3 datagram of
// exactly 496 bytes from a joined station goes to every other station of its channel. Everything
// else is dropped, and nothing is ever sent of the reflector's own. Memory is bounded: at most
// `maxStations` stations, and a datagram from an unknown sender that is not a join creates
// nothing. Plain C++, one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace reflector {

// A sender's address (16 bytes, IPv4 in its IPv4-mapped form) and port.
struct Peer {
    std::array<std::uint8_t, 16> address{};
    std::uint16_t port = 0;
    bool operator==(const Peer&) const = default;

    static Peer IPv4(std::uint32_t ip, std::uint16_t port);
    bool IsIPv4() const;
    std::uint32_t ToIPv4() const;
    std::string ToString() const;
};

// The address of this computer that a station's datagrams were sent to (16 bytes, IPv4 in its
// IPv4-mapped form; all zero: not known) and, for IPv6, the interface they came in on. Copies
// for the station leave from it, because a station takes datagrams only from the address it
// sends to, and a reflector listening on several addresses would otherwise answer from
// whichever one the system picks.
struct LocalAddress {
    std::array<std::uint8_t, 16> address{};
    std::uint32_t interfaceIndex = 0;
    bool operator==(const LocalAddress&) const = default;
    bool Known() const;
};

struct PeerHash {
    std::size_t operator()(const Peer& p) const;
};

inline constexpr std::size_t RECORD_DATAGRAM_SIZE = 496;
inline constexpr std::size_t CHANNEL_DATAGRAM_SIZE = 4;

class ReflectorCore {
  public:
    ReflectorCore(std::size_t maxStations, std::uint64_t timeoutMs) : maxStations_(maxStations), timeoutMs_(timeoutMs) {}

    // Takes one datagram from `from`, sent to this computer's address `reached`, at time now (ms
    // of a monotonic clock); returns the peers it goes to (empty: dropped). The list is valid
    // until the next call.
    const std::vector<Peer>& Handle(const std::uint8_t* data, std::size_t length, const Peer& from, std::uint64_t now,
                                    const LocalAddress& reached = {});
    // For each peer of the last Handle's list, in the same order, the address its copy leaves
    // from: the one that peer last sent to.
    const std::vector<LocalAddress>& ReplySources() const { return outSources_; }
    // Drops every station not heard for more than timeoutMs.
    void Expire(std::uint64_t now);

    std::size_t Stations() const { return stations_.size(); }
    // The channel of a joined station, or 0.
    std::uint16_t ChannelOf(const Peer& p) const;

    // One line per join, move, leave and drop.
    std::function<void(const std::string&)> log;

  private:
    struct Station {
        std::uint16_t channel;
        std::uint64_t lastHeard;
        std::size_t slot; // index in its channel's member list
    };
    struct Member {
        Peer peer;
        LocalAddress reached;
    };
    void Join(const Peer& p, std::uint16_t channel, std::uint64_t now, const LocalAddress& reached);
    void Leave(const Peer& p, const char* why);
    void AddMember(const Peer& p, Station& s, const LocalAddress& reached);
    void RemoveMember(const Peer& p, const Station& s);
    void Log(const std::string& line);

    std::size_t maxStations_;
    std::uint64_t timeoutMs_;
    std::unordered_map<Peer, Station, PeerHash> stations_;
    std::unordered_map<std::uint16_t, std::vector<Member>> channels_;
    std::vector<Peer> out_;
    std::vector<LocalAddress> outSources_;
    bool limitLogged_ = false;
};

} // namespace reflector
