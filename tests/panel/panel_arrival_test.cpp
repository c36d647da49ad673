#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

const std::string kDenied = "Permission denied opening the card at /dev/hidraw3";

// A card that arrives while the window runs, at first denied to the user as a hidraw node is
// until udev's rules have run: the opener answers permission denied for as long as the card is
// there and `denials` lasts, without touching the card, and opens it for real afterwards.
class PanelArrivalTest : public PanelTest {
 protected:
  void StartWithoutCard(int accessWaitMs = 5000) {
    PanelSetup setup = Settings("unix:" + cardPath);
    setup.card.accessWaitMs = accessWaitMs;
    openCard = [this](const std::string& address, TraceSink& sink) -> OpenedBackend {
      if (!std::filesystem::exists(cardPath) || denials <= 0) return OpenCardAt(address, sink);
      --denials;
      ++deniedOpens;
      return {nullptr, {OpenStatus::kPermissionDenied, kDenied}};
    };
    MakeWindow(std::move(setup));
    dialog->Start();
    dialog->show();
  }

  QString StatusTip() const { return Control("status")->toolTip(); }

  std::string cardPath = folder.Path() + "/card";
  std::atomic<int> denials = 0;
  std::atomic<int> deniedOpens = 0;
};

TEST_F(PanelArrivalTest, ACardDeniedForAMomentAfterItArrivesIsOpenedOnceAllowed) {
  denials = 3;
  StartWithoutCard();
  card = std::make_unique<SocketCard>(cardPath);

  ASSERT_TRUE(WaitUntil([this] { return deniedOpens == 1; }));
  EXPECT_TRUE(StatusTip().startsWith(QString::fromUtf8("正在等待系统"))) << StatusTip().toStdString();
  EXPECT_EQ(Text("status"), QString::fromUtf8("没有找到Oroval声卡"));
  ASSERT_TRUE(WaitForRecords());
  EXPECT_EQ(deniedOpens, 3);
  EXPECT_EQ(Text("status"), QString::fromUtf8("OrovalVentra声卡连接"));
  EXPECT_TRUE(StatusTip().isEmpty());
  EXPECT_EQ(panelCard->Connection().StartMode(), kStartModeArrival);
}

TEST_F(PanelArrivalTest, ACardStillDeniedWhenTheWaitEndsIsLeftWithTheReasonInTheTip) {
  denials = 1000;
  StartWithoutCard(1200);
  card = std::make_unique<SocketCard>(cardPath);

  ASSERT_TRUE(WaitUntil([this] { return StatusTip() == QString::fromStdString(kDenied); }));
  const int tries = deniedOpens;
  EXPECT_GE(tries, 2);
  QTest::qWait(2 * panel::CardConnection::kAccessRetryMs);
  EXPECT_EQ(deniedOpens, tries);
  EXPECT_FALSE(dialog->Connected());
  EXPECT_EQ(Text("status"), QString::fromUtf8("没有找到Oroval声卡"));
  EXPECT_EQ(trace.Count(kDenied), 1);
}

// Denied at start, the card waits for the user to install the rule: nothing is tried again.
TEST_F(PanelArrivalTest, ACardDeniedAtStartIsNotTriedAgain) {
  card = std::make_unique<SocketCard>(cardPath);
  denials = 1000;
  StartWithoutCard();

  EXPECT_EQ(StatusTip(), QString::fromStdString(kDenied));
  QTest::qWait(2 * panel::CardConnection::kAccessRetryMs);
  EXPECT_EQ(deniedOpens, 1);
}

}  // namespace
}  // namespace t6::test
