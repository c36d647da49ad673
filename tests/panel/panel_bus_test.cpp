// The panel's card on a private session bus, driven as a script would drive it: through the bus
// daemon, from a connection of its own, never through the window's objects.
#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include "core/device/opcodes.h"
#include "panel/bus/card_bus_names.h"
#include "panel/bus/card_bus_service.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/session_bus.h"
#include "support/test_image.h"

namespace t6::test {
namespace {

using panel::bus::FieldValues;
using panel::bus::kInterfaceName;
using panel::bus::kObjectPath;
using panel::bus::kServiceName;

// Get and PropertiesChanged belong to the standard properties interface, not the card's own, so
// calls and the listener's match name it on its own.
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Copies the image into a QByteArray, which Qt D-Bus sends as a byte array argument. An empty
// image gives an empty array.
QByteArray Bytes(const std::vector<std::uint8_t>& image) {
  return QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
}

// What a listener hears: every PropertiesChanged of the card's interface, its values unpacked.
class PropertiesListener final : public QObject {
  Q_OBJECT

 public:
  // Matches on service, path, properties interface and signal name. The slot's three parameters
  // must fit the signal's arguments for Qt to deliver it. Nothing heard before construction is
  // kept, so each test makes its listener only once the panel is served.
  explicit PropertiesListener(QDBusConnection connection) {
    connection.connect(kServiceName, kObjectPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                       SLOT(OnChanged(QString, QVariantMap, QStringList)));
  }
  // Every value `property` was told to have, in order.
  std::vector<QVariant> Values(const QString& property) const {
    // Goes through the changes oldest first and keeps only those that carried the property. An
    // empty result means it was never announced to this listener.
    std::vector<QVariant> values;
    for (const QVariantMap& change : changes_) {
      if (change.contains(property)) values.push_back(change.value(property));
    }
    return values;
  }

 public Q_SLOTS:
  // Changes of any other interface on the path are dropped. The invalidated list is ignored, so a
  // property that is only invalidated never shows up in Values.
  void OnChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == kInterfaceName) changes_.push_back(changed);
  }

 private:
  // One entry per signal heard, each the changed map as it came, in arrival order.
  std::vector<QVariantMap> changes_;
};

// qdbus_cast also takes the QDBusArgument form a demarshalled reply or signal holds, so both
// Property results and listener values unpack here.
FieldValues SettingsFrom(const QVariant& value) { return qdbus_cast<FieldValues>(value); }

// The card is served from a connection named "panel", and every test call goes out from a separate
// "client" connection. So each call passes through the private daemon, as a script's would.
class PanelBusTest : public PanelTest {
 protected:
  void SetUp() override {
    // Every test needs the private daemon. Without it the test stops before any connection is
    // made.
    ASSERT_TRUE(bus.Running());
    client = bus.Connect(QStringLiteral("client"));
  }

  void Serve() {
    QString error;
    // The service keeps the panel's connection. When ServeCard returns nothing, its reason is in
    // error and is printed with the failure.
    service = ServeCard(bus.Connect(QStringLiteral("panel")), error);
    ASSERT_TRUE(service) << error.toStdString();
  }

  void StartServedPanel(sim::CardConfig config = {}) {
    StartPanel(std::move(config));
    Serve();
    // Serving comes before the wait, and the wait lasts until the card's records arrive, that is,
    // until received differs from an empty RecordSet. Calls made after this never meet a card
    // still reporting.
    ASSERT_TRUE(WaitUntil([this] { return State().received != RecordSet{}; }));
  }

