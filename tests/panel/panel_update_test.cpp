/*
 * Drives the panel window's firmware update from offer to write, against a version service and a
 * simulated card. PanelUpdateTest starts the service first and then the panel. An enabled upgrade
 * control is taken as the sign that the offer has arrived. Each box the window opens is answered
 * by a MessageBoxAnswer set up before the action that opens it. Parameterised suites vary the
 * card's battery reports and its faults during the block writes. They check the box texts, the
 * commands the card received, and that a failed write is never committed. The last tests cover the
 * panel version notice and closing behind the tray.
 */
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include "core/base/image_digest.h"
#include "core/device/opcodes.h"
#include "core/base/ini_file.h"
#include "core/net/version_service.h"
#include "panel/support/message_box_answer.h"
#include "panel/support/panel_fixture.h"
#include "sim/service/version_service.h"
#include "support/sim_process.h"
#include "support/test_image.h"

namespace t6::test {
namespace {

class PanelUpdateTest : public PanelTest {
 protected:
  // Starts the service with `config` and keeps its check address in serviceUrl for the panel
  // started afterwards. A fatal ASSERT here only returns from this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void StartService(service::VersionConfig config) {
    std::string error;
    service = service::VersionService::Start(std::move(config), 0, error);
    ASSERT_TRUE(service) << error;
    serviceUrl = service->CheckUrl();
  }

  // WaitUntil polls the condition and returns false if it never holds within its default wait.
  bool WaitForOffer() {
    return WaitUntil([this] { return Control("upgrade")->isEnabled(); });
  }

  // The service offers `config`'s image to a window that has come up with its offer.
  void StartOffered(const service::VersionConfig& config, sim::CardConfig cardConfig = {}) {
    StartService(config);
    StartPanel(std::move(cardConfig));
    ASSERT_TRUE(WaitForOffer());
  }

  // Held for the whole test so the service keeps answering while the panel runs.
  std::unique_ptr<service::VersionService> service;
};

TEST_F(PanelUpdateTest, AnOfferedFirmwareIsWrittenToTheCardOnConfirmation) {
  service::VersionConfig config;
  config.firmware = Image(5003);
  config.description = "修复噪音";
  StartService(config);
  StartPanel();
  ASSERT_TRUE(WaitForOffer());
  EXPECT_EQ(Button("upgrade")->text(), QString::fromUtf8("有新版本,点击更新"));
  // The offer carries the image as served: 5003 bytes, the size given to Image.
  EXPECT_EQ(panelCard->Offer().Image().size(), 5003u);

  // The confirmation box is answered with Ok. Answered() is checked right after the click, so the
  // box opens while the click is handled.
  MessageBoxAnswer answer(QMessageBox::Ok);
  QTest::mouseClick(Button("upgrade"), Qt::LeftButton);
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(answer.Title(), QString::fromUtf8("更新提醒"));
  EXPECT_EQ(answer.Text(), QString::fromUtf8("改善内容：修复噪音\n当前版本：1.0.4\n新的版本：1.0.5\n"
                                             "更新过程中请保持Ventra连接电脑\n是否需要更新？"));
  // Once the card's battery report was waited for (this card sends none).
  EXPECT_TRUE(WaitUntil([this] { return !Control("mode.0")->isEnabled(); }));
  // The upgrade control stays disabled while the write runs, so a second click cannot start
  // another write.
  EXPECT_FALSE(Control("upgrade")->isEnabled());

  // The wait is 30 s, well above the default, because the whole image is written block by block.
  ASSERT_TRUE(WaitUntil([this] { return Text("percent") == QString::fromUtf8("写入完成，更新成功"); }, 30000));
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.FirmwareImage(); }), *config.firmware);
  // The bar is only required to reach 99, not exactly 100.
  EXPECT_GE(static_cast<QProgressBar*>(Control("progress"))->value(), 99);
  // After success the button shows the offer text again, so the offer is still held.
  EXPECT_EQ(Button("upgrade")->text(), QString::fromUtf8("有新版本,点击更新"));
}

