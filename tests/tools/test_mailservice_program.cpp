// The mailservice program itself: its command line, its start-up line, and a stop by SIGTERM
// that keeps the store.
#include "raw_http.h"
#include "tools/mailservice/service_options.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

const QString Program = QStringLiteral(DALVO_PROGRAM_DIR "/mailservice");

// Starts the program on a free port; returns the port it reports, or 0.
int startService(QProcess& process, const QStringList& args) {
    process.start(Program, QStringList{"--port", "0"} + args);
    if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
        return 0;
    const QString line = QString::fromLatin1(process.readLine());
    const auto match = QRegularExpression(R"(listening on 127\.0\.0\.1:(\d+),)").match(line);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void stopService(QProcess& process) {
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace

TEST(MailServiceOptions, DefaultsAndValues) {
    const auto defaults = std::get<ServiceOptions>(parseServiceOptions({}));
    EXPECT_EQ(defaults.port, 8873);
    EXPECT_EQ(defaults.bindAddress, "127.0.0.1");
    EXPECT_EQ(defaults.maxBody, 65536u);
    EXPECT_EQ(defaults.databasePath, "mailservice.db");

    const auto set = std::get<ServiceOptions>(parseServiceOptions(
        {"--port", "9000", "--bind", "0.0.0.0", "--db", "/tmp/x.db", "--max-body", "100", "--channel", "A B",
         "--channel", "CQ"}));
    EXPECT_EQ(set.port, 9000);
    EXPECT_EQ(set.bindAddress, "0.0.0.0");
    EXPECT_EQ(set.databasePath, "/tmp/x.db");
    EXPECT_EQ(set.maxBody, 100u);
    EXPECT_EQ(set.channels, (std::vector<std::string>{"A B", "CQ"}));

    // The largest message still fits, with its stamp, in a reply that every client reads.
    EXPECT_EQ(std::get<ServiceOptions>(parseServiceOptions({"--max-body", "1048512"})).maxBody, LargestMaxBody);
}

TEST(MailServiceOptions, BadCommandLinesAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "65536"}, {"--port", "-1"},       {"--port", "80x"},          {"--port"},
        {"--max-body", "0"}, {"--max-body", "1048513"}, {"--channel", "a/b"},   {"--channel", "<channel>"}, {"--channel", ""},
        {"--db", ""},        {"--verbose"},
    };
    for (const auto& args : bad)
        EXPECT_TRUE(std::holds_alternative<std::string>(parseServiceOptions(args))) << args.front();
}

TEST(MailServiceProgram, ServesKeepsItsStoreAndStopsOnSigterm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath("mail.db");

    QProcess first;
    const int port = startService(first, {"--db", db, "--channel", "TEST"});
    ASSERT_GT(port, 0);
    EXPECT_EQ(rawGet(port, "/channels").body, "<channels><channel>TEST</channel></channels>");
    const RawReply posted = rawPut(port, "/TEST/", "hello");
    ASSERT_EQ(posted.status, 200);
    stopService(first);
    EXPECT_TRUE(first.readAllStandardOutput().contains("stored message"));

    QProcess second;
    const int again = startService(second, {"--db", db});
    ASSERT_GT(again, 0);
    EXPECT_EQ(rawGet(again, "/channels").body, "<channels><channel>TEST</channel></channels>");
    EXPECT_EQ(rawGet(again, "/TEST/?ms1970=0").body, posted.body + "hello");
    stopService(second);
}

TEST(MailServiceProgram, SecondServiceOnAServedPortStopsAndTheFirstKeepsServing) {
    QTemporaryDir dir;
    QProcess first;
    const int port = startService(first, {"--db", dir.filePath("first.db"), "--channel", "TEST"});
    ASSERT_GT(port, 0);

    QProcess second;
    second.start(Program, {"--port", QString::number(port), "--db", dir.filePath("second.db")});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 1);
    const QString error = QString::fromLatin1(second.readAllStandardError());
    EXPECT_TRUE(error.contains(QString("cannot listen on 127.0.0.1 port %1: Address already in use").arg(port)))
        << error.toStdString();

    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(rawPut(port, "/TEST/", "kept " + std::to_string(i)).status, 200);
    std::string asked = "0";
    for (int i = 0; i < 10; ++i) {
        const std::string reply = rawGet(port, "/TEST/?ms1970=" + asked).body;
        EXPECT_EQ(reply.substr(reply.find("</ms1970>") + 9), "kept " + std::to_string(i));
        asked = reply.substr(8, reply.find("</ms1970>") - 8);
    }
    stopService(first);
}

TEST(MailServiceProgram, LinesOfRequestsAnsweredAtOnceStayWhole) {
    QTemporaryDir dir;
    QProcess service;
    const int port = startService(service, {"--db", dir.filePath("mail.db")});
    ASSERT_GT(port, 0);
    std::vector<std::thread> posters;
    for (int i = 0; i < 8; ++i)
        posters.emplace_back([port] {
            for (int j = 0; j < 20; ++j) {
                rawPut(port, "/CQ/", "message");
                rawPut(port, "/NOSUCH/", "message");
            }
        });
    for (auto& t : posters)
        t.join();
    stopService(service);
    const QStringList lines = QString::fromLatin1(service.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const QRegularExpression whole(R"(^(stored message \d{13} on CQ \(7 bytes\)|refused PUT /NOSUCH/ from 127\.0\.0\.1:\d+: 404 Not Found)$)");
    int reports = 0;
    for (const QString& line : lines)
        if (!line.startsWith("mailservice: ")) {
            ++reports;
            EXPECT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
        }
    EXPECT_EQ(reports, 320);
}

TEST(MailServiceProgram, FreshStoreOffersCqAndBadOptionsStopIt) {
    QTemporaryDir dir;
    QProcess fresh;
    const int port = startService(fresh, {"--db", dir.filePath("new.db")});
    ASSERT_GT(port, 0);
    EXPECT_EQ(rawGet(port, "/channels").body, "<channels><channel>CQ</channel></channels>");
    stopService(fresh);

    QProcess wrong;
    wrong.start(Program, {"--port", "70000"});
    ASSERT_TRUE(wrong.waitForFinished(5000));
    EXPECT_EQ(wrong.exitCode(), 2);
    EXPECT_TRUE(wrong.readAllStandardError().contains("--port takes 0 to 65535"));

    QProcess unopenable;
    unopenable.start(Program, {"--port", "0", "--db", dir.filePath("no/such/folder/x.db")});
    ASSERT_TRUE(unopenable.waitForFinished(5000));
    EXPECT_EQ(unopenable.exitCode(), 1);
    EXPECT_TRUE(unopenable.readAllStandardError().contains("cannot open the store"));
}
