#pragma once

// t6ctl run through both of its paths: holding the card itself, and through a running t6panel
// (offscreen, on a private session bus) that holds it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ctl/panel/panel_bus.h"
#include "support/bus_config.h"
#include "support/ctl_run.h"
#include "support/hid_card_socket.h"
#include "support/sim_process.h"
#include "support/test_image.h"

namespace t6::test {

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

class CtlPaths : public testing::TestWithParam<Path>, public CtlRunner {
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

  std::string CtlDevice() const override { return "unix:" + Socket(); }

  std::string ImagePath(std::size_t length) { return ImageFile(folder_.Path() + "/image.bin", length); }

  // The settings records the card held, in order, as it said after each change; once it has ended.
  std::vector<std::vector<int>> SettingsRecordsHeld() {
    sim_->Signal(SIGTERM);
    sim_->WaitForExit();
    std::vector<std::vector<int>> records;
    const std::string said = "the advanced record now holds ";
    for (const std::string& line : sim_->ErrorLines()) {
      const auto at = line.find(said);
      if (at == std::string::npos) continue;
      std::istringstream bytes(line.substr(at + said.size()));
      records.emplace_back();
      for (std::string byte; bytes >> byte;) records.back().push_back(std::stoi(byte, nullptr, 16));
    }
    return records;
  }

  TempFolder folder_;
  Environment environment_;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> panel_;
};

inline std::string PathName(const testing::TestParamInfo<Path>& row) {
  return row.param == Path::kHeld ? "HoldingTheCard" : "ThroughThePanel";
}

#ifdef T6PANEL_PATH
inline constexpr Path kPaths[] = {Path::kHeld, Path::kThroughPanel};
#else
inline constexpr Path kPaths[] = {Path::kHeld};
#endif

}  // namespace t6::test
