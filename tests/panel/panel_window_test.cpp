/*
 * Checks how the panel window shows the simulated card's records and turns input into commands. On
 * connect every control must be filled and nothing sent back. Each firmware version enables its
 * own controls. Slider moves, scene and preset clicks and switches become commands. Cards leave
 * and return, and the About box, idle timers, palettes and keys are covered too. ThumbTop and
 * FilledMiddle measure where a slider's thumb is drawn and how much of its middle is filled. Tests
 * read the card's state through card->With and the commands it received through Commands.
 */
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <map>

#include <algorithm>
#include <functional>
#include <utility>

#include "core/device/opcodes.h"
#include "panel/controls/about_box.h"
#include "panel/controls/effect_names.h"
#include "panel/fields/effect_buttons.h"
#include "panel/controls/colour_contrast.h"
#include "panel/support/dark_palette.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

// Index of the microphone volume in an advanced-settings command's payload, as the tests below
// read it.
constexpr std::size_t kMicVolByte = 6;

// A card whose settings differ from the defaults, so each value shown can be traced to the card.
// Reverb gives rebvol 12 and lpfCutoff 15, and texiao gives volume 6 with effects 10 to 13.
sim::CardConfig DistinctCard() {
  sim::CardConfig config;
  config.reverb = {12, 5, 7, 15};
  config.advanced = {2, 1, 2, 4, 5, 8, 3, 2, 1, 1, 1, 5, 6, 1, 0, 1, 1, 1, 0, 1, 9, 7};
  config.texiao = {6, {10, 11, 12, 13}};
  return config;
}

TEST_F(PanelTest, ConnectingShowsTheCardsRecordsAndSendsNothingBack) {
  StartPanel(DistinctCard());
  ASSERT_TRUE(WaitForRecords());

  EXPECT_EQ(Text("status"), QString::fromUtf8("OrovalVentra声卡连接"));
  EXPECT_TRUE(Button("mode.2")->isChecked());  // 喊麦
  EXPECT_TRUE(Button("preset.4")->isChecked());  // its remembered preset, 4
  EXPECT_EQ(Button("preset.0")->text(), QString::fromUtf8("喊麦1"));
  EXPECT_EQ(Button("preset.8")->text(), QString::fromUtf8("喊麦9"));
  EXPECT_EQ(Slider("micVol")->value(), 3);
  EXPECT_EQ(Text("micVol.value"), QStringLiteral("3"));
  EXPECT_EQ(Slider("rebvol")->value(), 12);
  EXPECT_EQ(Text("rebvol.value"), QStringLiteral("12"));
  EXPECT_EQ(Slider("lpfCutoff")->value(), 15);
  EXPECT_EQ(Text("lpfCutoff.value"), QStringLiteral("15"));
  EXPECT_TRUE(Button("effectTone.5")->isChecked());  // key 5 is F, the sixth of its group
  EXPECT_TRUE(Button("effectTone.5")->isEnabled());
  EXPECT_EQ(Text("eqTone.value"), QStringLiteral("2"));
  EXPECT_EQ(Button("guobiao")->text(), QString::fromUtf8("港标"));
  EXPECT_TRUE(Slider("denoise_thr")->isEnabled());
  EXPECT_EQ(Text("denoise_thr.value"), QStringLiteral("9"));
  EXPECT_EQ(Text("noise_ctr.value"), QStringLiteral("7"));
  EXPECT_EQ(Text("texiaoVol.value"), QStringLiteral("6"));
  EXPECT_EQ(Button("texiaoIdx[3]")->text(), panel::EffectName(13));
  // One arrival is traced, and three "(0 start)" dumps are made for the records read on connect.
  EXPECT_EQ(trace.Count("in"), 1);
  EXPECT_EQ(trace.Count("------------(0 start)---------------"), 3);

  // Repainting reads every control back; nothing differs, so nothing goes to the card.
  const auto commands = card->With([](sim::VirtualCard& c) { return c.EaCommands().size(); });
  dialog->repaint();
  // grab paints the window again off screen, a second chance for any handler that reads controls
  // while painting.
  dialog->grab();
  QTest::qWait(50);
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.EaCommands().size(); }), commands);
  EXPECT_TRUE(Commands(opcode::kSetAdvanced).empty());
  EXPECT_TRUE(Commands(opcode::kSetPara).empty());
  EXPECT_TRUE(Commands(opcode::kSetTexiao).empty());
}

