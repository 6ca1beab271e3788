// Two real stations in one process, linked through the real stand-in reflector program over
// 127.0.0.1: what one station's keying shows in the other's station list.
#include "link_fixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>

using namespace link_testing;

namespace {

// The program folder's reflector on a free port of 127.0.0.1.
class ReflectorProgram {
  public:
    ReflectorProgram() {
        process_.setProgram(QString(DALVO_PROGRAM_DIR) + "/reflector");
        process_.setArguments({"--port", "0", "--bind", "127.0.0.1"});
        process_.start();
        if (!process_.waitForStarted(5000))
            return;
        QDeadlineTimer deadline(5000);
        while (!process_.canReadLine() && !deadline.hasExpired())
            process_.waitForReadyRead(100);
        const auto m = QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(process_.readLine());
        if (m.hasMatch())
            port_ = static_cast<std::uint16_t>(m.captured(1).toUInt());
    }
    ~ReflectorProgram() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    std::uint16_t port() const { return port_; }

  private:
    QProcess process_;
    std::uint16_t port_ = 0;
};

// Runs events until the condition holds or a few seconds passed.
bool EventsUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// What the station list of s shows in the activity column of call's row ("-" without a row).
std::string ActivityOf(LinkedStation& s, const std::string& call) {
    const int row = s.callList->Rows().Find(call);
    return row < 0 ? "-" : s.callList->ActivityBox->item(row)->text().toStdString();
}

TEST(TwoStationsTest, WhileAKeysItsRowInBsListShowsTXing) {
    ReflectorProgram reflector;
    ASSERT_NE(reflector.port(), 0) << "the reflector did not start";
    LinkedStation a, b;
    // B joins first, so it hears A's announcement.
    for (auto [s, call] : {std::pair{&b, "BB2BB"}, std::pair{&a, "AA1AA"}}) {
        s->StartLinked(call);
        s->pad->eComment->setText("on the air");
        s->pad->UDPConn->sePort->setValue(reflector.port());
        s->Connect();
        ASSERT_TRUE(s->pad->Connected);
    }
    ASSERT_TRUE(EventsUntil([&] { return ActivityOf(b, "AA1AA") == "QRV : on the air"; })) << ActivityOf(b, "AA1AA");

    a.FocusPad();
    a.Gap(500);
    a.downArrow.down = true;
    a.pad->Loop.Pass();
    ASSERT_TRUE(a.pad->StatData.Sending) << "A's key is down";
    EXPECT_TRUE(EventsUntil([&] { return ActivityOf(b, "AA1AA") == "TXing"; })) << ActivityOf(b, "AA1AA");
    EXPECT_EQ(ActivityOf(a, "AA1AA"), "TXing") << "A's own row too";
    EXPECT_EQ(ActivityOf(b, "BB2BB"), "QRV : on the air") << "B's own row stays";
    a.downArrow.down = false;
    a.pad->Loop.Pass();
}

} // namespace
