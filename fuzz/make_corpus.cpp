// Writes the seed corpora of fuzz_receive_path, fuzz_card_identity and fuzz_profile into their
// folders under the one given as the argument. The seeds are kept in the repository; this program exists so
// that they can be remade when the framing changes, with lengths and checksums that are right by
// construction.
//
//   build-fuzz/fuzz/t6_fuzz_corpus fuzz/corpus

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/link_checksum.h"
#include "core/link/link_packet.h"
#include "core/link/mfi.h"
#include "core/profile/profile_text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kReportLength64 = 63;  // byte 0 holds the report length minus one
constexpr std::uint8_t kArrival = 0x80;
constexpr std::uint8_t kNoHostActions = 0x00;
constexpr std::uint8_t kTickAfterEveryReport = 0xAA;

Bytes Packet(std::uint8_t control, std::uint8_t sequence, std::uint8_t session, const Bytes& payload = {}) {
  Bytes out(t6::mfi::kJoinBufferSize);
  const t6::PacketHeader header{control, sequence, 0, session};
  out.resize(t6::EncodeLinkPacket(header, payload, out));
  return out;
}

Bytes SyncRequest(std::uint8_t sequence) {
  return Packet(t6::kControlSyncRequest, sequence, t6::kSessionLink,
                Bytes(t6::kLinkSyncPayload.begin(), t6::kLinkSyncPayload.end()));
}

Bytes Ack(std::uint8_t sequence) { return Packet(t6::kControlAck, sequence, t6::kSessionLink); }

void AppendBigEndian16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// One parameter per text, with ids counting from `firstId`; a text is sent with its zero byte
// unless it is marked unterminated.
Bytes IdentificationParameters(std::initializer_list<std::string_view> texts, std::uint16_t firstId = 0,
                               bool terminated = true) {
  Bytes parameters;
  std::uint16_t id = firstId;
  for (std::string_view text : texts) {
    AppendBigEndian16(parameters, t6::kParameterHeaderLength + text.size() + (terminated ? 1 : 0));
    AppendBigEndian16(parameters, id++);
    parameters.insert(parameters.end(), text.begin(), text.end());
    if (terminated) parameters.push_back(0);
  }
  return parameters;
}

Bytes CardTexts() { return IdentificationParameters({"Ventra t6", "t6", "Oroval", "T6-000123", "1.0.4", "A2"}); }

// 79 bytes: longer than one 64-byte report, so it has to be joined.
Bytes Identification(std::uint8_t sequence) {
  const Bytes parameters = CardTexts();
  Bytes message{t6::kMessageStart, t6::kMessageStart};
  AppendBigEndian16(message, t6::kMessageHeaderLength + parameters.size());
  AppendBigEndian16(message, t6::kMessageIdentificationInformation);
  message.insert(message.end(), parameters.begin(), parameters.end());
  return Packet(t6::kControlAck, sequence, t6::kSessionControl, message);
}

Bytes EaReply(std::uint8_t sequence, std::size_t replyLength) {
  Bytes payload(t6::kEaSessionIdentifier.begin(), t6::kEaSessionIdentifier.end());
  payload.push_back(0x0A);  // answers the serial number request
  for (std::size_t i = 1; i < replyLength; ++i) payload.push_back(static_cast<std::uint8_t>('0' + i % 10));
  return Packet(t6::kControlAck, sequence, t6::kSessionEa, payload);
}

// Cuts packets into zero-padded reports of `reportLength` bytes, as the card's USB reports are.
Bytes Reports(std::size_t reportLength, std::initializer_list<Bytes> packets) {
  Bytes out;
  for (const Bytes& packet : packets) {
    for (std::size_t at = 0; at < packet.size(); at += reportLength) {
      Bytes report(packet.begin() + static_cast<std::ptrdiff_t>(at),
                   packet.begin() + static_cast<std::ptrdiff_t>(std::min(packet.size(), at + reportLength)));
      report.resize(reportLength, 0);
      out.insert(out.end(), report.begin(), report.end());
    }
  }
  return out;
}

// Announces one byte more than the join buffer holds and goes on sending, each report unlike the
// one before so that none is dropped as a repeat.
Bytes OverlongPacket() {
  Bytes stream = Packet(t6::kControlAck, 1, t6::kSessionEa, Bytes(64, 0x11));
  const std::size_t announced = t6::mfi::kJoinBufferSize + 1;
  stream[t6::offset::kLength] = static_cast<std::uint8_t>(announced >> 8);
  stream[t6::offset::kLength + 1] = static_cast<std::uint8_t>(announced & 0xFF);
  stream[t6::offset::kHeaderChecksum] = t6::LinkChecksum(stream, 0, t6::offset::kHeaderChecksum);
  while (stream.size() < announced + 64) stream.push_back(static_cast<std::uint8_t>(stream.size() % 251));
  return stream;
}

