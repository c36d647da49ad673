// t6ctl as a script drives it: the values people type, steps and flips, a watch that tells only
// what changed and follows the card, firmware writes that a script cannot start by mistake, and
// the list of cards.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ctl_paths.h"

namespace t6::test {
namespace {

using namespace std::chrono_literals;

class CtlForScripts : public CtlPaths {
 protected:
  int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }
};

struct ValueCase {
  std::vector<std::string> command;
  int status;
  const char* field;   // read back after the command
  const char* value;   // its value then
  const char* said;    // on standard error; empty for nothing
};

// Run in this order on one card: each row starts from the values the rows before it left.
const ValueCase kValueCases[] = {
    {{"set", "ducking=on"}, 0, "dondge_en", "1", ""},
    {{"set", "ducking=false"}, 0, "dondge_en", "0", ""},
    {{"set", "ducking=YES"}, 0, "dondge_en", "1", ""},
    {{"toggle", "ducking"}, 0, "dondge_en", "0", ""},
    {{"set", "scene=singing"}, 0, "mode", "1", ""},
    {{"set", "voice-effect-key=C#"}, 0, "effectTone", "1", ""},
    {{"set", "other-preset=child"}, 0, "customMode", "8", ""},
    {{"set", "hk-standard=omtp"}, 0, "guobiao", "1", ""},
    {{"set", "pitch=-2"}, 0, "eqTone", "2", ""},
    {{"set", "pitch=+4"}, 0, "eqTone", "8", ""},
    {{"set", "pitch=3"}, 0, "eqTone", "7", ""},
    {{"set", "mic-volume=5"}, 0, "micVol", "5", ""},
    {{"set", "mic-volume+=2"}, 0, "micVol", "7", ""},
    {{"set", "micVol-=3"}, 0, "micVol", "4", ""},
    {{"set", "mic-volume+=9"}, 0, "micVol", "9", "t6ctl set: mic-volume stops at 9, the top of its range 0..9\n"},
    {{"set", "micVol-=20"}, 0, "micVol", "0", "t6ctl set: micVol stops at 0, the bottom of its range 0..9\n"},
    // Refused before the card is asked: nothing changes.
    {{"set", "ducking=maybe"}, 2, "dondge_en", "0", "t6ctl set: bad value 'maybe' for ducking: the range is 0..1, or on, off"},
    {{"set", "scene=dancing"}, 2, "mode", "1", "or chat, singing, mc, other"},
    {{"set", "pitch=+5"}, 2, "eqTone", "7", "bad value '+5' for pitch: the range is -4..+4"},
    {{"set", "pitch=9"}, 2, "eqTone", "7", "bad value '9' for pitch"},
    {{"set", "mic-volume+=x"}, 2, "micVol", "0", "t6ctl set: bad step 'x' for mic-volume"},
    {{"set", "micVol=6", "mic-volume=2"}, 2, "micVol", "0", "t6ctl set: mic-volume is given twice"},
    {{"toggle", "micVol"}, 2, "micVol", "0", "t6ctl toggle: micVol is not a switch"},
};

TEST_P(CtlForScripts, ValuesByNameStepAndFlipAndRefusalsSendNothing) {
  StartCard();
  int changed = 0;
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(testing::PrintToString(c.command));
    const std::string before = Ctl({"get", c.field}).output;
    const CtlRun run = Ctl(c.command);
    EXPECT_EQ(run.status, c.status) << run.errors;
    if (c.said[0] == '\0') {
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    }
    if (c.status == 2) {
      EXPECT_TRUE(run.errors.ends_with(" --help'\n")) << run.errors;
    }
    const std::string after = Ctl({"get", c.field}).output;
    EXPECT_EQ(after, std::string(c.field) + "=" + c.value + "\n");
    changed += after != before ? 1 : 0;
  }
  // The card tells each change of its record: none came from a refused command.
  EXPECT_EQ(SettingsRecordsHeld().size(), static_cast<std::size_t>(changed));
}

// A card that reports its battery every 100 ms, always the same: the watch tells it once.
TEST_P(CtlForScripts, WatchTellsAnUnchangedBatteryOnce) {
  StartCard({"--battery-interval-ms", "100"});
  auto watch = StartCtl({"watch", "--json"});
  ASSERT_TRUE(watch->WaitForOutput("{\"battery\": "));
  // Ten more reports of the same voltage, as the card keeps sending them.
  std::this_thread::sleep_for(1000ms);
  watch->Signal(SIGTERM);
  const CtlRun watched = Finish(*watch);
  EXPECT_EQ(Count(watched.output, "{\"battery\": "), 1) << watched.output;
}

