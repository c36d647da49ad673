#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "panel/support/session_bus.h"
#include "panel/support/socket_card.h"
#include "panel/support/status_notifier_watcher.h"
#include "panel/support/virtual_display.h"
#include "panel/support/wayland_compositor.h"
#include "support/hid_card_socket.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

// What the probe told of the window, by kind of line.
struct Report {
  std::optional<int> status;
  std::string errors;
  std::vector<std::string> lines;

  std::vector<std::string> Of(const std::string& kind) const {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
      if (line.rfind(kind + " ", 0) == 0) found.push_back(line);
    }
    return found;
  }
  // The numbers of the one line of `kind`.
  std::vector<int> Numbers(const std::string& kind) const {
    const std::vector<std::string> found = Of(kind);
    std::vector<int> numbers;
    if (found.empty()) return numbers;
    std::istringstream words(found.front().substr(kind.size() + 3));
    for (int number = 0; words >> number;) numbers.push_back(number);
    return numbers;
  }
};

// Each program the test starts gets a folder of its own for what it writes, and no version service.
void SetPrivateFolders(const std::string& folder) {
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  ::setenv("T6_VERSION_SERVICE_URL", "http://127.0.0.1:9/absent", 1);
}

Report Probe(const std::string& folder) {
  ChildProcess probe(T6_WINDOW_PROBE_PATH, {folder});
  Report report;
  report.status = probe.WaitForExit();
  report.errors = probe.ErrorText();
  std::istringstream output(probe.Output());
  for (std::string line; std::getline(output, line);) report.lines.push_back(line);
  return report;
}

struct ScaleCase {
  const char* name;
  const char* qtScale;  // QT_SCALE_FACTOR; empty: the compositor's scale alone
  int compositorScale;
};

class ScaledWindow : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    if (!WaylandCompositor::Installed()) GTEST_SKIP() << "weston is not installed";
    ::chmod(folder.Path().c_str(), 0700);
    SetPrivateFolders(folder.Path());
  }
  void TearDown() override { ::unsetenv("QT_SCALE_FACTOR"); }

  Report OnWayland() {
    const WaylandCompositor compositor(GetParam().compositorScale);
    EXPECT_TRUE(compositor.Running());
    SetScale(GetParam().qtScale);
    return Probe(compositor.RuntimeFolder());
  }
  // X11 has no scale of its own: Qt is told the one the Wayland case ends with.
  Report OnX11() {
    const VirtualDisplay display;
    EXPECT_TRUE(display.Running());
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    SetScale(*GetParam().qtScale ? GetParam().qtScale : "2");
    Report report = Probe(folder.Path());
    ::unsetenv("QT_QPA_PLATFORM");
    return report;
  }
  static void SetScale(const char* scale) {
    if (*scale) {
      ::setenv("QT_SCALE_FACTOR", scale, 1);
    } else {
      ::unsetenv("QT_SCALE_FACTOR");
    }
  }

  TempFolder folder;
};

// The window fits the screen it opened on, at its full size where that has room; and nothing of
// it is left to X11: on Wayland it holds the same controls in the same places, and opens the same
// dialogs, as on X11 at the same scale, and neither run says a word on standard error.
TEST_P(ScaledWindow, FitsTheScreenCutsNoTextAndMatchesX11) {
  const Report wayland = OnWayland();
  const Report x11 = OnX11();
  for (const Report* report : {&wayland, &x11}) {
    ASSERT_EQ(report->status, 0) << report->errors;
    EXPECT_EQ(report->errors, "");
    EXPECT_EQ(report->Of("cut"), std::vector<std::string>());
    EXPECT_EQ(report->Of("broken"), std::vector<std::string>());
    EXPECT_EQ(report->Of("offcentre"), std::vector<std::string>());
    const std::vector<int> screen = report->Numbers("screen");
    const std::vector<int> window = report->Numbers("window");
    ASSERT_EQ(screen.size(), 4u);
    ASSERT_EQ(window.size(), 4u);
    EXPECT_LE(window[2], screen[2]);
    EXPECT_LE(window[3], screen[3]);
    EXPECT_EQ(report->Of("dialog").size(), 3u);
  }
  EXPECT_GT(wayland.Of("control").size(), 49u);
  EXPECT_EQ(wayland.Of("control"), x11.Of("control"));
  EXPECT_EQ(wayland.Of("dialog"), x11.Of("dialog"));
  // Only the frame differs (Wayland's is drawn by Qt, X11 has none here), so the windows' insides
  // are alike in width, each drawn at the screen's scale.
  EXPECT_EQ(wayland.Numbers("grab").at(2), x11.Numbers("grab").at(2));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledWindow,
                         ::testing::Values(ScaleCase{"One", "1", 1}, ScaleCase{"OneAndAQuarter", "1.25", 1},
                                           ScaleCase{"OneAndAHalf", "1.5", 1}, ScaleCase{"Two", "2", 1},
                                           ScaleCase{"TwoByTheCompositor", "", 2}),
                         [](const ::testing::TestParamInfo<ScaleCase>& param) { return std::string(param.param.name); });

