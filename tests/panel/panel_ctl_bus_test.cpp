// t6ctl beside the running panel, as a user runs it from a script: a real t6ctl process reaches
// the card through the panel on a private session bus, and the window keeps up with it.
#include <QMessageBox>
#include <QSlider>

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>

#include "core/model/params.h"
#include "panel/window/control_ids.h"
#include "panel/bus/card_bus_service.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/message_box_answer.h"
#include "panel/support/session_bus.h"
#include "sim/service/version_service.h"
#include "support/ctl_run.h"

namespace t6::test {
namespace {

class CtlThroughPanel : public PanelTest {
 protected:
  void SetUp() override { ASSERT_TRUE(bus.Running()); }

  void Serve() {
    QString error;
    service = ServeCard(bus.Connect(QStringLiteral("panel")), error);
    ASSERT_TRUE(service) << error.toStdString();
  }

  // The window against a card, served on the bus, with the card's settings shown.
  void StartServedPanel(const std::string& address) {
    MakeWindow(Settings(address));
    dialog->Start();
    dialog->show();
    Serve();
    ASSERT_TRUE(WaitForRecords());
  }

  // t6ctl is started, and the window's event loop runs while it works, as the panel's would.
  std::unique_ptr<ChildProcess> StartCtl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--device", servedAddress, "--timeout", "5"});
    return std::make_unique<ChildProcess>(T6CTL_PATH, arguments);
  }

  static CtlRun Finish(ChildProcess& ctl) {
    CtlRun run;
    std::optional<int> status;
    WaitUntil([&] { return (status = ctl.ExitStatusNow()).has_value(); }, 3 * kHangLimitMs);
    run.status = status.value_or(-1);
    run.output = ctl.Output();
    run.errors = ctl.ErrorText();
    return run;
  }

  CtlRun Ctl(std::vector<std::string> arguments) { return Finish(*StartCtl(std::move(arguments))); }

  std::string WriteImage(std::size_t length) {
    const std::string path = folder.Path() + "/image.bin";
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 29 + 3);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  PrivateSessionBus bus;
  std::unique_ptr<panel::bus::CardBusService> service;
};

// The newcomer's case: a script changes two volumes while the window is open, then the user moves
// a third; the card keeps all three and the window shows them.
TEST_F(CtlThroughPanel, AScriptsChangeIsNeitherUndoneNorHidden) {
  StartPanel();
  Serve();
  ASSERT_TRUE(WaitForRecords());
  const CtlRun set = Ctl({"set", "monitorVol=9", "micVol=0"});
  ASSERT_EQ(set.status, 0) << set.errors;
  EXPECT_EQ(Slider(panel::kVolumeIds[0])->value(), 9) << "the window shows the script's change";
  EXPECT_EQ(Slider(panel::kVolumeIds[1])->value(), 0);

  Slider(panel::kVolumeIds[2])->setValue(4);  // the accompaniment, moved by the user
  ASSERT_TRUE(WaitUntil([this] { return card->With([](sim::VirtualCard& c) { return c.Advanced().musicVol; }) == 4; }));
  const AdvancedParams held = card->With([](sim::VirtualCard& c) { return c.Advanced(); });
  EXPECT_EQ(held.monitorVol, 9);
  EXPECT_EQ(held.micVol, 0);
  EXPECT_EQ(held.musicVol, 4);
}

TEST_F(CtlThroughPanel, AnswersAsTheCardItselfWould) {
  sim::CardConfig config;
  config.advanced.micVol = 6;
  StartPanel(config);
  Serve();
  ASSERT_TRUE(WaitForRecords());

  const CtlRun info = Ctl({"info"});
  EXPECT_EQ(info.status, 0) << info.errors;
  EXPECT_EQ(info.output, "name: Ventra t6\nmodel: t6\nmanufacturer: Oroval\nserial: T6A0001\nfirmware: 1.0.4\nhardware: 1.0\n");
  const CtlRun get = Ctl({"get"});
  EXPECT_EQ(get.status, 0) << get.errors;
  EXPECT_TRUE(get.output.starts_with("rebvol=")) << get.output;
  EXPECT_NE(get.output.find("\nmicVol=6\n"), std::string::npos) << get.output;
  EXPECT_EQ(std::count(get.output.begin(), get.output.end(), '\n'), 31) << "every field, in record order";

  struct Refusal {
    std::vector<std::string> command;
    int status;
    const char* error;
  };
  const Refusal refusals[] = {
      {{"set", "micVol=10"}, 2, "the range is 0..9"},  // refused before the bus is asked
      {{"play", "0"}, 2, "expected one effect number"},
  };
  for (const Refusal& refusal : refusals) {
    const CtlRun run = Ctl(refusal.command);
    EXPECT_EQ(run.status, refusal.status) << refusal.command[1];
    EXPECT_NE(run.errors.find(refusal.error), std::string::npos) << run.errors;
  }

  const CtlRun flash = Ctl({"flash", WriteImage(3000), "--yes"});
  EXPECT_EQ(flash.status, 0) << flash.errors;
  EXPECT_EQ(flash.output, "firmware written: 3000 bytes\n");
}

// A profile saved and put back through the panel, named by aliases; the window shows the result.
TEST_F(CtlThroughPanel, AProfileGoesBackThroughThePanel) {
  StartPanel();
  Serve();
  ASSERT_TRUE(WaitForRecords());
  const std::string profile = folder.Path() + "/profile.json";
  ASSERT_EQ(Ctl({"set", "monitor-volume=2", "rebvol=4"}).status, 0);
  const CtlRun saved = Ctl({"save", profile, "--english"});
  ASSERT_EQ(saved.status, 0) << saved.errors;
  ASSERT_EQ(Ctl({"set", "monitorVol=7", "rebvol=9"}).status, 0);
  const CtlRun applied = Ctl({"apply", profile});
  EXPECT_EQ(applied.status, 0) << applied.errors;
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.Advanced().monitorVol; }), 2);
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.Reverb().rebvol; }), 4);
  EXPECT_EQ(Slider(panel::kVolumeIds[0])->value(), 2) << "the window shows the profile's value";
  EXPECT_EQ(Ctl({"get", "monitor-volume", "reverb-volume", "--english"}).output, "monitor-volume=2\nreverb-volume=4\n");
  EXPECT_EQ(Ctl({"apply", profile}).status, 0) << "an equal profile";
}