  QDBusPendingCall Send(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterfaceName, method);
    call.setArguments(arguments);
    // Does not wait. The timeout of five hang limits leaves room for calls the service holds back,
    // such as a second Set or a flash.
    return client.asyncCall(call, 5 * kHangLimitMs);
  }

  static QDBusMessage Answer(const QDBusPendingCall& pending) {
    // Bounded by the same five hang limits as Send. It is static so it serves pending calls from
    // any connection.
    WaitUntil([&pending] { return pending.isFinished(); }, 5 * kHangLimitMs);
    return pending.reply();
  }

  QDBusMessage Call(const QString& method, const QVariantList& arguments) { return Answer(Send(method, arguments)); }

  // Set takes a single argument: the whole FieldValues map wrapped in one variant.
  QDBusMessage Set(const FieldValues& fields) { return Call(QStringLiteral("Set"), {QVariant::fromValue(fields)}); }

  QVariant Property(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kPropertiesInterface, QStringLiteral("Get"));
    get.setArguments({kInterfaceName, name});
    const QDBusMessage reply = Answer(client.asyncCall(get));
    // The first reply argument is a D-Bus variant, unwrapped twice: to QDBusVariant, then to its
    // inner value. With no arguments, value(0) gives an empty QVariant and the result is invalid.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  }

  AdvancedParams CardAdvanced() {
    // With hands the simulated card to the lambda and returns what the lambda returns.
    return card->With([](sim::VirtualCard& c) { return c.Advanced(); });
  }

  std::size_t RecordsWritten() {
    // Counts all three record-writing commands the card saw, so zero means no record of any kind
    // was sent.
    return Commands(opcode::kSetPara).size() + Commands(opcode::kSetAdvanced).size() + Commands(opcode::kSetTexiao).size();
  }

  // Declared first, so the daemon is built before the connections and the service and destroyed
  // after them.
  PrivateSessionBus bus;
  // Starts unnamed and unconnected; SetUp replaces it.
  QDBusConnection client{QString()};
  // Empty until Serve. Tests that restart reset it before the window and the card.
  std::unique_ptr<panel::bus::CardBusService> service;
};

std::string Describe(const QDBusMessage& message) {
  // Anything that is not a plain reply is described by its error name and text, for failure
  // output.
  if (message.type() == QDBusMessage::ReplyMessage) return "a reply";
  return "error " + message.errorName().toStdString() + ": " + message.errorMessage().toStdString();
}

::testing::AssertionResult IsReply(const QDBusMessage& message) {
  if (message.type() == QDBusMessage::ReplyMessage) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(message);
}

