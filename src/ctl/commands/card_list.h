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
  std::string problem;  // why it could not be asked, for one that is neither free nor held: an error
};

// The hidraw nodes with the card's vendor and product, then `addresses` (virtual cards among
// them), then the running panel's card when it is none of those; a free card is asked who it is,
// the panel's is told by the panel.
std::vector<ListedCard> ListCards(const std::vector<std::string>& addresses, const PanelState* panel, TraceSink& trace,
                                  std::chrono::seconds timeout);

// The cards told, one line a card or a JSON array of objects, on standard output; each one that
// could not be asked, and "no card found" when there is none, on standard error. The exit status:
// 3 for either.
int PrintCards(const std::vector<ListedCard>& cards, bool json);

}  // namespace t6::ctl
