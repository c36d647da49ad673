// One control stands for one field: a notch sends that field's record once and moves nothing
// else, and a change of the card moves only the controls of the fields it changed.
#include <QAbstractButton>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>

#include <map>
#include <memory>

#include "core/device/opcodes.h"
#include "panel/bus/card_bus_names.h"
#include "panel/fields/device_controls.h"
#include "panel/fields/field_slider.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/session_bus.h"

namespace t6::test {
namespace {

// What every control of the window shows, by its object name.
std::map<QString, QString> Shown(const QWidget& window) {
  std::map<QString, QString> shown;
  for (const QSlider* slider : window.findChildren<QSlider*>()) shown[slider->objectName()] = QString::number(slider->value());
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->objectName().isEmpty()) shown[button->objectName()] = button->text() + QString::number(button->isChecked());
  }
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->objectName().isEmpty()) shown[label->objectName()] = label->text();
  }
  return shown;
}

std::vector<QString> Differing(const std::map<QString, QString>& before, const std::map<QString, QString>& after) {
  std::vector<QString> names;
  for (const auto& [name, text] : after) {
    if (before.at(name) != text) names.push_back(name);
  }
  return names;
}

// The properties of each PropertiesChanged the card's bus object sends, as a listener hears them.
class BusListener final : public QObject {
  Q_OBJECT

 public:
  explicit BusListener(QDBusConnection connection) : connection_(std::move(connection)) {
    connection_.connect(panel::bus::kServiceName, panel::bus::kObjectPath, kProperties, QStringLiteral("PropertiesChanged"),
                        this, SLOT(OnChanged(QString, QVariantMap, QStringList)));
  }
  // Everything sent before a call the listener makes now has arrived once it is answered.
  std::vector<QStringList> Heard() {
    QDBusMessage get = QDBusMessage::createMethodCall(panel::bus::kServiceName, panel::bus::kObjectPath, kProperties,
                                                      QStringLiteral("Get"));
    get.setArguments({panel::bus::kInterfaceName, QStringLiteral("Connected")});
    const QDBusPendingCall pending = connection_.asyncCall(get);
    WaitUntil([&pending] { return pending.isFinished(); });
    return heard_;
  }

 public Q_SLOTS:
  void OnChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == panel::bus::kInterfaceName) heard_.push_back(changed.keys());
  }

 private:
  const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
  QDBusConnection connection_;
  std::vector<QStringList> heard_;
};

class PanelBindingTest : public PanelTest {
 protected:
  void SetUp() override {
    sim::CardConfig config;
    config.advanced.micVol = 4;
    config.advanced.monitorVol = 6;
    StartPanel(config);
    ASSERT_TRUE(WaitForRecords());
    ASSERT_TRUE(WaitUntil([this] { return !CardTimersActive(); }));
    for (QSlider* slider : dialog->findChildren<QSlider*>()) {
      moves[slider->objectName()] = std::make_unique<QSignalSpy>(slider, &QSlider::valueChanged);
    }
    before = Shown(*dialog);
    sentBefore = SentCount();
  }

  std::size_t SentCount() {
    return card->With([](sim::VirtualCard& c) { return c.EaCommands().size(); });
  }

  // Sliders that moved, with how often.
  std::map<QString, int> Moved() const {
    std::map<QString, int> moved;
    for (const auto& [name, spy] : moves) {
      if (spy->count() > 0) moved[name] = static_cast<int>(spy->count());
    }
    return moved;
  }

  std::map<QString, std::unique_ptr<QSignalSpy>> moves;
  std::map<QString, QString> before;
  std::size_t sentBefore = 0;
};

TEST_F(PanelBindingTest, ASliderNotchSendsOneRecordAndMovesNothingElse) {
  Slider("micVol")->triggerAction(QAbstractSlider::SliderSingleStepSub);  // the microphone, down one
  ASSERT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.Advanced().micVol == 3; }); }));
  ASSERT_TRUE(WaitUntil([this] { return !CardTimersActive(); }));

  EXPECT_EQ(SentCount() - sentBefore, 1u);
  ASSERT_EQ(Commands(opcode::kSetAdvanced).size(), 1u);
  EXPECT_EQ(Moved(), (std::map<QString, int>{{QStringLiteral("micVol"), 1}}));
  EXPECT_EQ(Differing(before, Shown(*dialog)), (std::vector<QString>{QStringLiteral("micVol"), QStringLiteral("micVol.value")}));
  EXPECT_EQ(trace.Count("ControlToAdvanced"), 1);
}

// The bus, the card's other view, tells the notch once: the window sends no echo of its own.
TEST_F(PanelBindingTest, ASliderNotchIsToldOnceOnTheBus) {
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.Running());
  QString error;
  const auto service = ServeCard(bus.Connect(QStringLiteral("panel")), error);
  ASSERT_TRUE(service) << error.toStdString();
  BusListener listener(bus.Connect(QStringLiteral("listener")));
  ASSERT_TRUE(listener.Heard().empty());

  Slider("micVol")->triggerAction(QAbstractSlider::SliderSingleStepSub);
  ASSERT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.Advanced().micVol == 3; }); }));
  ASSERT_TRUE(WaitUntil([this] { return !CardTimersActive(); }));

  EXPECT_EQ(listener.Heard(), (std::vector<QStringList>{{QStringLiteral("Settings")}}));
  EXPECT_EQ(Commands(opcode::kSetAdvanced).size(), 1u);
}

