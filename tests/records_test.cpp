/*
 * Checks how firmware versions are read and compared, and how the reverb, advanced and texiao
 * parameter blocks are validated, each through a table of inputs and the result expected. An
 * EngineHost is identified with a version text through Identify, and FirmwareVersionAbove and
 * ValidateAdvanced answer according to that version. Rows with several bad fields pin which code
 * comes back, so the order in which a validator tests its fields is part of what is checked.
 */
#include <gtest/gtest.h>

#include "core/device/firmware_version.h"
#include "support/engine_host.h"

namespace t6::test {
namespace {

// One reading: the text handed in and the number expected, nullopt where the text must not count
// as a version.
struct VersionCase {
  const char* text;
  std::optional<int> number;
};

// Only three single digits make a number: 1.0.4 reads 104, bare 104 reads 104 and a doubled dot is
// passed over. A two-digit part as in 1.0.12, a letter, a missing part, a sign or a trailing space
// yields nullopt.
TEST(FirmwareVersionNumber, CountsOnlyThreeDigits) {
  const VersionCase cases[] = {{"1.0.4", 104}, {"1.0.3", 103}, {"1.0.0", 100}, {"104", 104}, {"1..0.4", 104},
                               {"", std::nullopt}, {"1.0.12", std::nullopt}, {"1.a.3", std::nullopt},
                               {"1.0", std::nullopt}, {"-1.0.4", std::nullopt}, {"1.0.4 ", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(FirmwareVersionNumber(c.text), c.number) << '"' << c.text << '"';
}

// Text and number are one reading: every three-digit number goes out as a version and comes back.
TEST(FirmwareVersionText, IsReadBackAsItsNumber) {
  EXPECT_EQ(FirmwareVersionText(104), "1.0.4");
  // A number below 100 comes out as its plain digits, with no dots.
  EXPECT_EQ(FirmwareVersionText(42), "42");
  for (int number = 100; number <= 999; ++number) EXPECT_EQ(FirmwareVersionNumber(FirmwareVersionText(number)), number);
}

// Strict: identified as 1.0.3, which reads 103, the engine is above 100 but not above 103. Without
// identification, or after 1.0.12, which has no number, it answers false even for 0.
TEST(FirmwareVersionAbove, IsStrictAndFalseWithoutANumber) {
  EngineHost host;
  EXPECT_FALSE(host.engine.FirmwareVersionAbove(0)) << "no identification yet";
  Identify(host, "1.0.3");
  EXPECT_TRUE(host.engine.FirmwareVersionAbove(100));
  EXPECT_FALSE(host.engine.FirmwareVersionAbove(103));
  Identify(host, "1.0.12");
  EXPECT_FALSE(host.engine.FirmwareVersionAbove(0));
}

struct ReverbCase {
  ReverbParams params;
  int code;
};

TEST(ValidateReverb, TestsTheFieldsInTheOrderOfTheirCodes) {
  const ReverbCase cases[] = {
      {{16, 20, 20, 20}, 0}, {{0, 1, 1, 1}, 0},   {{17, 1, 1, 1}, -1}, {{0, 0, 1, 1}, -2},
      {{0, 21, 1, 1}, -2},   {{0, 1, 0, 0}, -3},  // byte 3 is tested before byte 2
      {{0, 1, 0, 1}, -4},    {{0, 1, 21, 1}, -4}, {{17, 0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    // The int casts print the fields as numbers, so a field of a character type does not show as a
    // raw byte.
    EXPECT_EQ(mfi::ValidateReverb(c.params), c.code)
        << int(c.params.rebvol) << ',' << int(c.params.delay) << ',' << int(c.params.hpfCutoff) << ','
        << int(c.params.lpfCutoff);
  }
}

// Zeros except mode 1 and eqTone 4, a block that passes on both firmware versions; each case
// changes one or two fields of it, so a nonzero code comes from the fields that case touched.
AdvancedParams ValidAdvanced() {
  AdvancedParams params{};
  params.mode = 1;
  params.eqTone = 4;
  return params;
}

struct AdvancedCase {
  const char* name;
  void (*change)(AdvancedParams&);
  int codeOld;  // firmware 1.0.3: 18 bytes
  int codeNew;  // firmware 1.0.4: 22 bytes
};

// Both hosts judge the same block. doubleLiveSwitch, denoise_thr and noise_ctr give -19, -21 and
// -22 on 1.0.4 but 0 on 1.0.3, which does not look at them. Where two fields are bad, the code of
// the one tested first comes back, as -14 for recordVol and musicVol.
TEST(ValidateAdvanced, TestsInCodeOrderAndTheNewerBytesOnlyOnNewerFirmware) {
  const AdvancedCase cases[] = {
      {"valid", [](AdvancedParams&) {}, 0, 0},
      {"mode and monitorVol", [](AdvancedParams& p) { p.mode = 4, p.monitorVol = 10; }, -1, -1},
      {"singMode and promptSwitch", [](AdvancedParams& p) { p.singMode = 10, p.promptSwitch = 2; }, -3, -3},
      {"chatMode", [](AdvancedParams& p) { p.chatMode = 10; }, -2, -2},
      {"recordVol before musicVol", [](AdvancedParams& p) { p.musicVol = 10, p.recordVol = 10; }, -14, -14},
      {"effectTone", [](AdvancedParams& p) { p.effectTone = 12; }, -17, -17},
      {"eqTone", [](AdvancedParams& p) { p.eqTone = 9; }, -18, -18},
      {"guobiao", [](AdvancedParams& p) { p.guobiao = 2; }, -11, -11},
      {"doubleLiveSwitch", [](AdvancedParams& p) { p.doubleLiveSwitch = 2; }, 0, -19},
      {"denoise_thr", [](AdvancedParams& p) { p.denoise_thr = 200; }, 0, -21},
      {"noise_ctr", [](AdvancedParams& p) { p.noise_ctr = 17; }, 0, -22},
      {"denoise_thr at its top", [](AdvancedParams& p) { p.denoise_thr = 16; }, 0, 0},
  };
  EngineHost older;
  Identify(older, "1.0.3");
  EngineHost newer;
  Identify(newer, "1.0.4");
  for (const auto& c : cases) {
    // A fresh block per case, so one case's change does not leak into the next.
    AdvancedParams params = ValidAdvanced();
    c.change(params);
    EXPECT_EQ(older.engine.ValidateAdvanced(params), c.codeOld) << c.name;
    EXPECT_EQ(newer.engine.ValidateAdvanced(params), c.codeNew) << c.name;
  }
}

// The first value runs 0..9 (-1), then each of the four indices runs 1..36, failing with -2 to -5
// by position.
TEST(ValidateTexiao, EffectIndicesRunFromOneToThirtySix) {
  EXPECT_EQ(mfi::ValidateTexiao({9, {1, 36, 1, 36}}), 0);
  EXPECT_EQ(mfi::ValidateTexiao({10, {1, 1, 1, 1}}), -1);
  EXPECT_EQ(mfi::ValidateTexiao({0, {0, 1, 1, 1}}), -2);
  EXPECT_EQ(mfi::ValidateTexiao({0, {1, 37, 1, 1}}), -3);
  EXPECT_EQ(mfi::ValidateTexiao({0, {1, 1, 0, 1}}), -4);
  EXPECT_EQ(mfi::ValidateTexiao({0, {1, 1, 1, 37}}), -5);
}

}  // namespace
}  // namespace t6::test
