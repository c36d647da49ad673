#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProgressBar>

#include <fstream>

#include "core/device/opcodes.h"
#include "panel/bus/card_bus_names.h"
#include "panel/support/login1_standin.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/session_bus.h"
#include "support/sim_process.h"
#include "support/test_image.h"

namespace t6::test {
namespace {

// A firmware write with logind standing on a system bus of the test's own.
class SleepLockTest : public PanelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(systemBus.Running());
    ASSERT_TRUE(logind.Ready());
  }

  void ExpectOneLockTakenBy(const std::string& who) {
    const auto calls = logind.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "sleep:shutdown");
    EXPECT_EQ(calls[0].who, who);
    EXPECT_EQ(calls[0].why, "writing firmware to the Oroval Ventra t6");
    EXPECT_EQ(calls[0].mode, "block");
  }

  PrivateSessionBus systemBus{"DBUS_SYSTEM_BUS_ADDRESS"};
  Login1StandIn logind{systemBus.Address()};
};

enum class WriteEnd { kWritten, kEraseFailed, kCardRemoved };

std::string WriteEndName(WriteEnd end) {
  switch (end) {
    case WriteEnd::kWritten: return "Written";
    case WriteEnd::kEraseFailed: return "EraseFailed";
    case WriteEnd::kCardRemoved: return "CardRemoved";
  }
  return "";
}

void PrintTo(WriteEnd end, std::ostream* out) { *out << WriteEndName(end); }

class WindowWrite : public SleepLockTest, public testing::WithParamInterface<WriteEnd> {
 protected:
  // Brings the write to the end the case names; true when the window saw it end so.
  bool EndWrite(WriteEnd end) {
    switch (end) {
      case WriteEnd::kWritten:
        return WaitUntil([this] { return Text("percent") == QString::fromUtf8("写入完成，更新成功"); }, 30000);
      case WriteEnd::kEraseFailed:
        return WaitUntil([this] { return !dialog->Updating(); });
      case WriteEnd::kCardRemoved: {
        auto* progress = static_cast<QProgressBar*>(Control("progress"));
        if (!WaitUntil([progress] { return progress->value() >= 5; })) return false;
        card->Unplug();
        return WaitUntil([this] { return !dialog->Connected(); });
      }
    }
    return false;
  }
};

TEST_P(WindowWrite, HoldsTheLockUntilTheWriteEnds) {
  // A card that told its battery: the write starts at once.
  sim::CardConfig config;
  config.batteryInterval = std::chrono::milliseconds(20);
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());
  ASSERT_TRUE(WaitUntil([this] { return State().batteryReports > 0; }));
  if (GetParam() == WriteEnd::kEraseFailed) card->With([](sim::VirtualCard& c) { c.faults.failErase.times = 1; });
  panelCard->Flash(Image(GetParam() == WriteEnd::kCardRemoved ? kMaxImageBytes : 2000), FlashOptions{}, {});
  ExpectOneLockTakenBy("t6panel");
  EXPECT_EQ(logind.Held(), 1);
  ASSERT_TRUE(EndWrite(GetParam()));
  EXPECT_TRUE(WaitUntil([this] { return logind.Held() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(SleepLock, WindowWrite,
                         testing::Values(WriteEnd::kWritten, WriteEnd::kEraseFailed, WriteEnd::kCardRemoved),
                         [](const auto& test) { return WriteEndName(test.param); });

// A write asked for over the bus, with no window made: the card's owner holds the lock while
// it runs and gives it back when the card confirmed it.
TEST_F(SleepLockTest, AWriteOverTheBusHoldsTheLockWithNoWindow) {
  PrivateSessionBus session;
  ASSERT_TRUE(session.Running());
  sim::CardConfig config;
  config.batteryInterval = std::chrono::milliseconds(20);
  card = std::make_unique<SocketCard>(folder.Path() + "/card", config);
  MakeCard(Settings(card->Address()).card);
  QString error;
  const auto service = ServeCard(session.Connect(QStringLiteral("panel")), error);
  ASSERT_TRUE(service) << error.toStdString();
  ASSERT_TRUE(WaitUntil([this] { return State().batteryReports > 0; }));

  // The card keeps the write waiting until the lock was seen: a short image is written whole
  // between two looks otherwise.
  card->With([](sim::VirtualCard& c) { c.faults.dropReply = {1000000, opcode::kUpdateBlock}; });
  const std::vector<std::uint8_t> image = Image(2000);
  QDBusMessage flash = QDBusMessage::createMethodCall(panel::bus::kServiceName, panel::bus::kObjectPath,
                                                      panel::bus::kInterfaceName, QStringLiteral("Flash"));
  flash.setArguments({QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()))});
  const QDBusPendingCall written = session.Connect(QStringLiteral("client")).asyncCall(flash, 5 * kHangLimitMs);
  ASSERT_TRUE(WaitUntil([this] { return logind.Held() == 1; }));
  ExpectOneLockTakenBy("t6panel");
  card->With([](sim::VirtualCard& c) { c.faults.dropReply.times = 0; });
  ASSERT_TRUE(WaitUntil([&written] { return written.isFinished(); }, 5 * kHangLimitMs));
  EXPECT_EQ(written.reply().type(), QDBusMessage::ReplyMessage) << written.reply().errorMessage().toStdString();
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.FirmwareImage(); }), image);
  EXPECT_TRUE(WaitUntil([this] { return logind.Held() == 0; }));
}

// t6ctl holds the lock while it writes and gives it back when it ends.
TEST_F(SleepLockTest, CtlHoldsTheLockWhileItWrites) {
  card = std::make_unique<SocketCard>(folder.Path() + "/card", sim::CardConfig{});
  const std::string path = folder.Path() + "/image.bin";
  const auto image = Image(kMaxImageBytes);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

  ChildProcess ctl(T6CTL_PATH, {"--device", card->Address(), "--timeout", "10", "flash", path, "--yes"});
  ASSERT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.BlocksReceived(); }) > 0; }));
  ExpectOneLockTakenBy("t6ctl");
  EXPECT_EQ(logind.Held(), 1);
  EXPECT_EQ(ctl.WaitForExit(), 0);
  EXPECT_EQ(logind.Held(), 0);
}

}  // namespace
}  // namespace t6::test
