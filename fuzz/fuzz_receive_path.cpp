// libFuzzer target for the engine's receive path: whatever the card (or anything posing as it)
// sends must neither break memory safety nor make the engine send a malformed packet.
//
// Input layout, kept simple so that the seed corpus can be written by hand:
//   byte 0   bits 0-6: report length minus one (1..128); bit 7: the card arrived while running
//   byte 1   what the host does after each report, two bits per report, cycling every four
//            reports: 0 or 1 nothing, 2 a timer tick (RunStep), 3 Reset
//   rest     the byte stream the card sends, cut into reports of that length

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/base/trace_sink.h"
#include "core/link/engine_events.h"
#include "core/link/link_packet.h"
#include "core/link/mfi.h"
#include "core/link/steps.h"

namespace {

class NullTrace final : public t6::TraceSink {
 public:
  void WriteLine(std::string_view /*line*/) override {}
};

// The panel only ever sends the bare detect sequence or a link packet it framed itself; anything
// else on the wire would confuse the card, so it counts as a finding like a crash does.
void CheckPending(const t6::mfi& engine) {
  const auto pending = engine.PendingPacket();
  if (pending.empty()) return;
  const bool isDetect = std::equal(pending.begin(), pending.end(), t6::kDetectSequence.begin(),
                                   t6::kDetectSequence.end());
  if (pending.size() <= t6::kMaxPacketLength && (isDetect || t6::mfi::ValidatePacket(pending))) return;
  std::fprintf(stderr, "engine left a malformed packet of %zu bytes pending at step %u\n", pending.size(),
               static_cast<unsigned>(engine.CurrentStep()));
  std::abort();
}

// Behaves as a real host: writes (here: checks) the pending packet on STEP_SENT and clears it.
class Host final : public t6::EngineListener {
 public:
  explicit Host(t6::mfi& engine) : engine_(engine) {}

  void OnEngineEvent(int code, int argument) override {
    if (code == t6::EV_STEP && argument == t6::STEP_SENT) {
      CheckPending(engine_);
      engine_.ClearPending();
    }
  }
  void OnEngineError(std::string_view /*text*/) override {}
  void OnRecordRejected(t6::RecordKind /*kind*/, std::string_view /*text*/) override {}

 private:
  t6::mfi& engine_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t reportLength = (data[0] & 0x7F) + 1u;
  const bool arrival = (data[0] & 0x80) != 0;
  const std::uint8_t schedule = data[1];
  const std::span<const std::uint8_t> stream(data + 2, size - 2);

  NullTrace trace;
  t6::mfi engine;
  Host host(engine);
  engine.SetTraceSink(trace);
  engine.SetListener(&host);
  engine.SetStartMode(arrival ? t6::kStartModeArrival : t6::kStartModeAtStartup);
  engine.StartLink();

  std::size_t reportIndex = 0;
  for (std::size_t at = 0; at < stream.size(); at += reportLength, ++reportIndex) {
    engine.OnReport(stream.subspan(at, std::min(reportLength, stream.size() - at)));
    // A bare acknowledgement of EA data is left pending without STEP_SENT; the host sends it
    // after the report.
    CheckPending(engine);
    engine.ClearPending();
    switch ((schedule >> (2 * (reportIndex % 4))) & 3) {
      case 2:
        engine.RunStep();
        break;
      case 3:
        engine.Reset();
        break;
      default:
        break;
    }
  }

  // The same bytes once more, as one whole packet and as an identification parameter area, past
  // the framing that would normally reject most of them.
  static_cast<void>(t6::mfi::ValidatePacket(stream));
  engine.OnPacket(stream);
  CheckPending(engine);
  engine.ClearPending();
  engine.ParseIdentification(stream);
  return 0;
}
