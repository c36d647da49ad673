// A card or a connection that misbehaves: the window either works on or shows no card, never a
// connection half closed, and finds the card again once it is there.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/device/opcodes.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

class PanelFaultTest : public PanelTest {
 protected:
  struct Shown {
    QString status;
    bool anyDeviceControlEnabled = true;
    bool connected = true;
  };

  // Takes what the window shows each time it says "out", as it says it: the card may well be
  // found again a moment later.
  void WatchTearDowns() {
    trace.Watch([this](std::string_view line) {
      if (line != "out") return;
      bool enabled = false;
      for (const QWidget* control : DeviceControls()) enabled = enabled || control->isEnabled();
      shownAtOut.push_back({Text("status"), enabled, dialog->Connected()});
    });
  }

  void ExpectNoCardShownOnce() {
    ASSERT_EQ(shownAtOut.size(), 1u);
    EXPECT_EQ(shownAtOut[0].status, QString::fromUtf8("没有找到Oroval声卡"));
    EXPECT_FALSE(shownAtOut[0].anyDeviceControlEnabled);
    EXPECT_FALSE(shownAtOut[0].connected);
  }

  // One step of the microphone slider reaches the card as a settings record.
  bool MicrophoneStepReachesTheCard() {
    const std::uint8_t before = card->With([](sim::VirtualCard& c) { return c.Advanced().micVol; });
    Slider("micVol")->triggerAction(QAbstractSlider::SliderSingleStepSub);
    return WaitUntil([this, before] {
      return card->With([before](sim::VirtualCard& c) { return c.Advanced().micVol == before - 1; });
    });
  }

  std::vector<Shown> shownAtOut;  // on the window's thread, which is the test's
};

TEST_F(PanelFaultTest, AnEmptyDatagramIsSkippedAndTheLinkWorksOn) {
  StartPanel();
  ASSERT_TRUE(WaitForRecords());

  card->SendEmpty();
  ASSERT_TRUE(WaitUntil([this] { return trace.Count("empty report ignored") == 1; }));

  EXPECT_TRUE(MicrophoneStepReachesTheCard());
  EXPECT_TRUE(dialog->Connected());
  EXPECT_EQ(trace.Count("out"), 0);
}

TEST_F(PanelFaultTest, AConnectionEndedWhileTheSocketStaysIsARemovalAndTheCardIsFoundAgain) {
  StartPanel();
  ASSERT_TRUE(WaitForRecords());
  WatchTearDowns();

  card->DropHost();
  ASSERT_TRUE(WaitUntil([this] { return trace.Count("out") == 1; }));
  ExpectNoCardShownOnce();

  ASSERT_TRUE(WaitForRecords());
  EXPECT_EQ(Text("status"), QString::fromUtf8("OrovalVentra声卡连接"));
  EXPECT_EQ(panelCard->Connection().StartMode(), kStartModeArrival);
  EXPECT_TRUE(MicrophoneStepReachesTheCard());
}

TEST_F(PanelFaultTest, AFailedSearchWhileConnectedTearsDownAndTheCardBackIsFoundAgain) {
  StartPanel();
  ASSERT_TRUE(WaitForRecords());
  WatchTearDowns();
  const std::string path = folder.Path() + "/card", away = path + ".away";

  // A file that is no socket takes the card's name: its arrival makes the window search, and
  // the search fails after it has closed the card that was open.
  ASSERT_EQ(std::rename(path.c_str(), away.c_str()), 0);
  std::ofstream(path) << "not a card";
  ASSERT_TRUE(WaitUntil([this] { return trace.Count("out") == 1; }));
  ExpectNoCardShownOnce();
  EXPECT_FALSE(dialog->Connected());

  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(std::rename(away.c_str(), path.c_str()), 0);
  ASSERT_TRUE(WaitForRecords());
  EXPECT_TRUE(MicrophoneStepReachesTheCard());
  EXPECT_EQ(shownAtOut.size(), 1u);
}

std::vector<std::uint8_t> FullParameterReply(const sim::CardConfig& card) {
  std::vector<std::uint8_t> reply{opcode::kParametersReply, sizeof(ReverbParams), sizeof(AdvancedParams),
                                  sizeof(TexiaoParams)};
  for (const auto part : {RecordBytes(card.reverb), RecordBytes(card.advanced), RecordBytes(card.texiao)}) {
    reply.insert(reply.end(), part.begin(), part.end());
  }
  return reply;
}

TEST_F(PanelFaultTest, ACardSendingOnlyItsReverbRecordGetsOnlyTheReverbControls) {
  sim::CardConfig config;
  config.reverb = {12, 5, 7, 15};
  config.parameterReply = sim::ParameterReply::ReverbOnly;
  StartPanel(config);
  ASSERT_TRUE(WaitUntil([this] { return Control("rebvol")->isEnabled(); }));

  // The mix and the charging are commands, of no record: on with the card.
  for (const QWidget* control : DeviceControls()) {
    const FieldInfo* field = FieldOf(*control);
    const QString name = control->objectName();
    const bool command = name == QStringLiteral("stereoMix") || name == QStringLiteral("charging");
    EXPECT_EQ(control->isEnabled(), command || (field && field->record == RecordKind::kReverb)) << name.toStdString();
  }
  EXPECT_EQ(Slider("rebvol")->value(), 12);
  EXPECT_EQ(Slider("micVol")->value(), 0) << "a settings record of zeros would put it at 9";

  // Moved as the program might move them: only the reverb record goes to the card.
  Slider("micVol")->setValue(3);
  Slider("texiaoVol")->setValue(4);
  Slider("rebvol")->setValue(11);
  ASSERT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.Reverb().rebvol == 11; }); }));
  EXPECT_TRUE(Commands(opcode::kSetAdvanced).empty());
  EXPECT_TRUE(Commands(opcode::kSetTexiao).empty());

  // The whole reply, when it does come, gives every control.
  card->With([&config](sim::VirtualCard& c) { c.SendEaData(FullParameterReply(config)); });
  ASSERT_TRUE(WaitForRecords());
  for (const QWidget* control : DeviceControls()) {
    if (FollowsASwitch(*control)) continue;
    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  }
  EXPECT_EQ(Slider("micVol")->value(), config.advanced.micVol);
}

}  // namespace
}  // namespace t6::test
