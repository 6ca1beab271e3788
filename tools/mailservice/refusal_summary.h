// Sums up repeated refusals of one address, so that a flood of connections cannot flood the
// report too: the first refusal of an address for a reason is reported in full at once; those
// that follow within the period are counted, and the count goes out in one line once the period
// has passed. No refusal is lost from the counts: flushAll() writes what is still counted.
//
// Reasons that differ only in their numbers ("3 of 10 bytes") count as one.
//
// Thread use: one thread at a time; the caller passes the time, so tests can step it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

class RefusalSummary {
  public:
    using Clock = std::chrono::steady_clock;
    using Reporter = std::function<void(const std::string& line)>;

    explicit RefusalSummary(Reporter reporter, std::chrono::milliseconds period = std::chrono::seconds(1));

    // A refusal: `verb` and `reason` as in "dropped ... from ADDRESS:PORT: reason"; `line` is the
    // whole line, reported when it is the first of its kind in a period.
    void report(const std::string& address, const std::string& verb, const std::string& reason,
                const std::string& line, Clock::time_point now);
    // Writes the counts whose period has ended. Returns when the next one ends, if any is open.
    std::optional<Clock::time_point> flushDue(Clock::time_point now);
    // Writes every count still open.
    void flushAll(Clock::time_point now);

  private:
    struct Tally {
        std::string address;
        std::string verb;
        std::string reason;       // as the first line of the period gave it
        Clock::time_point since;  // of the last line written
        std::size_t count = 0;    // refusals since then, not yet written
    };
    void writeCount(Tally& tally, Clock::time_point now);

    Reporter reporter_;
    std::chrono::milliseconds period_;
    std::map<std::string, Tally> tallies_; // by address, verb and reason without its numbers
};
