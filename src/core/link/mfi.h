#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <memory>
#include <optional>
#include <string>

#include "core/base/trace_sink.h"
#include "core/model/params.h"
#include "core/link/card_identity.h"
#include "core/link/engine_events.h"
#include "core/link/link_packet.h"
#include "core/link/steps.h"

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
  static constexpr std::size_t kFirmwareStoreSize = 196608;
  static constexpr std::size_t kMaxBlockLength = 44;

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

  // Records and the firmware version rules.
  static int ValidateReverb(const ReverbParams& params);
  int ValidateAdvanced(const AdvancedParams& params) const;
  static int ValidateTexiao(const TexiaoParams& params);
  bool FirmwareVersionAbove(int threshold) const;
  bool ParamsReceived() const { return paramsReceived_; }
  // Whether the card sent this record, and it passed its check, since the last Reset. The received
  // copy of a record that was not is not the card's.
  bool RecordReceived(RecordKind kind) const { return recordsInLink_[static_cast<std::size_t>(kind)]; }
  const ReverbParams& ReceivedReverb() const { return received_.reverb; }
  const AdvancedParams& ReceivedAdvanced() const { return received_.advanced; }
  const TexiaoParams& ReceivedTexiao() const { return received_.texiao; }

  // Device commands: each makes its step current and runs it at once.
  void SetPara(const ReverbParams& params);
  int SetAdvanced(const AdvancedParams& params);
  int SetTexiao(const TexiaoParams& params);
  void SetMix(int on);
  void SetCharge(int on);
  void TryListen(int effectIndex);
  const std::string& CpSerial() const { return cpSerial_; }

  // Firmware write. Refuses an empty image or one larger than the store.
  bool StartUpdate(std::span<const std::uint8_t> image, std::uint32_t checksum);
  std::uint32_t UpdateOffset() const { return updateOffset_; }
  // The status of the card's answer to "updateOver" in the current write; none before it came.
  std::optional<std::uint8_t> UpdateOverStatus() const { return updateOverStatus_; }
  // A block the card took at another offset than it was sent at, or of which it claims more bytes
  // than it held. The write carries on as the card says; a host decides whether to trust it.
  struct BlockMismatch {
    std::uint32_t sentOffset;
    std::uint32_t sentCount;
    std::uint32_t cardOffset;
    std::uint32_t cardCount;
  };
  // The first such block of the current write.
  const std::optional<BlockMismatch>& FirstBlockMismatch() const { return blockMismatch_; }
  // With `halt`, such a block ends the write where it stands: the card's answer is acknowledged
  // and nothing more of the image, nor "updateOver", is sent.
  void SetHaltOnBlockMismatch(bool halt) { haltOnBlockMismatch_ = halt; }
  // Whether the current step is one of a firmware write.
  bool UpdateRunning() const;
  // Ends a running write where it stands: nothing more of it is sent.
  void StopUpdate();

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
  void BuildEaCommand(std::uint8_t code, std::span<const std::uint8_t> arguments);
  void BuildGetPara();
  void BuildSetPara();
  void BuildSetMix();
  void BuildSetCharge();
  void BuildSetAdvanced();
  void BuildSetTexiao();
  void BuildTryListen();
  void BuildUpdateStart();
  void BuildUpdateErase();
  void BuildUpdateOver();
  void RunUpdateBlock();

  // The card's replies.
  void OnCpSerial(std::span<const std::uint8_t> reply);
  void OnBattery(std::span<const std::uint8_t> reply);
  void OnParameters(std::span<const std::uint8_t> reply);
  bool TakeParameterParts(std::span<const std::uint8_t> reply);
  bool TakeRecord(RecordKind kind, std::span<const std::uint8_t> part);
  std::span<std::uint8_t> ReceivedBytes(RecordKind kind);
  int LowestCheckCode(RecordKind kind) const;
  void OnUpdateStarted(std::span<const std::uint8_t> reply);
  void OnUpdateErased(std::span<const std::uint8_t> reply);
  void OnBlockWritten(std::span<const std::uint8_t> reply);
  void OnUpdateOver(std::span<const std::uint8_t> reply);
  void NoteBlockMismatch(std::uint32_t cardOffset, std::uint32_t cardCount);
  void Fail(std::string text);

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

  struct Records {
    ReverbParams reverb{};
    AdvancedParams advanced{};
    TexiaoParams texiao{};
  };
  Records received_;
  Records toSend_;
  std::uint8_t mixToSend_ = 0;
  std::uint8_t chargeToSend_ = 0;
  std::uint8_t effectToPlay_ = 1;
  bool paramsReceived_ = false;
  std::array<bool, 3> recordsInLink_{};
  int setParaCount_ = 0;
  std::string cpSerial_;

  std::unique_ptr<std::uint8_t[]> firmwareStore_ = std::make_unique<std::uint8_t[]>(kFirmwareStoreSize);
  std::uint32_t imageLength_ = 0;
  std::uint32_t imageChecksum_ = 0;
  std::uint32_t updateOffset_ = 0;
  std::optional<std::uint8_t> updateOverStatus_;
  std::optional<BlockMismatch> blockMismatch_;
  bool haltOnBlockMismatch_ = false;
};

}  // namespace t6