// An offer whose texts hold markup: the box shows the markup as it came, no link, no heading,
// and the image's digest in its details.
TEST_F(PanelUpdateTest, TheServicesTextsAreShownAsPlainText) {
  service::VersionConfig config;
  config.firmware = Image(2000);
  config.description = "<h1>signed</h1><a href=\"file:///etc/passwd\">details</a>";
  ASSERT_NO_FATAL_FAILURE(StartOffered(config));
  MessageBoxAnswer answer(QMessageBox::Cancel);
  QTest::mouseClick(Button("upgrade"), Qt::LeftButton);
  ASSERT_TRUE(answer.Answered());
  // The box is plain text, so the tags in the description reach the user as characters rather than
  // being rendered.
  EXPECT_EQ(answer.Format(), Qt::PlainText);
  EXPECT_EQ(answer.Text(), QString::fromUtf8("改善内容：<h1>signed</h1><a href=\"file:///etc/passwd\">details</a>\n"
                                             "当前版本：1.0.4\n新的版本：1.0.5\n"
                                             "更新过程中请保持Ventra连接电脑\n是否需要更新？"));
  const auto& image = *config.firmware;
  // The details line is "SHA-256: " followed by ImageSha256 of the exact bytes that were offered.
  EXPECT_EQ(answer.Details(), QStringLiteral("SHA-256: ") + QString::fromStdString(ImageSha256(image)));
}

// One battery row: what the card reports, how soon it reports, and whether the window refuses the
// write.
struct BatteryCase {
  const char* name;
  int raw;  // hundredths of a volt; negative: the card never reports
  const char* refusal;  // the box's text; none: the image is written
  int intervalMs = 20;  // between the card's reports; the first one comes this long after the link is up
  bool clickAtOnce = false;  // the upgrade is clicked as soon as it is offered, maybe before any report
};

class PanelBatteryTest : public PanelUpdateTest, public testing::WithParamInterface<BatteryCase> {};

// Below 3.60 V the write does not start: a box says so and the offer stays as it was.
TEST_P(PanelBatteryTest, ALowBatteryKeepsTheWriteFromStarting) {
  service::VersionConfig config;
  config.firmware = Image(500);
  sim::CardConfig cardConfig;
  // A negative raw leaves the card config at its defaults, so no battery report is ever sent and
  // the write goes ahead.
  if (GetParam().raw >= 0) {
    cardConfig.batteryInterval = std::chrono::milliseconds(GetParam().intervalMs);
    cardConfig.batteryRaw = static_cast<std::uint16_t>(GetParam().raw);
  }
  ASSERT_NO_FATAL_FAILURE(StartOffered(config, cardConfig));
  // Unless the click comes at once, the test first waits for the report to show. This proves the
  // window read it before the click.
  if (GetParam().raw >= 0 && !GetParam().clickAtOnce) {
    ASSERT_TRUE(WaitUntil([this] { return !Text("battery").isEmpty(); }));
    // The shown voltage is raw split into volts and hundredths: 352 gives 352/100 = 3 and 352%100
    // = 52, so "3.52 V". A raw of 0 gives "0.00 V".
    EXPECT_EQ(Text("battery"), QString::asprintf("%d.%02d V", GetParam().raw / 100, GetParam().raw % 100));
  }
  MessageBoxAnswer confirm(QMessageBox::Ok);
  QTest::mouseClick(Button("upgrade"), Qt::LeftButton);
  ASSERT_TRUE(confirm.Answered());
  // A null refusal means the write must end in success: at exactly 3.60 V, and when no report ever
  // comes.
  if (GetParam().refusal == nullptr) {
    ASSERT_TRUE(WaitUntil([this] { return Text("percent") == QString::fromUtf8("写入完成，更新成功"); }, 30000));
    return;
  }
  // The refusal box opens after the confirmation box, so its answer is set up only once the first
  // box was answered.
  MessageBoxAnswer refusal(QMessageBox::Ok);
  ASSERT_TRUE(WaitUntil([&refusal] { return refusal.Answered(); }));
  EXPECT_EQ(refusal.Title(), QString::fromUtf8("更新提醒"));
  EXPECT_EQ(refusal.Text(), QString::fromUtf8(GetParam().refusal));
  EXPECT_TRUE(Control("upgrade")->isEnabled());
  // A refusal must leave the card without any update start command.
  EXPECT_TRUE(Commands(opcode::kUpdateStart).empty());
}

