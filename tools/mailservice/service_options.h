// The mail service's command line.
#pragma once

#include "platform/http_client.h"

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

// The largest message the service may take: a poll reply carries it after its stamp tag, and
// the mail clients refuse a reply longer than their limit.
constexpr std::size_t LargestMaxBody = cw::HttpClient::MAX_BODY - 64;
static_assert(LargestMaxBody + sizeof("<ms1970>-9223372036854775808</ms1970>") - 1 <= cw::HttpClient::MAX_BODY);

struct ServiceOptions {
    std::string bindAddress = "127.0.0.1";
    int port = 8873; // 0: any free port
    std::string databasePath = "mailservice.db";
    std::size_t maxBody = 64 * 1024;
    std::vector<std::string> channels; // offered besides those already in the store
    bool help = false;
};

// A channel is one path segment and one entry of the tagged channel list.
bool usableChannelName(const std::string& name);

// The options, or the text of what is wrong with the command line.
std::variant<ServiceOptions, std::string> parseServiceOptions(const std::vector<std::string>& args);

std::string serviceUsage();
