// A card or a connection that misbehaves: the window either works on or shows no card, never a
// connection half closed, and finds the card again once it is there.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "core/device/opcodes.h"
#include "panel/app/control_ids.h"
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
      for (const int id : panel::kDeviceControlIds) enabled = enabled || Control(id)->isEnabled();
      shownAtOut.push_back({Text(panel::IDC_STATUS), enabled, dialog->Connected()});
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
    Slider(1001)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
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
  EXPECT_EQ(Text(panel::IDC_STATUS), QString::fromUtf8("OrovalVentra声卡连接"));
  EXPECT_EQ(dialog->Engine().StartMode(), kStartModeArrival);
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

}  // namespace
}  // namespace t6::test
