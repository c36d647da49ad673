#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/hid/output_report.h"
#include "core/link/link_packet.h"
#include "sim/virtual_card.h"

namespace t6::test {

using Bytes = std::vector<std::uint8_t>;

// Packets as the host sends them to a virtual card, and the card's input reports as the host reads them.

inline Bytes Packet(std::uint8_t control, std::uint8_t sequence, std::uint8_t acknowledgement, std::uint8_t session,
                    std::span<const std::uint8_t> payload = {}) {
  Bytes packet(kHeaderLength + payload.size() + 1);
  packet.resize(EncodeLinkPacket({control, sequence, acknowledgement, session}, payload, packet));
  return packet;
}

inline Bytes LinkSync(std::uint8_t sequence) {
  return Packet(kControlSyncAnswer, sequence, 0, kSessionLink, kLinkSyncPayload);
}

inline Bytes Message(std::uint8_t sequence, std::span<const std::uint8_t> message) {
  return Packet(kControlAck, sequence, 0, kSessionControl, message);
}

inline Bytes EaData(std::uint8_t sequence, const Bytes& command) {
  Bytes payload(kEaSessionIdentifier.begin(), kEaSessionIdentifier.end());
  payload.insert(payload.end(), command.begin(), command.end());
  return Packet(kControlAck, sequence, 0, kSessionEa, payload);
}

inline Bytes BareAck(std::uint8_t sequence, std::uint8_t acknowledged) {
  return Packet(kControlAck, sequence, acknowledged, kSessionLink);
}

// As the host writes it: report id 0, the bytes, zeros to the end.
inline Bytes Report(std::span<const std::uint8_t> bytes, std::size_t length = 65) {
  ReportBuffer report;
  const std::size_t used = BuildOutputReport(bytes, length, report);
  return Bytes(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(used));
}

// An input report as the host reads it: 64 bytes behind a 65-byte report's id by default.
inline Bytes Padded(Bytes bytes, std::size_t length = 64) {
  bytes.resize(length, 0);
  return bytes;
}

inline void Send(sim::VirtualCard& card, std::span<const std::uint8_t> bytes) {
  card.OnOutputReport(Report(bytes, card.Config().outputReportLength));
}

inline std::vector<Bytes> Drain(sim::VirtualCard& card) {
  std::vector<Bytes> reports;
  while (card.HasInputReport()) reports.push_back(card.TakeInputReport());
  return reports;
}

}  // namespace t6::test
