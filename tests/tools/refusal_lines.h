// Reading the mail service's report lines back in tests: how many refusals a line stands for.
#pragma once

#include <cstddef>
#include <regex>
#include <string>

// One for a whole line, its count for a line that sums up repeats ("dropped 12 more from ...").
inline std::size_t refusalsIn(const std::string& line) {
    static const std::regex counted(R"(^(dropped|refused) ([0-9]+) more from )");
    std::smatch match;
    return std::regex_search(line, match, counted) ? std::stoul(match[2]) : 1;
}
