#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "sim/card_config.h"
#include "sim/card_faults.h"

namespace t6::cardsim {

struct ProgramOptions {
  std::string socketPath;
  std::size_t maxHosts = 4;   // hosts on the socket at once
  bool uhid = false;          // a HID device through /dev/uhid instead of the socket
  std::string saveImagePath;  // where the image of each confirmed firmware write goes; empty: nowhere
  sim::CardConfig card;
  sim::CardFaults faults;
  std::chrono::milliseconds reportDelay{0};
  std::size_t vanishAfterBlocks = 0;  // 0: never
  std::chrono::milliseconds away{0};  // after leaving; 0: until SIGUSR2
  // After a firmware write it confirms, the card restarts as the hardware does: it leaves, and
  // comes back `restartPause` later running the new firmware, which reports `versionAfterUpdate`
  // (GBK; empty: the version it had).
  bool restartAfterUpdate = true;
  std::chrono::milliseconds restartPause{2000};
  std::string versionAfterUpdate;
  bool trace = false;
  bool help = false;
  bool version = false;
};

// The command line without the program's name. On nullopt `error` is one line for the user.
std::optional<ProgramOptions> ParseProgramOptions(std::span<const std::string> words, std::string& error);

const char* UsageText();

}  // namespace t6::cardsim
