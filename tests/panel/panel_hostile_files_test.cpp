#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "panel/support/panel_fixture.h"
#include "panel/support/socket_card.h"
#include "sim/service/version_service.h"
#include "support/hid_card_socket.h"
#include "support/hostile_files.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

// The program as a desktop starts it, its trace (standard output) read with its errors; no session
// bus, no runtime folder unless `environment` (NAME=VALUE settings on top of the test's own) gives
// one.
std::unique_ptr<ChildProcess> StartPanel(const std::vector<std::string>& environment, const std::string& device) {
  std::vector<std::string> arguments{"-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "XDG_RUNTIME_DIR", "-u", "XDG_CACHE_HOME",
                                     "QT_QPA_PLATFORM=offscreen", "T6_VERSION_SERVICE_URL=http://127.0.0.1:1/admin/appios"};
  arguments.insert(arguments.end(), environment.begin(), environment.end());
  arguments.insert(arguments.end(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 1>&2", T6PANEL_PATH, "--device", device});
  return std::make_unique<ChildProcess>("/usr/bin/env", arguments);
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < kHangLimitMs / 10; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string InstanceFile(const std::string& folder, const char* suffix) {
  return folder + "/t6panel-" + std::to_string(::getuid()) + suffix;
}

enum class Role {
  kSettingsFile,  // VentraPanel.ini, read at start and written when a newer panel is offered
  kTrustedList,   // the user's trusted firmware list, read when firmware is offered
  kCardLock,      // the virtual card's PATH.lock
};

struct HostileCase {
  Role role;
  Hostile placed;
  const char* reason;  // the end of the line the panel traces once it has met the file
};

// The panel starts whatever is placed in its files (before, a FIFO froze it before its window and
// bus name existed, and /dev/zero grew it to gigabytes): it serves its instance socket, reaches the
// card, says what it refused, and leaves what was there as it was.
const HostileCase kCases[] = {
    {Role::kSettingsFile, Hostile::kFifo, "a FIFO, not a regular file"},
    {Role::kSettingsFile, Hostile::kLinkToZero, "a character device, not a regular file"},
    {Role::kSettingsFile, Hostile::kDanglingLink, "a symbolic link to nothing"},
    {Role::kSettingsFile, Hostile::kFolder, "a directory, not a regular file"},
    {Role::kSettingsFile, Hostile::kDeviceNode, "a character device, not a regular file"},
    {Role::kSettingsFile, Hostile::kSparse100MB, "larger than 65536 bytes"},
    {Role::kTrustedList, Hostile::kFifo, "a FIFO, not a regular file"},
    {Role::kTrustedList, Hostile::kLinkToZero, "a character device, not a regular file"},
    {Role::kTrustedList, Hostile::kDanglingLink, "a symbolic link to nothing"},
    {Role::kTrustedList, Hostile::kFolder, "a directory, not a regular file"},
    {Role::kTrustedList, Hostile::kDeviceNode, "a character device, not a regular file"},
    {Role::kTrustedList, Hostile::kSparse100MB, "larger than 1048576 bytes"},
    {Role::kCardLock, Hostile::kFifo, "a FIFO, not a regular file"},
    {Role::kCardLock, Hostile::kDanglingLink, "a symbolic link, which is not followed"},
};

std::string TracedLine(Role role, const std::string& path, const std::string& reason) {
  switch (role) {
    case Role::kSettingsFile: return "the day of the offer is not stored: " + path + ": " + reason;
    case Role::kTrustedList:
      return "firmware offer refused: the trusted firmware list " + path + " cannot be used (" + reason + ")";
    case Role::kCardLock: return "Cannot lock the card's lock file " + path + ": " + reason;
  }
  return {};
}

std::string PathFor(Role role, const std::string& folder) {
  switch (role) {
    case Role::kSettingsFile: return folder + "/config/VentraPanel.ini";
    case Role::kTrustedList: return folder + "/config/t6panel/trusted-firmware.sha256";
    case Role::kCardLock: return folder + "/card.lock";
  }
  return {};
}

TEST(PanelHostileFiles, EachIsRefusedWithItsReasonWithoutWaitingAndLeftAsItWas) {
  service::VersionConfig config;
  config.firmware = std::vector<std::uint8_t>(400, 0x6B);
  config.panelVersion = "9.9.9";
  std::string error;
  const auto service = service::VersionService::Start(config, 0, error);
  ASSERT_TRUE(service) << error;
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(HostileName(c.placed));
    TempFolder folder;
    const std::string path = PathFor(c.role, folder.Path());
    ASSERT_TRUE(Place(c.placed, path));
    const std::string before = Describe(path);
    std::filesystem::create_directories(folder.Path() + "/run");
    ::chmod((folder.Path() + "/run").c_str(), 0700);
    SocketCard card(folder.Path() + "/card");

    const auto panel = StartPanel({"XDG_RUNTIME_DIR=" + folder.Path() + "/run",
                                   "XDG_CONFIG_HOME=" + folder.Path() + "/config",
                                   "T6_VERSION_SERVICE_URL=" + service->CheckUrl()},
                                  card.Address());
    EXPECT_TRUE(panel->WaitForLine(TracedLine(c.role, path, c.reason))) << panel->ErrorText();
    EXPECT_TRUE(WaitForFile(InstanceFile(folder.Path() + "/run", ".instance")));
    if (c.role != Role::kCardLock) {
      EXPECT_TRUE(WaitUntil([&card] { return CardAskedForSettings(card); }));
    }
    panel->Signal(SIGKILL);
    panel->WaitForExit();
    EXPECT_EQ(Describe(path), before);
    EXPECT_FALSE(std::filesystem::exists(LinkTarget(path))) << "made through the link";
  }
}

// Without XDG_RUNTIME_DIR the lock is no longer at a name in the shared temporary folder, where
// another user could make and hold it first, and every start would hand over to a panel that is
// not there: it is in a folder of the user's own, made 0700.
TEST(PanelHostileFiles, WithoutARuntimeFolderTheLockIsInAFolderOfTheUsersOwn) {
  TempFolder folder;
  const std::string shared = folder.Path() + "/tmp";
  std::filesystem::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  // Another user's: held for the whole test, as another user's program would hold it.
  const UniqueFd taken(::open(InstanceFile(shared, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_EQ(::flock(taken.Get(), LOCK_EX | LOCK_NB), 0);
  std::filesystem::create_directories(folder.Path() + "/home");
  const std::vector<std::string> environment{"TMPDIR=" + shared, "HOME=" + folder.Path() + "/home",
                                             "XDG_CONFIG_HOME=" + folder.Path() + "/config"};
  const std::string device = "unix:" + folder.Path() + "/no-card";

  const auto first = StartPanel(environment, device);
  const std::string own = folder.Path() + "/home/.cache/t6panel";
  EXPECT_TRUE(WaitForFile(InstanceFile(own, ".instance"))) << first->ErrorText();
  struct stat status {};
  ASSERT_EQ(::stat(own.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_EQ(status.st_uid, ::geteuid());
  // The lock is the panel's: a second start finds the first and ends.
  const auto second = StartPanel(environment, device);
  EXPECT_EQ(second->WaitForExit(), 0);
  EXPECT_FALSE(first->ExitStatusNow());
  EXPECT_EQ(Describe(InstanceFile(shared, ".lock")), "file of 0 bytes");
  EXPECT_FALSE(std::filesystem::exists(InstanceFile(shared, ".instance")));
}

// A private folder another user made, or one others may enter, is not used: the panel starts
// without a lock and says so.
TEST(PanelHostileFiles, APrivateFolderThatIsNotPrivateIsNotUsed) {
  TempFolder folder;
  const std::string own = folder.Path() + "/home/.cache/t6panel";
  std::filesystem::create_directories(own);
  ::chmod(own.c_str(), 0777);
  const auto panel = StartPanel({"HOME=" + folder.Path() + "/home",
                                 "XDG_CONFIG_HOME=" + folder.Path() + "/config"},
                                "unix:" + folder.Path() + "/no-card");
  EXPECT_TRUE(panel->WaitForLine("t6panel: no private folder for the instance lock (" + own +
                                 ": open to other users (mode 0777))"));
  EXPECT_EQ(Describe(own), "directory of 0 entries");
}

}  // namespace
}  // namespace t6::test
