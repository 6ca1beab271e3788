/*
 * Turns the mail service's command-line words into ServiceOptions, or into the text of the first
 * fault found. parseServiceOptions walks the words in order and takes each option's value from the
 * next word. number checks the range of numeric values, and usableChannelName vets each --channel.
 * A repeated --port, --bind, --db or --max-body overwrites the earlier one, while channels
 * accumulate, duplicates included.
 */
#include "tools/mailservice/service_options.h"

#include <charconv>
#include <optional>

namespace {

// from_chars takes no leading blank or '+', and end must reach the text's end, so "80x", " 80" and
// "+80" all give nothing. A value beyond long long sets an error instead of wrapping.
std::optional<long long> number(const std::string& text, long long lowest, long long highest) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

} // namespace

bool usableChannelName(const std::string& name) {
    // HTTP clients remove "." and ".." segments from a path before sending it, so such a
    // channel could be listed but never polled or posted to.
    if (name.empty() || name.size() > 100 || name == "." || name == "..")
        return false;
    // c is unsigned, so bytes 0x80 and up pass. Control characters, DEL, / (which would split the
    // path segment) and < (which would start a tag in the tagged list) are refused.
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '<')
            return false;
    return true;
}

std::string serviceUsage() {
    // The --max-body range is built from LargestMaxBody, so the text states the same bound the
    // parser checks.
    return "Usage: mailservice [options]\n"
           "A stand-in mail service: stores Morse messages by channel.\n"
           "  --port N        TCP port, 1 to 65535, or 0 for any free port (default 8873)\n"
           "  --bind ADDRESS  address to listen on (default 127.0.0.1; 0.0.0.0 for all)\n"
           "  --db PATH       store file (default mailservice.db in the current folder)\n"
           "  --max-body N    largest message in bytes, 1 to " +
           std::to_string(LargestMaxBody) + " (default 65536)\n"
           "  --channel NAME  offer a channel (repeatable; kept in the store; CQ when none);\n"
           "                  not . or .., which HTTP clients drop from a path\n"
           "  --help          this text\n";
}

std::variant<ServiceOptions, std::string> parseServiceOptions(const std::vector<std::string>& args) {
    ServiceOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // -h is taken as well as --help, neither takes a value, and parsing goes on, so later
        // words can still fail.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        // This check comes before the value check, so an unknown option is reported even when it
        // is the last word.
        if (name != "--port" && name != "--bind" && name != "--db" && name != "--max-body" && name != "--channel")
            return "unknown option " + name;
        if (i + 1 == args.size())
            return name + " needs a value";
        // ++i consumes the value even if it starts with --, so --db --port stores the file name
        // "--port".
        const std::string& value = args[++i];
        if (name == "--port") {
            // 0 is kept, and it means any free port.
            const auto port = number(value, 0, 65535);
            if (!port)
                return "--port takes 0 to 65535, not " + value;
            options.port = static_cast<int>(*port);
        } else if (name == "--bind") {
            if (value.empty())
                return "--bind needs an address";
            options.bindAddress = value;
        } else if (name == "--db") {
            if (value.empty())
                return "--db needs a file name";
            options.databasePath = value;
        } else if (name == "--max-body") {
            const auto limit = number(value, 1, static_cast<long long>(LargestMaxBody));
            if (!limit)
                return "--max-body takes 1 to " + std::to_string(LargestMaxBody) + ", not " + value;
            options.maxBody = static_cast<std::size_t>(*limit);
        } else {
            if (!usableChannelName(value))
                return "--channel takes a name of 1 to 100 printable characters without / or <, other than . and .., "
                       "not " +
                       value;
            // Channels are appended in command-line order and are not checked for repeats.
            options.channels.push_back(value);
        }
    }
    return options;
}
