#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/hid_card_socket.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

// The program with a runtime and a settings folder of its own, no card, and no version service.
class PanelProgram {
 public:
  explicit PanelProgram(const std::string& folder, std::vector<std::string> arguments = {}) {
    const std::pair<const char*, std::string> environment[] = {
        {"XDG_RUNTIME_DIR", folder},
        {"XDG_CONFIG_HOME", folder},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"T6_VERSION_SERVICE_URL", "http://127.0.0.1:1/admin/appios"}};
    std::vector<std::optional<std::string>> saved;
    for (const auto& [name, value] : environment) {
      const char* old = ::getenv(name);
      saved.push_back(old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name, value.c_str(), 1);
    }
    arguments.insert(arguments.begin(), {"--device", "unix:" + folder + "/no-card"});
    process = std::make_unique<ChildProcess>(T6PANEL_PATH, arguments);
    // The child has its own copy; the tests in this process keep theirs.
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (saved[i]) {
        ::setenv(environment[i].first, saved[i]->c_str(), 1);
      } else {
        ::unsetenv(environment[i].first);
      }
    }
  }
  std::unique_ptr<ChildProcess> process;
};

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < kHangLimitMs / 10; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string InstanceSocket(const std::string& folder) {
  return folder + "/t6panel-" + std::to_string(::getuid()) + ".instance";
}

TEST(PanelProgram, ASecondStartHandsOverToTheFirstAndEnds) {
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  PanelProgram first(folder.Path());
  ASSERT_TRUE(WaitForFile(InstanceSocket(folder.Path())));

  PanelProgram second(folder.Path());
  EXPECT_EQ(second.process->WaitForExit(), 0);

  // Another user's, or another session's, runtime folder is another panel.
  TempFolder other;
  ::chmod(other.Path().c_str(), 0700);
  PanelProgram third(other.Path());
  EXPECT_TRUE(WaitForFile(InstanceSocket(other.Path())));
}

TEST(PanelProgram, RefusesBadArguments) {
  TempFolder folder;
  PanelProgram bad(folder.Path(), {"--colour", "red"});
  EXPECT_EQ(bad.process->WaitForExit(), 2);
  PanelProgram badAddress(folder.Path(), {"--device", "tcp:1.2.3.4"});
  EXPECT_EQ(badAddress.process->WaitForExit(), 2);
}

}  // namespace
}  // namespace t6::test
