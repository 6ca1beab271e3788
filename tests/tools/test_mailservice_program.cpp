// The mailservice program itself: its command line, its start-up line, and a stop by SIGTERM
// that keeps the store.
#include "mail_service_program.h"
#include "raw_http.h"
#include "tools/mailservice/mail_store.h"
#include "tools/mailservice/service_options.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// parseServiceOptions gives back either a ServiceOptions or an error string, and std::get throws
// on the string, so each std::get here also checks that the parse succeeded. An empty argument
// list gives the defaults checked below.
TEST(MailServiceOptions, DefaultsAndValues) {
    const auto defaults = std::get<ServiceOptions>(parseServiceOptions({}));
    EXPECT_EQ(defaults.port, 8873);
    EXPECT_EQ(defaults.bindAddress, "127.0.0.1");
    EXPECT_EQ(defaults.maxBody, 65536u);
    EXPECT_EQ(defaults.databasePath, "mailservice.db");

    // Each flag takes the next argument as its value. --channel may repeat, and its values are
    // kept in the order given, spaces included.
    const auto set = std::get<ServiceOptions>(parseServiceOptions(
        {"--port", "9000", "--bind", "0.0.0.0", "--db", "/tmp/x.db", "--max-body", "100", "--channel", "A B",
         "--channel", "CQ"}));
    EXPECT_EQ(set.port, 9000);
    EXPECT_EQ(set.bindAddress, "0.0.0.0");
    EXPECT_EQ(set.databasePath, "/tmp/x.db");
    EXPECT_EQ(set.maxBody, 100u);
    EXPECT_EQ(set.channels, (std::vector<std::string>{"A B", "CQ"}));
    // Only whole dot segments are lost on the way; other names with dots arrive as they are.
    for (const std::string dotted : {"...", ".A", "A.."}) {
        const auto parsed = parseServiceOptions({"--channel", dotted});
        EXPECT_EQ(std::get<ServiceOptions>(parsed).channels, std::vector<std::string>{dotted});
    }

    // The largest message still fits, with its stamp, in a reply that every client reads.
    EXPECT_EQ(std::get<ServiceOptions>(parseServiceOptions({"--max-body", "1048512"})).maxBody, LargestMaxBody);
}

// Each of these must come back as the error string: ports outside 0 to 65535 or not wholly digits,
// a flag with no value, a body bound of 0 or one above the largest, channel names with a slash,
// angle brackets, nothing, or only one or two dots, an empty --db, and an unknown flag.
TEST(MailServiceOptions, BadCommandLinesAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "65536"}, {"--port", "-1"},       {"--port", "80x"},          {"--port"},
        {"--max-body", "0"}, {"--max-body", "1048513"}, {"--channel", "a/b"},   {"--channel", "<channel>"}, {"--channel", ""},
        {"--db", ""},        {"--verbose"},         {"--channel", "."},     {"--channel", ".."},
    };
    for (const auto& args : bad)
        EXPECT_TRUE(std::holds_alternative<std::string>(parseServiceOptions(args))) << args.front();
}

// The store file sits in a temporary folder that both runs share. The second run gets no
// --channel, so TEST can only come from what the first run stored.
TEST(MailServiceProgram, ServesKeepsItsStoreAndStopsOnSigterm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath("mail.db");

    QProcess first;
    // startService gives the port the service listens on, or 0 or less when it did not start.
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
    // The PUT reply's body is the message's stamp, and a poll from ms1970=0 answers that stamp
    // followed by the message. So "hello" survived the SIGTERM stop and the restart.
    EXPECT_EQ(rawGet(again, "/TEST/?ms1970=0").body, posted.body + "hello");
    stopService(second);
}

