#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/base/unique_fd.h"

namespace t6::cardsim {

// What the kernel's HID device shows of itself, on the USB bus.
struct UhidIdentity {
  std::string name;  // up to 127 bytes are kept
  std::string phys;  // up to 63 bytes are kept; sysfs shows it as HID_PHYS, telling devices apart
  std::uint32_t vendor = 0;
  std::uint32_t product = 0;
  std::vector<std::uint8_t> descriptor;
};

enum class UhidEventType { kNone, kStart, kStop, kOpen, kClose, kOutput, kOther, kFailed };

struct UhidEvent {
  UhidEventType type = UhidEventType::kNone;
  // kOutput: the bytes the host wrote to the hidraw node, the report id first, as the kernel hands
  // them over. kFailed: errno of the read.
  std::vector<std::uint8_t> report;
  int error = 0;
};

// One HID device that the kernel serves to its hosts (hidraw, input) from this process, through
// /dev/uhid. It exists from Create until destruction, which removes it as an unplug would.
class UhidDevice {
 public:
  // Null with `error` filled when /dev/uhid cannot be opened or refuses the device.
  static std::unique_ptr<UhidDevice> Create(const UhidIdentity& identity, std::string& error);
  ~UhidDevice();
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  // Readable when an event waits; TakeEvent never blocks.
  int Fd() const { return fd_.Get(); }
  // One input report as the device sends it: with the report id first only when the descriptor
  // declares report ids. False with errno set when the kernel refuses it.
  bool SendInput(std::span<const std::uint8_t> report);
  // The next event, kNone when none waits. A host's request for a report by control transfer
  // (HIDIOCGFEATURE and the like) is kOther and gets no answer: the kernel fails it after 5 s.
  UhidEvent TakeEvent();

 private:
  explicit UhidDevice(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

}  // namespace t6::cardsim
