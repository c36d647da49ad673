#pragma once

#include <span>
#include <string_view>

#include "sim/card_faults.h"

namespace t6::cardsim {

// A command-line option that arms one of the card's faults.
struct FaultOption {
  std::string_view name;
  std::string_view value;     // how its value is written; empty when it takes none
  std::string_view expected;  // what a bad value is told it should be
  std::string_view description;
  // Arms the fault to strike once, as `value` says; returns its count, for --times to change,
  // or nullptr when `value` is bad.
  int* (*arm)(std::string_view value, sim::CardFaults& faults);
};

std::span<const FaultOption> FaultOptions();

}  // namespace t6::cardsim
