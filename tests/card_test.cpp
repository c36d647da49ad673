// The Card against the virtual card through the poll loop: every rule of what may be sent, once.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/image_digest.h"
#include "core/card/card.h"
#include "core/card/poll_loop.h"
#include "core/device/opcodes.h"
#include "panel/support/socket_card.h"
#include "support/test_image.h"

namespace t6 {
namespace {

using test::Image;

using namespace std::chrono_literals;

class QuietTrace final : public TraceSink {
 public:
  void WriteLine(std::string_view line) override { refusedRecords += line.starts_with("record refused"); }
  int refusedRecords = 0;
};

class Recorder final : public CardListener {
 public:
  void OnCardChanged(const CardState& state, const CardChanges& changes) override {
    changed.push_back(changes);
    if (state.write && state.write->silent) silentWrite = true;
    if (changes.Has(CardChanges::kProgress) && state.write) writeSteps.push_back(std::to_string(state.writePercent) + "%");
    if (changes.Has(CardChanges::kWrite) && !state.write) writeSteps.emplace_back("ended");
  }
  void OnCardError(std::string_view text) override { errors.emplace_back(text); }
  std::vector<CardChanges> changed;
  std::vector<std::string> errors;
  bool silentWrite = false;  // a write was told silent
  std::vector<std::string> writeSteps;  // a write's progress as told ("22%"), and its end
};

// The opcodes of the commands the card took, in order.
std::vector<std::uint8_t> Opcodes(const sim::VirtualCard& card) {
  std::vector<std::uint8_t> opcodes;
  for (const auto& command : card.EaCommands()) {
    if (!command.empty()) opcodes.push_back(command[0]);
  }
  return opcodes;
}

class CardTest : public ::testing::Test {
 public:
  void Start(sim::CardConfig config = {}) {
    socket_ = std::make_unique<test::SocketCard>(path_, std::move(config));
    ASSERT_EQ(card_.Open(socket_->Address(), kStartModeAtStartup).status, OpenStatus::kOpened);
    ASSERT_TRUE(RunUntil([this] { return card_.State().received != RecordSet{}; }));
  }

  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds most = 10s) {
    return loop_.RunUntil(done, std::chrono::steady_clock::now() + most);
  }

  // Runs a command to its end.
  CardOutcome Await(const std::function<void(CardDone)>& command) {
    std::optional<CardOutcome> outcome;
    command([&outcome](const CardOutcome& ended) { outcome = ended; });
    EXPECT_TRUE(RunUntil([&outcome] { return outcome.has_value(); }, 20s));
    if (outcome) return *outcome;
    CardOutcome never;
    never.refusal = CardRefusal::kTimedOut;
    return never;
  }

  CardOutcome Set(std::vector<FieldSetting> settings) {
    return Await([&](CardDone done) { card_.Set(settings, SetScope::kNamedRecords, std::move(done)); });
  }

  CardOutcome Flash(std::vector<std::uint8_t> image, FlashOptions options = {}) {
    return Await([&](CardDone done) { card_.Flash(image, options, std::move(done)); });
  }

  void SetPatience(std::chrono::milliseconds patience) { card_.SetPatience(patience); }
  void PlayEffect(std::int64_t effect, CardDone done) { card_.PlayEffect(effect, std::move(done)); }

  std::vector<std::uint8_t> Taken() {
    return socket_->With([](sim::VirtualCard& card) { return Opcodes(card); });
  }

