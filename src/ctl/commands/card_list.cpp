/*
 * Lists cards by address and gathers what each one says about itself. Hidraw nodes with the card's
 * vendor and product come first, then the given addresses not already found, then the connected
 * panel's card when it is missing. The panel's card is described from the panel's state without
 * being opened. Every other card is checked for a lock holder, opened when free and asked for its
 * identity. PrintCards then writes the cards that answered, as text lines or a JSON array, and
 * writes each problem to standard error.
 */
#include "ctl/commands/card_list.h"

#include <algorithm>
#include <cstdio>

#include <json/value.h>

#include "core/base/sentence.h"
#include "core/hid/card_lock.h"
#include "core/hid/device_address.h"
#include "core/hid/hidraw_enumerate.h"
#include "ctl/commands/job.h"
#include "ctl/local/local_card.h"
#include "core/base/json_text.h"
#include "ctl/text/terminal_text.h"

namespace t6::ctl {

namespace {

// The file whose flock stands for the card at `address`.
std::string LockedFile(const std::string& address) {
  // A unix address is locked through a file derived from its socket path; any other address, such
  // as a device node, is locked on itself.
  if (KindOf(address) != AddressKind::kUnix) return address;
  return CardLockPath(ParseUnixAddress(address).address.path);
}

void Ask(ListedCard& card, TraceSink& trace, std::chrono::seconds timeout) {
  // A card that is already held is not opened; only its holder is recorded.
  if ((card.holder = FileLockHolder(LockedFile(card.address)))) return;
  LocalCard local(trace, timeout);
  const OpenResult opened = local.OpenWhenFree(card.address);
  // A card that stayed busy through the wait is looked up again for its holder; a failed open with
  // a known holder is not reported as a problem.
  if (opened.status == OpenStatus::kBusy) card.holder = FileLockHolder(LockedFile(card.address));
  if (opened.status != OpenStatus::kOpened) {
    if (!card.holder) card.problem = LowerFirst(opened.message);
    return;
  }
  if (const AccessResult ready = local.WaitReady(Readiness::kIdentity); !ready.Ok()) {
    // Only the first line of the card's answer is kept.
    card.problem = ready.said.substr(0, ready.said.find('\n'));
    return;
  }
  const CardTexts& identity = local.State().identity;
  card.name = identity.name;
  card.serial = identity.serialNumber;
  card.firmware = identity.firmwareVersion;
}

std::vector<std::string> Addresses(const std::vector<std::string>& given) {
  std::vector<std::string> addresses;
  for (const HidrawCandidate& node : ListHidrawNodes().candidates) {
    if (node.vendor == kCardVendorId && node.product == kCardProductId) addresses.push_back(node.devnode);
  }
  for (const std::string& address : given) {
    // Given addresses that exactly match one already found are skipped, so each card is listed
    // once.
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
  }
  return addresses;
}

std::string Line(const ListedCard& card) {
  std::string line = TerminalText(card.address) + ":";
  if (card.panel) line += " (the panel's card)";
  if (!card.name.empty()) {
    line += " " + TerminalText(card.name) + ", serial " + TerminalText(card.serial) + ", firmware " +
            TerminalText(card.firmware);
  }
  if (card.holder) line += " held by PID " + std::to_string(card.holder->pid) + " (" + TerminalText(card.holder->name) + ")";
  return line + "\n";
}

Json::Value Object(const ListedCard& card) {
  Json::Value object(Json::objectValue);
  object["address"] = card.address;
  object["panel"] = card.panel;
  object["name"] = card.name;
  object["serial"] = card.serial;
  object["firmware"] = card.firmware;
  Json::Value holder;
  if (card.holder) {
    holder = Json::Value(Json::objectValue);
    holder["pid"] = card.holder->pid;
    holder["name"] = card.holder->name;
  }
  // A card without a holder gets JSON null, so the member is always present.
  object["holder"] = holder;
  return object;
}

// The address of the card the panel holds; a panel that does not name it (one older than this
// t6ctl) holds the card it was given, or one it found and does not say where.
std::string HeldAddress(const PanelState& panel) { return panel.cardDevice.empty() ? panel.device : panel.cardDevice; }

// The panel holds its card: what the card is, the panel tells; who holds it, the card's lock.
ListedCard PanelsCard(const PanelState& panel, const std::string& address) {
  ListedCard card;
  card.address = address;
  card.panel = true;
  card.name = panel.name;
  card.serial = panel.serial;
  card.firmware = panel.firmwareVersion;
  if (!address.empty()) card.holder = FileLockHolder(LockedFile(address));
  return card;
}

std::string FormatCards(const std::vector<ListedCard>& cards, bool json) {
  if (json) {
    Json::Value list(Json::arrayValue);
    for (const ListedCard& card : cards) list.append(Object(card));
    return JsonText(list);
  }
  std::string text;
  for (const ListedCard& card : cards) text += Line(card);
  return text;
}

}  // namespace

std::vector<ListedCard> ListCards(const std::vector<std::string>& addresses, const PanelState* panel, TraceSink& trace,
                                  std::chrono::seconds timeout) {
  // A panel that is not connected is treated as no panel at all.
  const PanelState* holding = panel != nullptr && panel->connected ? panel : nullptr;
  const std::string held = holding != nullptr ? HeldAddress(*holding) : std::string();
  std::vector<std::string> all = Addresses(addresses);
  // The panel's card is added when enumeration and the given addresses miss it. Its address may be
  // empty, in which case PanelsCard looks up no holder.
  if (holding != nullptr && std::find(all.begin(), all.end(), held) == all.end()) all.push_back(held);
  std::vector<ListedCard> cards;
  for (const std::string& address : all) {
    if (holding != nullptr && address == held) {
      cards.push_back(PanelsCard(*holding, address));
      continue;
    }
    ListedCard card;
    card.address = address;
    Ask(card, trace, timeout);
    cards.push_back(std::move(card));
  }
  return cards;
}

int PrintCards(const std::vector<ListedCard>& cards, bool json) {
  std::vector<ListedCard> told;
  for (const ListedCard& card : cards) {
    if (card.problem.empty()) {
      told.push_back(card);
    } else {
      // A card with a problem goes to standard error and is left out of the output.
      SayFor("list", TerminalText(card.address) + ": " + TerminalText(card.problem));
    }
  }
  if (cards.empty()) SayFor("list", "no card found");
  // A script that reads JSON gets an array even of none.
  if (json || !told.empty()) std::fputs(FormatCards(told, json).c_str(), stdout);
  // Any card with a problem, or no card at all, gives kExitNoCard; only when every card answered
  // is the result kExitDone.
  return told.size() == cards.size() && !cards.empty() ? kExitDone : kExitNoCard;
}

}  // namespace t6::ctl
