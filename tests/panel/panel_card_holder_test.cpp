// A card that another program holds: the window names the holder and takes the card once it is
// free. The holder here is this test's own second opening of the card, which the card's lock keeps
// apart from the window's as it would another program's.
#include <unistd.h>

#include <fstream>

#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

std::string OwnName() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST_F(PanelTest, ACardHeldByAnotherProgramIsNamedAndTakenOnceFree) {
  card = std::make_unique<SocketCard>(folder.Path() + "/card");
  HidDevice holder;
  ASSERT_EQ(holder.FindAndOpen(card->Address()).status, OpenStatus::kOpened);
  const std::string named = "the card is in use by PID " + std::to_string(::getpid()) + " (" + OwnName() + ")";

  MakeWindow(Settings(card->Address()));
  dialog->Start();
  dialog->show();
  // The status line in the window's language, the tip and the trace in the card layer's words.
  EXPECT_EQ(Text("status"), QString::fromUtf8("声卡正被 ") + QString::fromStdString(OwnName()) +
                                         QString::fromUtf8("（PID ") + QString::number(::getpid()) + QString::fromUtf8("）使用"));
  EXPECT_EQ(Control("status")->toolTip(), QString::fromStdString(named));
  EXPECT_FALSE(Control("mode.0")->isEnabled());
  // Looked at again while held, and said once.
  QTest::qWait(2500);
  EXPECT_EQ(trace.Count(named), 1);
  EXPECT_FALSE(dialog->Connected());

  holder.Close();
  ASSERT_TRUE(WaitForRecords());
  EXPECT_EQ(Text("status"), QString::fromUtf8("OrovalVentra声卡连接"));
  EXPECT_TRUE(Control("status")->toolTip().isEmpty());
}

}  // namespace
}  // namespace t6::test
