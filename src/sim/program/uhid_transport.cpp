#include "sim/program/uhid_transport.h"

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/hid/hid_device.h"
#include "sim/program/card_descriptor.h"

namespace t6::cardsim {

namespace {

// The kernel joins every opener of the device into one host.
constexpr HostId kHost = 1;

}  // namespace

UhidIdentity CardHidIdentity(std::size_t inputLength, std::size_t outputLength) {
  return {"Oroval Ventra t6 (virtual)", "t6card-sim", kCardVendorId, kCardProductId,
          CardReportDescriptor(inputLength, outputLength)};
}

UhidTransport::UhidTransport(UhidIdentity identity, const Diagnostics& log)
    : identity_(std::move(identity)), log_(log) {}

bool UhidTransport::Arrive() {
  std::string error;
  device_ = UhidDevice::Create(identity_, error);
  if (!device_) {
    log_.Line(error);
    return false;
  }
  log_.Line("HID device created: " + identity_.name);
  return true;
}

void UhidTransport::Leave() {
  device_.reset();
  opened_ = false;
}

// While the card holds a host report, the next ones wait in the kernel's queue, as a USB card would
// refuse them; the host has only a few in flight, far below the 32 events that queue keeps.
TransportWaits UhidTransport::Waits(const ClockedCard& card) const {
  return {{device_ && card.HasRoomForHostReport() ? device_->Fd() : -1, POLLIN, 0}};
}

void UhidTransport::Serve(std::span<const pollfd> woken, ClockedCard& card, Clock::time_point now) {
  if (woken[0].revents == 0) return;
  const UhidEvent event = device_->TakeEvent();
  switch (event.type) {
    case UhidEventType::kOutput: card.PutHostReport(event.report, now); break;
    case UhidEventType::kOpen:
      opened_ = true;
      card.Connect(kHost, now);
      log_.Line("host connected");
      break;
    case UhidEventType::kClose:
      opened_ = false;
      log_.Line("host left");
      card.Disconnect(kHost);
      break;
    case UhidEventType::kFailed:
      log_.Line("cannot read /dev/uhid: " + std::generic_category().message(event.error));
      break;
    default: break;
  }
}

std::optional<Clock::time_point> UhidTransport::NextSend(const ClockedCard& card) const {
  if (!opened_) return std::nullopt;
  return card.NextReport();
}

void UhidTransport::SendDue(ClockedCard& card, Clock::time_point now) {
  while (opened_) {
    const std::optional<std::vector<std::uint8_t>> report = card.TakeDueReport(now);
    if (!report) return;
    if (!device_->SendInput(*report)) {
      log_.Line("the kernel refused a report: " + std::generic_category().message(errno));
    }
  }
}

}  // namespace t6::cardsim
