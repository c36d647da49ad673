// t6ctl beside the running panel, as a user runs it from a script: a real t6ctl process reaches
// the card through the panel on a private session bus, and the window keeps up with it.
#include <QMessageBox>
#include <QSlider>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "core/model/params.h"
#include "panel/bus/card_bus_service.h"
#include "panel/support/panel_fixture.h"
#include "panel/support/message_box_answer.h"
#include "panel/support/session_bus.h"
#include "sim/service/version_service.h"
#include "support/ctl_run.h"
#include "support/table_fields.h"
#include "support/test_image.h"

namespace t6::test {
namespace {

class CtlThroughPanel : public PanelTest, public CtlRunner {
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

  std::string CtlDevice() const override { return servedAddress; }

  // The window's event loop runs while t6ctl works, as the panel's would.
  std::optional<int> WaitForEnd(ChildProcess& ctl) override {
    std::optional<int> status;
    WaitUntil([&] { return (status = ctl.ExitStatusNow()).has_value(); }, 3 * kHangLimitMs);
    return status;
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
  EXPECT_EQ(Slider("monitorVol")->value(), 9) << "the window shows the script's change";
  EXPECT_EQ(Slider("micVol")->value(), 0);

  Slider("musicVol")->setValue(4);  // the accompaniment, moved by the user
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
  EXPECT_EQ(LineCount(get.output), FieldsKnownTo(104)) << "every field of the card's firmware, 1.0.4";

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

  const CtlRun flash = Ctl({"flash", ImageFile(folder.Path() + "/image.bin", 3000), "--yes"});
  EXPECT_EQ(flash.status, 0) << flash.errors;
  EXPECT_EQ(flash.output, "firmware written: 3000 bytes\n");
}

// A panel given its card's address: t6ctl without --device, or with that address, reaches the
// card through it (one that held the card beside the panel would wait for the panel's lock and
// fail); another card's address is held by t6ctl itself. Once the card is gone, a command without
// --device says so through the panel.
TEST_F(CtlThroughPanel, WithoutADeviceOrWithThePanelsTheCommandsGoThroughThePanel) {
  card = std::make_unique<SocketCard>(folder.Path() + "/card");
  StartServedPanel(card->Address());
  SocketCard other(folder.Path() + "/other");
  const struct {
    std::vector<std::string> device;
    int micVol;
    SocketCard* reached;
  } cases[] = {
      {{}, 3, card.get()},
      {{"--device", card->Address()}, 7, card.get()},
      {{"--device", other.Address()}, 8, &other},
  };
  for (const auto& row : cases) {
    std::vector<std::string> arguments = row.device;
    arguments.insert(arguments.end(), {"--timeout", "2", "set", "micVol=" + std::to_string(row.micVol)});
    ChildProcess ctl(T6CTL_PATH, arguments);
    const CtlRun set = Finish(ctl);
    EXPECT_EQ(set.status, 0) << set.errors;
    EXPECT_EQ(row.reached->With([](sim::VirtualCard& c) { return c.Advanced().micVol; }), row.micVol);
  }
  EXPECT_EQ(Slider("micVol")->value(), 7) << "the window shows what reached the panel's card";
  ChildProcess get(T6CTL_PATH, {"get", "micVol"});
  EXPECT_EQ(Finish(get).output, "micVol=7\n");

  card.reset();
  ASSERT_TRUE(WaitUntil([this] { return !dialog->Connected(); }));
  ChildProcess none(T6CTL_PATH, {"--timeout", "2", "get"});
  const CtlRun refused = Finish(none);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.errors, "t6ctl: no card: the panel that runs has none connected\n");
}

// A panel that searched holds the card it found: --device naming that card goes through the
// panel, and list shows it once, as the panel's, held by the panel.
TEST_F(CtlThroughPanel, TheCardThePanelFoundIsReachedAndListedByItsAddress) {
  card = std::make_unique<SocketCard>(folder.Path() + "/card");
  // The panel's search finds this card, as it would a hidraw node.
  openCard = [address = card->Address()](const std::string&, TraceSink& sink) { return OpenCardAt(address, sink); };
  StartServedPanel("");
  ChildProcess set(T6CTL_PATH, {"--device", card->Address(), "--timeout", "2", "set", "micVol=2"});
  const CtlRun changed = Finish(set);
  EXPECT_EQ(changed.status, 0) << changed.errors;
  EXPECT_EQ(Slider("micVol")->value(), 2);

  const std::string line = card->Address() + ": (the panel's card) Ventra t6, serial T6A0001, firmware 1.0.4 held by PID " +
                           std::to_string(::getpid()) + " (";
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"list"}, {"list", card->Address()}}) {
    ChildProcess list(T6CTL_PATH, arguments);
    const CtlRun listed = Finish(list);
    EXPECT_EQ(listed.status, 0) << listed.errors;
    EXPECT_TRUE(listed.output.starts_with(line)) << listed.output;
    EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 1) << listed.output;
  }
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
  EXPECT_EQ(Slider("monitorVol")->value(), 2) << "the window shows the profile's value";
  EXPECT_EQ(Ctl({"get", "monitor-volume", "reverb-volume", "--english"}).output, "monitor-volume=2\nreverb-volume=4\n");
  EXPECT_EQ(Ctl({"apply", profile}).status, 0) << "an equal profile";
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
  ASSERT_TRUE(WaitUntil([this] { return Control("upgrade")->isEnabled(); }));

  MessageBoxAnswer confirm(QMessageBox::Ok);
  QTest::mouseClick(Button("upgrade"), Qt::LeftButton);
  ASSERT_TRUE(confirm.Answered());
  ASSERT_TRUE(WaitUntil([this] { return Text("percent") == QString::fromUtf8("写入完成，更新成功"); }));
  ASSERT_TRUE(WaitUntil([this] { return !dialog->Connected(); })) << "the card restarts";
  EXPECT_FALSE(Control("mode.0")->isEnabled());
  ASSERT_TRUE(WaitForRecords()) << "the card is found again";
  for (const char* name : {"mode.0", "monitorVol", "preset.0", "texiaoIdx[0]", "effectSwitch"}) {
    EXPECT_TRUE(Control(name)->isEnabled()) << name;
  }
  EXPECT_EQ(Text("status"), QString::fromUtf8("固件已更新到 1.0.5"));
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
  EXPECT_EQ(Button("upgrade")->text(), QString::fromUtf8("无新版本"));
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
