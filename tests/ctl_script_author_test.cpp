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
  EXPECT_EQ(watched.output.find("# the card as it is\n"), 0u) << watched.output;
}

// The card as it is comes first, the same on both paths: the connection, then every setting in
// get's order; in text between its two comment lines, in JSON as get's object.
TEST_P(CtlForScripts, WatchBeginsWithTheCardAsItIs) {
  StartCard({"--battery-interval-ms", "0"});
  const CtlRun lines = Ctl({"get"});
  const CtlRun object = Ctl({"get", "--json"});
  ASSERT_EQ(lines.status, 0) << lines.errors;
  ASSERT_EQ(object.status, 0) << object.errors;
  const struct {
    std::vector<std::string> command;
    std::string first;
  } modes[] = {
      {{"watch"}, "# the card as it is\nconnected=true\n" + lines.output + "# changes\n"},
      {{"watch", "--json"}, "{\"connected\": true}\n{\"settings\": " + object.output.substr(0, object.output.size() - 1) + "}\n"},
  };
  for (const auto& mode : modes) {
    auto watch = StartCtl(mode.command);
    watch->WaitForOutput(mode.first);
    watch->Signal(SIGTERM);
    const CtlRun watched = Finish(*watch);
    EXPECT_TRUE(watched.output.starts_with(mode.first)) << mode.command.back() << ":\n" << watched.output;
  }
}

// A card that goes and comes back with the settings it had says only that it went and came back.
TEST_P(CtlForScripts, ACardBackWithItsSettingsRepeatsNoneOfThem) {
  StartCard({"--battery-interval-ms", "0"});
  auto watch = StartCtl({"watch", "--follow"});
  ASSERT_TRUE(watch->WaitForOutput("# changes\n"));
  sim_->Signal(SIGUSR1);
  ASSERT_TRUE(watch->WaitForOutput("# changes\nconnected=false\n"));
  sim_->Signal(SIGUSR2);
  ASSERT_TRUE(watch->WaitForOutput("connected=false\nconnected=true\n"));
  std::string changed;
  // Holding the card, the watch has told the card as it came back before connected=true; through
  // the panel its settings follow that line, and a change made after them is the next one.
  if (GetParam() == Path::kThroughPanel) {
    const std::string micVol = Ctl({"get", "micVol"}).output == "micVol=2\n" ? "micVol=3\n" : "micVol=2\n";
    ASSERT_EQ(Ctl({"set", micVol.substr(0, micVol.size() - 1)}).status, 0);
    ASSERT_TRUE(watch->WaitForOutput("\n" + micVol));
    changed = micVol;
  }
  watch->Signal(SIGTERM);
  const CtlRun watched = Finish(*watch);
  const std::size_t changes = watched.output.find("# changes\n");
  ASSERT_NE(changes, std::string::npos) << watched.output;
  EXPECT_EQ(watched.output.substr(changes), "# changes\nconnected=false\nconnected=true\n" + changed);
}

// Another program's write, watched through the panel: its progress climbs to 100 before it ends.
TEST_P(CtlForScripts, AWriteWatchedEndsAtAHundredPercent) {
  if (GetParam() == Path::kHeld) GTEST_SKIP() << "a program that holds the card keeps every other one from it";
  StartCard({"--no-restart", "--battery-interval-ms", "100"});
  ASSERT_EQ(Ctl({"battery"}).status, 0) << "the panel has heard the battery";
  auto watch = StartCtl({"watch"});
  ASSERT_TRUE(watch->WaitForOutput("# changes\n"));
  const CtlRun flash = Ctl({"flash", "--yes", ImagePath(3000)});
  ASSERT_EQ(flash.status, 0) << flash.errors;
  ASSERT_TRUE(watch->WaitForOutput("updating=false\n"));
  watch->Signal(SIGTERM);
  std::vector<std::string> steps;
  std::istringstream lines(Finish(*watch).output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("progress=") || line.starts_with("updating=")) steps.push_back(line);
  }
  ASSERT_GE(steps.size(), 4u);
  EXPECT_EQ(steps.front(), "updating=true");
  EXPECT_EQ(std::vector<std::string>(steps.end() - 2, steps.end()), (std::vector<std::string>{"progress=100", "updating=false"}));
  for (std::size_t i = 2; i + 1 < steps.size(); ++i) {
    EXPECT_LT(std::stoi(steps[i - 1].substr(9)), std::stoi(steps[i].substr(9))) << steps[i];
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

// What list found goes to standard output; an address it could not ask, and finding no card at
// all, go to standard error with status 3. JSON is an array even of none.
TEST(CtlList, WhatCouldNotBeAskedAndFindingNoneAreErrors) {
  TempFolder folder;
  SimProcess card({"--socket", folder.Path() + "/card"});
  ASSERT_TRUE(card.WaitForLine("listening on"));
  const std::string good = "unix:" + folder.Path() + "/card";
  const std::string missing = "unix:" + folder.Path() + "/missing";
  const std::string found = good + ": Ventra t6, serial T6A0001, firmware 1.0.4\n";
  const std::string notThere =
      "t6ctl list: " + missing + ": cannot connect to the card at " + folder.Path() + "/missing: No such file or directory\n";
  const std::string none = "t6ctl list: no card found\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors;
  } cases[] = {
      {{"list"}, 3, "", none},
      {{"list", "--json"}, 3, "[]\n", none},
      {{"list", missing}, 3, "", notThere},
      {{"list", good, missing}, 3, found, notThere},
      {{"list", good}, 0, found, ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.arguments.size() > 1 ? row.arguments[1] + " " + row.arguments.back() : "list");
    ChildProcess list(T6CTL_PATH, row.arguments);
    EXPECT_EQ(list.WaitForExit(), row.status);
    EXPECT_EQ(list.Output(), row.output);
    EXPECT_EQ(list.ErrorText(), row.errors);
  }
}

}  // namespace
}  // namespace t6::test