::testing::AssertionResult IsError(const QDBusMessage& message, const QString& name, const char* text) {
  // The type, the error name and the whole message text must all match exactly. The text is
  // compared after decoding it as UTF-8.
  if (message.type() == QDBusMessage::ErrorMessage && message.errorName() == name &&
      message.errorMessage() == QString::fromUtf8(text)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Describe(message);
}

TEST_F(PanelBusTest, ASetOfTwoFieldsMovesTheWindowAndASliderMoveThenKeepsThem) {
  StartServedPanel();
  PropertiesListener listener(client);

  EXPECT_TRUE(IsReply(Set({{QStringLiteral("monitorVol"), 9}, {QStringLiteral("micVol"), 0}})));
  // Acknowledged: the card holds both, and the window shows them.
  EXPECT_EQ(CardAdvanced().monitorVol, 9);
  // The reply only came once the card acknowledged, so these reads need no wait.
  EXPECT_EQ(CardAdvanced().micVol, 0);
  EXPECT_EQ(Text("monitorVol.value"), QStringLiteral("9"));
  EXPECT_EQ(Text("micVol.value"), QStringLiteral("0"));
  EXPECT_EQ(Slider("monitorVol")->value(), 9);
  EXPECT_EQ(Slider("micVol")->value(), 0);
  // Both fields live in the advanced record, so one Set gives exactly one advanced command.
  EXPECT_EQ(Commands(opcode::kSetAdvanced).size(), 1u);
  EXPECT_EQ(trace.Count("bus Set"), 1);
  // Reading the Settings property back shows the bus's value as well.
  EXPECT_EQ(SettingsFrom(Property(QStringLiteral("Settings"))).value(QStringLiteral("monitorVol")), 9);

  // The user moves the music slider: the record the window writes holds the bus's changes too.
  Slider("musicVol")->setValue(7);
  // A slider move is written asynchronously, hence the wait. The window rewrites the whole record,
  // which is why the two values from the bus must still be in it.
  ASSERT_TRUE(WaitUntil([this] { return CardAdvanced().musicVol == 7; }));
  EXPECT_EQ(CardAdvanced().monitorVol, 9);
  EXPECT_EQ(CardAdvanced().micVol, 0);
  // A listener is told of the window's own change as well.
  ASSERT_TRUE(WaitUntil([&listener] {
    // Settings was already announced after the Set, so only the latest announcement is checked for
    // the slider's value.
    const auto told = listener.Values(QStringLiteral("Settings"));
    return !told.empty() && SettingsFrom(told.back()).value(QStringLiteral("musicVol")) == 7;
  }));
  // Each announcement carries the whole settings map, so the latest one still holds the micVol of
  // 0 from the earlier Set.
  EXPECT_EQ(SettingsFrom(listener.Values(QStringLiteral("Settings")).back()).value(QStringLiteral("micVol")), 0);
}

// A refused Set: the fields to send, the firmware and parameter reply to start the card with, and
// the error name and exact text expected back.
struct RefusedSet {
  const char* title;
  FieldValues fields;
  const char* firmware;
  sim::ParameterReply reply;
  QString error;
  const char* message;
};

TEST_F(PanelBusTest, ASetWithOneBadFieldFailsWholeAndSendsNothing) {
  // In "good and bad together", a valid micVol does not rescue the call when delay is 0. Firmware
  // 1.0.3 refuses noise_ctr. "record not reported" has the card send only its reverb record, so
  // micVol's record is unknown even though rebvol's is there.
  const RefusedSet cases[] = {
      {"out of range", {{QStringLiteral("micVol"), 12}}, "1.0.4", sim::ParameterReply::Asked,
       panel::bus::kErrorInvalidValue, "bad value 12 for micVol: the range is 0..9"},
      {"negative", {{QStringLiteral("texiaoVol"), -1}}, "1.0.4", sim::ParameterReply::Asked,
       panel::bus::kErrorInvalidValue, "bad value -1 for texiaoVol: the range is 0..9"},
      {"good and bad together", {{QStringLiteral("micVol"), 3}, {QStringLiteral("delay"), 0}}, "1.0.4",
       sim::ParameterReply::Asked, panel::bus::kErrorInvalidValue, "bad value 0 for delay: the range is 1..20"},
      {"unknown field", {{QStringLiteral("volume"), 3}}, "1.0.4", sim::ParameterReply::Asked,
       panel::bus::kErrorInvalidValue, "unknown field 'volume'"},
      {"nothing", {}, "1.0.4", sim::ParameterReply::Asked, panel::bus::kErrorInvalidValue, "no field given"},
      {"field the firmware lacks", {{QStringLiteral("micVol"), 3}, {QStringLiteral("noise_ctr"), 2}}, "1.0.3",
       sim::ParameterReply::Asked, panel::bus::kErrorInvalidValue, "noise_ctr is not known to firmware 1.0.3"},
      {"record not reported", {{QStringLiteral("rebvol"), 3}, {QStringLiteral("micVol"), 3}}, "1.0.4",
       sim::ParameterReply::ReverbOnly, panel::bus::kErrorNotReported,
       "the card did not report the record that holds micVol; nothing was sent"},
  };
  for (const RefusedSet& refused : cases) {
    SCOPED_TRACE(refused.title);
    sim::CardConfig config;
    config.identity[sim::kFirmwareVersionText] = refused.firmware;
    config.parameterReply = refused.reply;
    // Service, window and card are dropped in this order, then started again with the case's
    // config, so each case has a card with its own firmware and reply.
    service.reset();
    dialog.reset();
    card.reset();
    StartServedPanel(config);

    EXPECT_TRUE(IsError(Set(refused.fields), refused.error, refused.message));
    // A refused Set leaves the card untouched: no record command at all and no bus Set in the
    // trace.
    EXPECT_EQ(RecordsWritten(), 0u);
    EXPECT_EQ(trace.Count("bus Set"), 0);
  }
}

// SetChanged leaves out what the card holds already: a call of held values writes nothing and is no
// bus Set in the trace; a new value writes its record alone. Its values are refused as Set's are.
TEST_F(PanelBusTest, SetChangedWritesOnlyTheRecordsWhoseValuesChange) {
  StartServedPanel();
  const auto setChanged = [this](const FieldValues& fields) {
    return Call(QStringLiteral("SetChanged"), {QVariant::fromValue(fields)});
  };
  // The values the panel holds now, so the first call below repeats them exactly.
  const int mic = State().records.ValueOf(*State().table->Find("micVol"));
  const int reverb = State().records.ValueOf(*State().table->Find("rebvol"));

  EXPECT_TRUE(IsReply(setChanged({{QStringLiteral("micVol"), mic}, {QStringLiteral("rebvol"), reverb}})));
  EXPECT_EQ(RecordsWritten(), 0u);
  EXPECT_EQ(trace.Count("bus Set"), 0);

  // One above the held micVol, or 8 when it is at its top of 9, so the value stays in 0..9. For
  // example, 4 gives 5 and 9 gives 8.
  EXPECT_TRUE(IsReply(setChanged({{QStringLiteral("micVol"), mic == 9 ? 8 : mic + 1}, {QStringLiteral("rebvol"), reverb}})));
  EXPECT_EQ(Commands(opcode::kSetAdvanced).size(), 1u);
  // Only micVol changed, so only the advanced record goes out; rebvol's record is not written.
  EXPECT_EQ(RecordsWritten(), 1u);
  EXPECT_EQ(CardAdvanced().micVol, mic == 9 ? 8 : mic + 1);
  EXPECT_EQ(trace.Count("bus Set"), 1);

  // Range checks come before the comparison with held values, so a bad value is refused even
  // though it would be a change.
  EXPECT_TRUE(IsError(setChanged({{QStringLiteral("micVol"), 12}}), panel::bus::kErrorInvalidValue,
                      "bad value 12 for micVol: the range is 0..9"));
  EXPECT_TRUE(IsError(setChanged({}), panel::bus::kErrorInvalidValue, "no field given"));
}

TEST_F(PanelBusTest, ASecondSetWaitsForTheFirstAndBothReachTheCard) {
  StartServedPanel();
  // Both calls go out before either is answered.
  const QDBusPendingCall first = Send(QStringLiteral("Set"), {QVariant::fromValue(FieldValues{{QStringLiteral("monitorVol"), 2}})});
  const QDBusPendingCall second = Send(QStringLiteral("Set"), {QVariant::fromValue(FieldValues{{QStringLiteral("micVol"), 7}})});
  EXPECT_TRUE(IsReply(Answer(first)));
  EXPECT_TRUE(IsReply(Answer(second)));

  EXPECT_EQ(CardAdvanced().monitorVol, 2);
  EXPECT_EQ(CardAdvanced().micVol, 7);
  // One record each, the second sent after the first was acknowledged, holding both changes.
  const auto written = Commands(opcode::kSetAdvanced);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1][5], 2);
  EXPECT_EQ(written[1][6], 7);
}

