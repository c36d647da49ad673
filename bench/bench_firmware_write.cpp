// The whole firmware write of a 98,303-byte image, in engine time per block: once with the
// virtual card answering in the same process, once with the card's replies recorded beforehand
// so that only the engine is measured.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/hid/output_report.h"
#include "core/link/mfi.h"
#include "core/update/update_checksum.h"
#include "sim/virtual_card.h"

namespace {

constexpr std::size_t kImageLength = 98303;
constexpr double kBlocks = (kImageLength + 43) / 44;  // 2,235

class NullTrace final : public t6::TraceSink {
 public:
  void WriteLine(std::string_view /*line*/) override {}
};

// The engine wired to an in-process card: each packet goes out as a report at once, and the
// card's reports come back until both are quiet. Optionally keeps the card's reports.
class Wire final : public t6::EngineListener {
 public:
  Wire() {
    engine.SetTraceSink(trace);
    engine.SetListener(this);
  }

  void OnEngineEvent(int code, int argument) override {
    if (code == t6::EV_STEP && argument == t6::STEP_SENT) WritePending();
  }
  void OnEngineError(std::string_view /*text*/) override {}
  void OnRecordRejected(t6::RecordKind /*kind*/, std::string_view /*text*/) override {}

  void Pump(std::vector<std::vector<std::uint8_t>>* recorded = nullptr) {
    while (card.HasInputReport()) {
      auto report = card.TakeInputReport();
      engine.OnReport(report);
      WritePending();
      if (recorded != nullptr) recorded->push_back(std::move(report));
    }
  }

  void BringUp() {
    engine.SetStartMode(t6::kStartModeAtStartup);
    engine.StartLink();
    Pump();
  }

  NullTrace trace;
  t6::mfi engine;
  t6::sim::VirtualCard card;

 private:
  void WritePending() {
    const auto packet = engine.PendingPacket();
    if (!packet.empty() && t6::BuildOutputReport(packet, 65, report_) != 0) {
      card.OnOutputReport(std::span(report_).first(65));
    }
    engine.ClearPending();
  }

  t6::ReportBuffer report_{};
};

std::vector<std::uint8_t> Image() {
  std::vector<std::uint8_t> image(kImageLength);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 131);
  return image;
}

void SetBlockCounter(benchmark::State& state) {
  state.counters["per_block"] =
      benchmark::Counter(kBlocks * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}

void BM_FirmwareWriteWithCard(benchmark::State& state) {
  const auto image = Image();
  const auto checksum = t6::UpdateChecksum(image);
  for (auto _ : state) {
    state.PauseTiming();
    Wire wire;
    wire.BringUp();
    state.ResumeTiming();
    wire.engine.StartUpdate(image, checksum);
    wire.Pump();
    if (!wire.card.UpdateCompleted()) return state.SkipWithError("the card did not take the image");
  }
  SetBlockCounter(state);
}
BENCHMARK(BM_FirmwareWriteWithCard)->Unit(benchmark::kMillisecond);

void BM_FirmwareWriteEngineOnly(benchmark::State& state) {
  const auto image = Image();
  const auto checksum = t6::UpdateChecksum(image);
  Wire recording;
  recording.BringUp();
  std::vector<std::vector<std::uint8_t>> replies;
  recording.engine.StartUpdate(image, checksum);
  recording.Pump(&replies);
  if (!recording.card.UpdateCompleted()) return state.SkipWithError("the card did not take the image");

  Wire wire;
  wire.BringUp();
  for (auto _ : state) {
    wire.engine.StartUpdate(image, checksum);
    for (const auto& reply : replies) {
      wire.engine.OnReport(reply);
      wire.engine.ClearPending();
    }
  }
  if (wire.engine.UpdateOverStatus() != 1) state.SkipWithError("the replayed write did not end");
  SetBlockCounter(state);
}
BENCHMARK(BM_FirmwareWriteEngineOnly)->Unit(benchmark::kMillisecond);

}  // namespace
