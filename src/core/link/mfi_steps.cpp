/*
 * Builds the bytes the link sends for its current step into pending_ and pendingLength_. FindStep
 * maps a step number to the member that builds it and a trace text. RunStep calls that member,
 * traces, then reports EV_STEP with STEP_SENT; the firmware block step goes to RunUpdateBlock and
 * reports no STEP_SENT. The builders shown here, save the detect sequence and the bare
 * acknowledgement, go through BuildPacket, which stamps sequence_ and acknowledgement_ into the
 * header. StartLink enters the cycle at the detect step.
 */
#include <algorithm>

#include "core/link/mfi.h"

namespace t6 {

// One row of the step table: a step number, the text traced when it is built, and the member that
// builds its packet.
struct mfi::StepEntry {
  std::uint8_t step;
  const char* trace;
  void (mfi::*build)();
};

const mfi::StepEntry* mfi::FindStep(std::uint8_t step) {
  static constexpr StepEntry kSteps[] = {
      {kStepDetect, "mfiDecete", &mfi::BuildDetectStep},
      {kStepLinkSync, "iPodAckSync", &mfi::BuildLinkSyncStep},
      {kStepStartIdentification, "StartIdentification", &mfi::BuildStartIdentification},
      {kStepIdentificationAccepted, "IdentificationAccepted", &mfi::BuildIdentificationAccepted},
      {kStepStartEaSession, "StartEAProtocolSession", &mfi::BuildStartEaSession},
      {kStepGetCpSerial, "getCpSerail", &mfi::BuildGetCpSerial},
      {kStepUpdateStart, "updateStart", &mfi::BuildUpdateStart},
      {kStepUpdateOver, "updateOver", &mfi::BuildUpdateOver},
      {kStepUpdateErase, "updateEarse", &mfi::BuildUpdateErase},
      {kStepGetPara, "getpara", &mfi::BuildGetPara},
      {kStepSetPara, "setpara", &mfi::BuildSetPara},
      {kStepSetMix, "setmix", &mfi::BuildSetMix},
      {kStepSetCharge, "setcharge", &mfi::BuildSetCharge},
      {kStepSetAdvanced, "SetAdvanced", &mfi::BuildSetAdvanced},
      {kStepSetTexiao, "SetTexiao", &mfi::BuildSetTexiao},
      {kStepTryListen, "TXTryListen", &mfi::BuildTryListen},
  };
  const auto* found = std::find_if(std::begin(kSteps), std::end(kSteps),
                                   [step](const StepEntry& entry) { return entry.step == step; });
  return found == std::end(kSteps) ? nullptr : found;
}

void mfi::StartLink() { MoveTo(kStepDetect); }

void mfi::RunStep() {
  // A firmware block is written by whoever ran the step; it reports progress, not STEP_SENT.
  if (currentStep_ == kStepUpdateBlock) {
    RunUpdateBlock();
    return;
  }
  // A step with no row, such as kStepIdle, builds and traces nothing, but STEP_SENT is still
  // reported.
  if (const StepEntry* entry = FindStep(currentStep_)) {
    (this->*entry->build)();
    // The entry was found before building, so a builder that moves currentStep_ (the detect step
    // at startup) still traces its own text.
    Trace(entry->trace);
  }
  Notify(EV_STEP, STEP_SENT);
}

void mfi::BuildPacket(std::uint8_t control, std::uint8_t session, std::span<const std::uint8_t> payload,
                      std::span<const std::uint8_t> payloadTail) {
  const PacketHeader header{control, sequence_, acknowledgement_, session};
  const std::size_t length = EncodeLinkPacket(header, payload, pending_, payloadTail);
  // An encoder length of 0 leaves pendingLength_ as it was.
  if (length != 0) pendingLength_ = length;
}

void mfi::BuildDetectStep() {
  std::copy(kDetectSequence.begin(), kDetectSequence.end(), pending_.begin());
  pendingLength_ = kDetectSequence.size();
  // probeCount_ counts detect sequences since the last link sync; on the third at startup the
  // detect bytes still go out, and the next RunStep builds StartIdentification.
  ++probeCount_;
  // At program start a card that never answers the detect sequence is taken to be there anyway.
  if (probeCount_ > 2 && startMode_ == kStartModeAtStartup) currentStep_ = kStepStartIdentification;
}

void mfi::BuildLinkSyncStep() {
  // A sync answer means the card replied, so detect counting starts over.
  probeCount_ = 0;
  BuildPacket(kControlSyncAnswer, kSessionLink, kLinkSyncPayload);
}

void mfi::BuildStartIdentification() { BuildPacket(kControlAck, kSessionControl, kStartIdentificationMessage); }

void mfi::BuildIdentificationAccepted() { BuildPacket(kControlAck, kSessionControl, kIdentificationAcceptedMessage); }

void mfi::BuildStartEaSession() { BuildPacket(kControlAck, kSessionControl, kStartEaSessionMessage); }

void mfi::BuildEaPacket(std::span<const std::uint8_t> command) {
  // A command over kMaxEaCommandLength builds nothing, and pending_ keeps what it held.
  if (command.size() > kMaxEaCommandLength) return;
  BuildPacket(kControlAck, kSessionEa, kEaSessionIdentifier, command);
}

void mfi::BuildBareAcknowledgement(std::uint8_t acknowledgedSequence) {
  // Acknowledges the given sequence rather than acknowledgement_, with no payload; unlike
  // BuildPacket it stores the encoder's length even when it is 0.
  const PacketHeader header{kControlAck, sequence_, acknowledgedSequence, kSessionLink};
  pendingLength_ = EncodeLinkPacket(header, {}, pending_);
}

}  // namespace t6
