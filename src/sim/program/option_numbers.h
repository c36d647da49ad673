#pragma once

#include <optional>
#include <string_view>

namespace t6::cardsim {

// "A:B:C" taken apart at its first colon: "A", and "B:C" when there is a colon at all.
struct ColonSplit {
  std::string_view head;
  std::optional<std::string_view> tail;
};
ColonSplit SplitAtColon(std::string_view text);

}  // namespace t6::cardsim