// A firmware version text and whether the reverb controls and the denoise switch should be enabled
// with it.
struct FirmwareCase {
  const char* version;
  bool reverb;
  bool denoise;
};

class FirmwareRuleTest : public PanelTest, public ::testing::WithParamInterface<FirmwareCase> {};

TEST_P(FirmwareRuleTest, EnablesWhatTheFirmwareKnows) {
  sim::CardConfig config;
  config.identity[sim::kFirmwareVersionText] = GetParam().version;
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());
  // The four reverb sliders follow the reverb flag together. The controls in the loop below are
  // enabled for every version.
  for (const char* name : {"rebvol", "delay", "hpfCutoff", "lpfCutoff"}) EXPECT_EQ(Control(name)->isEnabled(), GetParam().reverb) << name;
  EXPECT_EQ(Control("denoise_switch")->isEnabled(), GetParam().denoise);
  for (const char* name : {"mode.0", "preset.0", "monitorVol", "eqTone", "effectSwitch", "stereoMix", "charging", "texiaoIdx[0]", "texiaoVol"}) {
    EXPECT_TRUE(Control(name)->isEnabled()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, FirmwareRuleTest,
                         ::testing::Values(FirmwareCase{"1.0.0", false, false}, FirmwareCase{"1.0.3", true, false},
                                           FirmwareCase{"1.0.4", true, true}, FirmwareCase{"1.0", false, false}));

TEST_F(PanelTest, DraggingTheMicrophoneDownSendsEachValueOnce) {
  sim::CardConfig config;
  config.advanced.micVol = 9;
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());
  ASSERT_EQ(Slider("micVol")->value(), 9);

  for (int notch = 1; notch <= 9; ++notch) {
    Slider("micVol")->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // Repainting after each notch checks that painting does not send a value a second time.
    dialog->repaint();
  }
  ASSERT_TRUE(WaitUntil([this] { return Commands(opcode::kSetAdvanced).size() >= 9; }));
  QTest::qWait(50);
  std::vector<int> sent;
  for (const auto& command : Commands(opcode::kSetAdvanced)) sent.push_back(command.at(kMicVolByte));
  // Nine notches from 9 send 8 down to 0, each once and in order.
  EXPECT_EQ(sent, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(Text("micVol.value"), QStringLiteral("0"));
  EXPECT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.Advanced().micVol == 0; }); }));
}

// Where the slider's thumb is drawn: Qt draws a vertical slider upside down (its minimum at the
// bottom) unless its appearance is inverted.
int ThumbTop(const QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  // Qt's vertical slider places the minimum at the bottom when upsideDown is set. Setting it as
  // the opposite of invertedAppearance makes the rectangle match what is drawn.
  option.upsideDown = !slider->invertedAppearance();
  return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).top();
}

// Sends one wheel notch upward: a positive y delta of DefaultDeltasPerStep, aimed at the slider's
// centre.
void WheelNotchUp(QSlider* slider) {
  const QPointF centre = QRectF(slider->rect()).center();
  QWheelEvent notch(centre, slider->mapToGlobal(centre), QPoint(), QPoint(0, QWheelEvent::DefaultDeltasPerStep),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(slider, &notch);
}

TEST_F(PanelTest, UpKeysAndTheWheelMoveAVerticalThumbUpAndItsValueHigher) {
  sim::CardConfig config;
  config.advanced.micVol = 2;
  config.reverb.delay = 5;
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());

  const std::pair<const char*, std::function<void(QSlider*)>> inputs[] = {
      {"Up", [](QSlider* slider) { QTest::keyClick(slider, Qt::Key_Up); }},
      {"Page Up", [](QSlider* slider) { QTest::keyClick(slider, Qt::Key_PageUp); }},
      {"wheel", WheelNotchUp}};
  for (const QString& field : {QStringLiteral("micVol"), QStringLiteral("delay")}) {
    const QString value = field + QStringLiteral(".value");
    // Each of the three inputs must raise the thumb and the shown value by one. micVol goes 2→5
    // and delay goes 5→8.
    for (const auto& [name, send] : inputs) {
      SCOPED_TRACE(field.toStdString() + " " + name);
      const int thumbTop = ThumbTop(Slider(field));
      const int shown = Text(value).toInt();
      send(Slider(field));
      // A smaller top means the thumb was drawn higher.
      EXPECT_LT(ThumbTop(Slider(field)), thumbTop);
      EXPECT_EQ(Text(value).toInt(), shown + 1);
    }
  }
  EXPECT_TRUE(WaitUntil([this] {
    return card->With([](sim::VirtualCard& c) { return c.Advanced().micVol == 5 && c.Reverb().delay == 8; });
  }));
  std::vector<int> micSent;
  for (const auto& command : Commands(opcode::kSetAdvanced)) micSent.push_back(command.at(kMicVolByte));
  // Each micVol step is sent: 3, 4, 5.
  EXPECT_EQ(micSent, (std::vector<int>{3, 4, 5}));
}

