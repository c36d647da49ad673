#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/window/record_dump.h"
#include "panel/support/panel_fixture.h"

namespace t6::test {
namespace {

// Each byte holds its own position, so every line shows which byte it read.
template <typename Record>
Record Positions() {
  Record record{};
  auto bytes = RecordBytes(record);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return record;
}

TEST(RecordDump, NamesTheFieldsInTheTraceOrderAndCountsEachKind) {
  TraceLines trace;
  panel::RecordDumper dumper;
  dumper.Dump(trace, DefaultTable(), RecordKind::kReverb, RecordBytes(Positions<ReverbParams>()));
  dumper.Dump(trace, DefaultTable(), RecordKind::kAdvanced, RecordBytes(Positions<AdvancedParams>()));
  dumper.Dump(trace, DefaultTable(), RecordKind::kReverb, RecordBytes(Positions<ReverbParams>()));
  dumper.Dump(trace, DefaultTable(), RecordKind::kTexiao, RecordBytes(Positions<TexiaoParams>()));

  const std::vector<std::string> expected = {
      "------------(0 start)---------------", "rebvol(0)", "delay(1)", "lpfCutoff(3)", "hpfCutoff(2)",
      "------------(0 end)---------------",
      "------------(0 start)---------------", "mode(0)", "chatMode(1)", "singMode(2)", "hanmaiMode(3)",
      "customMode(4)", "dondge_en(9)", "monitorVol(5)", "micVol(6)", "musicVol(7)", "recordVol(8)",
      "effectSwitch(10)", "effectTone(11)", "eqTone(12)", "promptSwitch(15)", "autoTouchApp(13)",
      "sample_rate(14)", "erfan(16)", "guobiao(17)", "doubleLiveSwitch(18)", "denoise_switch(19)",
      "denoise_thr(20)", "noise_ctr(21)", "------------(0 end)---------------",
      "------------(1 start)---------------", "rebvol(0)", "delay(1)", "lpfCutoff(3)", "hpfCutoff(2)",
      "------------(1 end)---------------",
      "------------(0 start)---------------", "texiaoVol(0)", "texiaoIdx[0](1)", "texiaoIdx[1](2)",
      "texiaoIdx[2](3)", "texiaoIdx[3](4)", "------------(0 end)---------------"};
  EXPECT_EQ(trace.Lines(), expected);
}

}  // namespace
}  // namespace t6::test