// Each case is named after its row. LowAndNotYetReported clicks before the first 300 ms report,
// and the refusal is still expected.
INSTANTIATE_TEST_SUITE_P(PanelUpdateTest, PanelBatteryTest,
                         testing::Values(BatteryCase{"Low", 352, "电池电量低（3.52 V），请先充电再更新固件"},
                                         BatteryCase{"Zero", 0, "电池电量低（0.00 V），请先充电再更新固件"},
                                         BatteryCase{"LowAndNotYetReported", 350, "电池电量低（3.50 V），请先充电再更新固件",
                                                     300, true},
                                         BatteryCase{"AtTheThreshold", 360, nullptr},
                                         BatteryCase{"NotReported", -1, nullptr}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PanelUpdateTest, CancellingKeepsTheOfferAndSendsNothing) {
  service::VersionConfig config;
  config.firmware = Image(2000);
  StartService(config);
  StartPanel();
  ASSERT_TRUE(WaitForOffer());

  MessageBoxAnswer answer(QMessageBox::Cancel);
  QTest::mouseClick(Button("upgrade"), Qt::LeftButton);
  ASSERT_TRUE(answer.Answered());
  // The 50 ms pause gives any stray command time to reach the card before the check that none was
  // sent.
  QTest::qWait(50);
  EXPECT_TRUE(Control("upgrade")->isEnabled());
  EXPECT_TRUE(Control("mode.0")->isEnabled());
  EXPECT_TRUE(Commands(opcode::kUpdateStart).empty());
}

TEST_F(PanelUpdateTest, RemovalDropsTheOffer) {
  service::VersionConfig config;
  config.firmware = Image(2000);
  StartService(config);
  StartPanel();
  ASSERT_TRUE(WaitForOffer());
  // Unplugging must clear the offer as well as disable the controls.
  card->Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !Control("mode.0")->isEnabled(); }));
  EXPECT_EQ(panelCard->Offer().Image().size(), 0u);
  EXPECT_EQ(Button("upgrade")->text(), QString::fromUtf8("无新版本"));
  EXPECT_FALSE(Control("upgrade")->isEnabled());
}

TEST_F(PanelUpdateTest, ACardPulledOutMidWriteStartsAfreshWhenItComesBack) {
  service::VersionConfig config;
  // The largest allowed image keeps the write running long enough to pull the card out partway.
  config.firmware = Image(kMaxImageBytes);
  StartService(config);
  StartPanel();
  ASSERT_TRUE(WaitForOffer());
  // FlashOffer is called directly, so no confirmation box is shown.
  panelCard->FlashOffer({});
  auto* progress = static_cast<QProgressBar*>(Control("progress"));
  // A bar at 5 or more shows that blocks are being sent when the card is pulled.
  ASSERT_TRUE(WaitUntil([progress] { return progress->value() >= 5; }));

  card->Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !dialog->Connected(); }));
  EXPECT_EQ(progress->value(), 0);
  EXPECT_EQ(Text("percent"), QStringLiteral("0%"));
  EXPECT_EQ(State().step, kStepIdle);
  // The card must not report a completed update after a write that was cut off.
  EXPECT_FALSE(card->With([](sim::VirtualCard& c) { return c.UpdateCompleted(); }));

  card->Plug();
  ASSERT_TRUE(WaitForRecords());
  EXPECT_EQ(progress->value(), 0);
  // Block counts taken 100 ms apart must match: the returned card does not resume the old write by
  // itself.
  const auto blocks = card->With([](sim::VirtualCard& c) { return c.BlocksReceived(); });
  QTest::qWait(100);
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.BlocksReceived(); }), blocks);
}

TEST_F(PanelUpdateTest, AConfirmationBeforeTheImageWasSentIsNoSuccess) {
  service::VersionConfig config;
  config.firmware = Image(500);
  StartService(config);
  StartPanel();
  ASSERT_TRUE(WaitForOffer());
  // The card confirms the image once at update start, before any block was written.
  card->With([](sim::VirtualCard& c) { c.faults.confirmAtStart.times = 1; });
  panelCard->FlashOffer({});
  // The window must trace that the confirmation came too early exactly once, and must not show
  // success.
  ASSERT_TRUE(WaitUntil([this] { return trace.Count("the card confirmed an image that was not written whole") == 1; }));
  EXPECT_NE(Text("percent"), QString::fromUtf8("写入完成，更新成功"));
}

// An image of 200 bytes goes in blocks 0..4 at 0, 44, 88, 132 and 176, the last of 24 bytes.
struct WriteFaultCase {
  const char* name;
  // Sets faults on the card's fault settings; it is run only after the offer is shown.
  std::function<void(sim::CardFaults&)> arm;
  const char* failure;  // the box's text; none: the write ends well all the same
  std::uint8_t unanswered = 0;  // the command the card leaves unanswered twelve times
};

