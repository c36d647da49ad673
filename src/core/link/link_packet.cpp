/*
 * Frames a link packet into a caller's buffer: a fixed header with its own checksum, then the
 * joined payload parts and a trailing payload checksum, with the length checked against the buffer
 * and the 16-bit field before any byte is written.
 */
#include "core/link/link_packet.h"

#include <algorithm>

#include "core/link/link_checksum.h"

namespace t6 {

std::size_t EncodeLinkPacket(const PacketHeader& header, std::span<const std::uint8_t> payload,
                             std::span<std::uint8_t> out, std::span<const std::uint8_t> payloadTail) {
  const std::size_t payloadLength = payload.size() + payloadTail.size();
  // A non-empty payload adds its checksum byte, so 16 payload bytes give 9 + 16 + 1 = 26.
  const std::size_t length = payloadLength == 0 ? kHeaderLength : kHeaderLength + payloadLength + 1;
  if (length > out.size() || length > 0xFFFF) return 0;

  out[0] = kPacketStart1;
  out[1] = kPacketStart2;
  out[offset::kLength] = static_cast<std::uint8_t>(length >> 8);
  out[offset::kLength + 1] = static_cast<std::uint8_t>(length & 0xFF);
  out[offset::kControl] = header.control;
  out[offset::kSequence] = header.sequence;
  out[offset::kAcknowledgement] = header.acknowledgement;
  out[offset::kSession] = header.session;
  // The header checksum covers bytes 0 to 7, including the length just written.
  out[offset::kHeaderChecksum] = LinkChecksum(out, 0, offset::kHeaderChecksum);
  if (payloadLength == 0) return length;

  auto tail = std::copy(payload.begin(), payload.end(), out.begin() + offset::kPayload);
  std::copy(payloadTail.begin(), payloadTail.end(), tail);
  out[length - 1] = LinkChecksum(out, offset::kPayload, length - 1);
  return length;
}

}  // namespace t6