TEST_F(PanelBusTest, SwitchesAndEffectsAreAnsweredOnceTheCardTookThem) {
  StartServedPanel();
  // Answered only once the card took the command, so the card and the window's check box are read
  // at once.
  EXPECT_TRUE(IsReply(Call(QStringLiteral("SetMix"), {true})));
  EXPECT_TRUE(card->With([](sim::VirtualCard& c) { return c.MixOn(); }));
  EXPECT_TRUE(static_cast<QCheckBox*>(Control("stereoMix"))->isChecked());

  EXPECT_TRUE(IsReply(Call(QStringLiteral("SetCharge"), {true})));
  EXPECT_TRUE(card->With([](sim::VirtualCard& c) { return c.ChargeOn(); }));

  // PlayEffect takes an unsigned argument, hence the u suffixes.
  EXPECT_TRUE(IsReply(Call(QStringLiteral("PlayEffect"), {7u})));
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.PlayedEffects(); }), std::vector<std::uint8_t>{7});
  // 37 is one past the top of 1..36. 4294967295 is the largest unsigned 32-bit value and must come
  // back in the message unchanged.
  EXPECT_TRUE(IsError(Call(QStringLiteral("PlayEffect"), {37u}), panel::bus::kErrorInvalidValue, "bad effect 37: the effects are 1..36"));
  EXPECT_TRUE(IsError(Call(QStringLiteral("PlayEffect"), {4294967295u}), panel::bus::kErrorInvalidValue,
                      "bad effect 4294967295: the effects are 1..36"));
}

