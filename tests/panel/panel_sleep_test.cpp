// The computer's sleep as logind tells it, on a system bus of the test's own: from "about to sleep"
// until it woke nothing new reaches the card, whichever view asks; on waking every view shows the
// card as it is then, though nothing the card sent told of it.
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <chrono>
#include <optional>

#include "panel/bus/card_bus_names.h"
#include "panel/support/login1_standin.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/session_bus.h"
#include "support/ctl_run.h"
#include "support/scoped_environment.h"
#include "support/test_image.h"

namespace t6::test {
namespace {

namespace bus = panel::bus;

constexpr const char* kAsleepWords = "the computer is going to sleep; nothing was sent to the card";

class PanelSleepTest : public PanelTest, public CtlRunner {
 protected:
  void SetUp() override {
    ASSERT_TRUE(systemBus.Running());
    ASSERT_TRUE(logind.Ready());
    ASSERT_TRUE(session.Running());
    client = session.Connect(QStringLiteral("client"));
  }

  void StartServedPanel() {
    StartPanel();
    QString error;
    service = ServeCard(session.Connect(QStringLiteral("panel")), error);
    ASSERT_TRUE(service) << error.toStdString();
    ASSERT_TRUE(WaitForRecords());
  }

  // logind says the computer is about to sleep, or woke; true once the panel heard it.
  bool Prepare(bool sleeping) {
    const char* heard = sleeping ? "the computer is going to sleep" : "the computer woke";
    const int before = trace.Count(heard);
    logind.PrepareForSleep(sleeping);
    return WaitUntil([&] { return trace.Count(heard) > before; });
  }

  QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(bus::kServiceName, bus::kObjectPath, interface, method);
    call.setArguments(arguments);
    const QDBusPendingCall pending = client.asyncCall(call, 5 * kHangLimitMs);
    WaitUntil([&pending] { return pending.isFinished(); }, 5 * kHangLimitMs);
    return pending.reply();
  }

  QDBusMessage SetOverTheBus(const char* field, int value) {
    return Call(bus::kInterfaceName, QStringLiteral("Set"),
                {QVariant::fromValue(bus::FieldValues{{QString::fromUtf8(field), value}})});
  }

  // The value of `field` in the bus's Settings property; -1 while it has none.
  int BusSetting(const char* field) {
    const QDBusMessage reply =
        Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {bus::kInterfaceName, QStringLiteral("Settings")});
    const auto settings = qdbus_cast<bus::FieldValues>(reply.arguments().value(0).value<QDBusVariant>().variant());
    return settings.value(QString::fromUtf8(field), -1);
  }

  int CardMic() { return card->With([](sim::VirtualCard& c) { return int{c.Advanced().micVol}; }); }

  int FirmwareChecks() {
    int asked = 0;
    for (const std::string& line : trace.Lines()) asked += line.starts_with("firmware check: asking") ? 1 : 0;
    return asked;
  }

  // What the panel traced, for a failure to show how the card's link went.
  std::string TraceText() {
    std::string text;
    for (const std::string& line : trace.Lines()) text += line + "\n";
    return text;
  }

  std::string CtlDevice() const override { return servedAddress; }
  std::optional<int> WaitForEnd(ChildProcess& ctl) override {
    std::optional<int> status;
    WaitUntil([&] { return (status = ctl.ExitStatusNow()).has_value(); }, 3 * kHangLimitMs);
    return status;
  }

  PrivateSessionBus systemBus{"DBUS_SYSTEM_BUS_ADDRESS"};
  Login1StandIn logind{systemBus.Address()};
  PrivateSessionBus session;
  QDBusConnection client{QString()};
  std::unique_ptr<bus::CardBusService> service;
};

