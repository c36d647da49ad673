#pragma once

#include <bitset>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/card/card.h"
#include "core/card/poll_loop.h"
#include "ctl/access/card_access.h"

namespace t6::ctl {

// The card held by t6ctl itself: a Card on a poll loop. Unlike the window, it gives up when the
// card stops moving on: only a step the current wait has not reached before, or a firmware block
// taken at a new offset, counts as moving on; resends, refusals that are retried and battery
// reports do not. An error the card reports ends any wait but a firmware write's, which the Card
// judges itself.
class LocalCard final : public CardAccess, private CardListener {
 public:
  LocalCard(TraceSink& trace, std::chrono::milliseconds timeout);

  // Opens the card, waiting up to the time-out while another program holds it, and brings the
  // link up as with a card present at start.
  OpenResult OpenWhenFree(const std::string& address);

  AccessResult WaitReady(Readiness need) override;
  const CardState& State() const override { return card_.State(); }
  AccessResult Set(const std::vector<FieldSetting>& settings, SetScope scope) override;
  AccessResult SetMix(bool on) override;
  AccessResult SetCharge(bool on) override;
  AccessResult PlayEffect(int effect) override;
  AccessResult Flash(const std::vector<std::uint8_t>& image, bool force, const std::function<void()>& started,
                     const std::function<void(int percent)>& progress) override;
  AccessResult Follow(const Observer& observe) override;
  TraceSink& Trace() override { return trace_; }

 private:
  enum class End { kDone, kTimedOut, kCardGone, kCardError };

  void OnCardChanged(const CardState& state, const CardChanges& changes) override;
  void OnCardError(std::string_view text) override { errors_.emplace_back(text); }

  // Runs until `done` holds, the card reports an error, the card goes, or (with `patient` false)
  // it has not moved on for the time-out.
  End RunUntil(const std::function<bool()>& done, bool patient = false);
  AccessResult Explain(End end, const std::string& waitingFor);
  void Explain(End end, const std::string& waitingFor, AccessResult& result);
  // Runs one command to its end; `waitingFor` names what the card is to take.
  AccessResult Await(const std::function<void(CardDone)>& command, const std::string& waitingFor);
  AccessResult Refusal(const CardOutcome& outcome) const;

  TraceSink& trace_;
  std::chrono::milliseconds timeout_;
  PollLoop loop_;
  Card card_;
  Observer observe_;
  std::vector<std::string> errors_;
  std::size_t errorsSeen_ = 0;
  std::bitset<256> stepsReached_;
  std::chrono::steady_clock::time_point lastProgress_;
};

}  // namespace t6::ctl
