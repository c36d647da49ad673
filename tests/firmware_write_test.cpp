/*
 * These tests drive the firmware write through an EngineHost by feeding it hand-built replies,
 * with no simulated card. They check the checksum rule, the start command, how blocks are cut and
 * moved on, where the next offset comes from in each kind of block reply, and how a refused step
 * ends the update. The Start helper answers the first two steps with status 0x01, so that later
 * tests begin at the first block.
 */
#include <gtest/gtest.h>

#include "core/update/update_checksum.h"
#include "support/engine_host.h"
#include "support/test_image.h"

namespace t6::test {
namespace {

// The checksum adds whole 4-byte little-endian words modulo 2^32 and ignores any trailing bytes.
TEST(UpdateChecksum, SumsCompleteLittleEndianWords) {
  // 0x00000001 + 0xFFFFFFFF wraps to 0.
  EXPECT_EQ(UpdateChecksum(Bytes{0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), 0x00000000u) << "wraps";
  EXPECT_EQ(UpdateChecksum(Bytes{0x01, 0x02, 0x03, 0x04}), 0x04030201u);
  EXPECT_EQ(UpdateChecksum(Bytes{0x01, 0x02, 0x03, 0x04, 0x09, 0x09, 0x09}), 0x04030201u) << "a tail is left out";
  EXPECT_EQ(UpdateChecksum(Bytes{}), 0u);
  Bytes image(45, 0x01);
  // 45 bytes hold 11 whole words of 0x01010101, and the 45th byte is dropped.
  EXPECT_EQ(UpdateChecksum(image), 11u * 0x01010101u) << "45 bytes: the first 44 count";
}

// A block reply is seven bytes: the reply code, a status, the offset in four little-endian bytes,
// and the number of bytes the card took.
Bytes BlockReply(std::uint8_t status, std::uint32_t offset, std::uint8_t count) {
  return {0x92,
          status,
          static_cast<std::uint8_t>(offset),
          static_cast<std::uint8_t>(offset >> 8),
          static_cast<std::uint8_t>(offset >> 16),
          static_cast<std::uint8_t>(offset >> 24),
          count};
}

// Reads the 32-bit little-endian offset from bytes 1 to 4 of a block command; byte 5 is the
// block's length and the data follows it.
std::uint32_t BlockOffset(const Bytes& command) {
  return command[1] | command[2] << 8 | command[3] << 16 | static_cast<std::uint32_t>(command[4]) << 24;
}

class FirmwareWrite : public testing::Test {
 protected:
  // Both steps before the first block are acknowledged with status 0x01, so the engine's newest
  // write is the block at offset 0.
  void Start(const Bytes& image) {
    ASSERT_TRUE(host.engine.StartUpdate(image, UpdateChecksum(image)));
    ReceiveReply(host, {0x90, 0x01});
    ReceiveReply(host, {0x91, 0x01});
  }
  Bytes LastCommand() const { return EaCommand(host.written.back()); }

  EngineHost host;
};

TEST_F(FirmwareWrite, StartAnnouncesLengthAndChecksum) {
  const Bytes image{0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_TRUE(host.engine.StartUpdate(image, UpdateChecksum(image)));
  // The length 8 and the wrapped checksum 0 appear both in the command bytes and in the trace line
  // below.
  EXPECT_EQ(LastCommand(), (Bytes{0x10, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(host.trace.lines, (std::vector<std::string>{"UpdateDateFileLength(8), UpdateCheckSum(0x00000000)",
                                                        "updateStart"}));
  EXPECT_EQ(host.events, (std::vector<std::pair<int, int>>{{EV_STEP, STEP_SENT}}));

  ReceiveReply(host, {0x90, 0x01});
  EXPECT_EQ(LastCommand(), Bytes{0x11});
  EXPECT_EQ(host.trace.lines.back(), "updateEarse");
}

TEST_F(FirmwareWrite, HundredByteImageGoesOutInThreeBlocksWithProgress) {
  const Bytes image = Image(100);
  Start(image);
  std::vector<std::uint32_t> offsets;
  std::vector<int> progress;
  for (int block = 0; block < 3; ++block) {
    const Bytes command = LastCommand();
    ASSERT_EQ(command[0], 0x12);
    const std::uint32_t offset = BlockOffset(command);
    const std::uint8_t count = command[5];
    EXPECT_EQ(Bytes(command.begin() + 6, command.end()), Bytes(image.begin() + offset, image.begin() + offset + count));
    offsets.push_back(offset);
    // Progress is read before each reply, so it shows the block's start: for a 100-byte image,
    // offsets 0, 44 and 88 give 0, 44 and 88 percent.
    progress.push_back(host.engine.ProgressPercent());
    ReceiveReply(host, BlockReply(0x01, offset, count));
  }
  EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, 44, 88}));
  EXPECT_EQ(progress, (std::vector<int>{0, 44, 88}));
  EXPECT_EQ(host.CountEvents(EV_STEP, STEP_PROGRESS), 3);
  EXPECT_EQ(LastCommand(), Bytes{0x13});
  EXPECT_EQ(host.engine.CurrentStep(), kStepUpdateOver);

  // "updateOver": the over event comes before its trace line and before STEP_SENT.
  const auto over = std::find(host.events.begin(), host.events.end(), std::pair{int{EV_STEP}, int{STEP_UPDATE_OVER_SENT}});
  ASSERT_NE(over, host.events.end());
  EXPECT_EQ(*(over + 1), (std::pair{int{EV_STEP}, int{STEP_SENT}}));
  EXPECT_EQ(host.trace.lines.back(), "updateOver");

  ReceiveReply(host, {0x93, 0x01});
  EXPECT_EQ(host.trace.lines.back(), "CMD_UPDATE_OVER_OK(0x01)");
  EXPECT_EQ(host.CountEvents(EV_STEP, STEP_UPDATE_DONE), 1);
  EXPECT_EQ(host.engine.CurrentStep(), kStepIdle);
}

TEST_F(FirmwareWrite, BlockIsWrittenByWhoeverRanTheStep) {
  Start(Image(100));
  const auto written = host.written.size();
  host.Tick();
  EXPECT_EQ(host.written.size(), written + 1) << "the tick resends the block";
  // The resent write must match the block that was last written before the tick.
  EXPECT_EQ(host.written.back(), host.written[written - 1]);
}

struct BlockReplyCase {
  const char* name;
  Bytes reply;
  const char* trace;
  std::uint32_t nextOffset;
  bool sentAtOnce;
  bool mismatch = false;  // the block was not taken as it was sent
};

class BlockReplies : public FirmwareWrite, public testing::WithParamInterface<BlockReplyCase> {};

TEST_P(BlockReplies, MoveTheOffsetAsTheCardSays) {
  Start(Image(200));
  // The first block is acknowledged whole, so each parameter case below answers the block sent at
  // offset 44.
  ReceiveReply(host, BlockReply(0x01, 0, 44));  // the card now expects offset 44
  const auto written = host.written.size();
  host.trace.lines.clear();

  ReceiveReply(host, GetParam().reply);

  EXPECT_EQ(host.trace.lines, GetParam().trace ? std::vector<std::string>{GetParam().trace} : std::vector<std::string>{});
  // The next offset is the sent offset plus the card's count, whatever offset the card reports.
  // Examples: 44+44 = 88, 44+50 = 94, 44+20 = 64 and 44+0 = 44. A status other than 0x01 leaves it
  // at 44.
  EXPECT_EQ(host.engine.UpdateOffset(), GetParam().nextOffset);
  if (!GetParam().sentAtOnce) {
    EXPECT_EQ(host.written.size(), written + 1) << "only the bare acknowledgement";
    host.Tick();
  }
  // After the tick, if one was needed, the newest block must start at the expected next offset.
  EXPECT_EQ(BlockOffset(LastCommand()), GetParam().nextOffset);
  const auto& mismatch = host.engine.FirstBlockMismatch();
  EXPECT_EQ(mismatch.has_value(), GetParam().mismatch);
  if (mismatch) {
    EXPECT_EQ(mismatch->sentOffset, 44u);
    EXPECT_EQ(mismatch->sentCount, 44u);
    // Only the low byte of the card's offset is compared; this is enough because every offset in
    // these cases is below 256.
    EXPECT_EQ(mismatch->cardOffset, GetParam().reply[2]) << "offsets below 256 here";
    EXPECT_EQ(mismatch->cardCount, GetParam().reply[6]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FirmwareWrite, BlockReplies,
    testing::Values(BlockReplyCase{"Taken", BlockReply(0x01, 44, 44), nullptr, 88, true},
                    BlockReplyCase{"SendAgain", BlockReply(0x02, 44, 0), "error3333!!!!!!!!!!!!!!!", 44, true},
                    BlockReplyCase{"Error", BlockReply(0x07, 44, 44), "error222!!!!!!!!!!!!!!!", 44, false},
                    BlockReplyCase{"OffsetDisagrees", BlockReply(0x01, 40, 44), "error!!!!!!!!!!!!!!!", 88, true, true},
                    BlockReplyCase{"MoreTakenThanSent", BlockReply(0x01, 44, 50), nullptr, 94, true, true},
                    BlockReplyCase{"FewerTaken", BlockReply(0x01, 44, 20), nullptr, 64, true},
                    BlockReplyCase{"NoneTaken", BlockReply(0x01, 44, 0), nullptr, 44, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct FailureCase {
  const char* name;
  std::vector<Bytes> replies;
  std::string error;
};

class UpdateFailure : public FirmwareWrite, public testing::WithParamInterface<FailureCase> {};

// The update starts without the Start helper, so each case supplies its own replies from the first
// one on.
TEST_P(UpdateFailure, EndsIdle) {
  ASSERT_TRUE(host.engine.StartUpdate(Image(100), UpdateChecksum(Image(100))));
  for (const Bytes& reply : GetParam().replies) ReceiveReply(host, reply);
  EXPECT_EQ(host.engine.CurrentStep(), kStepIdle);
  EXPECT_EQ(host.errors, GetParam().error.empty() ? std::vector<std::string>{} : std::vector{GetParam().error});
  EXPECT_EQ(host.CountEvents(EV_STEP, STEP_UPDATE_DONE), 0);
  const auto written = host.written.size();
  host.Tick();
  // After a failure a tick must not resend anything, because the engine has nothing left to retry.
  EXPECT_EQ(host.written.size(), written) << "nothing more is sent";
}

// In OverNotConfirmed the three blocks take 44+44+12 = 100 bytes, the whole image. The end is then
// denied with status 0x00, which ends the update with no error text and no done event.
INSTANTIATE_TEST_SUITE_P(
    FirmwareWrite, UpdateFailure,
    testing::Values(FailureCase{"StartRefused", {{0x90, 0x05}}, "开始升级失败,0x05！"},
                    FailureCase{"EraseFailed", {{0x90, 0x01}, {0x91, 0x03}}, "擦除失败,0x03！"},
                    FailureCase{"OverNotConfirmed",
                                {{0x90, 0x01}, {0x91, 0x01}, BlockReply(1, 0, 44), BlockReply(1, 44, 44),
                                 BlockReply(1, 88, 12), {0x93, 0x00}},
                                ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FirmwareWrite, RefusesAnEmptyOrOversizedImage) {
  EXPECT_FALSE(host.engine.StartUpdate({}, 0));
  // The size limit is inclusive: kFirmwareStoreSize bytes are accepted and one byte more is
  // refused.
  EXPECT_FALSE(host.engine.StartUpdate(Bytes(mfi::kFirmwareStoreSize + 1), 0));
  EXPECT_TRUE(host.written.empty());
  EXPECT_TRUE(host.engine.StartUpdate(Bytes(mfi::kFirmwareStoreSize), 0));
}

}  // namespace
}  // namespace t6::test