// By the ids the desktop's shortcuts carry, with the shortcuts' meaning: the effect of the card's
// button at that place, the window's scene of that number.
TEST_F(PanelBusTest, AQuickActionIsTheShortcutOfThatId) {
  sim::CardConfig config;
  // The second member lists the effects of the card's buttons in order: 11, 22, 33, 36.
  config.texiao = {5, {11, 22, 33, 36}};
  StartServedPanel(config);
  // "effect-3" names the third button, so effect 33 is played.
  EXPECT_TRUE(IsReply(Call(QStringLiteral("QuickAction"), {QStringLiteral("effect-3")})));
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.PlayedEffects(); }), std::vector<std::uint8_t>{33});
  EXPECT_TRUE(IsReply(Call(QStringLiteral("QuickAction"), {QStringLiteral("scene-4")})));
  // Scenes are counted from 1 and modes from 0, so "scene-4" sets mode 3.
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.Advanced().mode; }), 3);
  // There is no fifth scene, so "scene-5" is refused.
  EXPECT_TRUE(IsError(Call(QStringLiteral("QuickAction"), {QStringLiteral("scene-5")}), panel::bus::kErrorInvalidValue,
                      "no quick action scene-5"));
}

TEST_F(PanelBusTest, AFlashShowsItsProgressAndIsAnsweredWhenTheCardConfirmedIt) {
  StartServedPanel();
  PropertiesListener listener(client);
  const std::vector<std::uint8_t> image = Image(20000);

  const QDBusPendingCall flash = Send(QStringLiteral("Flash"), {Bytes(image)});
  // Updating announced true means the write has begun. The Set below is sent while it runs.
  ASSERT_TRUE(WaitUntil([&listener] { return !listener.Values(QStringLiteral("Updating")).empty(); }));
  // While the image is written, nothing else goes to the card.
  EXPECT_TRUE(IsError(Set({{QStringLiteral("micVol"), 1}}), panel::bus::kErrorBusy, "a firmware write is running"));
  // The window's scene buttons are disabled for the length of the write.
  EXPECT_FALSE(Control("mode.0")->isEnabled());

  // The reply comes only once the card confirmed the image, which then matches byte for byte.
  EXPECT_TRUE(IsReply(Answer(flash)));
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.FirmwareImage(); }), image);
  // The percent label shows the window's completion text.
  EXPECT_EQ(Text("percent"), QString::fromUtf8("写入完成，更新成功"));
  // The write started, went on, and ended.
  ASSERT_TRUE(WaitUntil([&listener] { return listener.Values(QStringLiteral("Updating")).size() >= 2; }));
  const auto updating = listener.Values(QStringLiteral("Updating"));
  // Exactly two announcements: true when the write began, false when it ended.
  ASSERT_EQ(updating.size(), 2u);
  EXPECT_TRUE(updating[0].toBool());
  EXPECT_FALSE(updating[1].toBool());
  const auto progress = listener.Values(QStringLiteral("Progress"));
  ASSERT_GE(progress.size(), 3u);
  // Each Progress value must be strictly greater than the one before, and the last must be at
  // least 95.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].toInt(), progress[i - 1].toInt());
  EXPECT_GE(progress.back().toInt(), 95);
  // Flashing sent no settings record.
  EXPECT_EQ(RecordsWritten(), 0u);
}

// arm sets one fault on the simulated card; message is the refusal text expected.
struct RefusedFlash {
  const char* title;
  void (*arm)(sim::CardFaults&);
  const char* message;
};

