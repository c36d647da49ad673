// The hidraw backend against the kernel's own hidraw, on HID devices that each test makes through
// /dev/uhid. Run as root where the uhid module is loaded: tests/vm/run-hid-vm runs them in a
// virtual machine.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/hid/device_watcher.h"
#include "core/hid/hid_device.h"
#include "core/hid/hidraw_enumerate.h"
#include "core/hid/udev_watcher.h"
#include "sim/program/card_descriptor.h"
#include "sim/program/uhid_device.h"
#include "support/engine_host.h"
#include "support/report_collector.h"

namespace t6 {
namespace {

using cardsim::UhidDevice;
using cardsim::UhidEvent;
using cardsim::UhidEventType;
using test::Bytes;

const Bytes kCardDescriptor = cardsim::CardReportDescriptor(65, 65);

// Report 1 is a 32-byte input report, report 2 a 16-byte output report.
const Bytes kNumberedDescriptor{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                                0x85, 0x01, 0x95, 0x20, 0x09, 0x01, 0x81, 0x02,
                                0x85, 0x02, 0x95, 0x10, 0x09, 0x01, 0x91, 0x02, 0xC0};

Bytes Counting(std::size_t length, std::uint8_t first = 1) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

bool UeventHas(const std::filesystem::path& uevent, const std::string& line) {
  std::ifstream file(uevent);
  for (std::string text; std::getline(file, text);) {
    if (text == line) return true;
  }
  return false;
}

// One HID device of a test, told apart from the others by its phys text.
class TestDevice {
 public:
  TestDevice(const std::string& name, const Bytes& descriptor, std::uint32_t vendor = kCardVendorId,
             std::uint32_t product = kCardProductId)
      : phys_("t6-test/" + std::to_string(::getpid()) + "/" + name) {
    std::string error;
    device_ = UhidDevice::Create({name, phys_, vendor, product, descriptor}, error);
    EXPECT_NE(device_, nullptr) << error;
  }

