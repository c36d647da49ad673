/*
 * Picks the card from the hidraw candidates. SelectCard opens each node whose ids match, checks
 * its report lengths against the protocol's bounds and returns the first usable one. Each node
 * passed over is traced and recorded in Failures. When none opens, Failures chooses the one status
 * to return: busy first, then permission denied, then not found, then the general error, with each
 * node's problem joined into the message.
 */
#include "core/hid/hidraw_search.h"

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

namespace t6 {
namespace {

// Both lengths count the report id. For example, input 65 and output 65 pass, while an output of
// 1, the id alone, carries nothing and counts as having no report.
std::string Unusable(const ReportLengths& lengths) {
  if (lengths.input > kMaxReportLength || lengths.output > kMaxReportLength) return "report longer than 128 bytes";
  if (lengths.input < kMinReportLength || lengths.output < kMinReportLength) return "no input or output report";
  return {};
}

class Failures {
 public:
  // A card in use is a card that works: it is the answer when no other card could be opened.
  void AddBusy(const NodeOpen& node) {
    // Only the first busy node is kept, so later busy nodes change nothing.
    if (!busy_) busy_ = OpenResult{OpenStatus::kBusy, node.busy, node.holder};
  }

  void Add(const HidrawCandidate& candidate, int error, const std::string& unusable) {
    if (error == EACCES || error == EPERM) denied_.push_back(candidate.devnode);
    // ENOENT and ENODEV mean the node went away between listing and opening, so they do not show
    // that a card is there. Any other errno does, and so does a node that opened but was unusable
    // (error 0).
    if (error != ENOENT && error != ENODEV) somethingThere_ = true;
    const std::string why = error != 0 ? std::generic_category().message(error) : unusable;
    problems_ += (problems_.empty() ? "" : "; ") + candidate.devnode + ": " + why;
  }

  OpenedBackend Result() const {
    if (busy_) return {nullptr, *busy_};
    if (!denied_.empty()) return {nullptr, {OpenStatus::kPermissionDenied, DeniedMessage()}};
    if (!somethingThere_) {
      const std::string message = "The card (USB vendor 0416, product 1291) is not connected";
      // The problems are appended even here, for example nodes that vanished before they could be
      // opened.
      return {nullptr, {OpenStatus::kNotFound, problems_.empty() ? message : message + ": " + problems_}};
    }
    return {nullptr, {OpenStatus::kError, "The card is connected but cannot be used: " + problems_}};
  }

 private:
  std::string DeniedMessage() const {
    std::string nodes;
    for (const std::string& node : denied_) nodes += (nodes.empty() ? "" : ", ") + node;
    return "Permission denied opening the card at " + nodes + ". The udev rule " + kUdevRulePath +
           " lets the logged-in user open it: install it, then re-plug the card or log in again.";
  }

  std::optional<OpenResult> busy_;
  std::vector<std::string> denied_;
  bool somethingThere_ = false;
  std::string problems_;
};

}  // namespace

OpenedBackend SelectCard(std::span<const HidrawCandidate> candidates, const HidrawOpener& open, TraceSink& trace) {
  Failures failures;
  for (const HidrawCandidate& candidate : candidates) {
    if (candidate.vendor != kCardVendorId || candidate.product != kCardProductId) continue;
    NodeOpen node = open(candidate);
    // The lengths are checked only when the open gave no reason of its own. A backend rejected
    // here is destroyed with `node` when the loop moves on, which closes the node.
    if (node.backend && node.unusable.empty()) node.unusable = Unusable(node.backend->Lengths());
    if (node.backend && node.unusable.empty()) {
      return {std::move(node.backend), {OpenStatus::kOpened, "Opened the card at " + candidate.devnode, {}, candidate.devnode}};
    }
    // A busy node has neither an errno nor an unusable reason, so it must be told apart before
    // those branches.
    if (!node.busy.empty()) {
      trace.WriteLine("Skipping HID #" + std::to_string(candidate.index) + ": " + node.busy);
      failures.AddBusy(node);
      continue;
    }
    if (node.error != 0) {
      trace.WriteLine("Could not open HID #" + std::to_string(candidate.index) +
                      ", Errorcode = " + std::to_string(node.error));
    } else {
      trace.WriteLine("Skipping HID #" + std::to_string(candidate.index) + ": " + node.unusable);
    }
    failures.Add(candidate, node.error, node.unusable);
  }
  return failures.Result();
}

}  // namespace t6
