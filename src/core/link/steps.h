#pragma once

#include <cstdint>

namespace t6 {

// The engine's step numbers. Any value without a step behaves as idle.
enum Step : std::uint8_t {
  kStepDetect = 0,
  kStepLinkSync = 1,
  kStepStartIdentification = 2,
  kStepIdentificationAccepted = 3,
  kStepStartEaSession = 4,
  kStepGetCpSerial = 5,
  kStepUpdateStart = 9,
  kStepUpdateBlock = 10,
  kStepUpdateOver = 11,
  kStepUpdateErase = 12,
  kStepGetPara = 14,
  kStepSetPara = 15,
  kStepSetMix = 16,
  kStepSetCharge = 17,
  kStepSetAdvanced = 18,
  kStepSetTexiao = 22,
  kStepTryListen = 23,
  kStepIdle = 100,
};

// Start modes: the link comes up at program start (gives up probing after three detect
// sequences), or the card arrived while the program ran (probes until the card answers).
inline constexpr int kStartModeAtStartup = 1;
inline constexpr int kStartModeArrival = 2;

}  // namespace t6
