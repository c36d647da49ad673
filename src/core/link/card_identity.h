#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace t6 {

// The six texts the card reports about itself, kept as the card sent them (GBK bytes).
struct CardIdentity {
  enum Id : std::size_t { kName, kModel, kManufacturer, kSerialNumber, kFirmwareVersion, kHardwareVersion, kCount };

  std::array<std::string, kCount> texts;

  const std::string& name() const { return texts[kName]; }
  const std::string& model() const { return texts[kModel]; }
  const std::string& manufacturer() const { return texts[kManufacturer]; }
  const std::string& serialNumber() const { return texts[kSerialNumber]; }
  const std::string& firmwareVersion() const { return texts[kFirmwareVersion]; }
  const std::string& hardwareVersion() const { return texts[kHardwareVersion]; }

  void Clear() {
    for (auto& text : texts) text.clear();
  }
};

}  // namespace t6