// The card leaves and comes back: through the panel the watch goes on by itself, on the card
// itself with --follow; both tell each.
TEST_P(CtlForScripts, WatchFollowsTheCardAcrossRemovalAndArrival) {
  StartCard();
  std::vector<std::string> command{"watch"};
  if (GetParam() == Path::kHeld) command.push_back("--follow");
  auto watch = StartCtl(command);
  std::this_thread::sleep_for(700ms);
  sim_->Signal(SIGUSR1);
  std::this_thread::sleep_for(700ms);
  sim_->Signal(SIGUSR2);
  std::this_thread::sleep_for(GetParam() == Path::kHeld ? 1500ms : 3000ms);
  EXPECT_EQ(watch->ExitStatusNow(), std::nullopt) << "the watch still runs";
  watch->Signal(SIGTERM);
  const CtlRun watched = Finish(*watch);
  const auto gone = watched.output.find("connected=false\n");
  ASSERT_NE(gone, std::string::npos) << watched.output;
  EXPECT_NE(watched.output.find("connected=true\n", gone), std::string::npos) << watched.output;
  if (GetParam() == Path::kHeld) {
    EXPECT_EQ(watched.output.find("# the card as it is\n"), 0u) << watched.output;
  }
}

// Directly, without --follow, the watch ends when the card goes, and says so.
TEST_P(CtlForScripts, AWatchOnTheCardItselfEndsWithAMessage) {
  if (GetParam() == Path::kThroughPanel) GTEST_SKIP() << "through the panel the watch goes on";
  StartCard();
  auto watch = StartCtl({"watch"});
  std::this_thread::sleep_for(700ms);
  sim_->Signal(SIGUSR1);
  const CtlRun watched = Finish(*watch);
  EXPECT_EQ(watched.status, 3);
  EXPECT_EQ(watched.errors, "t6ctl watch: the card was removed\n");
  EXPECT_TRUE(watched.output.ends_with("connected=false\n")) << watched.output;
}

// Off a terminal without --yes no firmware is written, whatever the path: a script has to say so.
TEST_P(CtlForScripts, AWriteOffATerminalNeedsYes) {
  StartCard({"--save-image", folder_.Path() + "/written.bin"});
  for (const std::vector<std::string>& command : {std::vector<std::string>{"flash", ImagePath(1000)},
                                                  std::vector<std::string>{"update"}}) {
    SCOPED_TRACE(command[0]);
    const CtlRun run = Ctl(command);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "t6ctl " + command[0] + ": not on a terminal: add --yes to write firmware; try 't6ctl " +
                              command[0] + " --help'\n");
    EXPECT_EQ(run.output, "");
  }
  sim_->Signal(SIGTERM);
  sim_->WaitForExit();
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() + "/written.bin")) << "the card's image is as it was";
}

INSTANTIATE_TEST_SUITE_P(Paths, CtlForScripts, testing::ValuesIn(kPaths), PathName);

// Two virtual cards, one held by another program: each is listed with what it is, the held one
// with its holder.
TEST(CtlList, ListsEachCardAndWhoHoldsIt) {
  TempFolder folder;
  const std::string free = folder.Path() + "/free";
  const std::string held = folder.Path() + "/held";
  SimProcess freeCard({"--socket", free, "--serial", "FREE01", "--firmware-version", "1.0.4"});
  SimProcess heldCard({"--socket", held, "--serial", "HELD02"});
  ASSERT_TRUE(freeCard.WaitForLine("listening on"));
  ASSERT_TRUE(heldCard.WaitForLine("listening on"));
  ChildProcess holder(T6CTL_PATH, {"--trace", "--device", "unix:" + held, "watch"});
  ASSERT_TRUE(holder.WaitForLine("mfiDecete")) << "the holder has the card";

  ChildProcess list(T6CTL_PATH, {"list", "--json", "unix:" + free, "unix:" + held});
  ASSERT_EQ(list.WaitForExit(), 0) << list.ErrorText();
  Json::Value cards;
  const std::string text = list.Output();
  std::istringstream output(text);
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), output, &cards, nullptr));
  ASSERT_TRUE(cards.isArray()) << text;
  Json::Value freeEntry, heldEntry;
  for (const Json::Value& card : cards) {
    if (card["address"] == "unix:" + free) freeEntry = card;
    if (card["address"] == "unix:" + held) heldEntry = card;
  }
  EXPECT_EQ(freeEntry["serial"], "FREE01") << text;
  EXPECT_EQ(freeEntry["firmware"], "1.0.4") << text;
  EXPECT_EQ(freeEntry["name"], "Ventra t6") << text;
  EXPECT_TRUE(freeEntry["holder"].isNull()) << text;
  EXPECT_EQ(heldEntry["holder"]["name"], "t6ctl") << text;
  EXPECT_GT(heldEntry["holder"]["pid"].asInt(), 0) << text;
  EXPECT_EQ(heldEntry["serial"], "") << "a held card is not asked";
}

}  // namespace
}  // namespace t6::test
