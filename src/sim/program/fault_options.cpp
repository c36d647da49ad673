/*
 * Parses each fault option's value and arms the matching field of sim::CardFaults to strike once.
 * kFaultOptions binds each option name to its help texts and its parser, and FaultOptions hands
 * that table out. Each parser returns a pointer into the CardFaults it was given, so the caller
 * can then change how many times the fault strikes; that pointer is usable only while that
 * CardFaults object lives. Every parser that takes a value checks it before writing anything, so a
 * bad value returns nullptr and leaves the faults as they were.
 */
#include "sim/program/fault_options.h"

#include <array>
#include <optional>

#include "core/model/params.h"
#include "core/base/whole_number.h"

namespace t6::cardsim {

namespace {

// "A:B:C" taken apart at its first colon: "A", and "B:C" when there is a colon at all.
struct ColonSplit {
  std::string_view head;
  std::optional<std::string_view> tail;
};

// A trailing colon, as in "12:", gives an empty tail rather than nullopt, so the empty text still
// goes to the tail's parser.
ColonSplit SplitAtColon(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

// The card's firmware room holds 196608 bytes, and no block is shorter than one byte.
constexpr std::uint32_t kMostBlockNumber = 196608;
// Blocks carry at most 44 bytes, so a limit of 44 or more would never cut one short.
constexpr std::uint32_t kMostShortBlockBytes = 43;
// The upper bound for --delay-reply's MS: 600000 ms is ten minutes.
constexpr std::uint32_t kMostReplyDelayMs = 600000;
// A block of 44 bytes claimed 211 bytes larger is still a count its one byte can hold.
constexpr std::uint32_t kMostOverstatement = 211;

// Shared by the two faults that carry only a status: sets times to 1 and the parsed status, and
// returns the times field.
int* ArmStatus(std::string_view value, sim::CardFaults::Status& fault) {
  const auto status = ParseByte(value);
  if (!status) return nullptr;
  fault = {1, *status};
  return &fault.times;
}

int* ArmRefuseUpdateStart(std::string_view value, sim::CardFaults& faults) {
  return ArmStatus(value, faults.refuseUpdateStart);
}

int* ArmFailErase(std::string_view value, sim::CardFaults& faults) { return ArmStatus(value, faults.failErase); }

int* ArmResendBlock(std::string_view value, sim::CardFaults& faults) {
  // Only times and fromBlock are set; any other field of resendBlock keeps the value it had.
  const auto block = ParseNumber(value, 0, kMostBlockNumber);
  if (!block) return nullptr;
  faults.resendBlock.times = 1;
  faults.resendBlock.fromBlock = *block;
  return &faults.resendBlock.times;
}

// K[:STATUS], the card's usual failure status when none is given.
int* ArmFailBlock(std::string_view value, sim::CardFaults& faults) {
  const ColonSplit parts = SplitAtColon(value);
  const auto block = ParseNumber(parts.head, 0, kMostBlockNumber);
  // With no colon, the status comes from a default-built CardFaults rather than being written out
  // here.
  const auto status = parts.tail ? ParseByte(*parts.tail) : sim::CardFaults{}.failBlock.status;
  if (!block || !status) return nullptr;
  faults.failBlock = {1, *block, *status};
  return &faults.failBlock.times;
}

// The value is ignored: this option takes none, as its empty value text in the table shows.
int* ArmDenyUpdateOver(std::string_view, sim::CardFaults& faults) {
  faults.denyUpdateOver.times = 1;
  return &faults.denyUpdateOver.times;
}

int* ArmConfirmAtStart(std::string_view, sim::CardFaults& faults) {
  faults.confirmAtStart.times = 1;
  return &faults.confirmAtStart.times;
}

int* ArmOverstateBlocks(std::string_view value, sim::CardFaults& faults) {
  const auto extra = ParseNumber(value, 1, kMostOverstatement);
  if (!extra) return nullptr;
  // With the bound at 211, the count always fits the one-byte field.
  faults.overstateBlocks = {1, static_cast<std::uint8_t>(*extra)};
  return &faults.overstateBlocks.times;
}

int* ArmShortBlocks(std::string_view value, sim::CardFaults& faults) {
  const auto most = ParseNumber(value, 0, kMostShortBlockBytes);
  if (!most) return nullptr;
  faults.shortBlocks = {1, *most};
  return &faults.shortBlocks.times;
}

int* ArmDropReply(std::string_view value, sim::CardFaults& faults) {
  const auto opcode = ParseByte(value);
  if (!opcode) return nullptr;
  faults.dropReply = {1, *opcode};
  return &faults.dropReply.times;
}

int* ArmDelayReply(std::string_view value, sim::CardFaults& faults) {
  const ColonSplit parts = SplitAtColon(value);
  const auto opcode = ParseByte(parts.head);
  // Without a colon the delay is nullopt, so unlike --fail-block's status the MS part is required.
  const auto delay = parts.tail ? ParseNumber(*parts.tail, 0, kMostReplyDelayMs) : std::nullopt;
  if (!opcode || !delay) return nullptr;
  faults.delayReply = {1, *opcode, std::chrono::milliseconds(*delay)};
  return &faults.delayReply.times;
}

struct RecordName {
  std::string_view name;
  RecordKind kind;
  std::uint32_t length;
};
// Each length comes from sizeof of the record's parameter struct, so the allowed BYTE follows the
// record's layout.
constexpr std::array<RecordName, 3> kRecordNames{{
    {"reverb", RecordKind::kReverb, sizeof(ReverbParams)},
    {"advanced", RecordKind::kAdvanced, sizeof(AdvancedParams)},
    {"texiao", RecordKind::kTexiao, sizeof(TexiaoParams)},
}};

const RecordName* FindRecord(std::string_view name) {
  for (const RecordName& record : kRecordNames) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

// RECORD:BYTE:VALUE, BYTE inside the record.
int* ArmRecordOutOfRange(std::string_view value, sim::CardFaults& faults) {
  const ColonSplit record = SplitAtColon(value);
  const RecordName* named = FindRecord(record.head);
  if (!named || !record.tail) return nullptr;
  const ColonSplit byte = SplitAtColon(*record.tail);
  // BYTE is an index into the record, so for a 20-byte record it may go up to 19.
  const auto at = ParseNumber(byte.head, 0, named->length - 1);
  const auto carried = byte.tail ? ParseByte(*byte.tail) : std::nullopt;
  if (!at || !carried) return nullptr;
  faults.recordOutOfRange = {1, named->kind, static_cast<std::uint8_t>(*at), *carried};
  return &faults.recordOutOfRange.times;
}

// In each entry, value is the short form shown in the usage text, and expected is the longer form,
// with its bounds, that an error for a bad value uses.
constexpr std::array<FaultOption, 11> kFaultOptions{{
    {"--refuse-update-start", "STATUS", "STATUS", "refuses the update start with STATUS", ArmRefuseUpdateStart},
    {"--fail-erase", "STATUS", "STATUS", "refuses the erase with STATUS", ArmFailErase},
    {"--resend-block", "K", "K", "asks for block K again", ArmResendBlock},
    {"--fail-block", "K[:STATUS]", "K[:STATUS]", "fails block K, with STATUS (default 7)", ArmFailBlock},
    {"--deny-update-over", "", "", "denies the end of the write", ArmDenyUpdateOver},
    {"--short-blocks", "M", "M (0 to 43)", "writes and reports only the first M (0 to 43) bytes of a longer block",
     ArmShortBlocks},
    {"--confirm-at-start", "", "", "answers the update start with 0x93 status 1 and starts nothing",
     ArmConfirmAtStart},
    {"--overstate-blocks", "EXTRA", "EXTRA (1 to 211)",
     "makes a block's answer claim EXTRA (1 to 211) bytes more than it took", ArmOverstateBlocks},
    {"--drop-reply", "OPCODE", "OPCODE", "drops the answer to the command OPCODE", ArmDropReply},
    {"--delay-reply", "OPCODE:MS", "OPCODE:MS (MS up to 600000)",
     "holds the answer to the command OPCODE back for MS ms (up to 600000)", ArmDelayReply},
    {"--record-out-of-range", "reverb|advanced|texiao:BYTE:VALUE",
     "reverb|advanced|texiao:BYTE:VALUE (BYTE inside the record)",
     "reports the record with VALUE at its byte BYTE, out of its range", ArmRecordOutOfRange},
}};

}  // namespace

// The span covers the static table, so it stays valid for the whole run.
std::span<const FaultOption> FaultOptions() { return kFaultOptions; }

}  // namespace t6::cardsim