TEST_F(PanelTest, SceneClickShowsItsPresetAndSendsOnce) {
  sim::CardConfig config;
  config.advanced.mode = 0;
  config.advanced.singMode = 7;
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());

  QTest::mouseClick(Button("mode.1"), Qt::LeftButton);
  // The scene's remembered preset, here singMode 7, is checked as soon as the scene is chosen.
  EXPECT_TRUE(Button("preset.7")->isChecked());  // preset 7
  EXPECT_EQ(Button("preset.0")->text(), QString::fromUtf8("唱歌1"));
  // A second click on the scene already chosen must not send again, so only one command is
  // expected.
  QTest::mouseClick(Button("mode.1"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([this] { return !Commands(opcode::kSetAdvanced).empty(); }));
  QTest::qWait(50);
  const auto sent = Commands(opcode::kSetAdvanced);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], 1);  // mode
  EXPECT_EQ(sent[0][2], 7);  // singMode

  QTest::mouseClick(Button("mode.3"), Qt::LeftButton);
  EXPECT_EQ(Button("preset.0")->text(), QString::fromUtf8("主持1"));
  EXPECT_EQ(Button("preset.8")->text(), QString::fromUtf8("娃娃音"));
}

// The card allows a tenth preset, which no radio stands for.
TEST_F(PanelTest, APresetNoRadioStandsForChecksNoneAndGoesBackAsTheCardHadIt) {
  sim::CardConfig config;
  config.advanced.mode = 1;
  config.advanced.singMode = 3;
  config.advanced.chatMode = 9;
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());
  ASSERT_TRUE(Button("preset.3")->isChecked());
  // Only presets 0 to 8 have radios, so the card's preset 9 leaves all of them unchecked.
  const auto noPresetChecked = [this] {
    for (int preset = 0; preset < 9; ++preset) {
      if (Button(QStringLiteral("preset.%1").arg(preset))->isChecked()) return false;
    }
    return true;
  };

  QTest::mouseClick(Button("mode.0"), Qt::LeftButton);  // 聊天, preset 9
  EXPECT_TRUE(noPresetChecked());
  // Every other control's handler reads the whole window and pushes it back.
  Slider("micVol")->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_TRUE(noPresetChecked());
  QTest::mouseClick(Button("mode.1"), Qt::LeftButton);  // 唱歌, preset 3
  EXPECT_TRUE(Button("preset.3")->isChecked());

  ASSERT_TRUE(WaitUntil([this] { return Commands(opcode::kSetAdvanced).size() >= 3; }));
  for (const auto& sent : Commands(opcode::kSetAdvanced)) {
    EXPECT_EQ(sent.at(1), 9);  // chatMode
    EXPECT_EQ(sent.at(2), 3);  // singMode
  }
  // The first command carries scene 0 from the mode.0 click, and the last carries scene 1.
  EXPECT_EQ(Commands(opcode::kSetAdvanced).front().at(0), 0);  // mode
  EXPECT_EQ(Commands(opcode::kSetAdvanced).back().at(0), 1);
}