TEST_F(CtlThroughPanel, FieldsTheCardDidNotReportAreRefusedAsWithoutThePanel) {
  sim::CardConfig config;
  config.parameterReply = sim::ParameterReply::ReverbOnly;
  StartPanel(config);
  Serve();
  ASSERT_TRUE(WaitUntil([this] { return State().received != RecordSet{}; }));
  const CtlRun set = Ctl({"set", "micVol=7"});
  EXPECT_EQ(set.status, 1) << set.errors;
  EXPECT_NE(set.errors.find("did not report"), std::string::npos) << set.errors;
  EXPECT_EQ(card->With([](sim::VirtualCard& c) { return c.Advanced().micVol; }), sim::CardConfig{}.advanced.micVol);
}

TEST_F(CtlThroughPanel, WatchShowsAnotherProgramsChange) {
  StartPanel();
  Serve();
  ASSERT_TRUE(WaitForRecords());
  auto watch = StartCtl({"watch", "--json"});
  QTest::qWait(300);  // following the panel before the change
  ASSERT_EQ(Ctl({"set", "recordVol=2"}).status, 0);
  QTest::qWait(300);
  watch->Signal(SIGTERM);
  const CtlRun watched = Finish(*watch);
  EXPECT_NE(watched.output.find("{\"settings\": {\"recordVol\": 2}}\n"), std::string::npos) << watched.output;
}

// Two scripts at once through the panel, on a card that takes 20 ms a report: the panel sends one
// record at a time from its own copy, so neither change is lost.
TEST_F(CtlThroughPanel, TwoSetsAtOnceLoseNoChange) {
  SimProcess sim({"--socket", folder.Path() + "/slow-card", "--report-delay-ms", "20"});
  ASSERT_TRUE(sim.WaitForLine("listening on"));
  StartServedPanel("unix:" + folder.Path() + "/slow-card");
  for (int round = 0; round < 20; ++round) {
    const std::string mic = "micVol=" + std::to_string(round % 10);
    const std::string monitor = "monitorVol=" + std::to_string((round + 5) % 10);
    const auto first = StartCtl({"set", mic});
    const auto second = StartCtl({"set", monitor});
    ASSERT_EQ(Finish(*first).status, 0) << round;
    ASSERT_EQ(Finish(*second).status, 0) << round;
    const CtlRun get = Ctl({"get"});
    EXPECT_NE(get.output.find(mic + "\n"), std::string::npos) << round;
    EXPECT_NE(get.output.find(monitor + "\n"), std::string::npos) << round;
  }
  // What the card itself holds, as it says after each change of its settings record.
  ASSERT_TRUE(sim.WaitForLine("the advanced record now holds"));
  sim.Signal(SIGTERM);
  sim.WaitForExit();
  std::string last;
  for (const std::string& line : sim.ErrorLines()) {
    if (line.find("the advanced record now holds ") != std::string::npos) last = line.substr(line.rfind("holds ") + 6);
  }
  std::istringstream bytes(last);
  std::vector<int> record;
  for (std::string byte; bytes >> byte;) record.push_back(std::stoi(byte, nullptr, 16));
  ASSERT_GE(record.size(), 7u) << last;
  EXPECT_EQ(record[offsetof(AdvancedParams, micVol)], 19 % 10);
  EXPECT_EQ(record[offsetof(AdvancedParams, monitorVol)], (19 + 5) % 10);
}

