/*
 * Drives a firmware update as a chain of steps. StartUpdate copies the image into firmwareStore_
 * and records its length and checksum; then the start, erase, block and over commands are built in
 * turn, and the reply handlers choose the next step. updateOffset_ is the shared cursor: each
 * block is sent from it, and it advances only by the count the card reports taking. A refused
 * start or erase, a halting block mismatch, the over reply or StopUpdate return the step to
 * kStepIdle.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/device/format_text.h"
#include "core/device/opcodes.h"
#include "core/device/reply_bytes.h"
#include "core/link/mfi.h"

namespace t6 {

namespace {

void AppendLittleEndian32(std::uint8_t* out, std::uint32_t value) {
  // Least significant byte first: 0x12345678 is written as 78 56 34 12.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

bool mfi::StartUpdate(std::span<const std::uint8_t> image, std::uint32_t checksum) {
  // An empty image would divide the progress by zero and write nothing to the card.
  if (image.empty() || image.size() > kFirmwareStoreSize) return false;
  // The image is copied, so the caller's span need not outlive the update; the size check above
  // keeps the copy inside the store.
  std::copy(image.begin(), image.end(), firmwareStore_.get());
  imageLength_ = static_cast<std::uint32_t>(image.size());
  imageChecksum_ = checksum;
  updateOffset_ = 0;
  // Clears what a previous update left behind, so its final status and mismatch do not carry over.
  updateOverStatus_.reset();
  blockMismatch_.reset();
  Trace(FormatText("UpdateDateFileLength(%d), ", static_cast<int>(imageLength_)) + FormatText("UpdateCheckSum(0x%08x)", checksum));
  MoveTo(kStepUpdateStart);
  return true;
}

void mfi::BuildUpdateStart() {
  std::uint8_t arguments[8];
  AppendLittleEndian32(arguments, imageLength_);
  AppendLittleEndian32(arguments + 4, imageChecksum_);
  BuildEaCommand(opcode::kUpdateStart, arguments);
}

void mfi::BuildUpdateErase() { BuildEaCommand(opcode::kUpdateErase, {}); }

void mfi::BuildUpdateOver() {
  BuildEaCommand(opcode::kUpdateOver, {});
  Notify(EV_STEP, STEP_UPDATE_OVER_SENT);
}

void mfi::RunUpdateBlock() {
  // The offset is clamped, so an offset past the end sends an empty block instead of reading
  // beyond the image.
  const std::uint32_t offset = std::min(updateOffset_, imageLength_);
  const std::size_t count = std::min<std::size_t>(kMaxBlockLength, imageLength_ - offset);
  // A 5-byte header (a little-endian offset, then a one-byte count) precedes the data, so the
  // count must fit in a byte.
  std::uint8_t arguments[5 + kMaxBlockLength];
  AppendLittleEndian32(arguments, offset);
  arguments[4] = static_cast<std::uint8_t>(count);
  std::copy_n(firmwareStore_.get() + offset, count, arguments + 5);
  BuildEaCommand(opcode::kUpdateBlock, std::span(arguments, 5 + count));
  // The progress is the share acknowledged before this block: offset 512 of 2048 gives 25. The
  // 64-bit product keeps offset*100 from wrapping for large images.
  progressPercent_ = imageLength_ == 0 ? 0 : static_cast<int>(std::uint64_t{offset} * 100 / imageLength_);
  Notify(EV_STEP, STEP_PROGRESS);
}

void mfi::OnUpdateStarted(std::span<const std::uint8_t> reply) {
  const std::uint8_t status = ReplyByte(reply, 1);
  if (status == kStatusOk) {
    MoveTo(kStepUpdateErase);
    return;
  }
  currentStep_ = kStepIdle;
  Fail(FormatText("开始升级失败,0x%02x！", unsigned{status}));
}

void mfi::OnUpdateErased(std::span<const std::uint8_t> reply) {
  const std::uint8_t status = ReplyByte(reply, 1);
  if (status == kStatusOk) {
    updateOffset_ = 0;
    MoveTo(kStepUpdateBlock);
    return;
  }
  currentStep_ = kStepIdle;
  Fail(FormatText("擦除失败,0x%02x！", unsigned{status}));
}

// The card says where it wrote and how much it took; the next block starts behind what it took.
void mfi::OnBlockWritten(std::span<const std::uint8_t> reply) {
  const std::uint8_t status = ReplyByte(reply, 1);
  // The offset is unchanged, so the same block is sent again.
  if (status == kStatusSendAgain) {
    Trace("error3333!!!!!!!!!!!!!!!");
    MoveTo(kStepUpdateBlock);
    return;
  }
  // Any other status leaves the step and the offset as they are.
  if (status != kStatusOk) {
    Trace("error222!!!!!!!!!!!!!!!");
    return;
  }
  const std::uint32_t cardOffset = ReplyLittleEndian32(reply, 2);
  const std::uint8_t cardCount = ReplyByte(reply, 6);
  if (cardOffset != updateOffset_) Trace("error!!!!!!!!!!!!!!!");
  // Compared against the block just sent, which was sent from the offset before it advances.
  NoteBlockMismatch(cardOffset, cardCount);
  // The acknowledgement of the answer stays pending, and nothing follows it.
  if (blockMismatch_ && haltOnBlockMismatch_) {
    currentStep_ = kStepIdle;
    return;
  }
  // The offset advances by what the card took, not by what was sent: if 200 bytes were sent and
  // 150 taken, the next block starts 150 further on and carries the rest.
  updateOffset_ += cardCount;
  MoveTo(updateOffset_ < imageLength_ ? kStepUpdateBlock : kStepUpdateOver);
}

void mfi::NoteBlockMismatch(std::uint32_t cardOffset, std::uint32_t cardCount) {
  // Only the first mismatch is kept.
  if (blockMismatch_) return;
  const std::uint32_t sentOffset = std::min(updateOffset_, imageLength_);
  const std::uint32_t sentCount = std::min<std::uint32_t>(kMaxBlockLength, imageLength_ - sentOffset);
  // Taking fewer bytes at the right offset is allowed; a different offset or a larger count is
  // recorded.
  if (cardOffset == sentOffset && cardCount <= sentCount) return;
  blockMismatch_ = BlockMismatch{sentOffset, sentCount, cardOffset, cardCount};
}

bool mfi::UpdateRunning() const {
  return currentStep_ == kStepUpdateStart || currentStep_ == kStepUpdateErase || currentStep_ == kStepUpdateBlock ||
         currentStep_ == kStepUpdateOver;
}

void mfi::StopUpdate() {
  // Does nothing outside the four update steps, so other steps are left undisturbed.
  if (!UpdateRunning()) return;
  currentStep_ = kStepIdle;
  pendingLength_ = 0;
}

void mfi::OnUpdateOver(std::span<const std::uint8_t> reply) {
  const std::uint8_t status = ReplyByte(reply, 1);
  // Every over reply ends the update and keeps its status, but only kStatusOk is announced as
  // done.
  currentStep_ = kStepIdle;
  updateOverStatus_ = status;
  Trace(FormatText("CMD_UPDATE_OVER_OK(0x%02x)", unsigned{status}));
  if (status == kStatusOk) Notify(EV_STEP, STEP_UPDATE_DONE);
}

}  // namespace t6