TEST_F(PanelTest, StereoMixSendsEveryClick) {
  StartPanel();
  ASSERT_TRUE(WaitForRecords());
  QTest::mouseClick(Button("stereoMix"), Qt::LeftButton);
  QTest::mouseClick(Button("stereoMix"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([this] { return Commands(opcode::kSetMix).size() >= 2; }));
  std::vector<int> sent;
  for (const auto& command : Commands(opcode::kSetMix)) sent.push_back(command.at(0));
  // Two clicks send on and then off, one command each.
  EXPECT_EQ(sent, (std::vector<int>{1, 0}));
}

TEST_F(PanelTest, SwitchesChangeTheirDependentControlsAtOnce) {
  sim::CardConfig config;
  config.advanced.effectSwitch = 1;
  config.advanced.denoise_switch = 1;
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());

  QTest::mouseClick(Button("effectSwitch"), Qt::LeftButton);
  // Every effect key from 0 to the table's maximum is disabled when effects are switched off.
  for (int key = 0; key <= DefaultTable().Find("effectTone")->max; ++key) {
    EXPECT_FALSE(Control(QStringLiteral("effectTone.%1").arg(key))->isEnabled()) << key;
  }
  QTest::mouseClick(Button("denoise_switch"), Qt::LeftButton);
  EXPECT_FALSE(Control("denoise_thr")->isEnabled());
  // Turning denoise off is traced exactly once.
  EXPECT_EQ(trace.Count("denoise_switch(0)"), 1);
  QTest::mouseClick(Button("guobiao"), Qt::LeftButton);
  EXPECT_EQ(Button("guobiao")->text(), QString::fromUtf8("港标"));

  ASSERT_TRUE(WaitUntil([this] {
    return card->With([](sim::VirtualCard& c) {
      const AdvancedParams& a = c.Advanced();
      return a.effectSwitch == 0 && a.denoise_switch == 0 && a.guobiao == 1;
    });
  }));
}

// The card's last values stay on screen, greyed, until it is back.
TEST_F(PanelTest, RemovalGreysTheLastValuesAndTheCardBackFillsAgain) {
  StartPanel(DistinctCard());
  ASSERT_TRUE(WaitForRecords());
  QTest::mouseClick(Button("charging"), Qt::LeftButton);
  std::map<QString, QString> shown;
  // Snapshot of every slider value, button text with its checked state, and ".value" label. The
  // upgrade button is left out.
  const auto look = [this] {
    std::map<QString, QString> seen;
    for (const QWidget* widget : dialog->findChildren<QWidget*>()) {
      if (const auto* slider = qobject_cast<const QSlider*>(widget)) seen[slider->objectName()] = QString::number(slider->value());
      if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        seen[button->objectName()] = button->text() + QString::number(button->isChecked());
      }
    }
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->objectName().endsWith(QStringLiteral(".value"))) seen[label->objectName()] = label->text();
    }
    seen.erase(QStringLiteral("upgrade"));
    return seen;
  };
  shown = look();

  card->Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !Control("mode.0")->isEnabled(); }));
  for (const QWidget* control : DeviceControls()) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_EQ(Text("status"), QString::fromUtf8("没有找到Oroval声卡"));
  // Removal clears the battery text and resets the bar, but the values stay on screen.
  EXPECT_TRUE(Text("battery").isEmpty());
  EXPECT_EQ(Text("percent"), QStringLiteral("0%"));
  EXPECT_FALSE(Control("upgrade")->isEnabled());
  EXPECT_EQ(look(), shown);
  // The held records are reset while the screen keeps the card's last values, so micVol reads 0
  // here and 3 on screen.
  EXPECT_EQ(State().records.advanced.micVol, 0);
  EXPECT_FALSE(dialog->Connected());
  EXPECT_EQ(trace.Count("out"), 1);

  card->Plug();
  ASSERT_TRUE(WaitForRecords());
  EXPECT_EQ(Slider("micVol")->value(), 3);
  EXPECT_EQ(State().records.advanced.micVol, 3);
  EXPECT_EQ(Text("status"), QString::fromUtf8("OrovalVentra声卡连接"));
  EXPECT_EQ(trace.Count("in"), 2);
  // The card found again counts as an arrival.
  EXPECT_EQ(panelCard->Connection().StartMode(), kStartModeArrival);
}