class PanelWriteFaultTest : public PanelUpdateTest, public testing::WithParamInterface<WriteFaultCase> {
 protected:
  // Waits 40 s, enough for twelve unanswered commands retried once a second. It relies on
  // Image(200) giving the same bytes each time it is called.
  void WaitForSuccess() {
    ASSERT_TRUE(WaitUntil([this] { return Text("percent") == QString::fromUtf8("写入完成，更新成功"); }, 40000));
    EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.FirmwareImage(); }), Image(200));
  }
};

// A wrong answer to a block stops the write before "updateOver" and says what the card answered;
// the card's link stays: it is answered when it synchronises anew, and the offer, written again,
// is confirmed. A card that leaves a command unanswered gets it every second until it answers.
TEST_P(PanelWriteFaultTest, TheWindowTellsAndTheCardIsNeverLeftHalfWritten) {
  const WriteFaultCase& row = GetParam();
  service::VersionConfig config;
  config.firmware = Image(200);
  ASSERT_NO_FATAL_FAILURE(StartOffered(config));
  card->With([&row](sim::VirtualCard& c) { row.arm(c.faults); });
  // Counts taken before the write, so the checks below measure only this write's commands.
  const std::size_t blocks = Commands(opcode::kUpdateBlock).size();
  const std::size_t overs = Commands(opcode::kUpdateOver).size();
  panelCard->FlashOffer({});
  if (row.failure == nullptr) {
    // Unanswered rows must show the retry status at least once before they succeed.
    ASSERT_TRUE(WaitUntil([this] { return Text("status") == QString::fromUtf8("声卡没有应答，正在重试…"); }, 20000));
    ASSERT_NO_FATAL_FAILURE(WaitForSuccess());
    EXPECT_EQ(Text("status"), QString::fromUtf8("OrovalVentra声卡连接"));
    // A dropped block is sent twelve extra times, so 5 + 12 = 17 block commands. A dropped
    // updateOver gives 1 + 12 = 13.
    const std::size_t extraBlocks = row.unanswered == opcode::kUpdateBlock ? 12 : 0;
    const std::size_t extraOvers = row.unanswered == opcode::kUpdateOver ? 12 : 0;
    EXPECT_EQ(Commands(opcode::kUpdateBlock).size() - blocks, 5 + extraBlocks);
    EXPECT_EQ(Commands(opcode::kUpdateOver).size() - overs, 1 + extraOvers);
    return;
  }
  MessageBoxAnswer failure(QMessageBox::Ok);
  ASSERT_TRUE(WaitUntil([&failure] { return failure.Answered(); }));
  EXPECT_EQ(failure.Title(), QStringLiteral("Error"));
  EXPECT_EQ(failure.Text(), QString::fromUtf8(row.failure));
  EXPECT_EQ(Text("status"), QString::fromUtf8("固件写入失败"));
  // No updateOver is sent after a bad block answer, so the card never commits the partial image.
  EXPECT_EQ(Commands(opcode::kUpdateOver).size(), overs);
  EXPECT_FALSE(card->With([](sim::VirtualCard& c) { return c.UpdateCompleted(); }));
  EXPECT_TRUE(Control("mode.0")->isEnabled());
  EXPECT_TRUE(Control("upgrade")->isEnabled());

  // The card asks for a fresh sync. The window must answer it with new parameter requests and
  // records. The offer, written again, then succeeds with no protocol violations recorded by the
  // card.
  const std::size_t asked = Commands(opcode::kGetPara).size();
  card->With([](sim::VirtualCard& c) { c.SendSyncRequest(); });
  ASSERT_TRUE(WaitUntil([&] { return Commands(opcode::kGetPara).size() > asked; }));
  ASSERT_TRUE(WaitForRecords());
  panelCard->FlashOffer({});
  ASSERT_NO_FATAL_FAILURE(WaitForSuccess());
  EXPECT_TRUE(card->With([](sim::VirtualCard& c) { return c.Violations(); }).empty());
}

