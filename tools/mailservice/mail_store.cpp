/*
 * Keeps the channels, the messages and the last time handed out in one SQLite file. Each public
 * call takes the mutex and runs short statements through Statement, which turns any SQLite error
 * into MailStoreError. Opening sets up the write-ahead log, creates the tables when they are
 * missing and seeds lastIssued_ from the larger of the newest stamp and the kept time, so times
 * and stamps keep rising across restarts. now writes its value to the file before returning it,
 * store stamps at least one past lastIssued_, and firstAfter reads the next message by stamp.
 */
#include "tools/mailservice/mail_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// One prepared statement, finalised when it goes out of scope.
class Statement {
  public:
    // A statement that fails to prepare throws at once, so the other members never see a null
    // statement.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw MailStoreError(std::string("store query failed: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the bind.
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    void bindBlob(int index, const std::string& bytes) {
        // Bound as a blob, so the body is stored byte for byte, zero bytes included.
        check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    }
    void bind(int index, std::int64_t value) { check(sqlite3_bind_int64(stmt_, index, value)); }

    // True while a row is there to read.
    bool step() {
        // Any result other than a row or done, such as a constraint failure or a busy store,
        // becomes a MailStoreError.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw MailStoreError(std::string("store query failed: ") + sqlite3_errmsg(db_));
        return false;
    }
    std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    bool isNull(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string bytes(int column) {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        const int size = sqlite3_column_bytes(stmt_, column);
        // SQLite returns a null pointer for a zero-length blob, which becomes an empty string
        // here.
        return data ? std::string(data, static_cast<std::size_t>(size)) : std::string();
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK)
            throw MailStoreError(std::string("store query failed: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The smallest int64 stands for "no stamp"; as the lower bound in firstAfter, "stamp > NoStamp"
// matches every message with a larger stamp.
constexpr std::int64_t NoStamp = std::numeric_limits<std::int64_t>::min();

} // namespace

std::int64_t MailStore::systemClock() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

MailStore::MailStore(const std::string& path, WallClock clock) : clock_(std::move(clock)) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // db_ can be null when SQLite could not allocate the handle, so its error message cannot
        // be asked for then.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw MailStoreError("cannot open the store " + path + ": " + why);
    }
    try {
        // A locked file is retried for up to 5000 ms before a statement fails with SQLITE_BUSY.
        sqlite3_busy_timeout(db_, 5000);
        // The write-ahead log keeps every stored message through a crash of the service.
        execute("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=NORMAL");
        // position is the rowid, so ORDER BY position lists channels in the order they were added;
        // UNIQUE name lets INSERT OR IGNORE skip a repeat.
        execute("CREATE TABLE IF NOT EXISTS channels (position INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)");
        // stamp as the primary key keeps stamps unique across all channels.
        execute("CREATE TABLE IF NOT EXISTS messages (stamp INTEGER PRIMARY KEY, channel TEXT NOT NULL, "
                "body BLOB NOT NULL)");
        execute("CREATE INDEX IF NOT EXISTS messages_by_channel ON messages (channel, stamp)");
        // CHECK (id = 0) allows this table a single row only.
        execute("CREATE TABLE IF NOT EXISTS issued (id INTEGER PRIMARY KEY CHECK (id = 0), last INTEGER NOT NULL)");
        lastTimeGiven_ = lastTimeGivenOut();
        // E.g. newest stamp 500 and kept time 700 give 700, so the next stamp is at least 701; an
        // empty store leaves NoStamp, and the clock decides.
        lastIssued_ = std::max(latestStamp(), lastTimeGiven_);
    } catch (const MailStoreError& e) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw MailStoreError("cannot open the store " + path + ": " + e.what());
    }
}

MailStore::~MailStore() { sqlite3_close(db_); }

// SQLite's own error text is preferred, and it is freed with sqlite3_free before the throw.
void MailStore::execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw MailStoreError(why);
    }
}

