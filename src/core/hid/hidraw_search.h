#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/base/trace_sink.h"
#include "core/hid/hid_device.h"

namespace t6 {

// Where the rule that lets the logged-in user open the card is installed.
inline constexpr const char* kUdevRulePath = "/usr/lib/udev/rules.d/70-oroval-ventra-t6.rules";

struct HidrawCandidate {
  int index = 0;  // position in enumeration order, as the trace lines name it
  std::string devnode;
  std::uint32_t vendor = 0;
  std::uint32_t product = 0;
};

// One node's open: the backend, else the errno of the failed open or query, else why the opened
// node cannot be the card, else who holds the card's lock.
struct NodeOpen {
  std::unique_ptr<HidBackend> backend;
  int error = 0;
  std::string unusable;
  std::string busy;
  std::optional<CardHolder> holder = std::nullopt;  // with `busy`, when the holder could be found
};

using HidrawOpener = std::function<NodeOpen(const HidrawCandidate&)>;

// Opens the first candidate, in the list's order, with the card's vendor and product whose
// reports fit the protocol; no candidate after it is opened. Each one that fails is traced and
// passed over. kBusy when none opened and another program holds one, then kPermissionDenied when
// at least one was denied, kNotFound when none was there, else kError.
OpenedBackend SelectCard(std::span<const HidrawCandidate> candidates, const HidrawOpener& open, TraceSink& trace);

}  // namespace t6