Bytes Seed(std::uint8_t layout, std::uint8_t schedule, const Bytes& stream) {
  Bytes out{layout, schedule};
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

bool Write(const std::filesystem::path& folder, const std::string& name, const Bytes& seed) {
  std::filesystem::create_directories(folder);
  std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
  return static_cast<bool>(file);
}

bool WriteReceivePath(const std::filesystem::path& folder) {
  const Bytes ack = Ack(1);
  const Bytes sync = SyncRequest(0);
  const Bytes bringUp = Reports(64, {SyncRequest(0), Ack(1), Identification(2), Ack(3), Ack(4), EaReply(5, 12)});
  const Bytes detectEcho(t6::kDetectSequence.begin(), t6::kDetectSequence.end());
  const Bytes fullJoin = EaReply(1, t6::mfi::kJoinBufferSize - t6::kEaOverhead);

  bool ok = true;
  ok &= Write(folder, "ack", Seed(static_cast<std::uint8_t>(ack.size() - 1), kNoHostActions, ack));
  ok &= Write(folder, "sync_request", Seed(static_cast<std::uint8_t>(sync.size() - 1), kNoHostActions, sync));
  ok &= Write(folder, "identification_two_reports",
              Seed(kReportLength64, kNoHostActions, Reports(64, {Identification(1)})));
  ok &= Write(folder, "bring_up", Seed(kReportLength64, kNoHostActions, bringUp));
  ok &= Write(folder, "bring_up_arrival_ticks", Seed(kArrival | kReportLength64, kTickAfterEveryReport, bringUp));
  ok &= Write(folder, "detect_echo_then_sync",
              Seed(kReportLength64, kNoHostActions, Reports(64, {detectEcho, SyncRequest(0)})));
  ok &= Write(folder, "ea_reply", Seed(kReportLength64, kNoHostActions, Reports(64, {EaReply(1, 20)})));
  ok &= Write(folder, "join_full_buffer", Seed(127, kNoHostActions, Reports(128, {fullJoin})));
  ok &= Write(folder, "join_over_buffer", Seed(127, kNoHostActions, OverlongPacket()));
  return ok;
}

// The card's texts in GBK: "声卡" (a sound card) and "中文" (Chinese), a lead byte cut off by the
// text's end, and bytes that start no GBK character.
bool WriteCardIdentity(const std::filesystem::path& folder) {
  bool ok = true;
  ok &= Write(folder, "ascii_texts", CardTexts());
  ok &= Write(folder, "gbk_texts",
              IdentificationParameters({"Ventra t6 \xC9\xF9\xBF\xA8", "t6", "\xD6\xD0\xCE\xC4", "T6-000123"}));
  ok &= Write(folder, "broken_gbk", IdentificationParameters({"\xC9", "\x80\xFF", "A\xC9\x7F", "\xFE\xFE\xA1"}));
  ok &= Write(folder, "unterminated_and_unknown",
              Join({IdentificationParameters({"kept"}), IdentificationParameters({"cut"}, 0, false),
                    IdentificationParameters({"beyond the six"}, 6), IdentificationParameters({""}, 3, false)}));
  return ok;
}

// What `t6ctl save` writes, by the card's names and by the English aliases, every field of a
// card whose firmware knows them all at one end of its range; and hand-written faults.
bool WriteProfile(const std::filesystem::path& folder) {
  t6::CardState state;
  state.identity.model = "t6";
  state.identity.firmwareVersion = "1.0.9";
  state.firmwareNumber = 109;
  state.received = {true, true, true};
  const auto saved = [&state](bool atMaximum, bool english) {
    for (const t6::RecordKind kind : state.table->Records()) {
      for (const t6::FieldInfo& field : state.table->InRecord(kind)) {
        state.records.Bytes(kind)[field.byte] = atMaximum ? field.max : field.min;
      }
    }
    const std::string text = t6::CardProfileText(state, english);
    return Bytes(text.begin(), text.end());
  };
  const auto text = [](std::string_view profile) { return Bytes(profile.begin(), profile.end()); };
  bool ok = true;
  ok &= Write(folder, "saved_names", saved(true, false));
  ok &= Write(folder, "saved_aliases", saved(false, true));
  ok &= Write(folder, "empty_object", text("{}"));
  ok &= Write(folder, "name_and_alias", text("{\"micVol\": 3, \"mic-volume\": 4}"));
  ok &= Write(folder, "twice", text("{\"micVol\": 3, \"micVol\": 4}"));
  ok &= Write(folder, "out_of_range", text("{\"micVol\": 4294967296, \"model\": [1, {\"a\": null}]}"));
  ok &= Write(folder, "fraction_and_text", text("{\"micVol\": 2.5, \"firmware\": \"1.0\\u0000\"}"));
  ok &= Write(folder, "not_an_object", text("[{\"micVol\": 1}] // trailing"));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  if (!WriteReceivePath(folder / "receive_path") || !WriteCardIdentity(folder / "card_identity") ||
      !WriteProfile(folder / "profile")) {
    std::fprintf(stderr, "could not write the corpus into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
