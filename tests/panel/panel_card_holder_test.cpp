// A card that another program holds: the window names the holder and takes the card once it is
// free. The lock itself is the transport's; here the window meets its answer.
#include "panel/app/control_ids.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

const char kHolder[] = "the card is in use by PID 4242 (t6ctl)";

TEST_F(PanelTest, ACardHeldByAnotherProgramIsNamedAndTakenOnceFree) {
  card = std::make_unique<SocketCard>(folder.Path() + "/card");
  bool held = true;
  int looks = 0;
  panel::PanelSettings settings = Settings(card->Address());
  settings.openCard = [&held, &looks](HidDevice& device, const std::string& address) {
    ++looks;
    return held ? OpenResult{OpenStatus::kBusy, kHolder} : device.FindAndOpen(address);
  };
  dialog = std::make_unique<panel::Ct6panelDlg>(settings);
  dialog->OnInitDialog();
  dialog->show();

  EXPECT_EQ(Text(panel::IDC_STATUS), QString::fromUtf8(kHolder));
  EXPECT_EQ(Control(panel::IDC_STATUS)->toolTip(), QString::fromUtf8(kHolder));
  EXPECT_FALSE(Control(1015)->isEnabled());
  // Looked at again and again while held, and said once.
  ASSERT_TRUE(WaitUntil([&looks] { return looks >= 3; }));
  EXPECT_EQ(trace.Count(kHolder), 1);
  EXPECT_EQ(Text(panel::IDC_STATUS), QString::fromUtf8(kHolder));

  held = false;
  ASSERT_TRUE(WaitForRecords());
  EXPECT_EQ(Text(panel::IDC_STATUS), QString::fromUtf8("OrovalVentra声卡连接"));
  EXPECT_TRUE(Control(panel::IDC_STATUS)->toolTip().isEmpty());
}

}  // namespace
}  // namespace t6::test