 protected:
  std::string path_ = "/tmp/t6-card-test-" + std::to_string(getpid()) + ".sock";
  std::unique_ptr<test::SocketCard> socket_;
  PollLoop loop_;
  QuietTrace trace_;
  Recorder listener_;
  Card card_{loop_, listener_, trace_};
};

const FieldInfo& Field(std::string_view name) { return *DefaultTable().Find(name); }

// One row per rule: the card it meets, what it is asked, how the Card answers, and whether the
// card took anything for it.
struct RuleCase {
  const char* name;
  std::function<void(sim::CardConfig&)> configure;
  std::function<void(sim::VirtualCard&)> arm;
  std::function<CardOutcome(CardTest&)> ask;
  CardRefusal expected;
  bool sentNothing;
  bool writeStarted = false;  // the card may hold part of an image, however the write ended
};

class CardRuleTest : public CardTest, public ::testing::WithParamInterface<RuleCase> {
 public:
  CardOutcome Ask() { return GetParam().ask(*this); }
};

// A trusted list that holds another image's digest, for as long as it lives.
class OtherImageListed {
 public:
  OtherImageListed() {
    std::filesystem::create_directories(folder_ + "/t6panel");
    std::ofstream(folder_ + "/t6panel/trusted-firmware.sha256") << ImageSha256(Image(31)) << "  other.bin\n";
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~OtherImageListed() {
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder_);
  }

