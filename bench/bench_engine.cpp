// Costs of the engine's two hot paths: taking one input report from the card, and building the
// next command packet on a timer tick.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/trace_sink.h"
#include "core/link/engine_events.h"
#include "core/link/link_packet.h"
#include "core/link/mfi.h"
#include "core/link/steps.h"

namespace {

constexpr std::size_t kReportLength = 64;
using Report = std::array<std::uint8_t, kReportLength>;

// Set when a benchmark could not bring the engine into the state it measures, so that the run
// fails instead of printing figures for the wrong code path.
bool setupFailed = false;

void Fail(benchmark::State& state, const char* why) {
  setupFailed = true;
  state.SkipWithError(why);
}

class NullTrace final : public t6::TraceSink {
 public:
  void WriteLine(std::string_view /*line*/) override {}
};

// Plays the host: counts what would be written to the card and clears it, as the engine expects.
class Host final : public t6::EngineListener {
 public:
  explicit Host(t6::mfi& engine) : engine_(engine) {}

  void OnEngineEvent(int code, int argument) override {
    if (code != t6::EV_STEP || argument != t6::STEP_SENT) return;
    if (!engine_.PendingPacket().empty()) ++packetsSent;
    engine_.ClearPending();
  }
  void OnEngineError(std::string_view /*text*/) override {}
  void OnRecordRejected(t6::RecordKind /*kind*/, std::string_view /*text*/) override {}

  std::int64_t packetsSent = 0;

 private:
  t6::mfi& engine_;
};

Report MakeReport(std::uint8_t control, std::uint8_t sequence, std::uint8_t acknowledgement, std::uint8_t session,
                  std::span<const std::uint8_t> payload = {}) {
  Report report{};
  const t6::PacketHeader header{control, sequence, acknowledgement, session};
  t6::EncodeLinkPacket(header, payload, report);
  return report;
}

Report CardAck(std::uint8_t sequence) { return MakeReport(t6::kControlAck, sequence, 0x01, t6::kSessionLink); }

struct Rig {
  Rig() : host(engine) {
    engine.SetTraceSink(trace);
    engine.SetListener(&host);
  }
  void Feed(const Report& report) { engine.OnReport(report); }

  NullTrace trace;
  t6::mfi engine;
  Host host;
};

void BM_OnReportAcknowledgement(benchmark::State& state) {
  // Distinct sequence numbers keep every report from being dropped as a repeat of the one before.
  std::vector<Report> reports;
  for (int sequence = 0; sequence < 256; ++sequence) reports.push_back(CardAck(static_cast<std::uint8_t>(sequence)));

  Rig rig;
  const std::uint8_t before = rig.engine.SequenceNumber();
  rig.Feed(reports[0]);
  rig.Feed(reports[1]);
  if (rig.engine.SequenceNumber() != before + 2) return Fail(state, "the engine did not take two acknowledgements");

  std::size_t next = 2;
  for (auto _ : state) {
    rig.engine.OnReport(reports[next]);
    next = (next + 1) % reports.size();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnReportAcknowledgement);

void BM_RunStepEaCommand(benchmark::State& state) {
  Rig rig;
  rig.engine.StartLink();
  rig.Feed(MakeReport(t6::kControlSyncRequest, 0, 0, t6::kSessionLink, t6::kLinkSyncPayload));
  rig.Feed(CardAck(1));
  // An identification message without parameters is enough to move on to its acceptance.
  static constexpr std::array<std::uint8_t, 6> kIdentification{0x40, 0x40, 0x00, 0x06, 0x1D, 0x01};
  rig.Feed(MakeReport(t6::kControlAck, 2, 0x01, t6::kSessionControl, kIdentification));
  rig.Feed(CardAck(3));
  rig.Feed(CardAck(4));
  if (rig.engine.CurrentStep() != t6::kStepGetCpSerial) return Fail(state, "the engine did not reach step 5");

  const std::int64_t sentBefore = rig.host.packetsSent;
  for (auto _ : state) {
    rig.engine.RunStep();
  }
  if (rig.host.packetsSent - sentBefore != state.iterations()) Fail(state, "a tick sent no packet");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RunStepEaCommand);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return setupFailed ? 1 : 0;
}
