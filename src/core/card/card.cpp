/*
 * Forwards the Card's public calls to its Impl, which holds the engine, the state and the command
 * queue. Each command is built with Impl::Make, given its extra fields and handed to Enqueue,
 * which refuses it, queues it or starts it. AddressProblem, ChangesAnything and PlayEffect decide
 * things here themselves.
 */
#include "core/card/card.h"

#include "core/card/card_impl.h"
#include "core/hid/device_address.h"

#include <algorithm>

namespace t6 {

Card::Card(EventLoop& loop, CardListener& listener, TraceSink& trace, CardOpener open)
    : impl_(std::make_unique<Impl>(loop, listener, trace, std::move(open))) {}

Card::~Card() = default;

OpenResult Card::Open(const std::string& address, int startMode) { return impl_->Open(address, startMode); }
OpenResult Card::Reopen(const std::string& address) { return impl_->Reopen(address); }

std::string Card::AddressProblem(std::string_view address) {
  switch (KindOf(address)) {
    case AddressKind::kBad:
      return BadAddressMessage(address);
    case AddressKind::kUnix:
      // For a Unix address, the answer is whatever error text its parse reports.
      return ParseUnixAddress(address).error;
    case AddressKind::kHidrawSearch:
    case AddressKind::kHidrawNode:
      return {};
  }
  return {};
}

void Card::Close() {
  // TearDown comes before Settle, so the single settle pass sees the ended link and tells the
  // listener what changed.
  impl_->TearDown();
  impl_->Settle();
}

const CardState& Card::State() const { return impl_->state; }
const FieldTable& Card::Table() const { return *impl_->state.table; }
int Card::PendingValue(const FieldInfo& field) const { return impl_->PendingValue(field); }
void Card::SetPatience(std::chrono::milliseconds patience) { impl_->patience = patience; }
void Card::SetAsleep(bool asleep) { impl_->asleep = asleep; }

bool Card::ChangesAnything(const std::vector<FieldSetting>& settings) const {
  return std::any_of(settings.begin(), settings.end(), [this](const FieldSetting& setting) {
    // A field that is null, or whose record the card has not sent, never counts. For example, a
    // field moved to 5 when PendingValue is 5 sends nothing, and at 6 it does.
    return setting.field != nullptr && Contains(impl_->state.received, setting.field->record) &&
           setting.value != impl_->PendingValue(*setting.field);
  });
}

void Card::Set(std::vector<FieldSetting> settings, SetScope scope, CardDone done) {
  Impl::Command command = Impl::Make(Impl::Kind::kSet, 0, std::move(done));
  command.settings = std::move(settings);
  command.scope = scope;
  impl_->Enqueue(std::move(command));
}

void Card::SetMix(bool on, CardDone done) { impl_->Enqueue(Impl::Make(Impl::Kind::kMix, on ? 1 : 0, std::move(done))); }

void Card::SetCharge(bool on, CardDone done) {
  impl_->Enqueue(Impl::Make(Impl::Kind::kCharge, on ? 1 : 0, std::move(done)));
}

// What is wrong whatever the card answers is said at once; checked here, the number is kept whole.
void Card::PlayEffect(std::int64_t effect, CardDone done) {
  // The check runs on the 64-bit value before the narrowing to int, so 4294967297 is refused
  // instead of wrapping to 1.
  if (effect < 1 || effect > kEffectCount) {
    if (done) done(RefusedOutcome(CardRefusal::kBadEffect, nullptr, effect));
    return;
  }
  impl_->Enqueue(Impl::Make(Impl::Kind::kPlay, static_cast<int>(effect), std::move(done)));
}

void Card::Flash(std::vector<std::uint8_t> image, FlashOptions options, CardDone done) {
  Impl::Command command = Impl::Make(Impl::Kind::kFlash, 0, std::move(done));
  command.image = std::move(image);
  command.flash = options;
  impl_->Enqueue(std::move(command));
}

}  // namespace t6