// The change comes from the card's other view, as a script's over the bus would.
TEST_F(PanelBindingTest, ACardChangeMovesOnlyTheControlsOfItsFields) {
  panelCard->Get().Set({{panelCard->Get().Table().Find("monitorVol"), 2}}, SetScope::kNamedRecords, {});
  ASSERT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.Advanced().monitorVol == 2; }); }));
  ASSERT_TRUE(WaitUntil([this] { return !CardTimersActive(); }));

  EXPECT_EQ(Moved(), (std::map<QString, int>{{QStringLiteral("monitorVol"), 1}}));
  EXPECT_EQ(Differing(before, Shown(*dialog)), (std::vector<QString>{QStringLiteral("monitorVol"), QStringLiteral("monitorVol.value")}));
  EXPECT_EQ(Slider("monitorVol")->value(), 2);
  EXPECT_EQ(trace.Count("ControlToAdvanced"), 0);
}

// The user's value stays while the card works on it, whatever older value the card tells meanwhile.
TEST_F(PanelBindingTest, AnOlderValueFromTheCardLeavesTheUsersChangeInPlace) {
  card->With([](sim::VirtualCard& c) { c.faults.dropReply = {1000000, opcode::kSetAdvanced}; });
  Slider("micVol")->triggerAction(QAbstractSlider::SliderSingleStepSub);
  ASSERT_TRUE(WaitUntil([this] { return !Commands(opcode::kSetAdvanced).empty(); }));

  // The card's settings as they were, sent again before it took the change.
  sim::CardConfig old;
  old.advanced.micVol = 4;
  old.advanced.monitorVol = 6;
  std::vector<std::uint8_t> reply{opcode::kParametersReply, sizeof(ReverbParams), sizeof(AdvancedParams), sizeof(TexiaoParams)};
  for (const auto part : {RecordBytes(old.reverb), RecordBytes(old.advanced), RecordBytes(old.texiao)}) {
    reply.insert(reply.end(), part.begin(), part.end());
  }
  const int replies = trace.Count("------------(1 start)---------------");
  card->With([&reply](sim::VirtualCard& c) { c.SendEaData(reply); });
  ASSERT_TRUE(WaitUntil([&] { return trace.Count("------------(1 start)---------------") > replies; }));

  EXPECT_EQ(Slider("micVol")->value(), 3);
  EXPECT_EQ(Text("micVol.value"), QStringLiteral("3"));
}

// A field the card's table lacks, on a byte the card keeps with no control of the panel's (where a
// new setting of the card would come).
constexpr FieldInfo kMadeUpField{"madeUp", 14, 0, 1, -9, "made-up", "a field a test adds",
                                 RecordKind::kAdvanced, "测试", "Test", ControlKind::kSlider, 0};

// The card's table with the made-up field where the card keeps its byte.
FieldTable MadeUpTable(std::vector<FieldInfo>& advanced) {
  const FieldTable& card = DefaultTable();
  advanced.assign(card.InRecord(RecordKind::kAdvanced).begin(), card.InRecord(RecordKind::kAdvanced).end());
  advanced[kMadeUpField.byte] = kMadeUpField;
  return FieldTable(card.Records(), {card.InRecord(RecordKind::kReverb), advanced, card.InRecord(RecordKind::kTexiao)},
                    card.EffectButtons());
}

// The widgets come from the table they are handed: one more field there is one more bound widget.
class MadeUpFieldTest : public PanelTest {
 protected:
  void SetUp() override {
    card = std::make_unique<SocketCard>(folder.Path() + "/card");
    MakeCard(Settings(card->Address()).card);
    controls = new panel::DeviceControls(*panelCard, trace, MadeUpTable(advanced), &page);
    auto* value = new QLabel(QStringLiteral("0"), &page);
    slider = controls->Slider("madeUp", Qt::Horizontal, *value, &page);
    ASSERT_TRUE(WaitUntil([this] { return State().Reported(kMadeUpField); }));
    controls->SetLive(true);
  }

  std::uint8_t CardByte() {
    return card->With([](sim::VirtualCard& c) { return RecordBytes(c.Advanced())[kMadeUpField.byte]; });
  }

  std::vector<FieldInfo> advanced;  // the made-up table's settings record
  QWidget page;
  panel::DeviceControls* controls = nullptr;
  panel::FieldSlider* slider = nullptr;
};

TEST_F(MadeUpFieldTest, ItsWidgetIsBoundToTheCard) {
  EXPECT_EQ(slider->objectName(), QStringLiteral("madeUp"));
  EXPECT_EQ(slider->accessibleName(), QString::fromUtf8("测试"));
  EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("madeUp.value"))->text(), QStringLiteral("0"));
  EXPECT_EQ(slider->maximum(), 1);
  EXPECT_TRUE(slider->isEnabled());

  slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_TRUE(WaitUntil([this] { return CardByte() == 1; }));
  EXPECT_EQ(trace.Count("ControlToAdvanced"), 1);
  ASSERT_TRUE(WaitUntil([this] { return !CardTimersActive(); }));

  // Changed through the card's own table, as another view would.
  panelCard->Get().Set({{State().table->Find("sample_rate"), 0}}, SetScope::kNamedRecords, {});
  ASSERT_TRUE(WaitUntil([this] { return CardByte() == 0; }));
  EXPECT_TRUE(WaitUntil([this] { return slider->value() == 0; }));
  EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("madeUp.value"))->text(), QStringLiteral("0"));
  EXPECT_EQ(trace.Count("ControlToAdvanced"), 1);
}

}  // namespace
}  // namespace t6::test

#include "panel_binding_test.moc"
