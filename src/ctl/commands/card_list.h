#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/base/trace_sink.h"
#include "core/hid/lock_holder.h"
#include "ctl/panel/panel_state.h"

namespace t6::ctl {

// One card found: where it is, what it says it is, and who holds it when another program does.
struct ListedCard {
  std::string address;
  bool panel = false;  // the running panel's card, as the panel tells it
  std::string name;
  std::string serial;
  std::string firmware;
  std::optional<CardHolder> holder;
  std::string problem;  // why it could not be asked, for one that is neither free nor held
};

// The hidraw nodes with the card's vendor and product, then `addresses` (virtual cards among
// them), then the panel's card when a panel runs with one; a free card is asked who it is.
std::vector<ListedCard> ListCards(const std::vector<std::string>& addresses, const PanelState* panel, TraceSink& trace,
                                  std::chrono::seconds timeout);

// One line a card, or a JSON array of objects.
std::string FormatCards(const std::vector<ListedCard>& cards, bool json);

}  // namespace t6::ctl
