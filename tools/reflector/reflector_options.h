// The reflector's command line. Plain C++.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace reflector {

struct ReflectorOptions {
    // The loopback address unless the operator chooses to serve a network (see the README).
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 7890; // 0: any free port
    std::size_t maxStations = 10000;
    std::uint64_t timeoutSeconds = 90;
    bool help = false;
};

// The options, or the text of what is wrong with the command line.
std::variant<ReflectorOptions, std::string> ParseReflectorOptions(const std::vector<std::string>& args);

std::string ReflectorUsage();

} // namespace reflector
