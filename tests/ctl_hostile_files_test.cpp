#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/ctl_run.h"
#include "support/hostile_files.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

using std::chrono::seconds;

// Where t6ctl meets the file: which command, and what it does with it.
enum class Role {
  kProfile,      // apply FILE
  kImage,        // flash FILE
  kSaveTarget,   // save FILE
  kTrustedList,  // flash of an image while the user's trusted list is FILE
  kCardLock,     // get, with FILE at the card's PATH.lock
};

struct HostileCase {
  Role role;
  Hostile placed;
  int status;
  const char* message;
};

constexpr int kTimeout = 5;
// The run ends within its own --timeout; the margin is for a loaded machine, not a measure.
constexpr auto kEndsWithin = seconds(kTimeout + 5);

// Every file a user or another program can place where t6ctl looks: each run ends on its own,
// with the status and the reason, nothing is sent to the card, and what was there stays.
const HostileCase kCases[] = {
    {Role::kProfile, Hostile::kFifo, 2, ": a FIFO, not a regular file"},
    {Role::kProfile, Hostile::kLinkToZero, 2, ": a character device, not a regular file"},
    {Role::kProfile, Hostile::kDanglingLink, 2, ": a symbolic link to nothing"},
    {Role::kProfile, Hostile::kFolder, 2, ": a directory, not a regular file"},
    {Role::kProfile, Hostile::kDeviceNode, 2, "a character device, not a regular file"},
    {Role::kProfile, Hostile::kSparse100MB, 2, " is larger than 1048576 bytes; no profile is"},
    {Role::kImage, Hostile::kFifo, 2, ": a FIFO, not a regular file"},
    {Role::kImage, Hostile::kLinkToZero, 2, ": a character device, not a regular file"},
    {Role::kImage, Hostile::kDanglingLink, 2, ": a symbolic link to nothing"},
    {Role::kImage, Hostile::kFolder, 2, ": a directory, not a regular file"},
    {Role::kImage, Hostile::kDeviceNode, 2, "a character device, not a regular file"},
    {Role::kImage, Hostile::kSparse100MB, 2, " is larger than 98304 bytes"},
    {Role::kSaveTarget, Hostile::kFifo, 2, ": a FIFO, not a regular file"},
    {Role::kSaveTarget, Hostile::kLinkToZero, 2, ": a symbolic link to a character device, not a regular file"},
    {Role::kSaveTarget, Hostile::kDanglingLink, 2, ": a symbolic link to nothing"},
    {Role::kSaveTarget, Hostile::kFolder, 2, ": a directory, not a regular file"},
    {Role::kSaveTarget, Hostile::kDeviceNode, 2, "a character device, not a regular file"},
    {Role::kTrustedList, Hostile::kFifo, 2, " cannot be used (a FIFO, not a regular file), so no image is trusted"},
    {Role::kTrustedList, Hostile::kLinkToZero, 2, " cannot be used (a character device, not a regular file)"},
    {Role::kTrustedList, Hostile::kDanglingLink, 2, " cannot be used (a symbolic link to nothing)"},
    {Role::kTrustedList, Hostile::kFolder, 2, " cannot be used (a directory, not a regular file)"},
    {Role::kTrustedList, Hostile::kDeviceNode, 2, " cannot be used (a character device, not a regular file)"},
    {Role::kTrustedList, Hostile::kSparse100MB, 2, " cannot be used (larger than 1048576 bytes)"},
    {Role::kCardLock, Hostile::kFifo, 1, "cannot lock the card's lock file CARD.lock: a FIFO, not a regular file"},
    {Role::kCardLock, Hostile::kDanglingLink, 1, ".lock: a symbolic link, which is not followed"},
    {Role::kCardLock, Hostile::kLinkToZero, 1, ".lock: a symbolic link, which is not followed"},
};

const char* RoleName(Role role) {
  switch (role) {
    case Role::kProfile: return "apply";
    case Role::kImage: return "flash";
    case Role::kSaveTarget: return "save";
    case Role::kTrustedList: return "trusted list";
    case Role::kCardLock: return "card lock";
  }
  return "";
}

class CtlHostileFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The machine's own list is not this test's.
    setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
    card = std::make_unique<SimProcess>(std::vector<std::string>{"--socket", Socket(), "--save-image", Written()});
    ASSERT_TRUE(card->WaitForLine("listening on"));
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  struct Timed {
    CtlRun run;
    std::chrono::steady_clock::duration took{};
  };

  Timed Ctl(const std::vector<std::string>& command) {
    std::vector<std::string> arguments{"--device", "unix:" + Socket(), "--timeout", std::to_string(kTimeout)};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const auto start = std::chrono::steady_clock::now();
    ChildProcess ctl(T6CTL_PATH, arguments);
    Timed timed;
    timed.run.status = ctl.WaitForExit().value_or(-1);
    timed.took = std::chrono::steady_clock::now() - start;
    timed.run.output = ctl.Output();
    timed.run.errors = ctl.ErrorText();
    return timed;
  }

  // Where the case's file goes, and the command that meets it there.
  std::string PathFor(Role role, int row) const {
    switch (role) {
      case Role::kTrustedList: return Config() + "/t6panel/trusted-firmware.sha256";
      case Role::kCardLock: return Socket() + ".lock";
      default: return folder.Path() + "/file" + std::to_string(row);
    }
  }
  std::vector<std::string> CommandFor(Role role, const std::string& path) {
    switch (role) {
      case Role::kProfile: return {"apply", path};
      case Role::kImage: return {"flash", path, "--yes"};
      case Role::kSaveTarget: return {"save", path};
      case Role::kTrustedList: return {"flash", Image(), "--yes"};
      case Role::kCardLock: return {"get"};
    }
    return {};
  }

  std::string Image() {
    const std::string path = folder.Path() + "/image.bin";
    std::ofstream(path, std::ios::binary) << std::string(300, 'i');
    return path;
  }

  // Ends the card and counts what it said holding `text`.
  int CardLines(const std::string& text) {
    card->Signal(SIGTERM);
    card->WaitForExit();
    return card->LinesHolding(text);
  }

  std::string Socket() const { return folder.Path() + "/card"; }
  std::string Config() const { return folder.Path() + "/config"; }
  std::string Written() const { return folder.Path() + "/written.bin"; }

  TempFolder folder;
  std::unique_ptr<SimProcess> card;
};