TEST_F(PanelTest, TryListenPlaysOnlyEffectsThatExist) {
  StartPanel();
  ASSERT_TRUE(WaitForRecords());
  auto* effects = dialog->findChild<panel::EffectButtons*>();
  ASSERT_NE(effects, nullptr);
  // Four previews, two of them out of range. The card plays only two effects, recorded as 36 and
  // 1.
  for (const int index : {35, 36, -1, 0}) effects->Preview(index);
  ASSERT_TRUE(WaitUntil([this] { return Commands(opcode::kTryListen).size() >= 2; }));
  QTest::qWait(50);
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.PlayedEffects(); }), (std::vector<std::uint8_t>{36, 1}));
}

// The menu's About box names the connected card in the texts it sent, GBK as they travel.
TEST_F(PanelTest, TheAboutBoxShowsTheCardsOwnTexts) {
  sim::CardConfig config;
  // The card's name is sent as GBK bytes. The box must show it decoded, as the expected name
  // below.
  config.identity[0] = "\xC9\xF9\xBF\xA8 t6";
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());
  std::map<QString, QString> shown;
  QTimer look;
  look.setInterval(5);
  // Runs every 5 ms while the menu and the About box are open, since sendEvent returns only after
  // both close. It picks the menu's last action with Return, then reads the box's labels and
  // accepts it.
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      menu->setActiveAction(menu->actions().constLast());
      QTest::keyClick(menu, Qt::Key_Return);
    } else if (auto* about = qobject_cast<panel::AboutBox*>(QApplication::activeModalWidget())) {
      for (const QLabel* label : about->findChildren<QLabel*>()) shown[label->objectName()] = label->text();
      about->accept();
      look.stop();
    }
  });
  look.start();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(dialog.get(), &event);

  EXPECT_EQ(shown[QStringLiteral("name")], QString::fromUtf8("声卡 t6"));
  EXPECT_EQ(shown[QStringLiteral("firmwareVersion")], QStringLiteral("1.0.4"));
  EXPECT_EQ(shown[QStringLiteral("serialNumber")], QStringLiteral("T6A0001"));
}

TEST_F(PanelTest, AnIdleConnectedWindowLetsItsStepTimerRest) {
  StartPanel();
  ASSERT_TRUE(WaitForRecords());
  // Once the records are in and nothing is pending, the card's timers stop within 3 s.
  ASSERT_TRUE(WaitUntil([this] { return !CardTimersActive(); }, 3000));
  QTest::mouseClick(Button("stereoMix"), Qt::LeftButton);
  // Right after the click a timer is running, unless the step has already gone back to idle.
  EXPECT_TRUE(CardTimersActive() || State().step == kStepIdle);
  ASSERT_TRUE(WaitUntil([this] { return Commands(opcode::kSetMix).size() == 1; }));
  ASSERT_TRUE(WaitUntil([this] { return !CardTimersActive(); }, 3000));
}

// The share of a slider's pixels, between a quarter and three quarters of its height, that are
// drawn in the palette's highlight: the fill.
double FilledMiddle(QSlider* slider) {
  const QImage image = slider->grab().toImage();
  const QColor fill = slider->palette().color(QPalette::Highlight);
  int filled = 0;
  int all = 0;
  // Only the rows from a quarter to three quarters of the height are counted. On a 100-pixel-high
  // grab that is rows 25 to 74.
  for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
    for (int x = 0; x < image.width(); ++x, ++all) {
      const QColor pixel = image.pixelColor(x, y);
      // A pixel counts as filled when its summed red, green and blue distance from the highlight
      // colour is under 90.
      const int distance = std::abs(pixel.red() - fill.red()) + std::abs(pixel.green() - fill.green()) +
                           std::abs(pixel.blue() - fill.blue());
      filled += distance < 90 ? 1 : 0;
    }
  }
  return static_cast<double>(filled) / all;
}