// The display a second-start case runs on, started for the test and named in the environment.
class Display {
 public:
  explicit Display(bool wayland, const std::string& runtimeFolder) {
    if (wayland) {
      compositor_ = std::make_unique<WaylandCompositor>();
      running_ = compositor_->Running();
      return;
    }
    x11_ = std::make_unique<VirtualDisplay>();
    running_ = x11_->Running();
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
  }
  ~Display() { ::unsetenv("QT_QPA_PLATFORM"); }
  bool Running() const { return running_; }

 private:
  std::unique_ptr<WaylandCompositor> compositor_;
  std::unique_ptr<VirtualDisplay> x11_;
  bool running_ = false;
};

class SecondStart : public ::testing::TestWithParam<bool> {};

// A later start, launched with an activation token, hands it to the running panel over the session
// bus, which raises its window with it, on Wayland and on X11 alike; neither start says anything
// of the platform.
TEST_P(SecondStart, RaisesTheRunningPanelWithTheLaunchersToken) {
  if (!WaylandCompositor::Installed()) GTEST_SKIP() << "weston is not installed";
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  SetPrivateFolders(folder.Path());
  const Display display(GetParam(), folder.Path());
  ASSERT_TRUE(display.Running());
  const PrivateSessionBus bus;
  ASSERT_TRUE(bus.Running());
  SocketCard card(folder.Path() + "/card");
  ::unsetenv("XDG_ACTIVATION_TOKEN");
  ChildProcess first(T6PANEL_PATH, {"--device", card.Address()});
  ASSERT_TRUE(first.WaitForOutput("iPodAckSync"));
  ::setenv("XDG_ACTIVATION_TOKEN", "t6-test-token-42", 1);
  ChildProcess second(T6PANEL_PATH, {"--device", card.Address()});
  ::unsetenv("XDG_ACTIVATION_TOKEN");
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_EQ(second.ErrorText(), "t6panel: the panel is already running; its window was raised\n");
  EXPECT_TRUE(first.WaitForOutput("a later start asked for the window with the activation token t6-test-token-42"));
  first.Signal(SIGTERM);
  first.WaitForExit();
  EXPECT_EQ(first.ErrorText(), "");
}

INSTANTIATE_TEST_SUITE_P(Displays, SecondStart, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Wayland" : "X11"; });

// On Wayland the tray is the same StatusNotifierItem on the session bus as on X11: a start at login
// registers its item with the desktop's tray host and shows no window.
TEST(WaylandTray, AHiddenStartRegistersItsItemWithTheTrayHost) {
  if (!WaylandCompositor::Installed()) GTEST_SKIP() << "weston is not installed";
  TempFolder folder;
  ::chmod(folder.Path().c_str(), 0700);
  SetPrivateFolders(folder.Path());
  const WaylandCompositor compositor;
  ASSERT_TRUE(compositor.Running());
  const PrivateSessionBus bus;
  ASSERT_TRUE(bus.Running());
  StatusNotifierWatcherStandIn host(bus.Address());
  ASSERT_TRUE(host.Ready());
  SocketCard card(folder.Path() + "/card");
  ChildProcess panel(T6PANEL_PATH, {"--device", card.Address(), "--hidden"});
  ASSERT_TRUE(panel.WaitForOutput("iPodAckSync"));
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangLimitMs);
  while (host.Items().empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(host.Items().size(), 1u);
  EXPECT_EQ(panel.OutputSoFar().find("no tray"), std::string::npos);
  panel.Signal(SIGTERM);
  panel.WaitForExit();
  EXPECT_EQ(panel.ErrorText(), "");
}

}  // namespace
}  // namespace t6::test