TEST_F(PanelBusTest, AFlashTheCardRefusesFailsWithTheCardsReason) {
  const RefusedFlash cases[] = {
      {"erase failed", [](sim::CardFaults& f) { f.failErase.times = 1; }, "擦除失败,0x03！"},
      {"image not confirmed", [](sim::CardFaults& f) { f.denyUpdateOver.times = 1; },
       "the card did not confirm the written image (status 0x00)"},
      {"confirmed before the image was sent", [](sim::CardFaults& f) { f.confirmAtStart.times = 1; },
       "the card confirmed an image that was not written whole"},
  };
  for (const RefusedFlash& refused : cases) {
    SCOPED_TRACE(refused.title);
    service.reset();
    dialog.reset();
    card.reset();
    StartServedPanel();
    // Armed only after the panel has its records, so the fault cannot disturb startup.
    card->With([&refused](sim::VirtualCard& c) { refused.arm(c.faults); });
    // A 500-byte image is enough to reach every fault. Each case must fail as refused, with the
    // card's reason as the text.
    EXPECT_TRUE(IsError(Call(QStringLiteral("Flash"), {Bytes(Image(500))}), panel::bus::kErrorRefused, refused.message));
  }
}

// Asked at once, before the card's first battery report: the write waits for it and is refused.
TEST_F(PanelBusTest, AFlashRightAfterArrivalWaitsForTheBatteryAndRespectsTheFloor) {
  service.reset();
  dialog.reset();
  card.reset();
  sim::CardConfig config;
  // The message shows this raw 350 as 3.50 V, below the floor for writing.
  config.batteryRaw = 350;
  // Battery reports come every 300 ms, so a call made at once arrives before the first report and
  // has to wait for it.
  config.batteryInterval = std::chrono::milliseconds(300);
  StartServedPanel(config);
  EXPECT_TRUE(IsError(Call(QStringLiteral("Flash"), {Bytes(Image(500))}), panel::bus::kErrorRefused,
                      "battery low (3.50 V): charge the card before writing firmware"));
  // Refused before the update-start command was ever sent.
  EXPECT_TRUE(Commands(opcode::kUpdateStart).empty());
}

TEST_F(PanelBusTest, WithoutACardEveryCommandIsAnsweredNoCard) {
  // Nothing listens at this address, so the window never finds a card.
  MakeWindow(Settings("unix:" + folder.Path() + "/no-card"));
  dialog->Start();
  Serve();
  EXPECT_FALSE(Property(QStringLiteral("Connected")).toBool());
  // With no card, Settings is an empty map rather than stale values.
  EXPECT_TRUE(SettingsFrom(Property(QStringLiteral("Settings"))).isEmpty());
  // Every command method that takes one argument, each paired with a valid argument, so only the
  // missing card can refuse it.
  const std::pair<QString, QVariant> calls[] = {
      {QStringLiteral("Set"), QVariant::fromValue(FieldValues{{QStringLiteral("micVol"), 3}})},
      {QStringLiteral("SetMix"), true},
      {QStringLiteral("SetCharge"), false},
      {QStringLiteral("PlayEffect"), 3u},
      {QStringLiteral("Flash"), Bytes(Image(100))},
  };
  for (const auto& [method, argument] : calls) {
    // The method name is printed with any failure, to show which call broke.
    EXPECT_TRUE(IsError(Call(method, {argument}), panel::bus::kErrorNoCard, "no card is connected")) << method.toStdString();
  }
}

TEST_F(PanelBusTest, ACardRemovedBeforeItAcknowledgedIsAnsweredNoCard) {
  StartServedPanel();
  // The card takes the record but never says so.
  card->With([](sim::VirtualCard& c) { c.faults.dropReply = {1000, opcode::kSetAdvanced}; });
  // The card drops its replies to advanced records, so this Set stays pending.
  const QDBusPendingCall set = Send(QStringLiteral("Set"), {QVariant::fromValue(FieldValues{{QStringLiteral("micVol"), 2}})});
  // Waits until the record has reached the card, so the unplug lands while the Set is still
  // unanswered.
  ASSERT_TRUE(WaitUntil([this] { return Commands(opcode::kSetAdvanced).size() == 1; }));
  card->Unplug();
  EXPECT_TRUE(IsError(Answer(set), panel::bus::kErrorNoCard, "the card was removed"));
}

