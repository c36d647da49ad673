/*
 * ParseReportDescriptor reads a HID report descriptor and returns, for input, output and feature,
 * the longest report in bytes, both with and without the report id byte. It also says whether
 * report ids are used. The first group of cases checks these sizes for several descriptors. The
 * second checks that a malformed descriptor is refused with an error text naming the byte offset
 * of the item at fault.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/hid/report_descriptor.h"

namespace t6 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each ReportSize pair is {withId, data}. withId is one more than data even when the descriptor
// has no report ids, and {0, 0} means that direction has no report.
struct LayoutCase {
  const char* name;
  ReportSize input;
  ReportSize output;
  ReportSize feature;
  bool numbered;
  Bytes descriptor;
};

class DescriptorLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(DescriptorLayout, GivesTheLongestReportOfEachDirection) {
  // The parse result carries ok, error and layout together, so error is only meaningful when ok is
  // false.
  const DescriptorParse parse = ParseReportDescriptor(GetParam().descriptor);

  ASSERT_TRUE(parse.ok) << parse.error;
  EXPECT_EQ(parse.layout.input.withId, GetParam().input.withId);
  EXPECT_EQ(parse.layout.input.data, GetParam().input.data);
  EXPECT_EQ(parse.layout.output.withId, GetParam().output.withId);
  EXPECT_EQ(parse.layout.output.data, GetParam().output.data);
  EXPECT_EQ(parse.layout.feature.withId, GetParam().feature.withId);
  EXPECT_EQ(parse.layout.feature.data, GetParam().feature.data);
  EXPECT_EQ(parse.layout.numbered, GetParam().numbered);
}

// When several report ids share a direction, the longest one sets that direction's size. The
// largest accepted report is 16384 data bytes.
INSTANTIATE_TEST_SUITE_P(
    ReportDescriptor, DescriptorLayout,
    testing::Values(
        // Vendor page 0xFF00, 64 bytes each way, no report ids: the report id byte still counts.
        LayoutCase{"CardLike", {65, 64}, {65, 64}, {0, 0}, false,
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                    0x95, 0x40, 0x81, 0x02, 0x09, 0x03, 0x95, 0x40, 0x91, 0x02, 0xC0}},
        // The same with a long item and a report count in four bytes.
        LayoutCase{"CardLikeWithLongItem", {65, 64}, {65, 64}, {0, 0}, false,
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xFE, 0x02, 0x00, 0x81, 0x02, 0x75, 0x08, 0x97, 0x40,
                    0x00, 0x00, 0x00, 0x81, 0x02, 0x91, 0x02, 0xC0}},
        // The boot keyboard: modifiers, a reserved byte and six keys in; five LEDs and padding out.
        LayoutCase{"BootKeyboard", {9, 8}, {2, 1}, {0, 0}, false,
                   {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
                    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
                    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
                    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0}},
        // Report id 2: five buttons, three bits of padding, 16-bit X and Y, a wheel.
        LayoutCase{"MouseWithReportId", {7, 6}, {0, 0}, {0, 0}, true,
                   {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01,
                    0x29, 0x05, 0x15, 0x00, 0x25, 0x01, 0x95, 0x05, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x03,
                    0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10,
                    0x95, 0x02, 0x81, 0x06, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x81, 0x06,
                    0xC0, 0xC0}},
        // Id 1: 8 bytes in, id 2: 32 bytes in, id 3: 16 bytes out, id 4: a 63-byte feature.
        LayoutCase{"SeveralReportIds", {33, 32}, {17, 16}, {64, 63}, true,
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x09, 0x01, 0x81,
                    0x02, 0x85, 0x02, 0x95, 0x20, 0x09, 0x02, 0x81, 0x02, 0x85, 0x03, 0x95, 0x10, 0x09, 0x03, 0x91,
                    0x02, 0x85, 0x04, 0x95, 0x3F, 0x09, 0x04, 0xB1, 0x02, 0xC0}},
        // Pop brings back the size and count pushed: 16 x 16 bits out, then 4 bytes in.
        LayoutCase{"PushPop", {5, 4}, {33, 32}, {0, 0}, false,
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x04, 0xA4, 0x75, 0x10, 0x95, 0x10,
                    0x91, 0x02, 0xB4, 0x81, 0x02, 0xC0}},
        LayoutCase{"BitsRoundUpToWholeBytes", {3, 2}, {0, 0}, {0, 0}, false, {0x75, 0x01, 0x95, 0x0C, 0x81, 0x02}},
        LayoutCase{"LongestReportHidrawCanHold", {16385, 16384}, {0, 0}, {0, 0}, false,
                   {0x75, 0x08, 0x96, 0x00, 0x40, 0x81, 0x02}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct MalformedCase {
  const char* name;
  Bytes descriptor;
  std::string error;
};

class MalformedDescriptor : public testing::TestWithParam<MalformedCase> {};

// The error text is compared whole, so any change to its wording breaks these cases.
TEST_P(MalformedDescriptor, IsRefusedWithTheReason) {
  const DescriptorParse parse = ParseReportDescriptor(GetParam().descriptor);

  EXPECT_FALSE(parse.ok);
  EXPECT_EQ(parse.error, GetParam().error);
}

// Length errors name the main item that would make the report too long, not the item that set the
// size or count. ReportGrowingPastTheLimit shows that the limit applies to a report's running
// total, so 16384 bytes pass and one more fails. HugeSizeTimesCount shows that a size times count
// beyond 32 bits is still refused. Push allows four levels, so the fifth push at byte 4 fails. A
// report id must be 1 to 255.
INSTANTIATE_TEST_SUITE_P(
    ReportDescriptor, MalformedDescriptor,
    testing::Values(MalformedCase{"Empty", {}, "empty report descriptor"},
                    MalformedCase{"TruncatedItem", {0x75, 0x08, 0x26, 0xFF}, "item at byte 2 runs past the end"},
                    MalformedCase{"TruncatedFourByteItem", {0x97, 0x40, 0x00}, "item at byte 0 runs past the end"},
                    MalformedCase{"LongItemWithoutSize", {0xFE}, "item at byte 0 runs past the end"},
                    MalformedCase{"TruncatedLongItem",
                                  {0x09, 0x01, 0xFE, 0x05, 0x00, 0x01, 0x02},
                                  "item at byte 2 runs past the end"},
                    MalformedCase{"HugeReportCount",
                                  {0x75, 0x08, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
                                  "report longer than 16384 bytes at byte 7"},
                    MalformedCase{"HugeSizeTimesCount",
                                  {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x91, 0x02},
                                  "report longer than 16384 bytes at byte 10"},
                    MalformedCase{"ReportGrowingPastTheLimit",
                                  {0x75, 0x08, 0x96, 0x00, 0x40, 0x81, 0x02, 0x95, 0x01, 0x81, 0x02},
                                  "report longer than 16384 bytes at byte 9"},
                    MalformedCase{"PopWithoutPush", {0x75, 0x08, 0xB4}, "Pop without Push at byte 2"},
                    MalformedCase{"PushTooDeep", {0xA4, 0xA4, 0xA4, 0xA4, 0xA4}, "Push deeper than 4 at byte 4"},
                    MalformedCase{"ReportIdZero",
                                  {0x85, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
                                  "report id 0 outside 1..255 at byte 0"},
                    MalformedCase{"ReportIdAbove255", {0x86, 0x00, 0x01}, "report id 256 outside 1..255 at byte 0"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace t6
