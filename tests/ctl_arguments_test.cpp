#include <gtest/gtest.h>

#include <fstream>

#include "ctl/job.h"
#include "ctl/options.h"
#include "ctl/record_text.h"

namespace t6::ctl {
namespace {

TEST(CtlRecordText, ListsEveryFieldTheCardKnowsInRecordOrder) {
  CardRecords records;
  records.reverb = {1, 2, 3, 4};
  records.advanced.noise_ctr = 7;
  records.texiao = {5, {6, 7, 8, 9}};
  constexpr RecordSet kAll = {true, true, true};
  const std::string full = FormatLines(FieldValues(records, kAll, 22));
  EXPECT_TRUE(full.starts_with("rebvol=1\ndelay=2\nhpfCutoff=3\nlpfCutoff=4\nmode=0\n")) << full;
  EXPECT_TRUE(full.ends_with("noise_ctr=7\ntexiaoVol=5\ntexiaoIdx[0]=6\ntexiaoIdx[1]=7\ntexiaoIdx[2]=8\ntexiaoIdx[3]=9\n"))
      << full;
  EXPECT_EQ(std::count(full.begin(), full.end(), '\n'), 31);

  const std::string older = FormatLines(FieldValues(records, kAll, 18));
  EXPECT_EQ(older.find("noise_ctr"), std::string::npos) << "older firmware has no such field";
  EXPECT_EQ(std::count(older.begin(), older.end(), '\n'), 27);

  EXPECT_TRUE(FormatJson(FieldValues(records, kAll, 22)).starts_with("{\"rebvol\": 1, \"delay\": 2, ")) << FormatJson(FieldValues(records, kAll, 22));
  EXPECT_TRUE(FormatJson(FieldValues(records, kAll, 22)).ends_with("\"texiaoIdx[3]\": 9}\n"));

  const std::string withoutReverb = FormatLines(FieldValues(records, {false, true, true}, 22));
  EXPECT_TRUE(withoutReverb.starts_with("mode=0\n")) << "a record the card did not send is not shown";
  EXPECT_EQ(FormatJson(FieldValues(records, {true, false, false}, 22)),
            "{\"rebvol\": 1, \"delay\": 2, \"hpfCutoff\": 3, \"lpfCutoff\": 4}\n");
  EXPECT_EQ(FormatLines(FieldValues({{"micVol", 7}, {"rebvol", 3}, {"nothing", 1}})), "rebvol=3\nmicVol=7\n")
      << "the panel's names in record order";
}

TEST(CtlRecordText, AssignmentsAreCheckedAgainstTheFieldRange) {
  const std::pair<const char*, const char*> refused[] = {
      {"volume=3", "unknown field 'volume'"},  {"rebvol=17", "rebvol: the range is 0..16"},
      {"delay=0", "delay: the range is 1..20"}, {"texiaoIdx[2]=37", "texiaoIdx[2]: the range is 1..36"},
      {"micVol=", "micVol: the range is 0..9"}, {"micVol=x", "micVol: the range is 0..9"},
      {"micVol=-1", "micVol: the range is 0..9"}, {"micVol", "expected FIELD=VALUE"},
  };
  for (const auto& [text, message] : refused) {
    std::string error;
    EXPECT_FALSE(ParseAssignment(text, error)) << text;
    EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
  }
  std::string error;
  const auto assignment = ParseAssignment("texiaoIdx[3]=36", error);
  ASSERT_TRUE(assignment);
  CardRecords records;
  Apply(*assignment, records);
  EXPECT_EQ(records.texiao.texiaoIdx[3], 36);
}

std::optional<Job> Prepare(const std::vector<std::string>& words, std::string& error) {
  const auto options = ParseOptions(words, error);
  return options ? PrepareJob(*options, error) : std::nullopt;
}

TEST(CtlArguments, BadInputIsRefusedBeforeTheCardIsTouched) {
  const std::string folder = testing::TempDir();
  const std::string empty = folder + "/empty.bin";
  const std::string big = folder + "/big.bin";
  std::ofstream(empty, std::ios::binary).close();
  std::ofstream(big, std::ios::binary) << std::string(98305, 'x');
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"--timeout", "0", "info"},
      {"--timeout", "ten", "info"},
      {"--device"},
      {"--bogus", "info"},
      {"dance"},
      {"info", "extra"},
      {"get", "--xml"},
      {"set"},
      {"mix", "maybe"},
      {"charge"},
      {"play", "0"},
      {"play", "37"},
      {"play", "3x"},
      {"flash"},
      {"flash", folder + "/missing.bin"},
      {"flash", empty},
      {"flash", big},
      {"flash", folder},
  };
  for (const auto& words : refused) {
    std::string error;
    EXPECT_FALSE(Prepare(words, error)) << testing::PrintToString(words);
    EXPECT_FALSE(error.empty());
  }
}

TEST(CtlArguments, GoodInputMakesAJob) {
  const std::string image = testing::TempDir() + "/image.bin";
  std::ofstream(image, std::ios::binary) << std::string(98304, 'x');
  std::string error;
  const auto flash = Prepare({"--device", "unix:/tmp/x", "--timeout", "3", "--trace", "flash", image}, error);
  ASSERT_TRUE(flash) << error;
  EXPECT_EQ(flash->image.size(), 98304u);
  const auto set = Prepare({"set", "micVol=9", "rebvol=0"}, error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(set->assignments.size(), 2u);
  const auto play = Prepare({"play", "36"}, error);
  ASSERT_TRUE(play) << error;
  EXPECT_EQ(play->value, 36);
}

}  // namespace
}  // namespace t6::ctl