TEST(MailServiceProgram, SecondServiceOnAServedPortStopsAndTheFirstKeepsServing) {
    QTemporaryDir dir;
    QProcess first;
    const int port = startService(first, {"--db", dir.filePath("first.db"), "--channel", "TEST"});
    ASSERT_GT(port, 0);

    QProcess second;
    // Started directly, not through startService, because this run must end at once: exit code 1,
    // and the listen error names the port the first service holds.
    second.start(MailServiceProgram, {"--port", QString::number(port), "--db", dir.filePath("second.db")});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 1);
    const QString error = QString::fromLatin1(second.readAllStandardError());
    EXPECT_TRUE(error.contains(QString("cannot listen on 127.0.0.1 port %1: Address already in use").arg(port)))
        << error.toStdString();

    // Ten messages stored in order show that the first service kept serving after the second
    // failed.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(rawPut(port, "/TEST/", "kept " + std::to_string(i)).status, 200);
    std::string asked = "0";
    // Each poll asks for what follows the stamp of the last answer, starting from 0. The reply
    // opens with the 8 characters of "<ms1970>", so substr(8, ...) takes the stamp, and the text
    // after the 9 characters of "</ms1970>" is the message. Round i must return "kept i".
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
    // Each of 8 threads makes 20 rounds of one stored PUT and one refused PUT, so 8 × 20 × 2 = 320
    // report lines must come out, none cut into or mixed with another.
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
    // A whole line is either the stored line for the 7-byte "message" on CQ, with a 13-digit
    // stamp, or the 404 refusal naming the client's port. Lines beginning "mailservice: " are the
    // program's own and are not counted.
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
    // 70000 is outside the port range, so the options are refused with exit code 2. A store path
    // under folders that do not exist fails later, with exit code 1.
    wrong.start(MailServiceProgram, {"--port", "70000"});
    ASSERT_TRUE(wrong.waitForFinished(5000));
    EXPECT_EQ(wrong.exitCode(), 2);
    EXPECT_TRUE(wrong.readAllStandardError().contains("--port takes 0 to 65535"));

    QProcess unopenable;
    unopenable.start(MailServiceProgram, {"--port", "0", "--db", dir.filePath("no/such/folder/x.db")});
    ASSERT_TRUE(unopenable.waitForFinished(5000));
    EXPECT_EQ(unopenable.exitCode(), 1);
    EXPECT_TRUE(unopenable.readAllStandardError().contains("cannot open the store"));
}

TEST(MailServiceProgram, DotChannelsOfAnOlderStoreAreNotOffered) {
    QTemporaryDir dir;
    const QString db = dir.filePath("older.db");
    {
        // Written through MailStore directly, because the command line refuses "." and "..". The
        // block ends this object before the service opens the same file.
        MailStore older(db.toStdString());
        older.addChannel("..");
        older.addChannel(".");
        older.addChannel("TEST");
    }
    QProcess service;
    const int port = startService(service, {"--db", db});
    ASSERT_GT(port, 0);
    // Only TEST is offered. Each dot channel is named on stderr, and a request under "/./" finds
    // no channel.
    EXPECT_EQ(rawGet(port, "/channels").body, "<channels><channel>TEST</channel></channels>");
    EXPECT_EQ(rawGet(port, "/./time").status, 404);
    stopService(service);
    const QString error = QString::fromLatin1(service.readAllStandardError());
    EXPECT_TRUE(error.contains(R"(channel ".." of the store is not offered)")) << error.toStdString();
    EXPECT_TRUE(error.contains(R"(channel "." of the store is not offered)")) << error.toStdString();

    // With no channel left to offer, a store offers CQ, as a new one does.
    const QString onlyDots = dir.filePath("dots.db");
    // The temporary store holding only ".." is written and gone by the end of this statement.
    MailStore(onlyDots.toStdString()).addChannel("..");
    QProcess again;
    const int second = startService(again, {"--db", onlyDots});
    ASSERT_GT(second, 0);
    EXPECT_EQ(rawGet(second, "/channels").body, "<channels><channel>CQ</channel></channels>");
    stopService(again);
}

TEST(MailServiceProgram, SaysWhenItsStoreLiesAheadOfTheClock) {
    QTemporaryDir dir;
    const QString db = dir.filePath("ahead.db");
    {
        // A run with the clock two days ahead, whose time a client asked for.
        MailStore ahead(db.toStdString(), [] { return MailStore::systemClock() + 2 * 86'400'000; });
        ahead.addChannel("CQ");
        ahead.now();
    }
    const QString fresh = dir.filePath("fresh.db");
    // The same start and stop runs on the ahead store and on a fresh one, and only the ahead store
    // may bring the warning.
    for (const QString& path : {db, fresh}) {
        QProcess service;
        ASSERT_GT(startService(service, {"--db", path}), 0);
        stopService(service);
        const QString error = QString::fromLatin1(service.readAllStandardError());
        EXPECT_EQ(error.contains("ahead of this computer's clock"), path == db) << error.toStdString();
        if (path == db) {
            // The lead is measured some time after the store was written, so it comes out just
            // under 172 800 s. The pattern accepts 172 700 to 172 799.
            EXPECT_TRUE(error.contains(QRegularExpression(R"(lies 1727\d\d s ahead)"))) << error.toStdString();
        }
    }
}
