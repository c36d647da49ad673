#include "ctl/panel/panel_card.h"

#include "ctl/text/terminal_text.h"

namespace t6::ctl {

namespace {

namespace names = panel_bus;

std::string Line(const std::string& text) { return "t6ctl: " + text + "\n"; }

struct ErrorRefusal {
  const char* error;
  CardRefusal refusal;
};
// The panel's errors, as the Card's reasons for the same failure met without the panel.
constexpr ErrorRefusal kErrorRefusals[] = {
    {names::kNoCard, CardRefusal::kNoCard},          {kPanelGone, CardRefusal::kCardGone},
    {names::kInvalidValue, CardRefusal::kOutOfRange}, {names::kNotReported, CardRefusal::kNotReported},
    {names::kRefused, CardRefusal::kCardError},       {names::kTimedOut, CardRefusal::kTimedOut},
    {names::kBusy, CardRefusal::kBusy},
};

AccessResult Explain(const BusReply& reply) {
  AccessResult result;
  if (reply.Ok()) return result;
  result.said = Line(TerminalText(reply.message.empty() ? reply.error : reply.message));
  result.refusal = RefusalOfPanelError(reply.error);
  return result;
}

AccessResult Failed(CardRefusal refusal, const std::string& text) {
  AccessResult result;
  result.refusal = refusal;
  result.said = Line(text);
  return result;
}

// The bus tells 0 before the card's first report; a report of 0 V seen here is a reading too.
std::optional<double> BatteryReading(const PanelState& panel) {
  if (panel.battery <= 0 && panel.batteryReports == 0) return std::nullopt;
  return panel.battery;
}

}  // namespace

CardRefusal RefusalOfPanelError(std::string_view error) {
  for (const ErrorRefusal& known : kErrorRefusals) {
    if (error == known.error) return known.refusal;
  }
  return CardRefusal::kCardError;
}

PanelCard::PanelCard(PanelBus& panel, TraceSink& trace, std::chrono::milliseconds timeout)
    : panel_(panel), trace_(trace), timeout_(timeout) {
  Refresh();
}

// The panel's properties as the Card's state: the panel names every field it reports.
void PanelCard::Refresh() {
  const PanelState& panel = panel_.State();
  state_.connected = panel.connected;
  state_.identity = {panel.name, panel.model, panel.manufacturer, panel.serial, panel.firmwareVersion,
                     panel.hardwareVersion};
  state_.identified = !panel.model.empty() || !panel.firmwareVersion.empty();
  state_.firmwareNumber = FirmwareVersionNumber(panel.firmwareVersion);
  state_.batteryVolts = BatteryReading(panel);
  state_.batteryReports = panel.batteryReports;
  state_.received = {};
  for (const auto& [name, value] : panel.settings) {
    const FieldInfo* field = state_.table->Find(name);
    if (field == nullptr) continue;
    state_.records.Bytes(field->record)[field->byte] = static_cast<std::uint8_t>(value);
    state_.received[static_cast<std::size_t>(field->record)] = true;
  }
  state_.write = panel.updating ? std::optional<WriteProgress>(WriteProgress{panel.progress, false}) : std::nullopt;
  state_.writePercent = panel.progress;
}

// The panel has the card and its settings, as the link would have them when it came up here; a
// battery the panel has not heard yet is waited for.
AccessResult PanelCard::WaitReady(Readiness need) {
  const PanelState& panel = panel_.State();
  if (!panel.connected) return Failed(CardRefusal::kNoCard, "no card: the panel that runs has none connected");
  const bool ready = panel_.WaitUntil([&panel] { return !panel.connected || !panel.settings.empty(); }, timeout_);
  Refresh();
  if (!panel.connected) return Failed(CardRefusal::kCardGone, "the card was removed while bringing the link up");
  if (!ready) return Failed(CardRefusal::kTimedOut, "the card did not answer while bringing the link up (time-out)");
  if (need != Readiness::kBattery || panel.battery > 0) return {};
  const bool reported = panel_.WaitUntil([&panel] { return panel.batteryReports > 0; }, timeout_);
  Refresh();
  if (reported) return {};
  return Failed(CardRefusal::kTimedOut, "the card did not answer while waiting for a battery report (time-out)");
}

AccessResult PanelCard::Call(const names::Member& method, const BusArguments& arguments) {
  return Explain(panel_.Call(method, arguments, timeout_));
}

// The panel's Card decides what the card holds already: each scope has its method.
AccessResult PanelCard::Set(const std::vector<FieldSetting>& settings, SetScope scope) {
  BusArguments arguments;
  for (const FieldSetting& setting : settings) arguments.settings.emplace_back(std::string(setting.field->name), setting.value);
  return Call(scope == SetScope::kChangedRecords ? names::kSetChanged : names::kSet, arguments);
}

AccessResult PanelCard::SetMix(bool on) {
  BusArguments arguments;
  arguments.flag = on;
  return Call(names::kSetMix, arguments);
}

AccessResult PanelCard::SetCharge(bool on) {
  BusArguments arguments;
  arguments.flag = on;
  return Call(names::kSetCharge, arguments);
}

AccessResult PanelCard::PlayEffect(int effect) {
  BusArguments arguments;
  arguments.number = static_cast<std::uint32_t>(effect);
  return Call(names::kPlayEffect, arguments);
}

// The panel judges the image and the battery (whatever --force says: it keeps its check) and holds
// the machine awake while it writes; the write has started once the panel tells it is updating.
// The window shows 0% again once the card is gone: the last progress before is what was written.
AccessResult PanelCard::Flash(const std::vector<std::uint8_t>& image, bool, const std::function<void()>& started,
                              const std::function<void(int)>& progress) {
  const PanelState& panel = panel_.State();
  BusArguments arguments;
  arguments.bytes = image;
  arguments.hasBytes = true;
  bool begun = false;
  int percent = 0;
  const BusReply reply = panel_.Call(names::kFlash, arguments, timeout_, [&](const PanelChange& change) {
    const bool moved = names::kProgress.Is(change.property);
    if (!begun && (moved || names::kUpdating.Is(change.property))) {
      begun = true;
      if (started) started();
    }
    if (moved && panel.connected) percent = panel.progress;
    if (progress && moved) progress(panel.progress);
  });
  AccessResult result = Explain(reply);
  result.percent = percent;
  if (reply.error == names::kNoCard && begun) {
    result.refusal = CardRefusal::kCardGone;
    result.started = true;
  }
  return result;
}

CardChanges PanelCard::ChangesOf(const PanelChange& change) const {
  CardChanges changes;
  if (names::kConnected.Is(change.property)) changes.parts = CardChanges::kConnection;
  if (names::kBattery.Is(change.property)) changes.parts = CardChanges::kBattery;
  if (names::kUpdating.Is(change.property)) changes.parts = CardChanges::kWrite;
  if (names::kProgress.Is(change.property)) changes.parts = CardChanges::kProgress;
  if (names::kSettings.Is(change.property)) {
    changes.parts = CardChanges::kRecords;
    for (const auto& [name, value] : change.fields) {
      if (const FieldInfo* field = state_.table->Find(name)) changes.fields.push_back(field);
    }
  }
  return changes;
}

// Every change shows, whoever made it, until the panel leaves the bus.
AccessResult PanelCard::Follow(const Observer& observe) {
  panel_.WaitUntil([] { return false; }, std::chrono::hours(24 * 365), [&](const PanelChange& change) {
    Refresh();
    const CardChanges changes = ChangesOf(change);
    if (changes.parts != 0) observe(state_, changes);
  });
  return Failed(CardRefusal::kCardGone, "the panel left the bus");
}

}  // namespace t6::ctl
