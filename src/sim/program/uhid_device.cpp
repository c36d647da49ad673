/*
 * Serves one virtual HID device through a /dev/uhid descriptor. Create opens the node without
 * blocking and writes a CREATE2 event built from the identity. It hands the descriptor to a
 * UhidDevice only when the kernel accepts that event. SendInput writes INPUT2 events, TakeEvent
 * reads one event and maps its kernel type onto UhidEventType, and the destructor writes DESTROY.
 * Every exchange moves one whole uhid_event per write or read, and the descriptor is the only
 * state the methods share.
 */
#include "sim/program/uhid_device.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace t6::cardsim {

namespace {

constexpr const char* kUhidPath = "/dev/uhid";

// The kernel takes one whole event per write, so any result short of sizeof event counts as
// failure, and so does -1.
bool Put(int fd, const uhid_event& event) {
  return ::write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

// `field` holds `room` bytes, zero when the event was made; the last one stays zero.
void CopyText(std::uint8_t* field, std::size_t room, const std::string& text) {
  // The room - 1 keeps the final zero byte: a 200-byte name into a 128-byte field copies 127
  // bytes.
  std::memcpy(field, text.data(), std::min(text.size(), room - 1));
}

std::string OpenError(int error) {
  std::string text = std::string("cannot open ") + kUhidPath + ": " + std::generic_category().message(error);
  if (error == ENOENT) text += " (the uhid module is not loaded)";
  return text;
}

// Kernel types without a case here fall to kOther, which Serve in the transport ignores.
UhidEventType TypeOf(std::uint32_t type) {
  switch (type) {
    case UHID_START: return UhidEventType::kStart;
    case UHID_STOP: return UhidEventType::kStop;
    case UHID_OPEN: return UhidEventType::kOpen;
    case UHID_CLOSE: return UhidEventType::kClose;
    case UHID_OUTPUT: return UhidEventType::kOutput;
    default: return UhidEventType::kOther;
  }
}

}  // namespace

std::unique_ptr<UhidDevice> UhidDevice::Create(const UhidIdentity& identity, std::string& error) {
  // O_NONBLOCK lets TakeEvent return at once when nothing waits; O_CLOEXEC keeps the descriptor
  // out of programs this process executes.
  UniqueFd fd(::open(kUhidPath, O_RDWR | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) {
    error = OpenError(errno);
    return nullptr;
  }
  uhid_event event{};
  event.type = UHID_CREATE2;
  CopyText(event.u.create2.name, sizeof event.u.create2.name, identity.name);
  CopyText(event.u.create2.phys, sizeof event.u.create2.phys, identity.phys);
  // A descriptor longer than rd_data is cut to fit, and rd_size gives the cut length.
  const std::size_t size = std::min(identity.descriptor.size(), sizeof event.u.create2.rd_data);
  std::memcpy(event.u.create2.rd_data, identity.descriptor.data(), size);
  event.u.create2.rd_size = static_cast<std::uint16_t>(size);
  event.u.create2.bus = BUS_USB;
  event.u.create2.vendor = identity.vendor;
  event.u.create2.product = identity.product;
  if (!Put(fd.Get(), event)) {
    error = "the kernel refused the HID device: " + std::generic_category().message(errno);
    return nullptr;
  }
  return std::unique_ptr<UhidDevice>(new UhidDevice(std::move(fd)));
}

// Said rather than left to the close, which removes nothing while a forked child still holds a
// copy of the descriptor.
UhidDevice::~UhidDevice() {
  uhid_event event{};
  event.type = UHID_DESTROY;
  Put(fd_.Get(), event);
}

bool UhidDevice::SendInput(std::span<const std::uint8_t> report) {
  uhid_event event{};
  event.type = UHID_INPUT2;
  // A report longer than input2.data is cut without notice; size always matches the bytes copied.
  const std::size_t size = std::min(report.size(), sizeof event.u.input2.data);
  std::memcpy(event.u.input2.data, report.data(), size);
  event.u.input2.size = static_cast<std::uint16_t>(size);
  return Put(fd_.Get(), event);
}

UhidEvent UhidDevice::TakeEvent() {
  uhid_event event{};
  const ssize_t got = ::read(fd_.Get(), &event, sizeof event);
  if (got < 0) {
    // EAGAIN means no event waits on the non-blocking descriptor, and EINTR is treated the same
    // way; both give the default kNone, so the caller tries again on its next poll.
    if (errno == EAGAIN || errno == EINTR) return {};
    return {UhidEventType::kFailed, {}, errno};
  }
  UhidEvent taken{TypeOf(event.type), {}, 0};
  if (taken.type == UhidEventType::kOutput) {
    // The size the kernel gives is clamped to the data array, so a bad size cannot copy past the
    // event.
    const std::size_t size = std::min<std::size_t>(event.u.output.size, sizeof event.u.output.data);
    taken.report.assign(event.u.output.data, event.u.output.data + size);
  }
  return taken;
}

}  // namespace t6::cardsim
