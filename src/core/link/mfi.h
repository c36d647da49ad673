#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/link/card_identity.h"
#include "core/link/engine_events.h"
#include "core/link/link_packet.h"
#include "core/link/steps.h"
#include "core/link/trace_sink.h"

namespace t6 {

// The link protocol engine. It does no I/O: it is fed input report chunks (OnReport) and timer
// ticks (RunStep), leaves at most one pending packet, and reports synchronously to its listener.
class mfi {
 public:
  static constexpr std::size_t kJoinBufferSize = 4096;
  static constexpr std::size_t kChunkBufferSize = 128;
  static constexpr std::size_t kIdentificationAreaSize = 1024;
  static constexpr std::size_t kEaDataAreaSize = 128;
  static constexpr std::uint8_t kMaxSequenceNumber = 250;

  mfi();
  mfi(const mfi&) = delete;
  mfi& operator=(const mfi&) = delete;

  void SetListener(EngineListener* listener) { listener_ = listener; }
  void SetTraceSink(TraceSink& sink) { trace_ = &sink; }
  void SetStartMode(int mode) { startMode_ = mode; }

  // Step machine.
  void Reset();
  void StartLink();
  void RunStep();

  // Receive path.
  void OnReport(std::span<const std::uint8_t> chunk);
  void OnPacket(std::span<const std::uint8_t> packet);
  static bool ValidatePacket(std::span<const std::uint8_t> packet);
  void ParseIdentification(std::span<const std::uint8_t> parameters);

  // Builds EA data packet around `command` as the pending packet; nothing above 52 bytes.
  void BuildEaPacket(std::span<const std::uint8_t> command);

  std::span<const std::uint8_t> PendingPacket() const { return {pending_.data(), pendingLength_}; }
  void ClearPending() { pendingLength_ = 0; }

  std::uint8_t CurrentStep() const { return currentStep_; }
  std::uint8_t SequenceNumber() const { return sequence_; }
  std::uint8_t AcknowledgementNumber() const { return acknowledgement_; }
  int ProbeCount() const { return probeCount_; }
  int StartMode() const { return startMode_; }
  int ProgressPercent() const { return progressPercent_; }
  const CardIdentity& Identity() const { return identity_; }

 private:
  struct StepEntry;
  static const StepEntry* FindStep(std::uint8_t step);

  void Notify(int code, int argument);
  void Trace(std::string_view line);
  void MoveTo(std::uint8_t step);

  // Builders of the pending packet.
  void BuildPacket(std::uint8_t control, std::uint8_t session, std::span<const std::uint8_t> payload,
                   std::span<const std::uint8_t> payloadTail = {});
  void BuildDetectStep();
  void BuildLinkSyncStep();
  void BuildStartIdentification();
  void BuildIdentificationAccepted();
  void BuildStartEaSession();
  void BuildGetCpSerial();
  void BuildBareAcknowledgement(std::uint8_t acknowledgedSequence);

  // Receive path pieces.
  void ClearJoin();
  void BeginPacket(std::span<const std::uint8_t> chunk);
  void ContinuePacket(std::span<const std::uint8_t> chunk);
  void ApplyAcknowledgement();
  void OnControlMessage(std::span<const std::uint8_t> packet);
  void OnEaData(std::span<const std::uint8_t> packet);
  void OnEaReply(std::span<const std::uint8_t> reply);

  EngineListener* listener_ = nullptr;
  TraceSink* trace_ = &StandardOutputTrace();

  std::uint8_t currentStep_ = kStepIdle;
  std::uint8_t sequence_ = 1;
  std::uint8_t acknowledgement_ = 0;
  int probeCount_ = 0;
  int startMode_ = kStartModeAtStartup;
  int progressPercent_ = 0;
  std::array<std::uint8_t, kMaxPacketLength> pending_{};
  std::size_t pendingLength_ = 0;

  bool expectStart_ = true;
  std::size_t bytesMissing_ = 0;
  std::size_t bytesJoined_ = 0;
  std::size_t packetLength_ = 0;
  std::array<std::uint8_t, kJoinBufferSize> joinBuffer_{};
  std::array<std::uint8_t, kChunkBufferSize> lastChunk_{};

  CardIdentity identity_;
};

}  // namespace t6
