#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace t6::sim {

// One output report as far as its framing goes: either the detect sequence or one link packet
// whose length, checksums and trailing zeros hold.
struct ReportFrame {
  std::string violation;  // empty when the framing holds
  bool detect = false;
  std::span<const std::uint8_t> packet;  // the link packet, when not the detect sequence
};

// `report` exactly as the host wrote it, report id first.
ReportFrame ReadReportFrame(std::span<const std::uint8_t> report, std::size_t outputReportLength);

// Control byte, session and length of a framed packet, as only the host may combine them.
std::optional<std::string> CheckHostPacketHeader(std::span<const std::uint8_t> packet);

// The payload of a session-10 packet: one of the host's three messages, byte for byte.
std::optional<std::string> CheckHostControlMessage(std::span<const std::uint8_t> message);

// The payload of a session-11 packet: the EA session identifier, then 1 to 52 command bytes.
std::optional<std::string> CheckHostEaData(std::span<const std::uint8_t> payload);

// The bytes between a framed packet's header and its payload checksum.
std::span<const std::uint8_t> PacketPayload(std::span<const std::uint8_t> packet);

// "0x5A" for 0x5A with digits 2: how protocol bytes read in violation texts.
std::string Hex(unsigned value, int digits = 2);

}  // namespace t6::sim
