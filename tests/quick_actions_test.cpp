// The quick actions against the virtual card, as the tray and the desktop's shortcuts carry them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/card/card.h"
#include "core/card/poll_loop.h"
#include "core/card/quick_actions.h"
#include "core/device/opcodes.h"
#include "panel/support/socket_card.h"
#include "support/hid_card_socket.h"

namespace t6 {
namespace {

using namespace std::chrono_literals;
using Kind = QuickAction::Kind;

// Keeps every trace line so that tests can count and match them.
class Lines final : public TraceSink {
 public:
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class Quiet final : public CardListener {
 public:
  void OnCardChanged(const CardState&, const CardChanges&) override {}
  void OnCardError(std::string_view) override {}
};

class QuickActionsTest : public ::testing::Test {
 protected:
  // Replaces any earlier card with a new one at the same path, opens it, and pumps the loop for up
  // to 10 s until all three record sets have arrived. The ASSERTs return only from this helper, so
  // callers carry on after a failure.
  void Start(sim::CardConfig config = {}) {
    socket_ = std::make_unique<test::SocketCard>(folder_.Path() + "/card", std::move(config));
    ASSERT_EQ(card_.Open(socket_->Address(), kStartModeAtStartup).status, OpenStatus::kOpened);
    ASSERT_TRUE(loop_.RunUntil([this] { return card_.State().received == RecordSet{true, true, true}; },
                               std::chrono::steady_clock::now() + 10s));
  }

  // Pumps the loop until the action's callback fires. If it does not fire within 10 s, the test
  // fails and a kTimedOut outcome is returned, so the caller's own checks still get a value.
  CardOutcome Carry(QuickAction action) {
    std::optional<CardOutcome> outcome;
    actions_.Carry(action, [&outcome](const CardOutcome& ended) { outcome = ended; });
    EXPECT_TRUE(loop_.RunUntil([&outcome] { return outcome.has_value(); }, std::chrono::steady_clock::now() + 10s));
    if (outcome) return *outcome;
    CardOutcome never;
    never.refusal = CardRefusal::kTimedOut;
    return never;
  }

  // Read under the card's lock through With, so the card's thread cannot change the level
  // mid-read.
  int CardMic() { return socket_->With([](sim::VirtualCard& card) { return int{card.Advanced().micVol}; }); }

  // Counts the card's EA commands whose first byte is kSetAdvanced, skipping empty ones. Callers
  // compare two counts to see what one action sent.
  int SetsTaken() {
    return socket_->With([](sim::VirtualCard& card) {
      int sets = 0;
      for (const auto& command : card.EaCommands()) sets += !command.empty() && command[0] == opcode::kSetAdvanced;
      return sets;
    });
  }

  // Writes the text with no newline; the folder must already exist.
  void Remember(const std::string& text) { std::ofstream(memory_) << text; }

  // Reads only the first line. A missing file, or one that cannot be opened, gives nullopt.
  std::optional<std::string> Remembered() {
    std::ifstream file(memory_);
    if (!file) return std::nullopt;
    std::string text;
    std::getline(file, text);
    return text;
  }

