/*
 * Checks the DeviceWatcher that WatchDevices builds for a "unix:" address, and how
 * UdevWatcher::Create picks its event source. The socket watcher exposes a descriptor that becomes
 * readable when the socket's name appears in or leaves its folder, and TakeChanges then returns
 * the kArrival and kRemoval changes gathered since the last call. Tests poll that descriptor
 * before taking changes, as NextChanges does. UdevWatcher::Create chooses its source by whether
 * the given control path exists.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hid/device_watcher.h"
#include "core/hid/udev_watcher.h"
#include "support/hid_card_socket.h"

namespace t6 {
namespace {

// The changes of the next wake-up of the watcher's descriptor; none when it stayed quiet.
std::vector<DeviceChange> NextChanges(DeviceWatcher& watcher, int waitMs = test::kHangLimitMs) {
  // Waits at most waitMs; on a timeout or a poll error it returns an empty vector, so a missing
  // event fails the expectation instead of hanging.
  pollfd entry{watcher.Fd(), POLLIN, 0};
  if (::poll(&entry, 1, waitMs) != 1) return {};
  return watcher.TakeChanges();
}

class SocketWatch : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    watcher = WatchDevices("unix:" + socketPath + "?in=65", error);
    ASSERT_NE(watcher, nullptr) << error;
  }

  test::TempFolder folder;
  std::string socketPath = folder.Path() + "/card.sock";
  std::unique_ptr<DeviceWatcher> watcher;
};

TEST_F(SocketWatch, SeesTheCardsSocketComeAndGo) {
  std::optional<test::CardServer> server;
  server.emplace(socketPath);
  ASSERT_TRUE(server->Listening());
  EXPECT_EQ(NextChanges(*watcher), std::vector<DeviceChange>{DeviceChange::kArrival});

  // The server is closed and the test removes the socket name itself; the removal of the name is
  // what reports kRemoval.
  server.reset();
  ASSERT_EQ(::unlink(socketPath.c_str()), 0);
  EXPECT_EQ(NextChanges(*watcher), std::vector<DeviceChange>{DeviceChange::kRemoval});
  // With nothing new, TakeChanges returns empty even without a wake-up.
  EXPECT_TRUE(watcher->TakeChanges().empty());
}

TEST_F(SocketWatch, SeesTheSocketMovedInAndOut) {
  const std::string elsewhere = folder.Path() + "/other.sock";
  test::CardServer server(elsewhere);
  ASSERT_TRUE(server.Listening());
  // Creating the socket under the other name reports nothing. Renaming it in gives kArrival, and
  // renaming it away gives kRemoval.
  ASSERT_EQ(std::rename(elsewhere.c_str(), socketPath.c_str()), 0);
  ASSERT_EQ(std::rename(socketPath.c_str(), elsewhere.c_str()), 0);

  // The other name's creation and both renames come in one read or several.
  std::vector<DeviceChange> changes;
  while (changes.size() < 2) {
    const std::vector<DeviceChange> more = NextChanges(*watcher);
    if (more.empty()) break;
    changes.insert(changes.end(), more.begin(), more.end());
  }
  EXPECT_EQ(changes, (std::vector<DeviceChange>{DeviceChange::kArrival, DeviceChange::kRemoval}));
}

// A file whose name only begins with the socket's name is not the socket, so its creation and
// deletion report nothing and the first change is the socket's arrival.
TEST_F(SocketWatch, IgnoresOtherFilesInTheFolder) {
  std::ofstream(folder.Path() + "/card.sock.log") << "x";
  ASSERT_EQ(::unlink((folder.Path() + "/card.sock.log").c_str()), 0);
  test::CardServer server(socketPath);

  EXPECT_EQ(NextChanges(*watcher), std::vector<DeviceChange>{DeviceChange::kArrival});
}

TEST(DeviceWatcher, CannotWatchWhereThereIsNoFolderOrNoAddress) {
  test::TempFolder folder;
  // A missing folder, an address with no file name, a refused query and an unknown scheme each
  // give nullptr and a non-empty error.
  for (const std::string& address : {"unix:" + folder.Path() + "/missing/card.sock", "unix:" + folder.Path() + "/",
                                     std::string("unix:/tmp/card?in=1"), std::string("tcp:card")}) {
    SCOPED_TRACE(address);
    std::string error;
    EXPECT_EQ(WatchDevices(address, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

// udevd tells of a node after its rules gave it to the user; only without udevd are the kernel's
// earlier events the ones to take, as libudev's udev source would then stay silent.
TEST(UdevWatch, TakesUdevdsEventsWhileItRunsAndTheKernelsOtherwise) {
  test::TempFolder folder;
  const std::string control = folder.Path() + "/control";
  std::string error;
  // The control path does not exist yet, so the kernel source is chosen.
  const std::unique_ptr<UdevWatcher> withoutDaemon = UdevWatcher::Create(error, control);
  ASSERT_NE(withoutDaemon, nullptr) << error;
  EXPECT_EQ(withoutDaemon->Source(), "kernel");

  // An empty file at the control path is enough for the next watcher to take udev's events.
  std::ofstream{control};
  const std::unique_ptr<UdevWatcher> withDaemon = UdevWatcher::Create(error, control);
  ASSERT_NE(withDaemon, nullptr) << error;
  EXPECT_EQ(withDaemon->Source(), "udev");
}

}  // namespace
}  // namespace t6