std::int64_t MailStore::latestStamp() {
    Statement query(db_, "SELECT MAX(stamp) FROM messages");
    if (query.step() && !query.isNull(0))
        return query.integer(0);
    return NoStamp;
}

std::int64_t MailStore::lastTimeGivenOut() {
    Statement query(db_, "SELECT last FROM issued WHERE id = 0");
    // No row yet means no time has been handed out, which is read as NoStamp.
    return query.step() ? query.integer(0) : NoStamp;
}

std::vector<std::string> MailStore::channels() {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT name FROM channels ORDER BY position");
    std::vector<std::string> names;
    while (query.step())
        names.push_back(query.bytes(0));
    return names;
}

bool MailStore::hasChannel(const std::string& name) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT 1 FROM channels WHERE name = ?1");
    query.bind(1, name);
    return query.step();
}

void MailStore::addChannel(const std::string& name) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT OR IGNORE INTO channels (name) VALUES (?1)");
    insert.bind(1, name);
    // An insert yields no row, so step returns false; only errors matter here.
    insert.step();
}

std::int64_t MailStore::now() {
    std::lock_guard lock(mutex_);
    // E.g. clock 1000 and lastIssued_ 1200 give 1200, so the time stands still until the clock
    // passes 1200.
    const std::int64_t time = std::max(clock_(), lastIssued_);
    // Kept before it is given out: after a restart, even with the clock stepped back, no message
    // is stamped at or below a time a client already holds.
    if (time > lastTimeGiven_) {
        Statement keep(db_, "INSERT OR REPLACE INTO issued (id, last) VALUES (0, ?1)");
        keep.bind(1, time);
        keep.step();
        lastTimeGiven_ = time;
    }
    // Set even when nothing was written, so the next store stamps at least time + 1.
    lastIssued_ = time;
    return time;
}

std::optional<std::int64_t> MailStore::aheadOfClock() {
    std::lock_guard lock(mutex_);
    const std::int64_t clock = clock_();
    // A clock at or past the last time or stamp means no lead to report.
    if (lastIssued_ <= clock)
        return std::nullopt;
    std::int64_t ahead = 0;
    // E.g. lastIssued_ 1200 and clock 1000 give 200; a difference too large for int64 is reported
    // as the largest int64.
    return __builtin_sub_overflow(lastIssued_, clock, &ahead) ? std::numeric_limits<std::int64_t>::max() : ahead;
}

std::int64_t MailStore::store(const std::string& channel, const std::string& body) {
    std::lock_guard lock(mutex_);
    // lastIssued_ + 1 would overflow at the largest int64, so storing stops there.
    if (lastIssued_ == std::numeric_limits<std::int64_t>::max())
        throw MailStoreError("the store's stamps are used up");
    // E.g. clock 1005 and lastIssued_ 1000 give 1005; clock 990 gives 1001.
    const std::int64_t stamp = std::max(clock_(), lastIssued_ + 1);
    Statement insert(db_, "INSERT INTO messages (stamp, channel, body) VALUES (?1, ?2, ?3)");
    insert.bind(1, stamp);
    insert.bind(2, channel);
    insert.bindBlob(3, body);
    insert.step();
    // Updated only after the insert succeeded; a throwing step leaves lastIssued_ as it was.
    lastIssued_ = stamp;
    return stamp;
}

std::optional<StoredMessage> MailStore::firstAfter(const std::string& channel, std::optional<std::int64_t> after) {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT stamp, body FROM messages WHERE channel = ?1 AND stamp > ?2 ORDER BY stamp LIMIT 1");
    query.bind(1, channel);
    // Without a time the bound is NoStamp, so the first message of the channel by stamp is
    // returned.
    query.bind(2, after.value_or(NoStamp));
    if (!query.step())
        return std::nullopt;
    return StoredMessage{query.integer(0), query.bytes(1)};
}