 private:
  std::string folder_ = "/tmp/t6-card-test-config-" + std::to_string(getpid());
};

TEST_P(CardRuleTest, IsKeptByTheCard) {
  const RuleCase& rule = GetParam();
  sim::CardConfig config;
  if (rule.configure) rule.configure(config);
  Start(config);
  if (rule.arm) socket_->With(rule.arm);
  const std::size_t before = Taken().size();
  const CardOutcome outcome = Ask();
  EXPECT_EQ(outcome.refusal, rule.expected) << outcome.text;
  EXPECT_EQ(outcome.writeStarted, rule.writeStarted);
  if (rule.sentNothing) {
    EXPECT_EQ(Taken().size(), before);
  }
}

std::vector<std::uint8_t> ThirtyBytes() { return Image(30); }

FlashOptions Forced(bool force) {
  FlashOptions options;
  options.force = force;
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CardRuleTest,
    ::testing::Values(
        RuleCase{"FieldTheFirmwareLacks", [](sim::CardConfig& c) { c.identity[4] = "1.0.3"; }, {},
                 [](CardTest& test) { return test.Set({{&Field("denoise_thr"), 3}}); },
                 CardRefusal::kNotInFirmware, true},
        RuleCase{"RecordNotReported", [](sim::CardConfig& c) { c.parameterReply = sim::ParameterReply::ReverbOnly; }, {},
                 [](CardTest& test) { return test.Set({{&Field("rebvol"), 3}, {&Field("micVol"), 3}}); },
                 CardRefusal::kNotReported, true},
        RuleCase{"ValueOutOfRange", {}, {},
                 [](CardTest& test) { return test.Set({{&Field("micVol"), 3}, {&Field("delay"), 0}}); },
                 CardRefusal::kOutOfRange, true},
        RuleCase{"SetWithinTheRules", {}, {},
                 [](CardTest& test) { return test.Set({{&Field("micVol"), 3}}); },
                 CardRefusal::kNone, false},
        RuleCase{"BatteryBelowTheFloor",
                 [](sim::CardConfig& c) { c.batteryRaw = 350; c.batteryInterval = 300ms; }, {},
                 [](CardTest& test) { return test.Flash(ThirtyBytes(), Forced(false)); },
                 CardRefusal::kBatteryLow, true},
        RuleCase{"BatteryBelowTheFloorForced",
                 [](sim::CardConfig& c) { c.batteryRaw = 350; c.batteryInterval = 300ms; }, {},
                 [](CardTest& test) { return test.Flash(ThirtyBytes(), Forced(true)); },
                 CardRefusal::kNone, false, true},
        RuleCase{"EmptyImage", {}, {},
                 [](CardTest& test) { return test.Flash({}); }, CardRefusal::kBadImage, true},
        RuleCase{"ImageNotTrusted", {}, {},
                 [](CardTest& test) {
                   const OtherImageListed list;
                   return test.Flash(ThirtyBytes());
                 },
                 CardRefusal::kUntrusted, true},
        RuleCase{"BlockOverstatedOnTheLastBlock", {}, [](sim::VirtualCard& c) { c.faults.overstateBlocks = {1, 40}; },
                 [](CardTest& test) { return test.Flash(ThirtyBytes()); },
                 CardRefusal::kBlockOverstated, false, true},
        RuleCase{"ConfirmedBeforeTheImageWasSent", {}, [](sim::VirtualCard& c) { c.faults.confirmAtStart = {1, 0x01}; },
                 [](CardTest& test) { return test.Flash(ThirtyBytes()); },
                 CardRefusal::kAnsweredEarly, false, true},
        RuleCase{"ImageNotConfirmed", {}, [](sim::VirtualCard& c) { c.faults.denyUpdateOver = {1, 0x00}; },
                 [](CardTest& test) { return test.Flash(ThirtyBytes()); },
                 CardRefusal::kNotConfirmed, false, true},
        RuleCase{"EraseRefused", {}, [](sim::VirtualCard& c) { c.faults.failErase = {1, 0x03}; },
                 [](CardTest& test) { return test.Flash(ThirtyBytes()); },
                 CardRefusal::kCardError, false, true},
        RuleCase{"BatteryReportOfZero",
                 [](sim::CardConfig& c) { c.batteryRaw = 0; c.batteryInterval = 300ms; }, {},
                 [](CardTest& test) { return test.Flash(ThirtyBytes(), Forced(false)); },
                 CardRefusal::kBatteryLow, true},
        RuleCase{"CardStopsAnsweringAFrontThatGivesUp", {},
                 [](sim::VirtualCard& c) { c.faults.dropReply = {1000000, opcode::kUpdateBlock}; },
                 [](CardTest& test) {
                   test.SetPatience(1500ms);
                   FlashOptions options;
                   options.endWhenSilent = true;
                   return test.Flash(ThirtyBytes(), options);
                 },
                 CardRefusal::kTimedOut, false, true},
        RuleCase{"EffectPastIntsRange", {}, {},
                 [](CardTest& test) {
                   return test.Await([&](CardDone done) { test.PlayEffect(4294967295LL, std::move(done)); });
                 },
                 CardRefusal::kBadEffect, true},
        RuleCase{"ImageWritten", {}, {},
                 [](CardTest& test) { return test.Flash(Image(200)); }, CardRefusal::kNone,
                 false, true}),
    [](const ::testing::TestParamInfo<RuleCase>& row) { return std::string(row.param.name); });

// The card's answer to the last block is judged before "updateOver" would follow it: a wrong one
// leaves the card with nothing to commit.
TEST_F(CardTest, NothingFollowsAWrongAnswerToTheLastBlock) {
  Start();
  socket_->With([](sim::VirtualCard& card) { card.faults.overstateBlocks = {1, 40}; });
  const CardOutcome outcome = Flash(Image(30));
  EXPECT_EQ(outcome.refusal, CardRefusal::kBlockOverstated);
  EXPECT_EQ(outcome.block.cardCount, 70u);
  EXPECT_EQ(outcome.block.sentCount, 30u);
  loop_.RunOnce(1500ms);  // a resend would have come by now
  const std::vector<std::uint8_t> taken = Taken();
  EXPECT_EQ(std::count(taken.begin(), taken.end(), opcode::kUpdateBlock), 1);
  EXPECT_EQ(std::count(taken.begin(), taken.end(), opcode::kUpdateOver), 0);
  EXPECT_FALSE(socket_->With([](sim::VirtualCard& card) { return card.UpdateCompleted(); }));
  EXPECT_FALSE(card_.State().write.has_value());
}

// The progress counts a block as it goes out: once the card has taken the last one, the write
// is told whole before it ends.
TEST_F(CardTest, AWriteTheCardTookWholeIsAtAHundredPercentBeforeItEnds) {
  Start();
  ASSERT_TRUE(Flash(Image(200)).Ok());
  const std::vector<std::string>& steps = listener_.writeSteps;
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(steps.end() - 3, steps.end()), (std::vector<std::string>{"88%", "100%", "ended"}));
}

