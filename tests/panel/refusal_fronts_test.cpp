// Every way the Card ends a command, as its three fronts tell it: the Card's words, the bus's error
// and t6ctl's exit status, on the card itself and through the panel. The fronts read tables over
// the Card's refusals; a refusal one of them lacks fails here.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/card/outcome_text.h"
#include "ctl/commands/exit_status.h"
#include "ctl/panel/panel_bus_names.h"
#include "ctl/panel/panel_card.h"
#include "panel/bus/card_bus_names.h"
#include "panel/bus/card_refusals.h"

namespace t6::test {
namespace {

namespace bus = panel::bus;

struct Row {
  CardOutcome outcome;       // one of the refusal, with what its words name
  std::string words;         // the Card's, which the bus sends and t6ctl says
  QString busError;          // empty: the call is answered with a reply
  int exitStatus;            // t6ctl's, holding the card itself
  int throughPanel = -1;     // t6ctl's through the panel, where it is not the same
};

CardOutcome Outcome(CardRefusal refusal, const char* field = nullptr, std::int64_t value = 0) {
  return RefusedOutcome(refusal, field != nullptr ? DefaultTable().Find(field) : nullptr, value);
}

CardOutcome WithText(CardRefusal refusal, const char* text) {
  CardOutcome outcome = Outcome(refusal);
  outcome.text = text;
  return outcome;
}

CardOutcome WithBlock(CardRefusal refusal, BlockAnswer block) {
  CardOutcome outcome = Outcome(refusal);
  outcome.block = block;
  return outcome;
}

CardOutcome WithStatus(CardRefusal refusal, std::uint8_t status) {
  CardOutcome outcome = Outcome(refusal);
  outcome.status = status;
  return outcome;
}

CardOutcome WithVolts(double volts) {
  CardOutcome outcome = Outcome(CardRefusal::kBatteryLow);
  outcome.volts = volts;
  return outcome;
}

// One row per refusal. A refusal added to the Card without its row here does not build: the switch
// has no default, and warnings are errors.
std::optional<Row> RowOf(CardRefusal refusal) {
  switch (refusal) {
    case CardRefusal::kNone:
      return Row{Outcome(refusal), "", QString(), 0};
    case CardRefusal::kNoCard:
      return Row{Outcome(refusal), "no card is connected", bus::kErrorNoCard, 3};
    case CardRefusal::kBusy:
      return Row{Outcome(refusal), "a firmware write is running", bus::kErrorBusy, 6};
    case CardRefusal::kNoField:
      return Row{Outcome(refusal), "no field given", bus::kErrorInvalidValue, 2};
    case CardRefusal::kOutOfRange:
      return Row{Outcome(refusal, "micVol", 12), "bad value 12 for micVol: the range is 0..9", bus::kErrorInvalidValue, 2};
    case CardRefusal::kNotInFirmware:
      return Row{Outcome(refusal, "noise_ctr"), "noise_ctr is not known to firmware 1.0.3", bus::kErrorInvalidValue, 2};
    case CardRefusal::kNotReported:
      return Row{Outcome(refusal, "micVol"), "the card did not report the record that holds micVol; nothing was sent",
                 bus::kErrorNotReported, 1};
    case CardRefusal::kBadEffect:
      return Row{Outcome(refusal, nullptr, 4294967295LL), "bad effect 4294967295: the effects are 1..36",
                 bus::kErrorInvalidValue, 2};
    case CardRefusal::kBadImage:
      return Row{Outcome(refusal, nullptr, 98305), "the image is 98305 bytes: it must be 1..98304", bus::kErrorInvalidValue, 2};
    // t6ctl judges the image before it asks the panel: through the panel only a list changed in
    // between refuses it there.
    case CardRefusal::kUntrusted:
      return Row{WithText(refusal, "the image is not in /etc/t6panel/trusted-firmware.sha256"),
                 "the image is not in /etc/t6panel/trusted-firmware.sha256", bus::kErrorRefused, 2, 1};
    case CardRefusal::kBatteryLow:
      return Row{WithVolts(3.52), "battery low (3.52 V): charge the card before writing firmware", bus::kErrorRefused, 1};
    case CardRefusal::kTimedOut:
      return Row{Outcome(refusal), "the card did not acknowledge within 10 s", bus::kErrorTimedOut, 4};
    case CardRefusal::kCardGone:
      return Row{Outcome(refusal), "the card was removed", bus::kErrorNoCard, 3};
    case CardRefusal::kCardError:
      return Row{WithText(refusal, "擦除失败,0x03！"), "擦除失败,0x03！", bus::kErrorRefused, 1};
    case CardRefusal::kBlockMoved:
      return Row{WithBlock(refusal, {44, 44, 40, 44}), "the card reported taking the block sent at offset 44 at offset 40",
                 bus::kErrorRefused, 1};
    case CardRefusal::kBlockOverstated:
      return Row{WithBlock(refusal, {176, 24, 176, 25}), "the card reported taking 25 bytes of a block of 24",
                 bus::kErrorRefused, 1};
    case CardRefusal::kAnsweredEarly:
      return Row{WithStatus(refusal, 0x01), "the card confirmed an image that was not written whole", bus::kErrorRefused, 1};
    case CardRefusal::kNotConfirmed:
      return Row{WithStatus(refusal, 0x00), "the card did not confirm the written image (status 0x00)", bus::kErrorRefused, 1};
    case CardRefusal::kAsleep:
      return Row{Outcome(refusal), "the computer is going to sleep; nothing was sent to the card", bus::kErrorRefused, 1};
  }
  return std::nullopt;
}

CardState CardOfFirmware(const char* version) {
  CardState state;
  state.connected = true;
  state.identity.firmwareVersion = version;
  return state;
}

// The panel's error as t6ctl reads it off the bus: without the prefix.
std::string Suffix(const QString& error) {
  return error.toStdString().substr(std::string_view(ctl::panel_bus::kErrorPrefix).size());
}

TEST(RefusalFronts, EveryRefusalHasItsWordsItsBusErrorAndItsExitStatus) {
  const CardState state = CardOfFirmware("1.0.3");
  for (int code = 0;; ++code) {
    const auto refusal = static_cast<CardRefusal>(code);
    const std::optional<Row> row = RowOf(refusal);
    if (!row) break;
    SCOPED_TRACE("refusal " + std::to_string(code) + ": " + row->words);
    EXPECT_EQ(OutcomeText(row->outcome, state), row->words);

    const std::optional<bus::Refusal> sent = bus::BusRefusal(row->outcome, state);
    ASSERT_EQ(sent.has_value(), !row->busError.isEmpty());
    EXPECT_EQ(bus::BusErrorName(refusal) != nullptr, sent.has_value()) << "a refusal the bus's table lacks";
    if (sent) {
      EXPECT_EQ(sent->error, row->busError);
      EXPECT_EQ(sent->message.toStdString(), row->words);
    }

    ASSERT_TRUE(ctl::ExitStatusFor(refusal).has_value()) << "a refusal t6ctl's table lacks";
    EXPECT_EQ(*ctl::ExitStatusFor(refusal), row->exitStatus);
    if (sent) {
      const int throughPanel = *ctl::ExitStatusFor(ctl::RefusalOfPanelError(Suffix(sent->error)));
      EXPECT_EQ(throughPanel, row->throughPanel >= 0 ? row->throughPanel : row->exitStatus);
    }
  }
}

// What a refusal's words name changes them: the field, the status, the write under way.
TEST(RefusalFronts, TheWordsNameWhatTheOutcomeHolds) {
  CardOutcome writing = Outcome(CardRefusal::kTimedOut);
  writing.writeStarted = true;
  writing.percent = 40;
  const struct {
    CardOutcome outcome;
    const char* words;
  } cases[] = {
      {Outcome(CardRefusal::kNotReported), "the card has not reported its settings yet; nothing was sent"},
      {Outcome(CardRefusal::kOutOfRange), "the values were refused before anything was sent"},
      {Outcome(CardRefusal::kNotConfirmed), "the firmware write ended before the card confirmed the image"},
      {writing, "the card took no firmware block for 10 s (at 40%)"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutcomeText(c.outcome, CardState{}), c.words);
  EXPECT_EQ(EarlyAnswerText(WithStatus(CardRefusal::kAnsweredEarly, 0x01)), "the card confirmed the image before it was sent");
  EXPECT_EQ(EarlyAnswerText(WithStatus(CardRefusal::kAnsweredEarly, 0x07)),
            "the card answered the end of the write before it was sent (status 0x07)");
}

}  // namespace
}  // namespace t6::test
