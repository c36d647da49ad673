// The scenarios every front of the card shares, run through both of t6ctl's paths: holding the
// card itself, and through a running t6panel (offscreen, on a private session bus) that holds it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ctl/panel_bus.h"
#include "support/bus_config.h"
#include "support/ctl_run.h"
#include "support/hid_card_socket.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

using namespace std::chrono_literals;

enum class Path { kHeld, kThroughPanel };

// Sets an environment variable for this process and the programs it starts, as long as it lives.
class Environment {
 public:
  void Set(const char* name, const std::string& value) {
    names_.push_back(name);
    ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    for (const char* name : names_) ::unsetenv(name);
  }

 private:
  std::vector<const char*> names_;
};

class CtlPaths : public testing::TestWithParam<Path> {
 protected:
  // The virtual card, and with the panel path a panel that shows its settings.
  void StartCard(std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--socket", Socket()});
    sim_ = std::make_unique<SimProcess>(options);
    ASSERT_TRUE(sim_->WaitForLine("listening on"));
    if (GetParam() == Path::kThroughPanel) StartPanel();
  }

  std::string Socket() const { return folder_.Path() + "/card"; }

  void StartPanel() {
    const std::string socket = folder_.Path() + "/bus";
    std::ofstream(folder_.Path() + "/bus.conf") << PrivateBusConfig(socket);
    bus_ = std::make_unique<ChildProcess>(
        DBUS_DAEMON_PATH, std::vector<std::string>{"--config-file=" + folder_.Path() + "/bus.conf", "--nofork", "--nopidfile"});
    std::filesystem::create_directories(folder_.Path() + "/run");
    ::chmod((folder_.Path() + "/run").c_str(), 0700);
    environment_.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
    environment_.Set("QT_QPA_PLATFORM", "offscreen");
    environment_.Set("XDG_RUNTIME_DIR", folder_.Path() + "/run");
    environment_.Set("XDG_CONFIG_HOME", folder_.Path() + "/config");
    environment_.Set("T6_VERSION_SERVICE_URL", "http://127.0.0.1:9/");
#ifdef T6PANEL_PATH
    panel_ = std::make_unique<ChildProcess>(T6PANEL_PATH, std::vector<std::string>{"--device", "unix:" + Socket()});
#endif
    const auto end = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      const auto panel = ctl::PanelBus::Connect();
      if (panel && panel->State().connected && !panel->State().settings.empty()) return;
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the panel did not serve the card";
      std::this_thread::sleep_for(50ms);
    }
  }

  std::unique_ptr<ChildProcess> StartCtl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--device", "unix:" + Socket(), "--timeout", "5"});
    return std::make_unique<ChildProcess>(T6CTL_PATH, arguments);
  }

  static CtlRun Finish(ChildProcess& ctl) {
    CtlRun run;
    run.errors = ctl.ErrorText();
    run.status = ctl.WaitForExit().value_or(-1);
    run.output = ctl.Output();
    return run;
  }

  CtlRun Ctl(std::vector<std::string> arguments) { return Finish(*StartCtl(std::move(arguments))); }

  std::string Image(std::size_t length) {
    const std::string path = folder_.Path() + "/image.bin";
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 29 + 3);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // How many times the card said its settings record changed, once it has ended.
  int SettingsChanges() {
    sim_->Signal(SIGTERM);
    sim_->WaitForExit();
    int count = 0;
    for (const std::string& line : sim_->ErrorLines()) count += line.find("the advanced record now holds") != std::string::npos;
    return count;
  }

  TempFolder folder_;
  Environment environment_;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> panel_;
};

// Two programs set at once, on a card that takes 20 ms a report: each change reaches the card
// whole, one record at a time, the second program waiting for the first.
TEST_P(CtlPaths, TwoSetsAtOnceLoseNothing) {
  StartCard({"--report-delay-ms", "20"});
  for (int round = 0; round < 3; ++round) {
    const std::string mic = "micVol=" + std::to_string(round + 1);
    const std::string monitor = "monitorVol=" + std::to_string(round + 5);
    const auto first = StartCtl({"set", mic});
    const auto second = StartCtl({"set", monitor});
    const CtlRun one = Finish(*first);
    const CtlRun two = Finish(*second);
    ASSERT_EQ(one.status, 0) << one.errors;
    ASSERT_EQ(two.status, 0) << two.errors;
    const CtlRun get = Ctl({"get", "micVol", "monitorVol"});
    EXPECT_EQ(get.output, mic + "\n" + monitor + "\n") << round << get.errors;
  }
}

// The card first reports its battery 300 ms into the link, at 3.50 V.
TEST_P(CtlPaths, ABatteryBelowTheFloorRefusesAWrite) {
  StartCard({"--battery-interval-ms", "300", "--battery-raw", "350"});
  if (GetParam() == Path::kThroughPanel) {
    ASSERT_EQ(Ctl({"battery"}).status, 0) << "the panel has heard the battery";
  }
  const CtlRun run = Ctl({"flash", "--yes", Image(1000)});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("battery low (3.50 V): charge the card before writing firmware"), std::string::npos)
      << run.errors;
  EXPECT_EQ(run.output.find("firmware written"), std::string::npos) << run.output;
}

// A card that answers its settings with the reverb record alone: a field of the settings record
// is refused and the card is sent nothing.
TEST_P(CtlPaths, AFieldOfAnUnreportedRecordIsRefusedWithNothingSent) {
  StartCard({"--parameter-reply", "0x82"});
  const CtlRun run = Ctl({"set", "micVol=7"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("did not report"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("nothing was sent"), std::string::npos) << run.errors;
  EXPECT_EQ(SettingsChanges(), 0);
}

TEST_P(CtlPaths, WatchSeesAnotherProgramsChange) {
  if (GetParam() == Path::kHeld) GTEST_SKIP() << "a program that holds the card keeps every other one from it";
  StartCard();
  auto watch = StartCtl({"watch", "--json"});
  std::this_thread::sleep_for(300ms);  // following the panel before the change
  ASSERT_EQ(Ctl({"set", "recordVol=2"}).status, 0);
  std::this_thread::sleep_for(300ms);
  watch->Signal(SIGTERM);
  const CtlRun watched = Finish(*watch);
  EXPECT_NE(watched.output.find("{\"settings\": {\"recordVol\": 2}}\n"), std::string::npos) << watched.output;
}

std::string PathName(const testing::TestParamInfo<Path>& row) {
  return row.param == Path::kHeld ? "HoldingTheCard" : "ThroughThePanel";
}

#ifdef T6PANEL_PATH
constexpr Path kPaths[] = {Path::kHeld, Path::kThroughPanel};
#else
constexpr Path kPaths[] = {Path::kHeld};
#endif
INSTANTIATE_TEST_SUITE_P(Paths, CtlPaths, testing::ValuesIn(kPaths), PathName);

}  // namespace
}  // namespace t6::test