TEST_F(CtlHostileFiles, EachIsRefusedWithItsReasonWithoutWaitingAndLeftAsItWas) {
  int row = 0;
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(std::string(RoleName(c.role)) + ", " + HostileName(c.placed));
    const std::string path = PathFor(c.role, row++);
    std::filesystem::remove(path);
    ASSERT_TRUE(Place(c.placed, path));
    const std::string before = Describe(path);

    const Timed ctl = Ctl(CommandFor(c.role, path));
    EXPECT_EQ(ctl.run.status, c.status) << ctl.run.errors;
    std::string message = c.message;
    if (const auto at = message.find("CARD"); at != std::string::npos) message.replace(at, 4, Socket());
    EXPECT_NE(ctl.run.errors.find(message), std::string::npos) << ctl.run.errors;
    EXPECT_LT(ctl.took, kEndsWithin);
    EXPECT_EQ(Describe(path), before);
    EXPECT_FALSE(std::filesystem::exists(LinkTarget(path))) << "made through the link";
    if (c.role == Role::kTrustedList) std::filesystem::remove_all(path);
  }
  EXPECT_EQ(CardLines("record now holds"), 0) << "no profile reached the card";
  EXPECT_FALSE(std::filesystem::exists(Written())) << "no image reached the card";
  // Reading /dev/zero to its end would have grown t6ctl to a gigabyte.
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "kilobytes at most, in the largest run";
}

// Nested 30,000 deep, the profile's parser once threw out of t6ctl (SIGABRT); a NUL ended the
// profile early and what followed it went unread.
TEST_F(CtlHostileFiles, ADeepOrNulBearingProfileIsNotAProfile) {
  const std::string deep = "{\"micVol\": " + std::string(30000, '[') + std::string(30000, ']') + "}";
  const std::pair<std::string, std::string> cases[] = {
      {deep, "not a JSON profile: exceeded stackLimit in readValue()"},
      {std::string("{\"micVol\": 3}\0{\"rebvol\": 99}", 29), "not a JSON profile: a NUL byte at offset 13"},
      {"{\"micVol\": 3,}", "not a JSON profile: missing '}' or object member name at line 1, column 14"},
  };
  for (const auto& [text, message] : cases) {
    const std::string path = folder.Path() + "/profile.json";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const Timed ctl = Ctl({"apply", path});
    EXPECT_EQ(ctl.run.status, 2) << ctl.run.errors;
    EXPECT_NE(ctl.run.errors.find(message), std::string::npos) << ctl.run.errors;
  }
  EXPECT_EQ(CardLines("record now holds"), 0);
}

// save - writes the profile to standard output, as apply - reads one from standard input; no file
// named "-" is made.
TEST_F(CtlHostileFiles, SaveToADashWritesStandardOutput) {
  const Timed ctl = Ctl({"save", "-"});
  EXPECT_EQ(ctl.run.status, 0) << ctl.run.errors;
  EXPECT_TRUE(ctl.run.output.starts_with("{")) << ctl.run.output;
  EXPECT_NE(ctl.run.output.find("\"micVol\""), std::string::npos) << ctl.run.output;
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// A profile kept elsewhere and linked to, as dotfiles are, is replaced where it is; the link stays.
TEST_F(CtlHostileFiles, SaveThroughALinkReplacesTheRegularFileItLeadsTo) {
  const std::string kept = folder.Path() + "/kept.json";
  const std::string link = folder.Path() + "/profile.json";
  std::ofstream(kept) << "old";
  ASSERT_EQ(::symlink(kept.c_str(), link.c_str()), 0);
  const Timed ctl = Ctl({"save", link});
  EXPECT_EQ(ctl.run.status, 0) << ctl.run.errors;
  EXPECT_EQ(Describe(link).rfind("link to " + kept + " (file of ", 0), 0u) << Describe(link);
  std::ifstream file(kept);
  EXPECT_EQ(file.get(), '{');
}

// The virtual card will not make its lock file through a link, nor wait on a FIFO there.
TEST_F(CtlHostileFiles, TheCardRefusesALockFileItCannotUse) {
  for (const Hostile placed : {Hostile::kFifo, Hostile::kDanglingLink}) {
    SCOPED_TRACE(HostileName(placed));
    const std::string socket = folder.Path() + "/other-card";
    std::filesystem::remove(socket + ".lock");
    ASSERT_TRUE(Place(placed, socket + ".lock"));
    SimProcess other({"--socket", socket});
    EXPECT_EQ(other.WaitForExit(), 1);
    EXPECT_NE(other.ErrorText().find("cannot make the card's lock file " + socket + ".lock: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(LinkTarget(socket + ".lock")));
    EXPECT_FALSE(std::filesystem::exists(socket)) << "no card without its lock";
  }
}

}  // namespace
}  // namespace t6::test