// The card loses its power while the computer sleeps and comes back with its microphone turned on
// its own buttons: nothing it sends tells the panel, which has nothing to send it either.
TEST_F(PanelSleepTest, OnWakingEveryViewShowsTheCardAsItIsAndNothingWasWrittenWhileItSlept) {
  StartServedPanel();
  const int pressed = CardMic() == 4 ? 7 : 4;
  ASSERT_TRUE(Prepare(true));
  card->Restart([pressed](sim::CardConfig& c) { c.advanced.micVol = static_cast<std::uint8_t>(pressed); });

  const QDBusMessage overTheBus = SetOverTheBus("micVol", 1);
  EXPECT_EQ(overTheBus.errorName(), bus::kErrorRefused);
  EXPECT_EQ(overTheBus.errorMessage().toStdString(), kAsleepWords);
  const CtlRun ctl = Ctl({"set", "micVol=2"});
  EXPECT_EQ(ctl.status, 1);
  EXPECT_EQ(ctl.errors, std::string("t6ctl: ") + kAsleepWords + "\n");
  Slider("micVol")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  std::optional<CardOutcome> flashed;
  panelCard->Flash(Image(2000), FlashOptions{}, [&flashed](const CardOutcome& outcome) { flashed = outcome; });
  ASSERT_TRUE(flashed.has_value());
  EXPECT_EQ(flashed->refusal, CardRefusal::kAsleep);
  EXPECT_TRUE(logind.Calls().empty()) << "no write started, so no lock was taken";
  EXPECT_TRUE(card->With([](sim::VirtualCard& c) { return c.EaCommands().empty() && c.Violations().empty(); }));

  const auto woke = std::chrono::steady_clock::now();
  logind.PrepareForSleep(false);
  ASSERT_TRUE(WaitUntil([&] { return Slider("micVol")->value() == pressed && BusSetting("micVol") == pressed; }));
  const auto shownMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - woke);
  RecordProperty("wokeToShownMs", static_cast<int>(shownMs.count()));
  EXPECT_EQ(FirmwareChecks(), 1) << "asked about at the start only: the same card on the same day\n" << TraceText();

  EXPECT_EQ(SetOverTheBus("micVol", 1).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(CardMic(), 1);
}

// Waking brings the card's link up again, as its arrival does, but asks about its firmware again
// only on another day.
class FirmwareOnWaking : public PanelSleepTest, public testing::WithParamInterface<int> {
 protected:
  QDate today{2026, 12, 14};
};

TEST_P(FirmwareOnWaking, IsAskedAboutAgainOnlyOnAnotherDay) {
  const int daysSlept = GetParam();
  card = std::make_unique<SocketCard>(folder.Path() + "/card");
  PanelSetup setup = Settings(card->Address());
  setup.card.today = [this] { return today; };
  MakeCard(std::move(setup.card));
  ASSERT_TRUE(WaitUntil([this] { return !State().cpSerial.empty(); }));

  ASSERT_TRUE(Prepare(true));
  today = today.addDays(daysSlept);
  ASSERT_TRUE(Prepare(false));
  ASSERT_TRUE(WaitUntil([this] { return !State().cpSerial.empty() && State().received != RecordSet{}; }));
  // Stopping joins a check under way: one asked for has said so by then.
  panelCard->Stop();
  EXPECT_EQ(FirmwareChecks(), daysSlept == 0 ? 1 : 2) << TraceText();
}

INSTANTIATE_TEST_SUITE_P(Sleep, FirmwareOnWaking, testing::Values(0, 1),
                         [](const auto& test) { return test.param == 0 ? "SameDay" : "NextDay"; });

// A system without a system bus, or without logind on it: the card is served as ever, nothing
// is refused, and nothing is said of the sleep that cannot be followed.
class WithoutLogind : public PanelTest, public testing::WithParamInterface<bool> {};

TEST_P(WithoutLogind, TheCardIsServedAsEverAndNothingIsSaid) {
  std::optional<PrivateSessionBus> systemBus;
  std::optional<ScopedEnvironment> noBus;
  if (GetParam()) {
    systemBus.emplace("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_TRUE(systemBus->Running());
  } else {
    noBus.emplace(ScopedEnvironment::Changes{{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + folder.Path() + "/no-bus"}});
  }
  StartPanel();
  ASSERT_TRUE(WaitForRecords());
  const int mic = card->With([](sim::VirtualCard& c) { return int{c.Advanced().micVol}; });
  std::optional<CardOutcome> set;
  panelCard->Get().Set({{DefaultTable().Find("micVol"), mic == 0 ? 1 : 0}}, SetScope::kChangedRecords,
                       [&set](const CardOutcome& outcome) { set = outcome; });
  ASSERT_TRUE(WaitUntil([&set] { return set.has_value(); }));
  EXPECT_TRUE(set->Ok());
  for (const std::string& line : trace.Lines()) EXPECT_EQ(line.find("sleep"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Sleep, WithoutLogind, testing::Bool(),
                         [](const auto& test) { return test.param ? "BusWithoutLogind" : "NoSystemBus"; });

}  // namespace
}  // namespace t6::test
