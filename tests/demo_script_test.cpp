#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/profile/profile_folder.h"
#include "support/hid_card_socket.h"
#include "support/scoped_environment.h"
#include "support/sim_process.h"

#ifdef T6PANEL_PATH

namespace t6::test {
namespace {

// A user's machine without a desktop, a session bus or XDG folders set: a home, a temporary
// folder and a runtime folder of the test's own, all empty.
class DemoUser {
 public:
  DemoUser() {
    for (const char* folder : {"/home", "/tmp", "/run"}) std::filesystem::create_directory(root_.Path() + folder);
    ::chmod(Run().c_str(), 0700);
  }

  ScopedEnvironment::Changes Environment() const {
    return {{"HOME", Home()},
            {"TMPDIR", root_.Path() + "/tmp"},
            {"XDG_RUNTIME_DIR", Run()},
            {"XDG_CONFIG_HOME", std::nullopt},
            {"XDG_STATE_HOME", std::nullopt},
            {"XDG_CACHE_HOME", std::nullopt},
            {"XDG_DATA_HOME", std::nullopt},
            {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"T6PANEL_DEMO_PANEL", T6PANEL_PATH},
            {"T6PANEL_DEMO_CTL", T6CTL_PATH},
            {"T6PANEL_DEMO_SIM", T6CARD_SIM_PATH},
            {"T6PANEL_DEMO_SERVICE", T6VERSION_SERVICE_PATH}};
  }

  std::string Home() const { return root_.Path() + "/home"; }
  std::string Run() const { return root_.Path() + "/run"; }
  // Everything under the home and the temporary folder, one path a line.
  std::string Written() const {
    std::string paths;
    for (const char* folder : {"/home", "/tmp"}) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path() + folder)) {
        paths += entry.path().string() + "\n";
      }
    }
    return paths;
  }

 private:
  TempFolder root_;
};

std::unique_ptr<ChildProcess> StartDemo(const DemoUser& user, const std::string& seconds) {
  const ScopedEnvironment forTheDemo(user.Environment());
  return std::make_unique<ChildProcess>("/bin/bash", std::vector<std::string>{T6_DEMO_SCRIPT, "--for", seconds});
}

// The t6ctl lines the demo printed, as a user would copy them.
std::vector<std::string> CtlLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream text(output);
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with("    ") && line.find(T6CTL_PATH) != std::string::npos) lines.push_back(line.substr(4));
  }
  return lines;
}

// A printed line run in a shell of the user's; its standard output.
std::string RunAsPrinted(const DemoUser& user, const std::string& line, int& status) {
  const ScopedEnvironment asTheUser(user.Environment());
  ChildProcess shell("/bin/sh", {"-c", line});
  status = shell.WaitForExit().value_or(-1);
  return shell.Output() + shell.ErrorText();
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream words(text);
  return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// The demo's folder, from its opening line: "... a virtual card at unix:FOLDER/card and ...".
std::string DemoFolder(const std::string& output) {
  const std::size_t start = output.find("unix:") + 5;
  return output.substr(start, output.find("/card", start) - start);
}

// The process running `program` with `argument` among its arguments.
std::optional<std::string> ProcessWith(const std::string& program, const std::string& argument) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream file(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (command.starts_with(program + '\0') && command.find('\0' + argument + '\0') != std::string::npos) {
      return entry.path().string();
    }
  }
  return std::nullopt;
}

// The folder where a process finds its profiles, as the panel's menu lists them: from its own
// environment.
std::string ProfileFolderOf(const std::string& process) {
  std::ifstream file(process + "/environ");
  const std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::pair<std::string, std::optional<std::string>>> changes;
  for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
    const std::string prefix = std::string(name) + "=";
    std::optional<std::string> value;
    for (std::size_t start = 0; start < environment.size(); start = environment.find('\0', start) + 1) {
      if (environment.compare(start, prefix.size(), prefix) == 0) {
        value = environment.substr(start + prefix.size(), environment.find('\0', start) - start - prefix.size());
      }
    }
    changes.emplace_back(name, value);
  }
  const ScopedEnvironment asTheProcess(changes);
  return ProfileFolder();
}

// The printed lines reach the demo's card through its panel and share the panel's profiles both
// ways; the user's home and temporary folder are left as they were.
TEST(DemoScript, ItsCtlLinesShareThePanelsCardAndProfilesAndTheUsersFoldersStayUntouched) {
  DemoUser user;
  std::unique_ptr<ChildProcess> demo = StartDemo(user, "600");
  ASSERT_TRUE(demo->WaitForOutput("the card reported:")) << demo->OutputSoFar();
  // The trace tells what the panel asked the version service and what it was offered.
  EXPECT_TRUE(demo->WaitForOutput("firmware check: offered firmware 1.0.5 (49152 bytes)")) << demo->OutputSoFar();
  EXPECT_TRUE(demo->WaitForOutput("panel check: offered panel 9.0.0")) << demo->OutputSoFar();
  const std::vector<std::string> lines = CtlLines(demo->OutputSoFar());
  ASSERT_EQ(lines.size(), 2u) << demo->OutputSoFar();
  EXPECT_EQ(lines[0].find("--device"), std::string::npos) << lines[0];
  ASSERT_TRUE(lines[0].ends_with(" get")) << lines[0];
  const std::optional<std::string> panel = ProcessWith(T6PANEL_PATH, "unix:" + DemoFolder(demo->OutputSoFar()) + "/card");
  ASSERT_TRUE(panel) << demo->OutputSoFar();
  const std::string panelFolder = ProfileFolderOf(*panel);

  // A profile the panel saved, as its menu saves one, is listed by the printed line's t6ctl.
  std::string error;
  ASSERT_TRUE(WriteNamedProfile(panelFolder, "stage", "{\"micVol\": 3}\n", error)) << error;
  int status = 0;
  const std::string profiles = lines[0].substr(0, lines[0].size() - 3) + "profiles";
  EXPECT_EQ(Words(RunAsPrinted(user, profiles, status)), std::vector<std::string>{"stage"});
  EXPECT_EQ(status, 0);

  // The card the window holds answers the printed line, and the profile it saves is in the
  // panel's menu.
  const std::string got = RunAsPrinted(user, lines[0], status);
  EXPECT_EQ(status, 0) << got;
  EXPECT_NE(got.find("micVol=5"), std::string::npos) << got;
  const std::string saved = RunAsPrinted(user, lines[1], status);
  EXPECT_EQ(status, 0) << saved;
  std::vector<std::string> listed;
  ASSERT_TRUE(ListProfiles(panelFolder, listed, error)) << error;
  EXPECT_EQ(listed, (std::vector<std::string>{"karaoke", "stage"}));

  demo->Signal(SIGTERM);
  EXPECT_EQ(demo->WaitForExit(), 1);
  EXPECT_TRUE(demo->Output().ends_with("t6panel-demo: the demo ended: stopped by SIGTERM\n")) << demo->Output();
  EXPECT_EQ(user.Written(), "");
}

TEST(DemoScript, EndsAfterTheTimeAskedWithALineSayingSo) {
  DemoUser user;
  std::unique_ptr<ChildProcess> demo = StartDemo(user, "1");
  EXPECT_EQ(demo->WaitForExit(), 0) << demo->ErrorText();
  EXPECT_TRUE(demo->Output().ends_with("t6panel-demo: the demo ended after 1 s, as asked\n")) << demo->Output();
  EXPECT_EQ(user.Written(), "");
}

}  // namespace
}  // namespace t6::test

#endif
