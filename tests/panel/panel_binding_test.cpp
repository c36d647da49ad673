// One control stands for one field: a notch sends that field's record once and moves nothing
// else, and a change of the card moves only the controls of the fields it changed.
#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>

#include <map>
#include <memory>

#include "core/device/opcodes.h"
#include "panel/support/panel_fixture.h"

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

}  // namespace
}  // namespace t6::test
