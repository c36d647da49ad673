#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "core/model/params.h"

namespace t6::sim {

// Failures a test arms on a card, before or during a run. Each one strikes while its `times` is
// above zero and counts it down by one when it strikes, so `times = 1` makes it strike once;
// all are off by default.
struct CardFaults {
  // An update command answered with `status` instead of doing its work.
  struct Status {
    int times = 0;
    std::uint8_t status = 0;
  };
  // Blocks are numbered from 0 in the order they arrive after the last accepted update start;
  // the first well-formed block from number `fromBlock` on is answered with `status`, nothing written.
  struct Block {
    int times = 0;
    std::size_t fromBlock = 0;
    std::uint8_t status = 0;
  };
  // A block longer than `mostBytes` has only its first `mostBytes` bytes written and reported.
  struct ShortTake {
    int times = 0;
    std::size_t mostBytes = 0;
  };
  // From block number `fromBlock` on, a block's reply claiming `extra` bytes more than the card
  // took of it, up to 255; what it took is written as usual.
  struct OverstatedCount {
    int times = 0;
    std::uint8_t extra = 0;
    std::size_t fromBlock = 0;
  };
  // From block number `fromBlock` on, a block's reply naming an offset `back` bytes before the
  // one it was sent at (0 at the least); what it took is written where it was sent.
  struct MovedOffset {
    int times = 0;
    std::uint32_t back = 0;
    std::size_t fromBlock = 0;
  };
  // The answer to the next command with `opcode`: its reply, or its bare acknowledgement.
  struct Reply {
    int times = 0;
    std::uint8_t opcode = 0;
  };
  // As Reply, but held until the card's clock has moved on by `delay`.
  struct DelayedReply {
    int times = 0;
    std::uint8_t opcode = 0;
    std::chrono::milliseconds delay{0};
  };
  // The next parameter reply carrying byte `byte` of `record` carries `value` there instead; the
  // record the card keeps is not changed. A reply without that byte leaves the fault armed.
  struct RecordValue {
    int times = 0;
    RecordKind record = RecordKind::kReverb;
    std::uint8_t byte = 0;
    std::uint8_t value = 0;
  };

  Status refuseUpdateStart{0, 0x05};
  // An update start answered as if it were updateOver, 0x93 with `status`; no write starts.
  Status confirmAtStart{0, 0x01};
  Status failErase{0, 0x03};
  Block resendBlock{0, 0, 0x02};
  Block failBlock{0, 0, 0x07};
  Status denyUpdateOver{0, 0x00};  // even when the image is whole and its checksum right
  ShortTake shortBlocks;
  OverstatedCount overstateBlocks;
  MovedOffset moveBlocks;
  Reply dropReply;
  DelayedReply delayReply;
  RecordValue recordOutOfRange;
};

// Whether an armed fault strikes now; counts it down when it does.
inline bool Strike(int& times) {
  if (times <= 0) return false;
  --times;
  return true;
}

}  // namespace t6::sim
