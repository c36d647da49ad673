#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/base/unique_fd.h"
#include "core/link/steps.h"
#include "support/card_reports.h"
#include "support/hid_card_socket.h"
#include "support/sim_process.h"

namespace t6::test {

inline Bytes SyncRequest() { return Packet(kControlSyncRequest, 0x21, 0, kSessionLink, kLinkSyncPayload); }

// A request for link synchronisation on a link that already carried packets, numbered on from them.
inline bool IsSyncRequest(const std::optional<Bytes>& packet) {
  return packet && packet->size() == kLinkSyncPacketLength && (*packet)[offset::kControl] == kControlSyncRequest &&
         (*packet)[offset::kSession] == kSessionLink;
}

inline UniqueFd Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fd.Reset();
  return fd;
}

// A plain host on the card's socket: output reports of `outLength` bytes, link packets read
// back from as many datagrams as they fill.
class Host {
 public:
  explicit Host(const std::string& path, std::size_t outLength = 65) : fd_(Connect(path)), outLength_(outLength) {}

  bool Connected() const { return fd_.Valid(); }
  int Fd() const { return fd_.Get(); }

  bool Send(std::span<const std::uint8_t> packet) {
    return SendDatagram(fd_.Get(), Report(packet, outLength_));
  }

  // Empty at the connection's end, nullopt after the hang limit.
  std::optional<Bytes> Datagram() { return ReceiveDatagram(fd_.Get()); }

  // The card's next packet, kept in `packets` as well.
  std::optional<Bytes> Packet() {
    auto packet = Datagram();
    if (!packet || packet->size() < 4) return std::nullopt;
    const std::size_t length = ReadBigEndian16(*packet, offset::kLength);
    while (packet->size() < length) {
      const auto more = Datagram();
      if (!more || more->empty()) return std::nullopt;
      packet->insert(packet->end(), more->begin(), more->end());
    }
    packet->resize(length);
    packets.push_back(*packet);
    return packet;
  }

  // From the detect sequence to the open EA session; the card's identification packet, or
  // nullopt when the card answered a step otherwise.
  std::optional<Bytes> BringUp() {
    if (!Send(kDetectSequence) || !IsSyncRequest(Packet())) return std::nullopt;
    if (!Send(LinkSync(Next())) || !IsBareAck(Packet())) return std::nullopt;
    if (!Send(Message(Next(), kStartIdentificationMessage))) return std::nullopt;
    const auto identification = Packet();
    if (!identification || (*identification)[offset::kSession] != kSessionControl) return std::nullopt;
    if (!Send(Message(Next(), kIdentificationAcceptedMessage)) || !IsBareAck(Packet())) return std::nullopt;
    if (!Send(Message(Next(), kStartEaSessionMessage)) || !IsBareAck(Packet())) return std::nullopt;
    return identification;
  }

  // The card's next EA data, acknowledged, without session identifier and checksum; empty for
  // a bare acknowledgement.
  std::optional<Bytes> EaAnswer() {
    const auto packet = Packet();
    if (!packet || packet->size() < kHeaderLength) return std::nullopt;
    if (packet->size() == kHeaderLength) return Bytes{};
    Send(BareAck(Next(), (*packet)[offset::kSequence]));
    return Bytes(packet->begin() + offset::kPayload + kEaSessionIdentifier.size(), packet->end() - 1);
  }

  std::optional<Bytes> Command(const Bytes& command) {
    if (!Send(EaData(Next(), command))) return std::nullopt;
    return EaAnswer();
  }

  // Every packet read so far, in order.
  std::vector<Bytes> packets;

 private:
  static bool IsBareAck(const std::optional<Bytes>& packet) {
    return packet && packet->size() == kHeaderLength && (*packet)[offset::kSession] == kSessionLink;
  }
  std::uint8_t Next() { return sequence_++; }

  UniqueFd fd_;
  std::size_t outLength_;
  std::uint8_t sequence_ = 1;
};

class SimTest : public ::testing::Test {
 protected:
  // The program serving at `socket`, or nullptr when it did not say it listens.
  std::unique_ptr<SimProcess> Start(std::vector<std::string> options = {}) {
    options.insert(options.begin(), {"--socket", socket});
    auto sim = std::make_unique<SimProcess>(options);
    if (!sim->WaitForLine("t6card-sim: listening on " + socket)) return nullptr;
    return sim;
  }

  // The program with `options` and a host of it past bring-up; no host when either failed.
  struct Served {
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<Host> host;
  };
  Served StartWithHost(std::vector<std::string> options) {
    Served served{Start(std::move(options)), nullptr};
    if (!served.sim) return served;
    served.host = std::make_unique<Host>(socket);
    if (!served.host->BringUp()) served.host.reset();
    return served;
  }

  TempFolder folder;
  std::string socket = folder.Path() + "/card";
};

}  // namespace t6::test