  test::TempFolder folder_;
  // Built from folder_, which is declared and therefore constructed before it.
  std::string memory_ = folder_.Path() + "/state/t6panel/microphone-level";
  std::unique_ptr<test::SocketCard> socket_;
  PollLoop loop_;
  Lines trace_;
  Quiet listener_;
  // Members are constructed in declaration order, so loop_, listener_ and trace_ exist before
  // card_, and card_ before actions_. They are destroyed in reverse, so card_ goes before socket_.
  Card card_{loop_, listener_, trace_};
  QuickActions actions_{card_, trace_, memory_};
};

// The microphone's rules: the card's level before, what is remembered, the action, and after.
struct MicCase {
  const char* name;
  int micBefore;
  std::optional<std::string> memoryBefore;
  QuickAction action;
  int micAfter;
  // nullopt means no file is expected afterwards.
  std::optional<std::string> memoryAfter;
  // Whether exactly one kSetAdvanced command reached the card for this action.
  bool sent;
};

class MicRuleTest : public QuickActionsTest, public ::testing::WithParamInterface<MicCase> {};

TEST_P(MicRuleTest, TheCardEndsAtTheLevelTheRuleGives) {
  const MicCase& rule = GetParam();
  sim::CardConfig config;
  config.advanced.micVol = static_cast<std::uint8_t>(rule.micBefore);
  // The folder is made only when there is something to remember, so rows without memory start with
  // no file at all.
  if (rule.memoryBefore) {
    std::filesystem::create_directories(std::filesystem::path(memory_).parent_path());
    Remember(*rule.memoryBefore);
  }
  Start(config);
  // Counted after Start, so only the action's own sends show in the difference.
  const int setsBefore = SetsTaken();

  EXPECT_TRUE(Carry(rule.action).Ok());
  EXPECT_EQ(CardMic(), rule.micAfter);
  EXPECT_EQ(SetsTaken() - setsBefore, rule.sent ? 1 : 0);
  EXPECT_EQ(Remembered(), rule.memoryAfter);
}

// For example, MuteRemembersTheLevel starts at 6 with no file: the mute sets 0 in one command and
// writes "6". StepUpFromTheMuteGoesToOne starts at 0 with "7" kept: the step gives 1 and leaves
// the file as it was.
INSTANTIATE_TEST_SUITE_P(
    QuickActions, MicRuleTest,
    ::testing::Values(
        MicCase{"MuteRemembersTheLevel", 6, std::nullopt, {Kind::kToggleMute}, 0, "6", true},
        MicCase{"UnmuteGoesBackToTheRememberedLevel", 0, "7", {Kind::kToggleMute}, 7, "7", true},
        MicCase{"UnmuteWithoutMemoryTakesTheMiddle", 0, std::nullopt, {Kind::kToggleMute}, kUnmutedMicLevel, std::nullopt, true},
        MicCase{"UnmuteOverAMemoryOutOfRangeTakesTheMiddle", 0, "12", {Kind::kToggleMute}, kUnmutedMicLevel, "12", true},
        MicCase{"UnmuteOverAMemoryOfNoNumberTakesTheMiddle", 0, "7 dB", {Kind::kToggleMute}, kUnmutedMicLevel, "7 dB", true},
        MicCase{"StepUpAtTheTopSendsNothing", 9, std::nullopt, {Kind::kMicStep, 1}, 9, std::nullopt, false},
        MicCase{"StepDownAtTheBottomSendsNothing", 0, std::nullopt, {Kind::kMicStep, -1}, 0, std::nullopt, false},
        MicCase{"StepUpFromTheMuteGoesToOne", 0, "7", {Kind::kMicStep, 1}, 1, "7", true},
        MicCase{"StepDownMovesOneStep", 4, std::nullopt, {Kind::kMicStep, -1}, 3, std::nullopt, true}),
    [](const ::testing::TestParamInfo<MicCase>& row) { return std::string(row.param.name); });

TEST_F(QuickActionsTest, AnEffectIsTheOneTheCardsButtonAtThatPlaceCarries) {
  sim::CardConfig config;
  config.texiao = {5, {11, 22, 33, 36}};
  Start(config);
  // Places are numbered from 1, and each must play the id stored at that same place, so the played
  // list must come out in this order.
  for (int place = 1; place <= kQuickEffects; ++place) EXPECT_TRUE(Carry({Kind::kPlayEffect, place}).Ok());
  EXPECT_EQ(socket_->With([](sim::VirtualCard& card) { return card.PlayedEffects(); }),
            (std::vector<std::uint8_t>{11, 22, 33, 36}));
}

TEST_F(QuickActionsTest, ASceneIsTheWindowsSceneButtonOfThatNumber) {
  Start();
  EXPECT_TRUE(Carry({Kind::kScene, 3}).Ok());
  // Scene 3 leaves the card in mode 2 while the panel reports scene 3; scene 5 is then refused as
  // out of range.
  EXPECT_EQ(socket_->With([](sim::VirtualCard& card) { return int{card.Advanced().mode}; }), 2);
  EXPECT_EQ(CurrentScene(card_.State()), 3);
  EXPECT_EQ(Carry({Kind::kScene, 5}).refusal, CardRefusal::kOutOfRange);
}

// A mute whose level cannot be kept still silences the microphone, and says why it kept nothing.
TEST_F(QuickActionsTest, AMuteWhoseLevelCannotBeKeptStillMutes) {
  // A plain file takes the place of the folder that the memory needs, so keeping the level must
  // fail.
  std::filesystem::create_directories(folder_.Path() + "/state");
  std::ofstream(folder_.Path() + "/state/t6panel") << "a file where the folder goes";
  Start();
  EXPECT_TRUE(Carry({Kind::kToggleMute}).Ok());
  EXPECT_EQ(CardMic(), 0);
  EXPECT_TRUE(MicMuted(card_.State()));
  // Exactly one trace line must report the failure.
  EXPECT_EQ(std::count_if(trace_.lines.begin(), trace_.lines.end(),
                          [](const std::string& line) { return line.find("could not be kept") != std::string::npos; }),
            1);
}

// Actions in a row, each asked before the card took the one before, build on one another.
TEST_F(QuickActionsTest, ActionsBackToBackBuildOnTheLevelAboutToBeSet) {
  struct Row {
    const char* name;
    int from;
    QuickAction action;
    int times;
    int expected;
  };
  const Row rows[] = {
      {"nine steps up from 0", 0, {Kind::kMicStep, 1}, 9, 9},
      {"three steps down from 2", 2, {Kind::kMicStep, -1}, 3, 0},
      {"three mute toggles from 7", 7, {Kind::kToggleMute}, 3, 0},
      {"two mute toggles from 7", 7, {Kind::kToggleMute}, 2, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::CardConfig config;
    config.advanced.micVol = static_cast<std::uint8_t>(row.from);
    // The old card goes first, so its socket at the same path is gone before the new one is made.
    socket_.reset();
    Start(config);
    int ended = 0;
    // All actions are queued before the loop runs, so each must build on the level the one before
    // is about to set. For example, three toggles from 7 go 0, 7, 0.
    for (int i = 0; i < row.times; ++i) actions_.Carry(row.action, [&ended](const CardOutcome&) { ++ended; });
    ASSERT_TRUE(loop_.RunUntil([&ended, &row] { return ended == row.times; }, std::chrono::steady_clock::now() + 20s));
    EXPECT_EQ(CardMic(), row.expected);
    // The card's own value and the panel's record of it must both match the row.
    EXPECT_EQ(card_.State().records.ValueOf(*card_.Table().Find("micVol")), row.expected);
  }
}

// The level is the program's own file: a link placed at its name is not followed.
TEST_F(QuickActionsTest, AMuteNeverWritesThroughALinkAtTheLevelsFile) {
  const std::string precious = folder_.Path() + "/precious";
  std::ofstream(precious) << "my notes\n";
  std::filesystem::create_directories(std::filesystem::path(memory_).parent_path());
  // The memory's name is a link to a file that must stay untouched.
  std::filesystem::create_symlink(precious, memory_);
  Start();
  EXPECT_TRUE(Carry({Kind::kToggleMute}).Ok());
  EXPECT_EQ(CardMic(), 0);
  std::ifstream kept(precious);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "my notes\n");
  EXPECT_TRUE(std::filesystem::is_symlink(memory_));
}

// Start is never called, so there is no card at all.
TEST_F(QuickActionsTest, WithoutACardNothingIsSentAndOneLineSaysWhy) {
  for (const QuickAction action : {QuickAction{Kind::kScene, 1}, QuickAction{Kind::kPlayEffect, 1},
                                   QuickAction{Kind::kToggleMute}, QuickAction{Kind::kMicStep, 1}}) {
    trace_.lines.clear();
    EXPECT_EQ(Carry(action).refusal, CardRefusal::kNoCard);
    ASSERT_EQ(trace_.lines.size(), 1u);
    EXPECT_TRUE(trace_.lines[0].starts_with("quick action ")) << trace_.lines[0];
    EXPECT_NE(trace_.lines[0].find("no card"), std::string::npos) << trace_.lines[0];
  }
  // No refused action writes the memory file.
  EXPECT_FALSE(Remembered().has_value());
}

}  // namespace
}  // namespace t6