// The card's owner alone, with no window made: the bus's card is found, lost when the card is
// pulled out, looked for and found again once it is back, and written to then.
TEST_F(PanelBusTest, WithNoWindowTheCardIsFoundLostAndFoundAgain) {
  using Phase = panel::ConnectionState::Phase;
  card = std::make_unique<SocketCard>(folder.Path() + "/card");
  // Builds only the card's owner from the card settings; no window is made.
  MakeCard(Settings(card->Address()).card);
  std::vector<Phase> told;
  // Records every phase announced, in order, for the checks at the end.
  QObject::connect(panelCard.get(), &panel::PanelCard::connectionChanged,
                   [&told](const panel::ConnectionState& state) { told.push_back(state.phase); });
  Serve();
  PropertiesListener listener(client);
  ASSERT_TRUE(WaitUntil([this] { return State().received != RecordSet{}; }));
  EXPECT_TRUE(Property(QStringLiteral("Connected")).toBool());
  EXPECT_EQ(panelCard->Connection().State().phase, Phase::kConnected);

  card->Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !State().connected; }));
  EXPECT_EQ(panelCard->Connection().State().phase, Phase::kSearching);
  EXPECT_FALSE(Property(QStringLiteral("Connected")).toBool());
  card->Plug();
  ASSERT_TRUE(WaitUntil([this] { return State().received != RecordSet{}; }));
  // After the card comes back, the connection starts in arrival mode.
  EXPECT_EQ(panelCard->Connection().StartMode(), kStartModeArrival);
  EXPECT_TRUE(IsReply(Set({{QStringLiteral("micVol"), 4}})));
  EXPECT_EQ(CardAdvanced().micVol, 4);

  ASSERT_FALSE(told.empty());
  // The first phase announced comes from the unplug, which means searching, and the last from the
  // return.
  EXPECT_EQ(told.front(), Phase::kSearching);
  EXPECT_EQ(told.back(), Phase::kConnected);
  const auto connected = listener.Values(QStringLiteral("Connected"));
  // Connected was announced twice: false on removal, true on return.
  ASSERT_EQ(connected.size(), 2u);
  EXPECT_FALSE(connected[0].toBool());
  EXPECT_TRUE(connected[1].toBool());
  // The removal was torn down exactly once.
  EXPECT_EQ(trace.Count("out"), 1);
}

// A panel that searches was given no address; the card it found is named while it holds it, and
// the change is told as the card goes and comes back.
TEST_F(PanelBusTest, TheCardHeldIsNamedByItsAddressWhileItIsHeld) {
  card = std::make_unique<SocketCard>(folder.Path() + "/card");
  // The panel's search finds this card, as it would a hidraw node.
  openCard = [address = card->Address()](const std::string&, TraceSink& sink) { return OpenCardAt(address, sink); };
  // An empty address makes the panel search instead of opening a named card.
  MakeCard(Settings("").card);
  Serve();
  PropertiesListener listener(client);
  ASSERT_TRUE(WaitUntil([this] { return State().received != RecordSet{}; }));
  const QString address = QString::fromStdString(card->Address());
  // Device stays empty because no address was given, while CardDevice names the card actually
  // held.
  EXPECT_EQ(Property(QStringLiteral("Device")).toString(), QString());
  EXPECT_EQ(Property(QStringLiteral("CardDevice")).toString(), address);

  card->Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !State().connected; }));
  // Cleared for as long as no card is held.
  EXPECT_EQ(Property(QStringLiteral("CardDevice")).toString(), QString());
  card->Plug();
  ASSERT_TRUE(WaitUntil([this] { return State().received != RecordSet{}; }));
  const auto told = listener.Values(QStringLiteral("CardDevice"));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].toString(), QString());
  EXPECT_EQ(told[1].toString(), address);
}

TEST_F(PanelBusTest, ASecondServiceFindsTheNameTaken) {
  StartServedPanel();
  QString error;
  // The first service still owns the bus name, so a second ServeCard on a new connection returns
  // nothing and says why.
  EXPECT_FALSE(ServeCard(bus.Connect(QStringLiteral("second")), error));
  EXPECT_EQ(error, QStringLiteral("the name io.github.oroval_ventra.t6panel is taken on the session bus"));
  // The first service still answers after the refused second one.
  EXPECT_TRUE(Property(QStringLiteral("Connected")).toBool());
}

}  // namespace
}  // namespace t6::test

#include "panel_bus_test.moc"