// A level's bar fills from the bottom: a full microphone's middle is filled, an empty monitor's
// is not, in the light and the dark palette alike.
TEST_F(PanelTest, AVerticalBarFillsFromTheBottom) {
  sim::CardConfig config;
  config.advanced.micVol = 9;
  config.advanced.monitorVol = 0;
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The dark palette is set on the window, and both checks are repeated with it.
    if (dark) dialog->setPalette(DarkPalette());
    EXPECT_LT(ThumbTop(Slider("micVol")), ThumbTop(Slider("monitorVol")));
    // Full micVol must fill more than 5% of its middle, and an empty monitor must fill under 1%.
    EXPECT_GT(FilledMiddle(Slider("micVol")), 0.05);
    EXPECT_LT(FilledMiddle(Slider("monitorVol")), 0.01);
  }
}

// A card that does not acknowledge a setting gets the first notch, then only the last.
TEST_F(PanelTest, NotchesOverACardSlowToAcknowledgeSendTheFirstAndThenTheLast) {
  sim::CardConfig config;
  config.advanced.micVol = 3;
  StartPanel(config);
  ASSERT_TRUE(WaitForRecords());
  // The card ignores every advanced-settings command from here on, so none is acknowledged.
  card->With([](sim::VirtualCard& c) { c.faults.dropReply = {1000000, opcode::kSetAdvanced}; });
  for (int notch = 0; notch < 3; ++notch) Slider("micVol")->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(Text("micVol.value"), QStringLiteral("0"));
  ASSERT_TRUE(WaitUntil([this] { return Commands(opcode::kSetAdvanced).size() >= 3; }));
  std::vector<int> sent;
  for (const auto& command : Commands(opcode::kSetAdvanced)) sent.push_back(command.at(kMicVolByte));
  EXPECT_EQ(sent.front(), 2);
  // After the first notch, which sends 2, every later command carries the final 0.
  EXPECT_EQ(std::count(sent.begin() + 1, sent.end(), 0), static_cast<long>(sent.size() - 1)) << sent.size();
}

// Black on a dark desktop's bar would vanish.
TEST_F(PanelTest, InADarkPaletteTheProgressTextReadsOnTheBar) {
  StartPanel();
  dialog->setPalette(DarkPalette());
  QWidget* percent = Control("percent");
  const QImage image = dialog->grab(QRect(percent->mapTo(dialog.get(), QPoint(0, 0)), percent->size())).toImage();
  // The bar's colour is sampled a tenth of the way across, at mid height. The strongest contrast
  // found in the label must reach the readable threshold.
  const QColor bar = image.pixelColor(image.width() / 10, image.height() / 2);
  EXPECT_GE(StrongestContrast(image, image.rect(), bar), panel::kReadableContrast);
}

TEST_F(PanelTest, EnterAndEscapeDoNotEndTheWindow) {
  StartPanel();
  bool finished = false;
  QObject::connect(dialog.get(), &panel::PanelWindow::finished, [&finished] { finished = true; });
  // Neither key may end the window as a dialog's defaults would.
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  QTest::keyClick(dialog.get(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(finished);
}

TEST_F(PanelTest, WithoutACardTheWindowRunsAndWaits) {
  // The socket path names nothing yet, so the window starts with no card to find.
  MakeWindow(Settings("unix:" + folder.Path() + "/absent"));
  panel::PanelWindow& window = *dialog;
  window.Start();
  EXPECT_EQ(Text("status"), QString::fromUtf8("没有找到Oroval声卡"));
  EXPECT_EQ(trace.Count("in"), 1);
  // With no card, the card timers are not running.
  EXPECT_FALSE(CardTimersActive());
  // Before the card's settings: every value reads 0, and the first scene, preset and key show.
  int values = 0;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->objectName().endsWith(QStringLiteral(".value"))) continue;
    ++values;
    EXPECT_EQ(label->text(), QStringLiteral("0")) << label->objectName().toStdString();
  }
  EXPECT_GT(values, 0);
  for (const char* name : {"mode.0", "preset.0", "effectTone.0"}) EXPECT_TRUE(Button(name)->isChecked()) << name;

  // A card appearing later at the same path is found and read as an arrival; the window is then
  // stopped.
  SocketCard late(folder.Path() + "/absent");
  ASSERT_TRUE(WaitForRecords());
  EXPECT_EQ(panelCard->Connection().StartMode(), kStartModeArrival);
  window.Stop();
}

}  // namespace
}  // namespace t6::test
