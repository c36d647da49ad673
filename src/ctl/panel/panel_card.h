#pragma once

#include <chrono>

#include "ctl/access/card_access.h"
#include "ctl/panel/panel_bus.h"

namespace t6::ctl {

// The running panel's card over its bus: the state read from its properties, the commands its
// methods, and its answers said as the panel words them.
class PanelCard final : public CardAccess {
 public:
  PanelCard(PanelBus& panel, TraceSink& trace, std::chrono::milliseconds timeout);

  AccessResult WaitReady(Readiness need) override;
  const CardState& State() const override { return state_; }
  AccessResult Set(const std::vector<FieldSetting>& settings, SetScope scope) override;
  AccessResult SetMix(bool on) override;
  AccessResult SetCharge(bool on) override;
  AccessResult PlayEffect(int effect) override;
  AccessResult Flash(const std::vector<std::uint8_t>& image, bool force, const std::function<void()>& started,
                     const std::function<void(int percent)>& progress) override;
  AccessResult Follow(const Observer& observe) override;
  TraceSink& Trace() override { return trace_; }

 private:
  void Refresh();
  CardChanges ChangesOf(const PanelChange& change) const;
  AccessResult Call(const panel_bus::Member& method, const BusArguments& arguments);

  PanelBus& panel_;
  TraceSink& trace_;
  std::chrono::milliseconds timeout_;
  CardState state_;
};

}  // namespace t6::ctl
