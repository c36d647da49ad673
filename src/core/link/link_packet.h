#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace t6 {

// Framing: FF 5A, big-endian length of the whole packet, control, sequence, acknowledgement,
// session, header checksum, then optionally payload and payload checksum.
inline constexpr std::uint8_t kPacketStart1 = 0xFF;
inline constexpr std::uint8_t kPacketStart2 = 0x5A;
inline constexpr std::size_t kHeaderLength = 9;
inline constexpr std::size_t kMaxPacketLength = 64;  // the longest packet the panel builds
inline constexpr std::size_t kMaxEaCommandLength = 52;

namespace offset {
inline constexpr std::size_t kLength = 2;
inline constexpr std::size_t kControl = 4;
inline constexpr std::size_t kSequence = 5;
inline constexpr std::size_t kAcknowledgement = 6;
inline constexpr std::size_t kSession = 7;
inline constexpr std::size_t kHeaderChecksum = 8;
inline constexpr std::size_t kPayload = 9;
}  // namespace offset

inline constexpr std::uint8_t kControlSyncRequest = 0x80;  // card only: starts the link
inline constexpr std::uint8_t kControlSyncAnswer = 0xC0;   // panel only: link synchronisation
inline constexpr std::uint8_t kControlAck = 0x40;          // every other packet

inline constexpr std::uint8_t kSessionLink = 0;
inline constexpr std::uint8_t kSessionControl = 10;
inline constexpr std::uint8_t kSessionEa = 11;

// Not a link packet: sent bare, and possibly echoed by the card.
inline constexpr std::array<std::uint8_t, 8> kDetectSequence{0xFF, 0x55, 0x02, 0x00, 0xEE, 0x10, 0x50, 0x43};
inline constexpr std::size_t kDetectEchoPrefixLength = 6;

// Link version 1, 127 packets outstanding, 65535-byte packets, 1000 ms retransmission, 100 ms
// cumulative acknowledgement, 3 retransmissions, 1 cumulative acknowledgement, then the control
// session (10, type 0, version 1) and the EA session (11, type 2, version 1).
inline constexpr std::array<std::uint8_t, 16> kLinkSyncPayload{0x01, 0x7F, 0xFF, 0xFF, 0x03, 0xE8, 0x00, 0x64,
                                                               0x03, 0x01, 0x0A, 0x00, 0x01, 0x0B, 0x02, 0x01};
inline constexpr std::size_t kLinkSyncPacketLength = kHeaderLength + 1 + kLinkSyncPayload.size();  // 26

// Control messages: 40 40, big-endian message length, big-endian message id, parameters.
inline constexpr std::uint8_t kMessageStart = 0x40;
inline constexpr std::size_t kMessageHeaderLength = 6;
inline constexpr std::size_t kParameterHeaderLength = 4;
inline constexpr std::uint16_t kMessageStartIdentification = 0x1D00;
inline constexpr std::uint16_t kMessageIdentificationInformation = 0x1D01;
inline constexpr std::uint16_t kMessageIdentificationAccepted = 0x1D02;
inline constexpr std::uint16_t kMessageStartEaSession = 0xEA00;

inline constexpr std::array<std::uint8_t, 6> kStartIdentificationMessage{0x40, 0x40, 0x00, 0x06, 0x1D, 0x00};
inline constexpr std::array<std::uint8_t, 6> kIdentificationAcceptedMessage{0x40, 0x40, 0x00, 0x06, 0x1D, 0x02};
// Parameter 0 (length 5) carries 00; parameter 1 (length 6) carries 00 00, not the EA session id.
inline constexpr std::array<std::uint8_t, 17> kStartEaSessionMessage{
    0x40, 0x40, 0x00, 0x11, 0xEA, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00};

// EA data: the EA session identifier 1, then the command or reply bytes.
inline constexpr std::array<std::uint8_t, 2> kEaSessionIdentifier{0x00, 0x01};
inline constexpr std::size_t kEaOverhead = kHeaderLength + kEaSessionIdentifier.size() + 1;  // 12

// Header fields of a packet to encode.
struct PacketHeader {
  std::uint8_t control = kControlAck;
  std::uint8_t sequence = 0;
  std::uint8_t acknowledgement = 0;
  std::uint8_t session = kSessionLink;
};

// Writes a whole packet into `out`: header only (9 bytes) when the payload is empty, else
// header, payload and payload checksum. Returns its length, or 0 when it does not fit `out` or
// the 16-bit length field. The payload may be given in two parts, which are joined.
std::size_t EncodeLinkPacket(const PacketHeader& header, std::span<const std::uint8_t> payload,
                             std::span<std::uint8_t> out, std::span<const std::uint8_t> payloadTail = {});

// Reads the big-endian 16-bit value at `bytes[at]`; the caller guarantees two bytes are there.
inline std::uint16_t ReadBigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

}  // namespace t6
