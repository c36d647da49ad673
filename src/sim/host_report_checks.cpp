/*
 * Checks the host's output reports against the card's link framing, returning the first broken
 * rule as a violation text. ReadReportFrame checks the report's length and id, then reads it
 * either as the detect sequence or as one packet with a verified length field, checksums and
 * trailing zeros. The header, control-message and EA-data checks then judge a framed packet, each
 * returning nullopt when its rules hold.
 */
#include "sim/host_report_checks.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/link/link_checksum.h"
#include "core/link/link_packet.h"

namespace t6::sim {

namespace {

constexpr std::array<std::uint8_t, 2> kPacketStart{kPacketStart1, kPacketStart2};
constexpr std::array<std::uint8_t, 2> kMessageStartBytes{kMessageStart, kMessageStart};

// Checks the size first, so std::equal never reads past the end of a shorter span.
bool BeginsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The four-iterator form also requires equal lengths, so a mere prefix or a longer span does not
// match.
bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

ReportFrame Violation(std::string text) {
  ReportFrame frame;
  frame.violation = std::move(text);
  return frame;
}

// `data` is the report without its id; whatever follows the first `used` bytes must be zero, or
// the host left stale bytes in its report buffer.
std::optional<std::string> CheckTrailingZeros(std::span<const std::uint8_t> data, std::size_t used, const char* what) {
  const auto rest = data.subspan(used);
  const auto nonZero = std::find_if(rest.begin(), rest.end(), [](std::uint8_t b) { return b != 0; });
  if (nonZero == rest.end()) return std::nullopt;
  // data lacks the report id byte, hence the 1: with used 8 and the first non-zero byte third in
  // rest, the text names report byte 1 + 8 + 2 = 11.
  const std::size_t reportByte = 1 + used + static_cast<std::size_t>(nonZero - rest.begin());
  return "non-zero byte " + Hex(*nonZero) + " at report byte " + std::to_string(reportByte) + " after the " + what;
}

ReportFrame ReadDetect(std::span<const std::uint8_t> data) {
  // The detect sequence has no length field, so every byte after it must be zero.
  if (auto problem = CheckTrailingZeros(data, kDetectSequence.size(), "detect sequence")) return Violation(*problem);
  ReportFrame frame;
  frame.detect = true;
  return frame;
}

std::optional<std::string> CheckLengthField(std::size_t length, std::size_t room) {
  if (length < kHeaderLength) return "length field " + std::to_string(length) + " is shorter than the packet header";
  // Room is the report without its id, so data.first(length) in ReadPacket stays in bounds.
  if (length > room) {
    return "length field " + std::to_string(length) + " runs beyond the report's " + std::to_string(room) + " bytes";
  }
  // A payload checksum needs at least one payload byte before it.
  if (length == kHeaderLength + 1) return "length field 10 announces a payload checksum without payload";
  return std::nullopt;
}

std::optional<std::string> CheckChecksums(std::span<const std::uint8_t> packet) {
  // LinkChecksum from offset 0 up to the header checksum's offset, compared with the byte stored
  // at that offset.
  const std::uint8_t header = LinkChecksum(packet, 0, offset::kHeaderChecksum);
  if (packet[offset::kHeaderChecksum] != header) {
    return "header checksum " + Hex(packet[offset::kHeaderChecksum]) + ", expected " + Hex(header);
  }
  if (packet.size() == kHeaderLength) return std::nullopt;
  // A header-only packet has no payload checksum; otherwise it is the last byte, covering from the
  // payload's offset up to it.
  const std::uint8_t payload = LinkChecksum(packet, offset::kPayload, packet.size() - 1);
  if (packet.back() != payload) return "payload checksum " + Hex(packet.back()) + ", expected " + Hex(payload);
  return std::nullopt;
}

ReportFrame ReadPacket(std::span<const std::uint8_t> data) {
  if (!BeginsWith(data, kPacketStart)) {
    return Violation("report starts neither with the detect sequence nor with FF 5A");
  }
  if (data.size() < kHeaderLength) return Violation("report has no room for a packet header");
  const std::size_t length = ReadBigEndian16(data, offset::kLength);
  if (auto problem = CheckLengthField(length, data.size())) return Violation(*problem);
  const auto packet = data.first(length);
  if (auto problem = CheckChecksums(packet)) return Violation(*problem);
  // Checked last: the bytes past the announced length are the unused rest of the report.
  if (auto problem = CheckTrailingZeros(data, length, "packet")) return Violation(*problem);
  ReportFrame frame;
  frame.packet = packet;
  return frame;
}

std::optional<std::string> CheckLinkSync(std::span<const std::uint8_t> packet) {
  // Synchronisation belongs to the link session alone, and its length and payload must match the
  // fixed values exactly.
  if (packet[offset::kSession] != kSessionLink) {
    return "link synchronisation in session " + std::to_string(packet[offset::kSession]);
  }
  if (packet.size() != kLinkSyncPacketLength) {
    return "link synchronisation of " + std::to_string(packet.size()) + " bytes, expected " +
           std::to_string(kLinkSyncPacketLength);
  }
  if (!SameBytes(PacketPayload(packet), kLinkSyncPayload)) return "link synchronisation with other link parameters";
  return std::nullopt;
}

bool IsKnownSession(std::uint8_t session) {
  return session == kSessionLink || session == kSessionControl || session == kSessionEa;
}

// Only these three travel from the host; the identification information is the card's.
std::span<const std::uint8_t> HostMessageBytes(std::uint16_t id) {
  // An empty span marks any other id as unknown to CheckHostControlMessage.
  switch (id) {
    case kMessageStartIdentification:
      return kStartIdentificationMessage;
    case kMessageIdentificationAccepted:
      return kIdentificationAcceptedMessage;
    case kMessageStartEaSession:
      return kStartEaSessionMessage;
    default:
      return {};
  }
}

}  // namespace

ReportFrame ReadReportFrame(std::span<const std::uint8_t> report, std::size_t outputReportLength) {
  // The empty test also guards report[0] when outputReportLength is zero.
  if (report.empty() || report.size() != outputReportLength) {
    return Violation("report of " + std::to_string(report.size()) + " bytes, expected " +
                     std::to_string(outputReportLength));
  }
  if (report[0] != 0) return Violation("report id " + Hex(report[0]) + ", expected 0x00");
  const auto data = report.subspan(1);
  // The detect sequence is tried first; anything else must frame as a packet.
  if (BeginsWith(data, kDetectSequence)) return ReadDetect(data);
  return ReadPacket(data);
}

// Expects a packet framed by ReadReportFrame, so the header offsets are in bounds. A sync answer
// skips the payload rules and goes to CheckLinkSync, while an acknowledgement must be header-only
// in the link session and carry a payload in any other session.
std::optional<std::string> CheckHostPacketHeader(std::span<const std::uint8_t> packet) {
  const std::uint8_t control = packet[offset::kControl];
  const std::uint8_t session = packet[offset::kSession];
  if (control == kControlSyncRequest) return "control byte 0x80: only the card asks for synchronisation";
  if (control != kControlSyncAnswer && control != kControlAck) return "unknown control byte " + Hex(control);
  if (!IsKnownSession(session)) return "unknown session " + std::to_string(session);
  if (control == kControlSyncAnswer) return CheckLinkSync(packet);
  const bool headerOnly = packet.size() == kHeaderLength;
  if (session == kSessionLink && !headerOnly) return "session-0 packet with payload that is no link synchronisation";
  if (session != kSessionLink && headerOnly) return "header-only packet in session " + std::to_string(session);
  return std::nullopt;
}

std::optional<std::string> CheckHostControlMessage(std::span<const std::uint8_t> message) {
  // Checked before the length field and id are read.
  if (message.size() < kMessageHeaderLength) {
    return "control message of " + std::to_string(message.size()) + " bytes is shorter than its header";
  }
  if (!BeginsWith(message, kMessageStartBytes)) return "control message does not start with 40 40";
  // The length field counts the whole message, its header included.
  const std::size_t length = ReadBigEndian16(message, 2);
  if (length != message.size()) {
    return "control message length field " + std::to_string(length) + " for " + std::to_string(message.size()) +
           " bytes";
  }
  const std::uint16_t id = ReadBigEndian16(message, 4);
  const auto expected = HostMessageBytes(id);
  if (expected.empty()) return "unknown host control message id " + Hex(id, 4);
  // Each host message has fixed bytes, so a known id still fails when any other byte differs.
  if (!SameBytes(message, expected)) return "control message " + Hex(id, 4) + " differs from its fixed bytes";
  return std::nullopt;
}

std::optional<std::string> CheckHostEaData(std::span<const std::uint8_t> payload) {
  if (!BeginsWith(payload, kEaSessionIdentifier)) return "EA data does not start with the session identifier 00 01";
  // Cannot underflow: BeginsWith above proved the payload at least as long as the identifier.
  const std::size_t commandLength = payload.size() - kEaSessionIdentifier.size();
  if (commandLength == 0) return "EA data without command bytes";
  if (commandLength > kMaxEaCommandLength) {
    return "EA command of " + std::to_string(commandLength) + " bytes, at most " + std::to_string(kMaxEaCommandLength);
  }
  return std::nullopt;
}

std::span<const std::uint8_t> PacketPayload(std::span<const std::uint8_t> packet) {
  // Strips the header and the trailing payload checksum: a packet three bytes longer than the
  // header gives a two-byte payload.
  if (packet.size() <= kHeaderLength) return {};
  return packet.subspan(offset::kPayload, packet.size() - kHeaderLength - 1);
}

std::string Hex(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  // Emits the low nibbles, high first: Hex(0x5A) takes shift 4 for '5', then 0 for 'A'; higher
  // bits are dropped, so Hex(0x1234, 2) gives "0x34".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

}  // namespace t6::sim
