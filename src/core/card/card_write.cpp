#include "core/base/image_digest.h"
#include "core/base/trusted_digests.h"
#include "core/card/card_impl.h"
#include "core/device/opcodes.h"
#include "core/card/battery.h"
#include "core/update/update_checksum.h"

namespace t6 {

namespace {

// A card sends its first battery report within about 300 ms of its link coming up (the cadence of
// the cards met so far); as long again is margin. A write asked for sooner waits for that report,
// whoever asks: the floor is judged on what the card says, not on its silence.
constexpr std::chrono::milliseconds kFirstBatteryReportWait{600};

}  // namespace

CardOutcome Card::CheckImageSize(std::size_t size) {
  if (ImageSizeFits(size)) return {};
  return RefusedOutcome(CardRefusal::kBadImage, nullptr, static_cast<std::int64_t>(size));
}

CardOutcome Card::CheckImage(std::span<const std::uint8_t> image) {
  if (CardOutcome sized = CheckImageSize(image.size()); !sized.Ok()) return sized;
  const std::string sha256 = ImageSha256(image);
  TrustVerdict verdict = CheckTrustedDigest(sha256);
  if (verdict.trust != DigestTrust::kRefused) return {};
  CardOutcome outcome = RefusedOutcome(CardRefusal::kUntrusted);
  outcome.text = std::move(verdict.reason);
  return outcome;
}

// The battery is judged once the card told it: a card reports it soon after its link came up, so
// the wait is counted from then.
std::optional<CardOutcome> Card::Impl::BeginFlash() {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(identifiedAt + kFirstBatteryReportWait -
                                                                 std::chrono::steady_clock::now());
  if (left.count() <= 0 || state.batteryReports > 0) return StartWrite();
  awaitingBattery = true;
  batteryTimer->Start(left);
  return std::nullopt;
}

void Card::Impl::OnBatteryWaitOver() {
  if (!awaitingBattery) return;
  awaitingBattery = false;
  batteryTimer->Stop();
  ++depth;
  std::optional<CardOutcome> refusal = StartWrite();
  --depth;
  if (refusal) Finish(std::move(*refusal));
  Settle();
}

// The card runs on its battery while it writes: a write that stops half-way leaves no firmware.
// The sleep may have come while the write waited for the card's battery.
std::optional<CardOutcome> Card::Impl::StartWrite() {
  if (asleep) return RefusedOutcome(CardRefusal::kAsleep);
  if (!active->flash.force && BatteryTooLowToWrite(state.batteryVolts)) {
    CardOutcome refused = RefusedOutcome(CardRefusal::kBatteryLow);
    refused.volts = *state.batteryVolts;
    return refused;
  }
  state.write = WriteProgress{};
  state.writePercent = 0;
  changes.parts |= CardChanges::kWrite | CardChanges::kProgress;
  furthestOffset = 0;
  writeBegun = true;
  if (active->flash.onStart) active->flash.onStart();
  if (!engine.StartUpdate(active->image, UpdateChecksum(active->image))) {
    state.write.reset();
    return RefusedOutcome(CardRefusal::kBadImage);
  }
  return AwaitAcknowledgement();
}

// A card that stopped answering a write is still sent the waiting command every second: only
// its answer, or its going, ends the write.
void Card::Impl::OnWriteSilent() {
  if (active->flash.endWhenSilent) {
    CardOutcome outcome = RefusedOutcome(CardRefusal::kTimedOut);
    outcome.percent = state.write->percent;
    engine.StopUpdate();
    stepTimer->Stop();
    Finish(std::move(outcome));
    return;
  }
  if (state.write->silent) return;
  state.write->silent = true;
  changes.parts |= CardChanges::kWrite;
}

void Card::Impl::TakeProgress() {
  if (!state.write) return;
  state.writePercent = state.write->percent = engine.ProgressPercent();
  changes.parts |= CardChanges::kProgress;
  if (engine.UpdateOffset() <= furthestOffset) return;
  furthestOffset = engine.UpdateOffset();
  MarkMovedOn();
}

// None while the write runs; success only for an image the card confirmed after all of it was
// sent, each block taken as it was sent. A block answered wrongly halts the write in the engine
// before "updateOver", so the card never commits an image the host doubts.
std::optional<CardOutcome> Card::Impl::WriteVerdict() const {
  const int percent = state.write ? state.write->percent : 0;
  const auto failed = [percent](CardRefusal refusal) {
    CardOutcome verdict = RefusedOutcome(refusal);
    verdict.percent = percent;
    return verdict;
  };
  if (writeError) {
    CardOutcome verdict = failed(CardRefusal::kCardError);
    verdict.text = *writeError;
    return verdict;
  }
  if (engine.UpdateRunning()) return std::nullopt;
  if (const auto& mismatch = engine.FirstBlockMismatch()) {
    CardOutcome verdict =
        failed(mismatch->cardOffset != mismatch->sentOffset ? CardRefusal::kBlockMoved : CardRefusal::kBlockOverstated);
    verdict.block = {mismatch->sentOffset, mismatch->sentCount, mismatch->cardOffset, mismatch->cardCount};
    return verdict;
  }
  const std::optional<std::uint8_t> status = engine.UpdateOverStatus();
  const bool imageSent = state.write && state.write->updateOverSent;
  if (status && !imageSent) {
    CardOutcome verdict = failed(CardRefusal::kAnsweredEarly);
    verdict.status = status;
    return verdict;
  }
  if (status && *status == kStatusOk) return CardOutcome{};
  CardOutcome verdict = failed(CardRefusal::kNotConfirmed);
  verdict.status = status;
  return verdict;
}

}  // namespace t6
