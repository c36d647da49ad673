#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/model/params.h"

namespace t6::sim {

// What the card does when the host sends the detect sequence.
enum class DetectAnswer { SyncRequest, Echo, None };

// How the card answers getpara: in the format the host asked for, with 0x82 and the reverb
// record alone, or in format 1 (settings and effects, no reverb) whatever the host asked for.
// Cards in the field answer each way; the host has to take them all.
enum class ParameterReply { Asked, ReverbOnly, Format1 };

// Name, model, manufacturer, serial number, firmware version, hardware version.
inline constexpr std::size_t kIdentityTextCount = 6;
inline constexpr std::size_t kFirmwareVersionText = 4;

struct CardConfig {
  std::size_t inputReportLength = 65;   // report id included
  std::size_t outputReportLength = 65;  // report id included
  DetectAnswer detectAnswer = DetectAnswer::SyncRequest;
  bool silent = false;  // receives and checks everything, sends nothing
  // Sent as they are, so they may hold GBK bytes; a zero byte would cut the text short on the host.
  // The firmware version decides how long a settings record the card knows.
  std::array<std::string, kIdentityTextCount> identity{"Ventra t6", "t6", "Oroval", "T6A0001", "1.0.4", "1.0"};
  std::uint8_t firstSequenceNumber = 0x21;

  // The settings the card starts with; each field has to lie in its range.
  ReverbParams reverb{8, 10, 10, 10};
  AdvancedParams advanced{1, 0, 0, 0, 0, 5, 5, 5, 5, 0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 0, 8, 4};
  TexiaoParams texiao{5, {1, 2, 3, 4}};
  bool mixOn = false;
  bool chargeOn = false;
  // At most 30 bytes and no zero byte, which would cut it short on the host.
  std::string cpSerial = "T6CP20260001";
  ParameterReply parameterReply = ParameterReply::Asked;

  // Battery reports on the card's clock once the EA session is open; zero sends none.
  std::chrono::milliseconds batteryInterval{0};
  std::uint16_t batteryRaw = 385;  // hundredths of a volt
  // A battery that changes: each report takes the next of these instead of batteryRaw, and the
  // last one repeats.
  std::vector<std::uint16_t> batterySteps;
};

}  // namespace t6::sim
