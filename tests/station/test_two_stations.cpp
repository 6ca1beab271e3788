// Two real stations in one process, linked through the real stand-in reflector program over
// 127.0.0.1: what one station's keying shows in the other's station list, and that a station
// still hears after a long burst of datagrams.
#include "link_fixture.h"

#include "modal_dialogs.h"
#include "reflector_program.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>

using namespace link_testing;

namespace {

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

// A 10240-byte text file: letters and blanks, no line ends.
QByteArray FileText() {
    const QByteArray line = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG ";
    QByteArray text;
    while (text.size() < 10240)
        text += line;
    return text.left(10240);
}

// C and Q at 12 wpm, each followed by the gap that ends it.
void KeyCQ(LinkedStation& s) {
    for (const auto& marks : {std::vector<std::uint32_t>{300, 100, 300, 100}, {300, 300, 100, 300}}) {
        for (const std::uint32_t mark : marks) {
            s.Key(mark);
            s.Gap(100);
        }
        s.Gap(200);
    }
}

class AfterABurstTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_NE(reflector.port(), 0) << "the reflector did not start";
        for (auto [s, call] : {std::pair{&b, "BB2BB"}, std::pair{&a, "AA1AA"}}) {
            s->StartLinked(call);
            s->pad->UDPConn->sePort->setValue(reflector.port());
            s->Connect();
            ASSERT_TRUE(s->pad->Connected);
        }
        ASSERT_TRUE(EventsUntil([&] { return ActivityOf(b, "AA1AA") != "-"; })) << "B hears A";
    }

    ReflectorProgram reflector;
    LinkedStation a, b;
};

// B must go on hearing A after 81 records of a file in a row, or after a stranger's flood.
TEST_P(AfterABurstTest, BStillShowsAndPlaysWhatAKeys) {
    const bool file = GetParam();
    if (file) {
        const QString path = a.Path("long.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(FileText());
        f.close();
        a.pad->dFileOpen->setOption(QFileDialog::DontUseNativeDialog);
        pad_testing::WhenModal<QFileDialog>([path](QFileDialog& d) {
            d.selectFile(path);
            if (auto* name = d.findChild<QLineEdit*>("fileNameEdit"))
                name->setText(path);
            static_cast<QDialog&>(d).accept();
        });
        a.pad->sbOpenFile->click();
        ASSERT_TRUE(EventsUntil([&] { return b.pad->RxBacklog == 81; })) << b.pad->RxBacklog;
        b.pad->IncomingSignal(b.pad->LCwData);
        EXPECT_TRUE(b.PadText().endsWith("  DE  AA1AA:\t\n\n" + QString::fromLatin1(FileText())))
            << "the heading's line breaks, then the whole file";
    } else {
        // 2000 records from a stranger's port at 5000 a second: 100 every 20 ms, while the
        // window thread runs its events.
        wire::Peer stranger;
        const QByteArray record = wire::Record("EVIL", 1, false, "X", {-300, 60, 0});
        for (int sent = 0; sent < 2000; sent += 100) {
            for (int i = 0; i < 100; ++i)
                stranger.socket.writeDatagram(record, QHostAddress::LocalHost, b.StationPort());
            QDeadlineTimer round(20);
            while (!round.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        wire::Peer::Settle();
        EXPECT_EQ(b.pad->RxBacklog, 0) << "a stranger's records are not queued";
    }

    const std::size_t soundedBefore = b.wave.writes.size();
    a.FocusPad();
    a.Gap(1000);
    KeyCQ(a);
    ASSERT_TRUE(EventsUntil([&] { return b.pad->RxBacklog == 2; })) << "B is deaf: " << b.pad->RxBacklog;
    b.pad->IncomingSignal(b.pad->LCwData);
    EXPECT_TRUE(b.PadText().endsWith("CQ")) << b.PadText().right(40).toStdString();
    EXPECT_EQ(b.wave.writes.size() - soundedBefore, 8u) << "C and Q, four elements each";
}

INSTANTIATE_TEST_SUITE_P(Bursts, AfterABurstTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AFile" : "AStrangersFlood"; });

} // namespace
