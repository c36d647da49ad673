#include "ctl/commands/exit_status.h"

#include "ctl/commands/options.h"

namespace t6::ctl {

namespace {

struct RefusalStatus {
  CardRefusal refusal;
  ExitStatus status;
};

// A request wrong whatever card is there is the command line's fault (as a bad value typed);
// what the card did or said is the card's.
constexpr RefusalStatus kStatuses[] = {
    {CardRefusal::kNone, kExitDone},
    {CardRefusal::kNoCard, kExitNoCard},
    {CardRefusal::kCardGone, kExitNoCard},
    {CardRefusal::kNoField, kExitUsage},
    {CardRefusal::kOutOfRange, kExitUsage},
    {CardRefusal::kNotInFirmware, kExitUsage},
    {CardRefusal::kBadEffect, kExitUsage},
    {CardRefusal::kBadImage, kExitUsage},
    {CardRefusal::kUntrusted, kExitUsage},
    {CardRefusal::kTimedOut, kExitTimedOut},
    {CardRefusal::kBusy, kExitBusy},
    {CardRefusal::kNotReported, kExitCardError},
    {CardRefusal::kBatteryLow, kExitCardError},
    {CardRefusal::kCardError, kExitCardError},
    {CardRefusal::kBlockMoved, kExitCardError},
    {CardRefusal::kBlockOverstated, kExitCardError},
    {CardRefusal::kAnsweredEarly, kExitCardError},
    {CardRefusal::kNotConfirmed, kExitCardError},
    {CardRefusal::kAsleep, kExitCardError},
};

}  // namespace

std::optional<int> ExitStatusFor(CardRefusal refusal) {
  for (const RefusalStatus& entry : kStatuses) {
    if (entry.refusal == refusal) return entry.status;
  }
  return std::nullopt;
}

}  // namespace t6::ctl