INSTANTIATE_TEST_SUITE_P(
    PanelUpdateTest, PanelWriteFaultTest,
    testing::Values(
        WriteFaultCase{"OffsetOfAMiddleBlock", [](sim::CardFaults& f) { f.moveBlocks = {1, 4, 1}; },
                       "固件写入失败：声卡确认了偏移 40，应为 44；固件未提交，请再点击更新重试"},
        WriteFaultCase{"OffsetOfTheLastBlock", [](sim::CardFaults& f) { f.moveBlocks = {1, 4, 4}; },
                       "固件写入失败：声卡确认了偏移 172，应为 176；固件未提交，请再点击更新重试"},
        WriteFaultCase{"CountOfAMiddleBlock", [](sim::CardFaults& f) { f.overstateBlocks = {1, 1, 1}; },
                       "固件写入失败：声卡在偏移 44 确认了 45 字节，应为 44 字节；固件未提交，请再点击更新重试"},
        WriteFaultCase{"CountOfTheLastBlock", [](sim::CardFaults& f) { f.overstateBlocks = {1, 1, 4}; },
                       "固件写入失败：声卡在偏移 176 确认了 25 字节，应为 24 字节；固件未提交，请再点击更新重试"},
        WriteFaultCase{"ABlockUnansweredTwelveTimes",
                       [](sim::CardFaults& f) { f.dropReply = {12, opcode::kUpdateBlock}; }, nullptr,
                       opcode::kUpdateBlock},
        WriteFaultCase{"UpdateOverUnansweredTwelveTimes",
                       [](sim::CardFaults& f) { f.dropReply = {12, opcode::kUpdateOver}; }, nullptr,
                       opcode::kUpdateOver}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A card that brings its link up again after a write, without leaving, has its controls back
// with its settings, and each parameter reply is dumped.
TEST_F(PanelUpdateTest, ACardThatRelinksAfterAWriteHasItsControlsBack) {
  service::VersionConfig config;
  config.firmware = Image(200);
  ASSERT_NO_FATAL_FAILURE(StartOffered(config));
  panelCard->FlashOffer({});
  ASSERT_TRUE(WaitUntil([this] { return Text("percent") == QString::fromUtf8("写入完成，更新成功"); }, 30000));
  // Right after a confirmed write the device controls are disabled until the card links again.
  EXPECT_FALSE(Control("mode.0")->isEnabled());
  const int dumps = trace.Count("------------(1 start)---------------");
  card->With([](sim::VirtualCard& c) { c.SendSyncRequest(); });
  ASSERT_TRUE(WaitForRecords());
  // Controls that follow a switch may stay disabled according to that switch's value, so they are
  // skipped.
  for (const QWidget* control : DeviceControls()) {
    if (FollowsASwitch(*control)) continue;
    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  }
  // The relink's parameter replies add exactly three dumps.
  EXPECT_EQ(trace.Count("------------(1 start)---------------"), dumps + 3);
}

// The card as the demo runs it restarts into the firmware it confirmed: the window says so while
// it is away, with the bar full, and names the version it reports once it is back.
TEST_F(PanelUpdateTest, AfterAWriteTheRestartAndTheNewVersionAreShown) {
  service::VersionConfig config;
  config.firmware = Image(200);
  StartService(config);
  // The card runs as a separate process on a socket in the test folder. It reports 1.0.5 after the
  // update and takes 1500 ms to restart.
  const std::string socket = folder.Path() + "/sim";
  SimProcess sim({"--socket", socket, "--version-after-update", "1.0.5", "--restart-ms", "1500"});
  // The window is created only once the process prints that it is listening, so the first
  // connection attempt can reach it.
  ASSERT_TRUE(sim.WaitForLine("listening on"));
  MakeWindow(Settings("unix:" + socket));
  dialog->Start();
  dialog->show();
  ASSERT_TRUE(WaitForOffer());
  panelCard->FlashOffer({});
  auto* progress = static_cast<QProgressBar*>(Control("progress"));
  // The card drops its link to restart after confirming the write. The wait is long enough for the
  // write too.
  ASSERT_TRUE(WaitUntil([this] { return !dialog->Connected(); }, 30000));
  EXPECT_EQ(Text("status"), QString::fromUtf8("声卡正在重启，进入新固件…"));
  EXPECT_EQ(progress->value(), 100);
  ASSERT_TRUE(WaitUntil([this] { return Text("status") == QString::fromUtf8("固件已更新到 1.0.5"); }));
  // The reported version is shown as plain text.
  EXPECT_EQ(static_cast<QLabel*>(Control("status"))->textFormat(), Qt::PlainText);
  EXPECT_EQ(progress->value(), 100);
  EXPECT_EQ(Text("percent"), QString::fromUtf8("写入完成，更新成功"));
}

// A card that confirmed a write and is not back once the wait is over is shown as no card.
TEST_F(PanelUpdateTest, ACardNotBackAfterAWriteIsNoCardOnceTheWaitIsOver) {
  service::VersionConfig config;
  config.firmware = Image(200);
  ASSERT_NO_FATAL_FAILURE(StartOffered(config));
  panelCard->FlashOffer({});
  ASSERT_TRUE(WaitUntil([this] { return Text("percent") == QString::fromUtf8("写入完成，更新成功"); }, 30000));
  card->Unplug();
  ASSERT_TRUE(WaitUntil([this] { return !dialog->Connected(); }));
  EXPECT_EQ(Text("status"), QString::fromUtf8("声卡正在重启，进入新固件…"));
  // The no-card status comes only after kRestartWaitMs. Five extra seconds are allowed for
  // polling.
  ASSERT_TRUE(WaitUntil([this] { return Text("status") == QString::fromUtf8("没有找到Oroval声卡"); },
                        panel::PanelWindow::kRestartWaitMs + 5000));
  EXPECT_EQ(static_cast<QProgressBar*>(Control("progress"))->value(), 0);
  EXPECT_EQ(Text("percent"), QStringLiteral("0%"));
}

TEST_F(PanelUpdateTest, ANewerPanelIsAnnouncedOnceADay) {
  service::VersionConfig config;
  config.panelVersion = "2.1.0";
  StartService(config);
  // The fixture skips the panel version check unless this is cleared; the box is answered with
  // Cancel.
  skipPanelCheck = false;
  MessageBoxAnswer answer(QMessageBox::Cancel);
  StartPanel();
  ASSERT_TRUE(WaitUntil([&answer] { return answer.Answered(); }));
  EXPECT_EQ(answer.Title(), QString::fromUtf8("新面板提醒"));
  EXPECT_EQ(answer.Format(), Qt::PlainText);
  EXPECT_EQ(answer.Text(), QString::fromUtf8("    Ventra面板有更新的版本(2.1.0)，请到Oroval官网（") +
                               QString::fromStdString(MakerSiteHost()) +
                               QString::fromUtf8("）下载，或找Oroval售后获取。\n    是否去官网下载？"));
  // Today's date is stored under Setting/last_date in the folder's ini file. The default "null" is
  // returned when the key is missing.
  EXPECT_EQ(ReadIniValue(folder.Path() + "/VentraPanel.ini", "Setting", "last_date", "null"), GetTodayText());
}

TEST_F(PanelTest, ClosingHidesBehindTheTrayUntilDoubleClicked) {
  StartPanel();
  ASSERT_TRUE(WaitForRecords());
  // Closing with a tray present only hides the window; the card link stays up.
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_NE(dialog->TrayIcon(), nullptr);
  EXPECT_TRUE(dialog->TrayIcon()->isVisible());
  EXPECT_EQ(dialog->TrayIcon()->toolTip(), QString::fromUtf8("Ventra面板"));
  EXPECT_FALSE(dialog->TrayIcon()->icon().isNull());
  EXPECT_TRUE(dialog->Connected());

  // The activation signal is emitted directly in place of a real double click on the icon.
  emit dialog->TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->TrayIcon()->isVisible());

  bool finished = false;
  QObject::connect(dialog.get(), &panel::PanelWindow::finished, [&finished] { finished = true; });
  dialog->close();
  // Triggering the tray menu's close action, rather than closing the window, is what ends the
  // window.
  for (QAction* action : dialog->TrayIcon()->contextMenu()->actions()) {
    if (action->text() == QString::fromUtf8("关闭")) action->trigger();
  }
  EXPECT_TRUE(finished);
}

TEST_F(PanelTest, WithoutATrayClosingEndsTheProgram) {
  // With no tray, closing finishes the window and no tray icon is ever made.
  trayAvailable = false;
  StartPanel();
  bool finished = false;
  QObject::connect(dialog.get(), &panel::PanelWindow::finished, [&finished] { finished = true; });
  dialog->close();
  EXPECT_TRUE(finished);
  EXPECT_EQ(dialog->TrayIcon(), nullptr);
}

}  // namespace
}  // namespace t6::test
