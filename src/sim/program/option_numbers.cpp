/*
 * SplitAtColon("a:b:c") gives head "a" and tail "b:c"; without a colon the tail is absent.
 */
#include "sim/program/option_numbers.h"

namespace t6::cardsim {

ColonSplit SplitAtColon(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

}  // namespace t6::cardsim
