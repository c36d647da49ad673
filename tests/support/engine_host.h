#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/trace_sink.h"
#include "core/link/engine_events.h"
#include "core/link/link_packet.h"
#include "core/link/mfi.h"

namespace t6::test {

using Bytes = std::vector<std::uint8_t>;

struct CapturedTrace final : TraceSink {
  std::vector<std::string> lines;
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
};

// A host as the window is one: it writes the pending packet on STEP_SENT and after each report,
// and remembers everything it saw.
class EngineHost : public EngineListener {
 public:
  EngineHost() {
    engine.SetListener(this);
    engine.SetTraceSink(trace);
  }
  virtual ~EngineHost() = default;

  void OnEngineEvent(int code, int argument) override {
    events.emplace_back(code, argument);
    if (code == EV_STEP && argument == STEP_SENT) WritePending();
  }
  void OnEngineError(std::string_view text) override { errors.emplace_back(text); }
  void OnRecordRejected(RecordKind, std::string_view text) override { errors.emplace_back(text); }

  // One input report arriving, as the window thread handles it.
  void Receive(const Bytes& chunk) {
    engine.OnReport(chunk);
    WritePending();
  }
  // One tick of the one-second step timer.
  void Tick() {
    engine.RunStep();
    WritePending();
  }

  int CountEvents(int code, int argument) const {
    int count = 0;
    for (const auto& event : events) count += event == std::pair{code, argument} ? 1 : 0;
    return count;
  }

  mfi engine;
  CapturedTrace trace;
  std::vector<std::pair<int, int>> events;
  std::vector<std::string> errors;
  std::vector<Bytes> written;

 protected:
  virtual void Write(const Bytes& packet) { written.push_back(packet); }

 private:
  void WritePending() {
    const auto pending = engine.PendingPacket();
    if (!pending.empty()) Write(Bytes(pending.begin(), pending.end()));
    engine.ClearPending();
  }
};

// Packets as the card sends them.
inline Bytes CardPacket(std::uint8_t control, std::uint8_t sequence, std::uint8_t acknowledgement,
                        std::uint8_t session, const Bytes& payload = {}) {
  Bytes packet(4096);
  packet.resize(EncodeLinkPacket({control, sequence, acknowledgement, session}, payload, packet));
  return packet;
}

inline Bytes CardAck(std::uint8_t sequence, std::uint8_t acknowledgement = 0, std::uint8_t session = kSessionLink) {
  return CardPacket(kControlAck, sequence, acknowledgement, session);
}

inline Bytes CardSyncRequest(std::uint8_t sequence = 0x10, std::uint8_t acknowledgement = 0) {
  return CardPacket(kControlSyncRequest, sequence, acknowledgement, kSessionLink,
                    Bytes(kLinkSyncPayload.begin(), kLinkSyncPayload.end()));
}

// A control message with the given id and raw parameter bytes.
inline Bytes ControlMessage(std::uint16_t id, const Bytes& parameters) {
  const std::size_t length = kMessageHeaderLength + parameters.size();
  Bytes message{kMessageStart, kMessageStart, static_cast<std::uint8_t>(length >> 8),
                static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
  message.insert(message.end(), parameters.begin(), parameters.end());
  return message;
}

inline Bytes Parameter(std::uint16_t id, const Bytes& data) {
  const std::size_t length = kParameterHeaderLength + data.size();
  Bytes parameter{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                  static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
  parameter.insert(parameter.end(), data.begin(), data.end());
  return parameter;
}

inline Bytes Text(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A chunk as hidraw hands it over: the packet's bytes then zeros up to the report length.
inline Bytes Chunk(const Bytes& bytes, std::size_t length = 64) {
  Bytes chunk(bytes.begin(), bytes.end());
  chunk.resize(std::max(length, bytes.size()), 0);
  return chunk;
}

// The card's identification, carrying the firmware version text that selects record formats.
inline void Identify(EngineHost& host, const std::string& firmwareVersion) {
  host.engine.OnPacket(CardPacket(kControlAck, 0xE0, 0, kSessionControl,
                                  ControlMessage(kMessageIdentificationInformation,
                                                 Concat({Parameter(0, Text("Ventra t6")),
                                                         Parameter(4, Text(firmwareVersion))}))));
}

// Hands the engine one EA reply from the card, as its own report; each carries a new sequence
// number, so that no two replies are taken for a repeated report.
inline void ReceiveReply(EngineHost& host, const Bytes& reply) {
  static std::uint8_t sequence = 0;
  host.Receive(Chunk(CardPacket(kControlAck, ++sequence, 0, kSessionEa, Concat({{0x00, 0x01}, reply})), 64));
}

// The command bytes of an EA packet the engine wrote.
inline Bytes EaCommand(const Bytes& packet) {
  if (packet.size() < kEaOverhead || packet[offset::kSession] != kSessionEa) return {};
  return Bytes(packet.begin() + 11, packet.end() - 1);
}

}  // namespace t6::test
