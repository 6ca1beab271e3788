/*
 * Collapses repeated refusals into one line per address, verb and digit-free reason for each
 * period. report() first flushes due tallies, then either counts the refusal against an open tally
 * or opens a new tally and writes the full line. flushDue() writes each non-zero count whose
 * period has ended and restarts that period; a tally still at zero is erased, so the next refusal
 * is written in full. flushAll() writes every count left and empties the map.
 */
#include "tools/mailservice/refusal_summary.h"

#include <cstdio>

namespace {

// Each run of digits becomes one '#': "3 of 10 bytes" gives "# of # bytes", so those reasons share
// a key. A '#' already in the text also swallows the digits that follow it.
std::string withoutNumbers(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            out += c;
        else if (out.empty() || out.back() != '#')
            out += '#';
    }
    return out;
}

// Formats a span with one decimal, as "1.2 s".
std::string seconds(std::chrono::steady_clock::duration span) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(span).count());
    return text;
}

} // namespace

RefusalSummary::RefusalSummary(Reporter reporter, std::chrono::milliseconds period)
    : reporter_(std::move(reporter)), period_(period) {}

void RefusalSummary::report(const std::string& address, const std::string& verb, const std::string& reason,
                            const std::string& line, Clock::time_point now) {
    // Flushing first means a tally whose quiet period has just ended is erased before the lookup,
    // so this refusal opens a new one.
    flushDue(now);
    // The '\n' separators keep the three parts from running into one another in the key.
    const std::string key = address + '\n' + verb + '\n' + withoutNumbers(reason);
    if (const auto at = tallies_.find(key); at != tallies_.end()) {
        ++at->second.count;
        return;
    }
    // The tally starts at zero: the line written now is not counted again.
    tallies_.emplace(key, Tally{address, verb, reason, now, 0});
    reporter_(line);
}

void RefusalSummary::writeCount(Tally& tally, Clock::time_point now) {
    reporter_(tally.verb + " " + std::to_string(tally.count) + " more from " + tally.address + " in the last " +
              seconds(now - tally.since) + ": " + tally.reason);
    // Restarting the period here ties the next count to the time of this line.
    tally.since = now;
    tally.count = 0;
}

std::optional<RefusalSummary::Clock::time_point> RefusalSummary::flushDue(Clock::time_point now) {
    std::optional<Clock::time_point> next;
    for (auto at = tallies_.begin(); at != tallies_.end();) {
        Tally& tally = at->second;
        if (now - tally.since >= period_) {
            // A quiet period closes the tally: the next refusal is reported in full again.
            if (tally.count == 0) {
                at = tallies_.erase(at);
                continue;
            }
            writeCount(tally, now);
        }
        // For a tally written just now, this is now plus the period.
        const auto ends = tally.since + period_;
        if (!next || ends < *next)
            next = ends;
        ++at;
    }
    return next;
}

void RefusalSummary::flushAll(Clock::time_point now) {
    for (auto& [key, tally] : tallies_)
        if (tally.count != 0)
            writeCount(tally, now);
    tallies_.clear();
}