// The demo as a newcomer runs it: the window writes the firmware the service offers, the card
// restarts into it as the hardware does (it goes, and comes back with the new version), the window
// finds it again with every control back, and neither the window nor t6ctl is offered it again.
TEST_F(CtlThroughPanel, AfterTheDemosUpdateTheCardComesBackUpToDate) {
  service::VersionConfig offer;
  offer.firmware = std::vector<std::uint8_t>(3000, 0x3C);
  std::string error;
  const auto versions = service::VersionService::Start(offer, 0, error);
  ASSERT_TRUE(versions) << error;
  serviceUrl = versions->CheckUrl();
  ::setenv("T6_VERSION_SERVICE_URL", serviceUrl.c_str(), 1);
  const std::string socket = folder.Path() + "/demo-card";
  SimProcess sim({"--socket", socket, "--version-after-update", "1.0.5", "--restart-ms", "500"});
  ASSERT_TRUE(sim.WaitForLine("listening on"));
  StartServedPanel("unix:" + socket);
  ASSERT_TRUE(WaitUntil([this] { return Control(panel::IDC_UPGRADE)->isEnabled(); }));

  MessageBoxAnswer confirm(QMessageBox::Ok);
  QTest::mouseClick(Button(panel::IDC_UPGRADE), Qt::LeftButton);
  ASSERT_TRUE(confirm.Answered());
  ASSERT_TRUE(WaitUntil([this] { return Text(panel::IDC_PERCENT) == QString::fromUtf8("写入完成，更新成功"); }));
  ASSERT_TRUE(WaitUntil([this] { return !dialog->Connected(); })) << "the card restarts";
  EXPECT_FALSE(Control(1015)->isEnabled());
  ASSERT_TRUE(WaitForRecords()) << "the card is found again";
  for (const int id : {1015, panel::kVolumeIds[0], panel::kPresetIds[0], 1078, 1086}) {
    EXPECT_TRUE(Control(id)->isEnabled()) << id;
  }
  EXPECT_EQ(Text(panel::IDC_STATUS), QString::fromUtf8("固件已更新到 1.0.5"));
  EXPECT_TRUE(sim.WaitForLine("restarting into the written firmware"));

  const CtlRun info = Ctl({"info"});
  EXPECT_EQ(info.status, 0) << info.errors;
  EXPECT_NE(info.output.find("firmware: 1.0.5\n"), std::string::npos) << info.output;
  const CtlRun check = Ctl({"check-update"});
  ::unsetenv("T6_VERSION_SERVICE_URL");
  EXPECT_EQ(check.status, 0) << check.errors;
  EXPECT_EQ(check.output, "no update\n");
  // The window asked too once the card was back, and was told of nothing newer.
  const auto askedForTheNewVersion = [&versions] {
    int asked = 0;
    for (const auto& request : versions->Requests()) {
      asked += request.body.find("\"softwareVersion\" : \"1.0.5\"") != std::string::npos ? 1 : 0;
    }
    return asked;
  };
  ASSERT_TRUE(WaitUntil([&] { return askedForTheNewVersion() >= 2; }));
  QTest::qWait(100);
  EXPECT_EQ(Button(panel::IDC_UPGRADE)->text(), QString::fromUtf8("无新版本"));
}

// A card whose hardware version is not ASCII ("V2版", sent in GBK): the version service is asked
// with the same bytes by the window, by t6ctl through the window and by t6ctl holding a card.
TEST_F(CtlThroughPanel, TheServiceIsAskedWithTheSameBytesWhoeverAsks) {
  std::string error;
  const auto versions = service::VersionService::Start(service::VersionConfig{}, 0, error);
  ASSERT_TRUE(versions) << error;
  serviceUrl = versions->CheckUrl();
  sim::CardConfig config;
  config.identity[5] = "V2\xB0\xE6";
  card = std::make_unique<SocketCard>(folder.Path() + "/card", config);
  StartServedPanel(card->Address());
  ASSERT_TRUE(WaitUntil([&versions] { return versions->Requests().size() == 1; }));
  SocketCard held(folder.Path() + "/held", config);

  ::setenv("T6_VERSION_SERVICE_URL", serviceUrl.c_str(), 1);
  const CtlRun throughPanel = Ctl({"check-update"});
  ChildProcess direct(T6CTL_PATH, {"--device", held.Address(), "--timeout", "5", "check-update"});
  const CtlRun holding = Finish(direct);
  ::unsetenv("T6_VERSION_SERVICE_URL");
  EXPECT_EQ(throughPanel.status, 0) << throughPanel.errors;
  EXPECT_EQ(holding.status, 0) << holding.errors;
  const auto requests = versions->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].body.find("V2\xe7\x89\x88"), std::string::npos) << requests[0].body;
  EXPECT_EQ(requests[1].body, requests[0].body);
  EXPECT_EQ(requests[2].body, requests[0].body);
}

}  // namespace
}  // namespace t6::test
