// The mail service's store: the offered channels and the messages of each channel, kept in one
// SQLite file so that they survive a restart. Every message carries a unique stamp, the service
// time (milliseconds since 1970) at which it arrived; stamps only ever grow, so a client that
// asks for "the first message after T" never misses one and never sees one twice. The last time
// handed out is kept in the file too, so stamps keep growing past it across a restart, whatever
// the wall clock does.
//
// Thread use: any thread; calls are serialised inside.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

class MailStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct StoredMessage {
    std::int64_t stamp = 0;
    std::string body;
};

class MailStore {
  public:
    // Milliseconds since 1970 by the wall clock; tests pass a fake.
    using WallClock = std::function<std::int64_t()>;

    // Opens (or creates) the store file; throws MailStoreError when it cannot.
    explicit MailStore(const std::string& path, WallClock clock = systemClock);
    ~MailStore();
    MailStore(const MailStore&) = delete;
    MailStore& operator=(const MailStore&) = delete;

    static std::int64_t systemClock();

    // Channel names in the order they were first offered.
    std::vector<std::string> channels();
    bool hasChannel(const std::string& name);
    // Offers a channel; one already offered is left as it is.
    void addChannel(const std::string& name);

    // The service time now: never below a time or stamp handed out before, so that a message
    // stored after this call is always later than the time returned.
    std::int64_t now();
    // How far the latest time or stamp handed out lies ahead of the clock now, in milliseconds;
    // none when it does not. Until the clock catches up, the service's time stands still there.
    std::optional<std::int64_t> aheadOfClock();
    // Stores a message of the channel, stamped later than every earlier stamp and time handed
    // out; returns the stamp.
    std::int64_t store(const std::string& channel, const std::string& body);
    // The channel's first message stamped after `after`; with no time, its very first message.
    std::optional<StoredMessage> firstAfter(const std::string& channel, std::optional<std::int64_t> after);

  private:
    void execute(const char* sql);
    std::int64_t latestStamp();
    std::int64_t lastTimeGivenOut();

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    WallClock clock_;
    std::int64_t lastIssued_ = 0;    // the latest stamp or time handed out
    std::int64_t lastTimeGiven_ = 0; // the latest time handed out and kept in the file
};