  // "/dev/hidrawN" once the kernel has made the node, which it does after the device is created;
  // empty when that did not happen within the hang limit.
  std::string Node() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kHangLimitMs);
    while (device_ && std::chrono::steady_clock::now() < deadline) {
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", ignored)) {
        const std::string node = "/dev/" + entry.path().filename().string();
        if (UeventHas(entry.path() / "device/uevent", "HID_PHYS=" + phys_) && std::filesystem::exists(node)) {
          return node;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  // The next output report the host wrote, past any other event; nullopt after the hang limit.
  std::optional<Bytes> NextOutput() {
    while (std::optional<UhidEvent> event = NextEvent()) {
      if (event->type == UhidEventType::kOutput) return event->report;
    }
    return std::nullopt;
  }

  // How often a host has opened the device, counting every event that has come so far. The kernel
  // queues the event within the host's open(), so it is there once that has returned.
  int Opens() {
    for (UhidEvent event = device_->TakeEvent(); event.type != UhidEventType::kNone; event = device_->TakeEvent()) {
      opens_ += event.type == UhidEventType::kOpen ? 1 : 0;
    }
    return opens_;
  }

  bool SendInput(const Bytes& report) { return device_->SendInput(report); }
  // As the card pulled out.
  void Remove() { device_.reset(); }

 private:
  std::optional<UhidEvent> NextEvent() {
    pollfd entry{device_->Fd(), POLLIN, 0};
    if (::poll(&entry, 1, test::kHangLimitMs) != 1) return std::nullopt;
    UhidEvent event = device_->TakeEvent();
    opens_ += event.type == UhidEventType::kOpen ? 1 : 0;
    return event;
  }

  std::string phys_;
  std::unique_ptr<UhidDevice> device_;
  int opens_ = 0;
};

// Opens the test's device at its node, as `t6ctl --device /dev/hidrawN` does.
OpenResult OpenAtNode(HidDevice& device, const TestDevice& card) {
  const std::string node = card.Node();
  if (node.empty()) return {OpenStatus::kNotFound, "the kernel made no hidraw node"};
  return device.FindAndOpen(node);
}

class OpenedNode : public testing::Test {
 protected:
  // Both outlive the device, whose reader writes to them until it is joined.
  test::CapturedTrace trace;
  test::Collector collector;
  HidDevice device{trace};
};

TEST_F(OpenedNode, TakesTheReportLengthsFromTheDescriptor) {
  struct Case {
    const char* name;
    Bytes descriptor;
    ReportLengths lengths;
  };
  const std::vector<Case> cases{{"card", kCardDescriptor, {65, 65}},
                                {"card-33-17", cardsim::CardReportDescriptor(33, 17), {33, 17}},
                                {"numbered", kNumberedDescriptor, {33, 17}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice card(c.name, c.descriptor);
    const OpenResult opened = OpenAtNode(device, card);
    ASSERT_EQ(opened.status, OpenStatus::kOpened) << opened.message;
    EXPECT_EQ(device.Lengths().input, c.lengths.input);
    EXPECT_EQ(device.Lengths().output, c.lengths.output);
  }
}

TEST_F(OpenedNode, WritesEachPacketAsOneOutputReportOfLoutBytesReportIdFirst) {
  TestDevice card("card", kCardDescriptor);
  const OpenResult opened = OpenAtNode(device, card);
  ASSERT_EQ(opened.status, OpenStatus::kOpened) << opened.message;
  const Bytes full = Counting(64);

  ASSERT_EQ(device.WriteReport(full), WriteStatus::kWritten);
  EXPECT_EQ(device.WriteReport(Counting(65)), WriteStatus::kTooLong);
  ASSERT_EQ(device.WriteReport(Bytes{0x77}), WriteStatus::kWritten);

  Bytes expected{0x00};
  expected.insert(expected.end(), full.begin(), full.end());
  EXPECT_EQ(card.NextOutput(), expected);
  Bytes shortReport{0x00, 0x77};
  shortReport.resize(65, 0);
  EXPECT_EQ(card.NextOutput(), shortReport) << "the refused packet never reached the device";
}

// The lock is taken on the node's own descriptor: a second open of the node is refused and closed.
TEST_F(OpenedNode, ASecondOpenOfAHeldNodeIsBusyUntilTheFirstCloses) {
  TestDevice card("card", kCardDescriptor);
  ASSERT_EQ(OpenAtNode(device, card).status, OpenStatus::kOpened);
  HidDevice second(trace);

  const OpenResult refused = OpenAtNode(second, card);

  EXPECT_EQ(refused.status, OpenStatus::kBusy);
  EXPECT_EQ(refused.message.rfind("the card is in use by PID " + std::to_string(::getpid()) + " (", 0), 0u)
      << refused.message;
  EXPECT_FALSE(second.IsOpen());
  device.Close();
  EXPECT_EQ(OpenAtNode(second, card).status, OpenStatus::kOpened);
}

TEST(HidrawNode, HandsOverEachInputReportWithoutItsReportId) {
  struct Case {
    const char* name;
    Bytes descriptor;
    Bytes sent;  // as the device sends it
    Bytes chunk;
  };
  Bytes numbered{0x01};
  const Bytes data = Counting(32, 0x40);
  numbered.insert(numbered.end(), data.begin(), data.end());
  const std::vector<Case> cases{{"card", kCardDescriptor, Counting(64), Counting(64)},
                                {"numbered", kNumberedDescriptor, numbered, data}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CapturedTrace trace;
    test::Collector collector;
    HidDevice device(trace);
    TestDevice card(c.name, c.descriptor);
    const OpenResult opened = OpenAtNode(device, card);
    ASSERT_EQ(opened.status, OpenStatus::kOpened) << opened.message;
    ASSERT_TRUE(device.StartReader(collector.OnReport(), collector.OnEnd()));

    ASSERT_TRUE(card.SendInput(c.sent));

    EXPECT_EQ(collector.WaitForReports(1), std::vector<Bytes>{c.chunk});
  }
}

TEST_F(OpenedNode, ARemovedDeviceEndsTheReaderAfterItsLastReports) {
  TestDevice card("card", kCardDescriptor);
  const OpenResult opened = OpenAtNode(device, card);
  ASSERT_EQ(opened.status, OpenStatus::kOpened) << opened.message;
  ASSERT_TRUE(device.StartReader(collector.OnReport(), collector.OnEnd()));

  ASSERT_TRUE(card.SendInput(Counting(64, 1)));
  ASSERT_TRUE(card.SendInput(Counting(64, 2)));
  card.Remove();

  EXPECT_EQ(collector.WaitForEnd(), std::vector<ReadStatus>{ReadStatus::kVanished});
  EXPECT_EQ(collector.WaitForReports(2), (std::vector<Bytes>{Counting(64, 1), Counting(64, 2)}));
  EXPECT_EQ(trace.lines, std::vector<std::string>{"device disconect"});
  EXPECT_EQ(device.WriteReport(Bytes{1}), WriteStatus::kVanished);
}

TEST(HidrawSearch, OpensTheFirstMatchingDeviceInEnumerationOrderAndNoOther) {
  TestDevice other("other", kCardDescriptor, 0x0001, 0x0001);
  TestDevice first("first", kCardDescriptor);
  TestDevice second("second", kCardDescriptor);
  const std::string otherNode = other.Node(), firstNode = first.Node(), secondNode = second.Node();
  ASSERT_FALSE(otherNode.empty() || firstNode.empty() || secondNode.empty());
  const HidrawList list = ListHidrawNodes();
  ASSERT_TRUE(list.ok) << list.error;
  std::vector<std::string> order;
  for (const HidrawCandidate& candidate : list.candidates) order.push_back(candidate.devnode);
  const auto at = [&](const std::string& node) { return std::find(order.begin(), order.end(), node) - order.begin(); };
  ASSERT_LT(at(otherNode), static_cast<std::ptrdiff_t>(order.size()));
  ASSERT_LT(std::max(at(firstNode), at(secondNode)), static_cast<std::ptrdiff_t>(order.size()));
  const bool firstComesFirst = at(firstNode) < at(secondNode);
  TestDevice& expected = firstComesFirst ? first : second;
  TestDevice& passedOver = firstComesFirst ? second : first;

  test::CapturedTrace trace;
  HidDevice device(trace);
  const OpenResult result = device.FindAndOpen();

  ASSERT_EQ(result.status, OpenStatus::kOpened) << result.message;
  EXPECT_EQ(result.message, "Opened the card at " + (firstComesFirst ? firstNode : secondNode));
  EXPECT_EQ(expected.Opens(), 1);
  EXPECT_EQ(passedOver.Opens(), 0);
  EXPECT_EQ(other.Opens(), 0);
  EXPECT_TRUE(trace.lines.empty());
}

// udevd tells of a device after the kernel did: what an earlier test removed must have been told
// before a watcher starts, or its late removal would be that watcher's first event.
void SettleUdev() {
  if (::access("/run/udev/control", F_OK) != 0) return;
  ASSERT_EQ(std::system("udevadm settle"), 0);
}

TEST(HidrawWatcher, SeesADeviceArriveAndGo) {
  SettleUdev();
  std::string error;
  const std::unique_ptr<DeviceWatcher> watcher = WatchDevices("", error);
  ASSERT_NE(watcher, nullptr) << error;
  const auto next = [&] {
    pollfd entry{watcher->Fd(), POLLIN, 0};
    if (::poll(&entry, 1, test::kHangLimitMs) != 1) return std::vector<DeviceChange>{};
    return watcher->TakeChanges();
  };

  TestDevice card("card", kCardDescriptor);
  ASSERT_FALSE(card.Node().empty());
  EXPECT_EQ(next(), std::vector<DeviceChange>{DeviceChange::kArrival});
  EXPECT_TRUE(watcher->TakeChanges().empty()) << "the HID device's own events are not hidraw's";

  card.Remove();
  EXPECT_EQ(next(), std::vector<DeviceChange>{DeviceChange::kRemoval});
  EXPECT_TRUE(watcher->TakeChanges().empty());
}

// A user's program on a desktop with udevd: it watches before the card comes, as the user it runs
// as, and the card's node is the user's only once udev's rules have run. tests/vm/steps starts it
// as root with T6_HOTPLUG_UID (it becomes that user first) and T6_HOTPLUG_READY, a file it makes
// once it watches, then makes the card; elsewhere it is skipped.
TEST(HidrawHotplug, ACardArrivingAfterTheStartIsFoundAndOpenedAsTheUser) {
  const char* uid = std::getenv("T6_HOTPLUG_UID");
  const char* ready = std::getenv("T6_HOTPLUG_READY");
  if (!uid || !ready) GTEST_SKIP() << "run by tests/vm/steps only";
  const auto user = static_cast<uid_t>(std::stoul(uid));
  ASSERT_EQ(::setgid(user), 0);
  ASSERT_EQ(::setuid(user), 0);
  std::string error;
  const std::unique_ptr<UdevWatcher> watcher = UdevWatcher::Create(error);
  ASSERT_NE(watcher, nullptr) << error;
  EXPECT_EQ(watcher->Source(), "udev");
  std::ofstream{ready};

  pollfd entry{watcher->Fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&entry, 1, test::kHangLimitMs), 1);
  ASSERT_EQ(watcher->TakeChanges(), std::vector<DeviceChange>{DeviceChange::kArrival});
  HidDevice device;
  const OpenResult opened = device.FindAndOpen();
  EXPECT_EQ(opened.status, OpenStatus::kOpened) << opened.message;
}

}  // namespace
}  // namespace t6
