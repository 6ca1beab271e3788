// A mail service on a free loopback port over a store in a temporary folder, with a wall clock
// the test sets.
#pragma once

#include "raw_http.h"
#include "tools/mailservice/mail_service.h"
#include "tools/mailservice/mail_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The fixture builds a new store and service on every start. A test that changes reporter or
// limits must call restart afterwards, because start hands both over only when it constructs the
// service.
class MailServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        start();
    }
    void TearDown() override { halt(); }

    void start(std::size_t maxBody = 64 * 1024) {
        // The store reads wallClock for its time, so a test steers stamps by assigning to
        // wallClock. The database file lives in dir, which outlives restarts, so stored data
        // carries over.
        store = std::make_unique<MailStore>(databasePath(), [this] { return wallClock.load(); });
        store->addChannel("CQ");
        store->addChannel("TEST");
        store->addChannel("MY CH");
        service = std::make_unique<MailService>(*store, maxBody, reporter, limits);
        // bind is asked for port 0 and the port it returns is kept; the assertion stops the test
        // when that port is not positive.
        port = service->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        server = std::thread([this] { service->serve(); });
    }
    // halt returns at once when no service runs, so a test's own halt followed by TearDown is
    // harmless. The serving thread is joined before the service is destroyed, and the service goes
    // before the store it was given.
    void halt() {
        if (!service)
            return;
        service->stop();
        server.join();
        service.reset();
        store.reset();
    }
    void restart(std::size_t maxBody = 64 * 1024) {
        halt();
        start(maxBody);
    }
    // Keeps the service's report lines from the next start on.
    void collectLines() {
        // start reads reporter only when it runs, so lines are collected only after a later
        // restart.
        reporter = [this](const std::string& line) {
            const std::lock_guard lock(linesMutex);
            lines.push_back(line);
        };
    }
    std::vector<std::string> reportedLines() {
        const std::lock_guard lock(linesMutex);
        return lines;
    }

    std::string databasePath() const { return dir.filePath("mail.db").toStdString(); }

    std::string poll(const std::string& channelPath, const std::string& time) {
        const RawReply reply = rawGet(port, channelPath + "?ms1970=" + time);
        EXPECT_EQ(reply.status, 200) << channelPath << " " << time;
        return reply.body;
    }

    QTemporaryDir dir;
    // This starting value, 1700000000000 ms, is the stamp tests expect for a message stored before
    // the clock is moved.
    std::atomic<std::int64_t> wallClock{1'700'000'000'000};
    MailService::Reporter reporter;
    ConnectionLimits limits;
    std::unique_ptr<MailStore> store;
    std::unique_ptr<MailService> service;
    std::thread server;
    int port = 0;

  private:
    std::mutex linesMutex;
    std::vector<std::string> lines;
};
