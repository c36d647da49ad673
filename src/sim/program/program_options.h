#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_line.h"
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
};

// The command line without the program's name. kGoOn: `options` holds the card to serve;
// kAnswer: the help, or `versionLine`, for standard output, wherever -h, --help or --version
// stands; kUsageError: one line for the user.
cli::ParseResult ParseProgramOptions(std::span<const std::string> words, std::string_view versionLine,
                                     ProgramOptions& options);

}  // namespace t6::cardsim
