/*
 * Turns the reflector's command-line arguments into ReflectorOptions, or into the text of the
 * first error found, and builds the matching usage text. ParseReflectorOptions walks the arguments
 * in order. Every option except help takes the next argument as its value. Numbers are checked by
 * Number against each option's bounds, and the bind address must parse as a numeric IPv4 or IPv6
 * address. If an option is repeated, its last value wins.
 */
#include "tools/reflector/reflector_options.h"

#include <arpa/inet.h>
#include <charconv>
#include <netinet/in.h>
#include <optional>

namespace reflector {

namespace {

constexpr std::uint64_t MAX_STATIONS_LIMIT = 100000;
// Stations keep alive every 30 s: a shorter time would drop stations that are still on the air.
constexpr std::uint64_t TIMEOUT_LOWEST = 31;
constexpr std::uint64_t TIMEOUT_HIGHEST = 86400;

// Accepts only text that is wholly decimal digits and lies within the bounds. A sign, a leading
// space, trailing characters, empty text or a value that overflows uint64 all give nullopt; for
// example, "65536" with bounds 0 to 65535 fails the upper check.
std::optional<std::uint64_t> Number(const std::string& text, std::uint64_t lowest, std::uint64_t highest) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest)
        return std::nullopt;
    return value;
}

bool NumericAddress(const std::string& text) {
    // in6_addr has room for either family's result, so one buffer serves both attempts.
    in6_addr bytes;
    return ::inet_pton(AF_INET, text.c_str(), &bytes) == 1 ||
           ::inet_pton(AF_INET6, text.c_str(), &bytes) == 1;
}

std::string Range(std::uint64_t lowest, std::uint64_t highest) {
    return std::to_string(lowest) + " to " + std::to_string(highest);
}

} // namespace

// The ranges shown come from the same constants the parser checks, so the text and the checks
// cannot drift apart.
std::string ReflectorUsage() {
    return "Usage: reflector [options]\n"
           "Relays the stations' records between the stations of a channel.\n"
           "  --port N               UDP port, 1 to 65535, or 0 for any free port (default 7890)\n"
           "  --bind ADDRESS         numeric address to listen on (default 127.0.0.1; 0.0.0.0 to serve\n"
           "                         a network over IPv4, :: over IPv4 and IPv6)\n"
           "  --max-stations N       most stations held at once, " +
           Range(1, MAX_STATIONS_LIMIT) +
           " (default 10000)\n"
           "  --timeout-seconds S    a silent station is dropped after S seconds, " +
           Range(TIMEOUT_LOWEST, TIMEOUT_HIGHEST) +
           " (default 90)\n"
           "  --help                 this text\n";
}

std::variant<ReflectorOptions, std::string> ParseReflectorOptions(const std::vector<std::string>& args) {
    ReflectorOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Parsing goes on after help, so a later bad argument still returns an error.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name != "--port" && name != "--bind" && name != "--max-stations" && name != "--timeout-seconds")
            return "unknown option " + name;
        // An option given as the last argument has no value to take.
        if (i + 1 == args.size())
            return name + " needs a value";
        // Advancing i here keeps the value from being read as the next option name.
        const std::string& value = args[++i];
        if (name == "--port") {
            const auto port = Number(value, 0, 65535);
            if (!port)
                return "--port takes 0 to 65535, not " + value;
            // The range check above keeps the value within uint16_t.
            options.port = static_cast<std::uint16_t>(*port);
        } else if (name == "--bind") {
            if (!NumericAddress(value))
                return "--bind takes a numeric IPv4 or IPv6 address, not " + value;
            options.bindAddress = value;
        } else if (name == "--max-stations") {
            const auto count = Number(value, 1, MAX_STATIONS_LIMIT);
            if (!count)
                return "--max-stations takes " + Range(1, MAX_STATIONS_LIMIT) + ", not " + value;
            options.maxStations = static_cast<std::size_t>(*count);
        } else {
            const auto seconds = Number(value, TIMEOUT_LOWEST, TIMEOUT_HIGHEST);
            if (!seconds)
                return "--timeout-seconds takes " + Range(TIMEOUT_LOWEST, TIMEOUT_HIGHEST) + ", not " + value;
            options.timeoutSeconds = *seconds;
        }
    }
    return options;
}

} // namespace reflector
