/*
 * Keeps the reflector's station table and routes datagrams. stations_ maps each peer to its
 * channel, last-heard time and slot, and channels_ holds each channel's member list. The slot is
 * the peer's index in that list, and every membership change goes through AddMember and
 * RemoveMember, which keep both maps in step. Handle reads the little-endian code word, then
 * joins, leaves, or fans a broadcast out to the sender's fellow members, filling out_ and
 * outSources_ in parallel. Expire drops silent stations through Leave.
 */
#include "tools/reflector/reflector_core.h"

#include <algorithm>
#include <cstring>

namespace reflector {

namespace {

constexpr std::uint16_t MSG_LOGOFF = 2;
constexpr std::uint16_t MSG_BROADCAST = 3;
constexpr std::uint16_t MSG_FREQ = 4;

// Reads a little-endian word, so bytes 04 00 give 4. The caller ensures that offset + 1 lies
// inside the datagram.
std::uint16_t Word(const std::uint8_t* data, std::size_t offset) {
    return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

} // namespace

// Builds the IPv4-mapped form: ten zero bytes, then FF FF, then the address high byte first. For
// example, 0x7F000001 ends in 7F 00 00 01.
Peer Peer::IPv4(std::uint32_t ip, std::uint16_t port) {
    Peer p;
    p.address[10] = 0xFF;
    p.address[11] = 0xFF;
    for (int i = 0; i < 4; ++i)
        p.address[12 + i] = static_cast<std::uint8_t>(ip >> (24 - 8 * i));
    p.port = port;
    return p;
}

bool Peer::IsIPv4() const {
    return std::all_of(address.begin(), address.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
           address[10] == 0xFF && address[11] == 0xFF;
}

std::uint32_t Peer::ToIPv4() const {
    return static_cast<std::uint32_t>(address[12]) << 24 | static_cast<std::uint32_t>(address[13]) << 16 |
           static_cast<std::uint32_t>(address[14]) << 8 | address[15];
}

std::string Peer::ToString() const {
    std::string out;
    if (IsIPv4()) {
        for (int i = 12; i < 16; ++i)
            out += std::to_string(address[i]) + (i < 15 ? "." : "");
        return out + ":" + std::to_string(port);
    }
    static const char hex[] = "0123456789abcdef";
    out = "[";
    for (int i = 0; i < 16; ++i) {
        out += hex[address[i] >> 4];
        out += hex[address[i] & 15];
        if (i % 2 == 1 && i < 15)
            out += ':';
    }
    return out + "]:" + std::to_string(port);
}

bool LocalAddress::Known() const {
    return std::any_of(address.begin(), address.end(), [](std::uint8_t b) { return b != 0; });
}

std::size_t PeerHash::operator()(const Peer& p) const {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, p.address.data(), 8);
    std::memcpy(&b, p.address.data() + 8, 8);
    // The two address halves and the port are mixed with different odd multipliers, then high bits
    // are folded down so the low bits depend on all of them.
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + p.port) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void ReflectorCore::Log(const std::string& line) {
    if (log)
        log(line);
}

std::uint16_t ReflectorCore::ChannelOf(const Peer& p) const {
    const auto it = stations_.find(p);
    return it == stations_.end() ? 0 : it->second.channel;
}

void ReflectorCore::AddMember(const Peer& p, Station& s, const LocalAddress& reached) {
    std::vector<Member>& members = channels_[s.channel];
    // The new member is appended, so its slot is the list's old size; channels_[] creates the list
    // on first use.
    s.slot = members.size();
    members.push_back({p, reached});
}

void ReflectorCore::RemoveMember(const Peer& p, const Station& s) {
    std::vector<Member>& members = channels_[s.channel];
    // Swap-remove: the last member takes the leaving one's slot.
    if (s.slot + 1 != members.size()) {
        members[s.slot] = members.back();
        stations_[members[s.slot].peer].slot = s.slot;
    }
    members.pop_back();
    // An empty list is erased, so channels_ holds only channels that have members.
    if (members.empty())
        channels_.erase(s.channel);
    (void)p;
}

void ReflectorCore::Join(const Peer& p, std::uint16_t channel, std::uint64_t now, const LocalAddress& reached) {
    const auto it = stations_.find(p);
    // A known station counts as heard on every MSG_FREQ. A new channel moves it, while the same
    // channel only refreshes the address it reached.
    if (it != stations_.end()) {
        Station& s = it->second;
        s.lastHeard = now;
        if (s.channel != channel) {
            const std::uint16_t old = s.channel;
            RemoveMember(p, s);
            s.channel = channel;
            AddMember(p, s, reached);
            Log("move " + p.ToString() + " from channel " + std::to_string(old) + " to " + std::to_string(channel));
        } else {
            channels_[s.channel][s.slot].reached = reached;
        }
        return;
    }
    // At the limit a new peer is ignored. The refusal is logged once, until a leave brings the
    // count below the limit again.
    if (stations_.size() >= maxStations_) {
        if (!limitLogged_)
            Log("station limit of " + std::to_string(maxStations_) + " reached: joins are refused");
        limitLogged_ = true;
        return;
    }
    Station& s = stations_[p];
    s.channel = channel;
    s.lastHeard = now;
    AddMember(p, s, reached);
    Log("join " + p.ToString() + " channel " + std::to_string(channel));
}

void ReflectorCore::Leave(const Peer& p, const char* why) {
    const auto it = stations_.find(p);
    if (it == stations_.end())
        return;
    // The Station is copied because the entry is erased below and the log line still needs its
    // channel.
    const Station s = it->second;
    RemoveMember(p, s);
    stations_.erase(p);
    if (stations_.size() < maxStations_)
        limitLogged_ = false;
    Log(std::string(why) + " " + p.ToString() + " channel " + std::to_string(s.channel));
}

const std::vector<Peer>& ReflectorCore::Handle(const std::uint8_t* data, std::size_t length, const Peer& from,
                                               std::uint64_t now, const LocalAddress& reached) {
    // Clearing both lists first means a dropped datagram returns an empty list and ReplySources
    // stays parallel to it.
    out_.clear();
    outSources_.clear();
    // Two bytes make the code readable. Each branch then demands an exact size: 4 for MSG_FREQ and
    // MSG_LOGOFF, and 496 for a broadcast.
    if (data == nullptr || length < 2)
        return out_;
    const std::uint16_t code = Word(data, 0);

    if (code == MSG_FREQ && length == CHANNEL_DATAGRAM_SIZE) {
        const std::uint16_t channel = Word(data, 2);
        // Channel 0 is never joined, which keeps ChannelOf's 0 meaning not joined.
        if (channel != 0)
            Join(from, channel, now, reached);
    } else if (code == MSG_LOGOFF && length == CHANNEL_DATAGRAM_SIZE) {
        Leave(from, "leave");
    } else if (code == MSG_BROADCAST && length == RECORD_DATAGRAM_SIZE) {
        const auto it = stations_.find(from);
        // A broadcast from a peer that never joined creates nothing and goes nowhere.
        if (it == stations_.end())
            return out_;
        Station& sender = it->second;
        sender.lastHeard = now;
        std::vector<Member>& members = channels_[sender.channel];
        // Refreshing the sender's reached address means later copies to it leave from where it
        // last sent.
        members[sender.slot].reached = reached;
        for (const Member& member : members) {
            // Each member but the sender gets a copy, with the address that member last sent to as
            // its source.
            if (!(member.peer == from)) {
                out_.push_back(member.peer);
                outSources_.push_back(member.reached);
            }
        }
    }
    return out_;
}

void ReflectorCore::Expire(std::uint64_t now) {
    // Peers are collected first because Leave erases from stations_, which would invalidate the
    // loop.
    std::vector<Peer> silent;
    for (const auto& [peer, s] : stations_) {
        // Unsigned subtraction needs now to be no earlier than lastHeard. With a timeout of 90000,
        // a station heard at 1000 is dropped by the first Expire whose now exceeds 91000.
        if (now - s.lastHeard > timeoutMs_)
            silent.push_back(peer);
    }
    for (const Peer& p : silent)
        Leave(p, "drop");
}

} // namespace reflector