// An image of 200 bytes goes in blocks 0..4 at 0, 44, 88, 132 and 176, the last of 24 bytes.
struct WrongAnswerCase {
  const char* name;
  std::function<void(sim::CardFaults&)> arm;
  CardRefusal expected;
  BlockAnswer block;
};

class CardWrongAnswerTest : public CardTest, public ::testing::WithParamInterface<WrongAnswerCase> {};

// A block answered wrongly ends the write before "updateOver", with the answer acknowledged; the
// link stays up: a setting is taken, the card's own new synchronisation is answered, and a new
// write starts from the beginning and is confirmed.
TEST_P(CardWrongAnswerTest, HaltsTheWriteAndKeepsTheLink) {
  Start();
  socket_->With([](sim::VirtualCard& card) { GetParam().arm(card.faults); });
  RunUntil([] { return false; }, 200ms);  // the link's last acknowledgements reach the card
  const std::size_t acknowledged = socket_->With([](sim::VirtualCard& c) { return c.BareAcknowledgementsTaken(); });

  const CardOutcome outcome = Flash(Image(200));
  EXPECT_EQ(outcome.refusal, GetParam().expected);
  EXPECT_EQ(outcome.block.sentOffset, GetParam().block.sentOffset);
  EXPECT_EQ(outcome.block.sentCount, GetParam().block.sentCount);
  EXPECT_EQ(outcome.block.cardOffset, GetParam().block.cardOffset);
  EXPECT_EQ(outcome.block.cardCount, GetParam().block.cardCount);
  const auto acknowledgements = [this] {
    return socket_->With([](sim::VirtualCard& c) { return c.BareAcknowledgementsTaken(); });
  };
  EXPECT_TRUE(RunUntil([&] { return acknowledgements() == acknowledged + 1; }, 3s));
  RunUntil([] { return false; }, 1200ms);  // a resend would have come by now
  const std::vector<std::uint8_t> taken = Taken();
  EXPECT_EQ(std::count(taken.begin(), taken.end(), opcode::kUpdateBlock), GetParam().block.sentOffset / 44 + 1);
  EXPECT_EQ(std::count(taken.begin(), taken.end(), opcode::kUpdateOver), 0);
  EXPECT_EQ(acknowledgements(), acknowledged + 1);
  EXPECT_EQ(card_.State().step, kStepIdle);

  EXPECT_TRUE(Set({{&Field("micVol"), 3}}).Ok());
  listener_.changed.clear();
  socket_->With([](sim::VirtualCard& card) { card.SendSyncRequest(); });
  ASSERT_TRUE(RunUntil([this] {
    return std::any_of(listener_.changed.begin(), listener_.changed.end(),
                       [](const CardChanges& changes) { return changes.Has(CardChanges::kReply); });
  }));
  EXPECT_TRUE(Flash(Image(200)).Ok());
  EXPECT_EQ(socket_->With([](sim::VirtualCard& c) { return c.FirmwareImage(); }), Image(200));
  EXPECT_TRUE(socket_->With([](sim::VirtualCard& c) { return c.Violations(); }).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, CardWrongAnswerTest,
    ::testing::Values(
        WrongAnswerCase{"OffsetOfAMiddleBlock", [](sim::CardFaults& f) { f.moveBlocks = {1, 4, 1}; },
                        CardRefusal::kBlockMoved, {44, 44, 40, 44}},
        WrongAnswerCase{"OffsetOfTheLastBlock", [](sim::CardFaults& f) { f.moveBlocks = {1, 4, 4}; },
                        CardRefusal::kBlockMoved, {176, 24, 172, 24}},
        WrongAnswerCase{"CountOfAMiddleBlock", [](sim::CardFaults& f) { f.overstateBlocks = {1, 1, 1}; },
                        CardRefusal::kBlockOverstated, {44, 44, 44, 45}},
        WrongAnswerCase{"CountOfTheLastBlock", [](sim::CardFaults& f) { f.overstateBlocks = {1, 1, 4}; },
                        CardRefusal::kBlockOverstated, {176, 24, 176, 25}}),
    [](const ::testing::TestParamInfo<WrongAnswerCase>& row) { return std::string(row.param.name); });

// A card that stops answering a write is sent the waiting command every second for as long as it
// takes; the state says it is silent meanwhile, and the write ends when the card answers again.
// An unsolicited settings reply as the card would send it, its effects volume set to `volume`.
std::vector<std::uint8_t> SettingsReply(const sim::VirtualCard& card, std::uint8_t volume) {
  std::vector<std::uint8_t> reply{opcode::kParametersReply, sizeof(ReverbParams), sizeof(AdvancedParams),
                                  sizeof(TexiaoParams)};
  const auto append = [&reply](const auto& record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    reply.insert(reply.end(), bytes, bytes + sizeof record);
  };
  TexiaoParams effects = card.Texiao();
  effects.texiaoVol = volume;
  append(card.Reverb());
  append(card.Advanced());
  append(effects);
  return reply;
}

// A card that keeps sending a bad record is told once per kind until a good reply comes; the
// trace keeps a line for each.
TEST_F(CardTest, ABadRecordIsToldOnceUntilAGoodOneComes) {
  Start();
  const auto send = [this](std::uint8_t volume, int times) {
    for (int i = 0; i < times; ++i) {
      socket_->With([volume](sim::VirtualCard& card) { card.SendEaData(SettingsReply(card, volume)); });
    }
  };
  send(0xFF, 5);
  ASSERT_TRUE(RunUntil([this] { return trace_.refusedRecords == 5; }));
  EXPECT_EQ(listener_.errors.size(), 1u);
  const std::size_t replies = listener_.changed.size();
  send(3, 1);
  ASSERT_TRUE(RunUntil([this, replies] { return listener_.changed.size() > replies; }));
  send(0xFF, 3);
  ASSERT_TRUE(RunUntil([this] { return trace_.refusedRecords == 8; }));
  ASSERT_EQ(listener_.errors.size(), 2u);
  EXPECT_EQ(listener_.errors[1], listener_.errors[0]);
  EXPECT_NE(listener_.errors[0].find("收到的特效错误"), std::string::npos) << listener_.errors[0];
}

TEST_F(CardTest, AWriteGoesOnThroughTheCardsSilence) {
  for (const std::uint8_t unanswered : {opcode::kUpdateBlock, opcode::kUpdateOver}) {
    SCOPED_TRACE(static_cast<int>(unanswered));
    Start();
    SetPatience(1500ms);
    socket_->With([unanswered](sim::VirtualCard& card) { card.faults.dropReply = {3, unanswered}; });
    const std::size_t before = socket_->With([](sim::VirtualCard& c) { return c.EaCommands().size(); });
    listener_.silentWrite = false;
    EXPECT_TRUE(Flash(Image(100)).Ok());
    EXPECT_TRUE(listener_.silentWrite);
    EXPECT_EQ(socket_->With([](sim::VirtualCard& c) { return c.EaCommands().size(); }) - before, 2u + 3u + 1u + 3u);
    EXPECT_TRUE(socket_->With([](sim::VirtualCard& c) { return c.UpdateCompleted(); }));
    card_.Close();
    socket_.reset();
  }
}

// A set that the card has not acknowledged gives way to newer values of its record: the card
// gets the first value and then only the newest, and every set ends as the newest one does.
TEST_F(CardTest, ANewerSetTakesThePlaceOfOneNotAcknowledged) {
  Start();
  socket_->With([](sim::VirtualCard& card) { card.faults.dropReply = {1, opcode::kSetAdvanced}; });
  std::vector<CardOutcome> ended;
  for (const int level : {2, 1, 0}) {
    card_.Set({{&Field("micVol"), level}}, SetScope::kChangedRecords, [&](const CardOutcome& o) { ended.push_back(o); });
  }
  ASSERT_TRUE(RunUntil([&] { return ended.size() == 3; }));
  for (const CardOutcome& outcome : ended) EXPECT_TRUE(outcome.Ok());
  std::vector<int> sent;
  socket_->With([&sent](sim::VirtualCard& card) {
    for (const auto& command : card.EaCommands()) {
      if (command.size() > 8 && command[0] == opcode::kSetAdvanced) sent.push_back(command[1 + 6]);
    }
  });
  EXPECT_EQ(sent, (std::vector<int>{2, 0}));
  EXPECT_EQ(socket_->With([](sim::VirtualCard& c) { return c.Advanced().micVol; }), 0);
}

// A set tells the fields whose values moved, and two sets given at once both reach the card.
TEST_F(CardTest, SetsQueueAndTellOnlyTheFieldsTheyMoved) {
  Start();
  listener_.changed.clear();
  std::optional<CardOutcome> first;
  std::optional<CardOutcome> second;
  card_.Set({{&Field("micVol"), 2}}, SetScope::kChangedRecords, [&](const CardOutcome& o) { first = o; });
  card_.Set({{&Field("monitorVol"), 7}, {&Field("rebvol"), 8}}, SetScope::kChangedRecords,
            [&](const CardOutcome& o) { second = o; });
  ASSERT_TRUE(RunUntil([&] { return first && second; }));
  EXPECT_TRUE(first->Ok());
  EXPECT_TRUE(second->Ok());
  std::vector<const FieldInfo*> moved;
  for (const CardChanges& changes : listener_.changed) moved.insert(moved.end(), changes.fields.begin(), changes.fields.end());
  EXPECT_EQ(moved, (std::vector<const FieldInfo*>{&Field("micVol"), &Field("monitorVol")}))
      << "rebvol already held 8: its record is not written";
  const AdvancedParams held = socket_->With([](sim::VirtualCard& card) { return card.Advanced(); });
  EXPECT_EQ(held.micVol, 2);
  EXPECT_EQ(held.monitorVol, 7);
  const std::vector<std::uint8_t> taken = Taken();
  EXPECT_EQ(std::count(taken.begin(), taken.end(), opcode::kSetPara), 0);
}

// A set names the record it wrote; one whose every value the card holds already, in the changed
// records' scope, writes none and says so, which is how the bus tells a set that reached the card.
TEST_F(CardTest, ASetNamesTheRecordItWroteAndNoneWhenTheCardHeldEveryValue) {
  Start();
  const int held = card_.State().records.ValueOf(Field("micVol"));
  const std::size_t before = Taken().size();
  const CardOutcome unchanged =
      Await([&](CardDone done) { card_.Set({{&Field("micVol"), held}}, SetScope::kChangedRecords, std::move(done)); });
  EXPECT_TRUE(unchanged.Ok());
  EXPECT_FALSE(unchanged.record.has_value());
  EXPECT_EQ(Taken().size(), before);

  const CardOutcome named = Set({{&Field("micVol"), held}});
  EXPECT_TRUE(named.Ok());
  EXPECT_EQ(named.record, RecordKind::kAdvanced);
  EXPECT_EQ(Taken().size(), before + 1);
}

// A set changes anything only for a record the card sent and a value it will not hold anyway,
// counting the sets still on their way: what a view asks before it sends.
TEST_F(CardTest, ASetChangesAnythingOnlyForAReportedRecordAndANewValue) {
  sim::CardConfig config;
  config.parameterReply = sim::ParameterReply::ReverbOnly;
  Start(config);
  const int mic = card_.State().records.ValueOf(Field("micVol"));
  const int reverb = card_.State().records.ValueOf(Field("rebvol"));
  EXPECT_FALSE(card_.ChangesAnything({{&Field("micVol"), mic == 0 ? 1 : 0}})) << "the settings record was not sent";
  EXPECT_FALSE(card_.ChangesAnything({{&Field("rebvol"), reverb}})) << "the card holds it";
  const int wanted = reverb == 0 ? 1 : 0;
  EXPECT_TRUE(card_.ChangesAnything({{&Field("rebvol"), wanted}}));
  card_.Set({{&Field("rebvol"), wanted}}, SetScope::kChangedRecords, {});
  EXPECT_FALSE(card_.ChangesAnything({{&Field("rebvol"), wanted}})) << "a set on its way leaves it so";
  EXPECT_TRUE(card_.ChangesAnything({{&Field("rebvol"), reverb}}));
}

// From the machine's "about to sleep" until it woke, no command that is not on the card yet
// reaches it, whichever it is, nor one queued before the sleep came; the one on the card ends
// as the card answers it.
TEST_F(CardTest, WhileTheMachineSleepsNothingNewReachesTheCard) {
  Start();
  socket_->With([](sim::VirtualCard& card) { card.faults.dropReply = {1, opcode::kSetAdvanced}; });
  const int mic = card_.State().records.ValueOf(Field("micVol"));
  std::optional<CardOutcome> onTheCard;
  std::optional<CardOutcome> queued;
  card_.Set({{&Field("micVol"), mic == 0 ? 1 : 0}}, SetScope::kChangedRecords, [&](const CardOutcome& o) { onTheCard = o; });
  card_.Flash(ThirtyBytes(), Forced(true), [&](const CardOutcome& o) { queued = o; });
  card_.SetAsleep(true);

  const std::size_t before = Taken().size();
  const std::function<void(CardDone)> commands[] = {
      [&](CardDone done) { card_.Set({{&Field("monitorVol"), 7}}, SetScope::kChangedRecords, std::move(done)); },
      [&](CardDone done) { card_.SetMix(true, std::move(done)); },
      [&](CardDone done) { card_.SetCharge(true, std::move(done)); },
      [&](CardDone done) { card_.PlayEffect(3, std::move(done)); },
      [&](CardDone done) { card_.Flash(ThirtyBytes(), Forced(true), std::move(done)); },
  };
  for (const auto& command : commands) EXPECT_EQ(Await(command).refusal, CardRefusal::kAsleep);
  ASSERT_TRUE(RunUntil([&] { return onTheCard && queued; }));
  EXPECT_TRUE(onTheCard->Ok());
  EXPECT_EQ(queued->refusal, CardRefusal::kAsleep);
  EXPECT_FALSE(queued->writeStarted);
  const std::vector<std::uint8_t> taken = Taken();
  EXPECT_TRUE(std::all_of(taken.begin() + static_cast<std::ptrdiff_t>(before), taken.end(),
                          [](std::uint8_t code) { return code == opcode::kSetAdvanced; }))
      << "only the resend of the set that was on the card";

  card_.SetAsleep(false);
  EXPECT_TRUE(Set({{&Field("monitorVol"), 7}}).Ok());
  EXPECT_EQ(socket_->With([](sim::VirtualCard& c) { return c.Advanced().monitorVol; }), 7);
}

// A write waiting for the card's first battery report when the sleep comes never starts.
TEST_F(CardTest, AWriteWaitingForTheBatteryDoesNotStartOnceTheMachineSleeps) {
  Start();
  std::optional<CardOutcome> flashed;
  card_.Flash(ThirtyBytes(), {}, [&flashed](const CardOutcome& o) { flashed = o; });
  ASSERT_FALSE(flashed.has_value()) << "the card has sent no battery report: the write waits for one";
  card_.SetAsleep(true);
  ASSERT_TRUE(RunUntil([&flashed] { return flashed.has_value(); }));
  EXPECT_EQ(flashed->refusal, CardRefusal::kAsleep);
  EXPECT_FALSE(flashed->writeStarted);
  EXPECT_EQ(socket_->With([](sim::VirtualCard& c) { return c.BlocksReceived(); }), 0u);
}

// The card counts its battery in hundredths of a volt; the state holds that count as volts, the
// very number a view shows and the floor is judged on.
TEST_F(CardTest, TheBatteryIsTheCardsCountAsVolts) {
  sim::CardConfig config;
  config.batteryRaw = 372;
  config.batteryInterval = 100ms;
  Start(config);
  ASSERT_TRUE(RunUntil([this] { return card_.State().batteryReports > 0; }));
  EXPECT_EQ(card_.State().batteryVolts, 3.72);
}

}  // namespace
}  // namespace t6
