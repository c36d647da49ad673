#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/card_command.h"
#include "sim/card_faults.h"

namespace t6::sim {

// The card's side of a firmware write: updateStart announces the image's length and checksum,
// updateEarse clears room for it, blocks fill that room, and updateOver checks the whole and
// makes it the card's firmware.
class FirmwareWrite {
 public:
  static bool Handles(std::uint8_t opcode);
  // `command` holds at least its opcode, one that Handles.
  CommandAnswer Handle(std::span<const std::uint8_t> command, CardFaults& faults);

  // The image of the last write that updateOver confirmed; empty before one.
  const std::vector<std::uint8_t>& Image() const { return image_; }
  // Whether the last accepted updateStart led to a confirmed image; updateOver is confirmed again
  // until the next one.
  bool Completed() const { return completed_; }
  // Blocks since the last accepted updateStart, well-formed or not.
  std::size_t BlocksReceived() const { return blocksReceived_; }

 private:
  CommandAnswer Start(std::span<const std::uint8_t> arguments, CardFaults& faults);
  CommandAnswer Erase(std::span<const std::uint8_t> arguments, CardFaults::Status& failure);
  CommandAnswer Block(std::span<const std::uint8_t> arguments, CardFaults& faults);
  CommandAnswer Over(std::span<const std::uint8_t> arguments, CardFaults::Status& denial);
  std::optional<std::string> CheckBlock(std::span<const std::uint8_t> arguments) const;
  bool ImageConfirmed() const;

  bool started_ = false;
  bool erased_ = false;
  std::uint32_t length_ = 0;
  std::uint32_t checksum_ = 0;
  std::vector<std::uint8_t> room_;  // where the blocks land
  std::vector<bool> written_;       // which bytes of `room_` a block has filled
  std::vector<std::uint8_t> image_;
  bool completed_ = false;
  std::size_t blocksReceived_ = 0;
};

}  // namespace t6::sim
