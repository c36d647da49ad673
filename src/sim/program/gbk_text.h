#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace t6::cardsim {

// The card's texts travel in GBK; nullopt when `utf8` is no UTF-8 or holds a character GBK lacks.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

}  // namespace t6::cardsim
