/*
 * Simulates the card's four-step firmware write and answers each step with a status reply. Start
 * records the announced length and checksum, and Erase sizes room_ and written_ to that length.
 * Each block copies its bytes into room_ and marks them as written. Over promotes room_ to image_
 * once every byte is written and the word sum matches. CardFaults are consulted at each step and
 * counted down when they strike; a malformed command yields a violation together with a
 * bad-command status.
 */
#include "sim/card_firmware.h"

#include <algorithm>

#include "core/device/opcodes.h"

namespace t6::sim {

namespace {

constexpr std::uint32_t kMaxImageLength = 196608;  // the card's firmware room
constexpr std::size_t kMaxBlockBytes = 44;
constexpr std::size_t kBlockHeaderLength = 5;  // offset LE32, count
// The count in a block's reply is one byte, so an overstated count stops at 255.
constexpr std::size_t kMostCount = 0xFF;  // what the count byte of a block's reply holds
constexpr std::uint8_t kStatusNotConfirmed = 0x00;
constexpr std::uint8_t kStatusBadCommand = 0x04;

std::vector<std::uint8_t> StatusReply(std::uint8_t command, std::uint8_t status) {
  return {opcode::ReplyTo(command), status};
}

// Status, the offset written at, and how many bytes of the block the card took.
std::vector<std::uint8_t> BlockReply(std::uint8_t status, std::uint32_t offset, std::size_t taken) {
  std::vector<std::uint8_t> reply{opcode::ReplyTo(opcode::kUpdateBlock), status};
  AppendLittleEndian32(reply, offset);
  // taken is at most 44 for a checked block, or at most 255 after an overstated count, so one byte
  // holds it.
  reply.push_back(static_cast<std::uint8_t>(taken));
  return reply;
}

// The wrapping sum of the image's complete little-endian words; one to three trailing bytes are
// not part of it.
std::uint32_t WordSum(std::span<const std::uint8_t> image) {
  std::uint32_t sum = 0;
  // For a 6-byte image only the word at 0 is added: at offset 4, 4 + 4 exceeds 6.
  for (std::size_t at = 0; at + 4 <= image.size(); at += 4) sum += ReadLittleEndian32(image, at);
  return sum;
}

std::string LengthText(const char* what, std::size_t got, std::size_t expected) {
  return std::string(what) + " with " + std::to_string(got) + " argument bytes, expected " + std::to_string(expected);
}

}  // namespace

bool FirmwareWrite::Handles(std::uint8_t opcode) {
  return opcode == opcode::kUpdateStart || opcode == opcode::kUpdateErase || opcode == opcode::kUpdateBlock ||
         opcode == opcode::kUpdateOver;
}

CommandAnswer FirmwareWrite::Handle(std::span<const std::uint8_t> command, CardFaults& faults) {
  const auto arguments = command.subspan(1);
  switch (command[0]) {
    case opcode::kUpdateStart:
      return Start(arguments, faults);
    case opcode::kUpdateErase:
      return Erase(arguments, faults.failErase);
    case opcode::kUpdateBlock:
      return Block(arguments, faults);
    // Handle's precondition leaves only updateOver for this branch.
    default:
      return Over(arguments, faults.denyUpdateOver);
  }
}

// A refused start leaves a write under way as it was, and so does one the card takes for an end.
CommandAnswer FirmwareWrite::Start(std::span<const std::uint8_t> arguments, CardFaults& faults) {
  const auto refuse = [](std::string text) {
    return Violation(std::move(text), StatusReply(opcode::kUpdateStart, kStatusBadCommand));
  };
  // Eight bytes: the image length as LE32, then the expected checksum as LE32.
  if (arguments.size() != 8) return refuse(LengthText("updateStart", arguments.size(), 8));
  const std::uint32_t length = ReadLittleEndian32(arguments, 0);
  if (length == 0 || length > kMaxImageLength) {
    return refuse("updateStart announcing " + std::to_string(length) + " bytes, expected 1.." +
                  std::to_string(kMaxImageLength));
  }
  // A refusal is tried before confirmAtStart, and either one returns before any state changes.
  if (Strike(faults.refuseUpdateStart.times)) {
    return {StatusReply(opcode::kUpdateStart, faults.refuseUpdateStart.status), {}};
  }
  if (Strike(faults.confirmAtStart.times)) return {StatusReply(opcode::kUpdateOver, faults.confirmAtStart.status), {}};
  // An accepted start throws away any erase, completion and block count; room_ keeps its bytes
  // until the next erase.
  started_ = true;
  erased_ = false;
  completed_ = false;
  length_ = length;
  checksum_ = ReadLittleEndian32(arguments, 4);
  blocksReceived_ = 0;
  return {StatusReply(opcode::kUpdateStart, kStatusOk), {}};
}

CommandAnswer FirmwareWrite::Erase(std::span<const std::uint8_t> arguments, CardFaults::Status& failure) {
  const auto refuse = [](std::string text) {
    return Violation(std::move(text), StatusReply(opcode::kUpdateErase, kStatusBadCommand));
  };
  if (!arguments.empty()) return refuse(LengthText("updateEarse", arguments.size(), 0));
  if (!started_) return refuse("updateEarse without an accepted updateStart");
  if (Strike(failure.times)) return {StatusReply(opcode::kUpdateErase, failure.status), {}};
  // Erasing again restarts the room, with every byte back to 0xFF and marked unwritten.
  room_.assign(length_, 0xFF);
  written_.assign(length_, false);
  erased_ = true;
  return {StatusReply(opcode::kUpdateErase, kStatusOk), {}};
}

CommandAnswer FirmwareWrite::Block(std::span<const std::uint8_t> arguments, CardFaults& faults) {
  // Counted before the checks, so malformed blocks take numbers too and move toward the fromBlock
  // thresholds.
  const std::size_t number = blocksReceived_++;
  if (auto problem = CheckBlock(arguments)) {
    // The offset is echoed when the block holds the four bytes for it, otherwise 0.
    const std::uint32_t offset = arguments.size() >= 4 ? ReadLittleEndian32(arguments, 0) : 0;
    return Violation(*problem, BlockReply(kStatusBadCommand, offset, 0));
  }
  const std::uint32_t offset = ReadLittleEndian32(arguments, 0);
  for (CardFaults::Block* fault : {&faults.resendBlock, &faults.failBlock}) {
    // resendBlock is tried first. Since a strike returns, at most one of the two fires per block,
    // and a block below fromBlock spends neither.
    if (number >= fault->fromBlock && Strike(fault->times)) return {BlockReply(fault->status, offset, 0), {}};
  }
  const auto data = arguments.subspan(kBlockHeaderLength);
  std::size_t taken = data.size();
  // Only a block longer than mostBytes spends this fault, and taken never exceeds the block's
  // count.
  if (taken > faults.shortBlocks.mostBytes && Strike(faults.shortBlocks.times)) taken = faults.shortBlocks.mostBytes;
  // CheckBlock has made sure the room is erased and that offset plus count fits length_, so these
  // writes stay inside room_.
  std::copy_n(data.begin(), taken, room_.begin() + offset);
  std::fill_n(written_.begin() + offset, taken, true);
  std::size_t reported = taken;
  if (number >= faults.overstateBlocks.fromBlock && Strike(faults.overstateBlocks.times)) {
    reported = std::min<std::size_t>(taken + faults.overstateBlocks.extra, kMostCount);
  }
  std::uint32_t reportedOffset = offset;
  if (number >= faults.moveBlocks.fromBlock && Strike(faults.moveBlocks.times)) {
    // Clamped at 0: offset 10 with back 30 reports 0, not a wrapped value.
    reportedOffset = offset - std::min(offset, faults.moveBlocks.back);
  }
  return {BlockReply(kStatusOk, reportedOffset, reported), {}};
}

std::optional<std::string> FirmwareWrite::CheckBlock(std::span<const std::uint8_t> arguments) const {
  if (arguments.size() < kBlockHeaderLength) {
    return "block of " + std::to_string(arguments.size()) + " argument bytes has no room for offset and count";
  }
  const std::uint32_t offset = ReadLittleEndian32(arguments, 0);
  // The count is the fifth argument byte, after the LE32 offset.
  const std::size_t count = arguments[4];
  if (count > kMaxBlockBytes) return "block of " + std::to_string(count) + " bytes, at most 44";
  if (arguments.size() != kBlockHeaderLength + count) {
    return "block announcing " + std::to_string(count) + " bytes carries " +
           std::to_string(arguments.size() - kBlockHeaderLength);
  }
  if (!erased_) return "block before updateEarse";
  // Added in 64 bits, so an offset near the top of the 32-bit range cannot wrap past the length
  // check.
  if (std::uint64_t{offset} + count > length_) {
    return "block of " + std::to_string(count) + " bytes at offset " + std::to_string(offset) +
           " runs beyond the announced " + std::to_string(length_);
  }
  return std::nullopt;
}

// A confirmed image ends the write; the next one starts with updateStart again. Until then the
// card confirms it to every updateOver, as the host sends it again while the card is busy writing
// and the first answer may come late or be lost; the image stays as it was.
CommandAnswer FirmwareWrite::Over(std::span<const std::uint8_t> arguments, CardFaults::Status& denial) {
  if (!arguments.empty()) {
    return Violation(LengthText("updateOver", arguments.size(), 0),
                     StatusReply(opcode::kUpdateOver, kStatusBadCommand));
  }
  // Denial is tried first, so even a completed write can be answered with its status.
  if (Strike(denial.times)) return {StatusReply(opcode::kUpdateOver, denial.status), {}};
  if (completed_) return {StatusReply(opcode::kUpdateOver, kStatusOk), {}};
  // A write that is not yet confirmed stays as it is, so more blocks may still fill the gaps.
  if (!ImageConfirmed()) return {StatusReply(opcode::kUpdateOver, kStatusNotConfirmed), {}};
  image_ = room_;
  completed_ = true;
  // Clearing started_ and erased_ makes further erase and block commands wait for a new
  // updateStart.
  started_ = false;
  erased_ = false;
  return {StatusReply(opcode::kUpdateOver, kStatusOk), {}};
}

bool FirmwareWrite::ImageConfirmed() const {
  const bool whole = std::all_of(written_.begin(), written_.end(), [](bool written) { return written; });
  // erased_ is checked too, since written_ covers only what the last erase sized.
  return erased_ && whole && WordSum(room_) == checksum_;
}

}  // namespace t6::sim
