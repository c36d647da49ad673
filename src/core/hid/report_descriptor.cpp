/*
 * Walks a HID report descriptor item by item to find the longest report of each direction and
 * whether report ids are used. ParseReportDescriptor cuts out items with ReadItem and feeds them
 * to Parser. Parser keeps the current Report Size, Report Count and Report ID globals, with a
 * Push/Pop stack. On each Input, Output or Feature item it adds Size × Count bits to the total for
 * that direction and id. Layout then takes the largest total of each direction and rounds it up to
 * whole bytes.
 */
#include "core/hid/report_descriptor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace t6 {
namespace {

// The kernel's HID_MAX_BUFFER_SIZE: no longer report ever reaches a hidraw reader.
constexpr std::uint64_t kMaxReportBits = 16384 * 8;
// The kernel's HID_GLOBAL_STACK_SIZE: it refuses descriptors that push deeper.
constexpr std::size_t kMaxPushDepth = 4;
constexpr std::size_t kReportIds = 256;
constexpr std::uint8_t kLongItemPrefix = 0xFE;

enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1 };
enum MainTag : std::uint8_t { kInput = 0x8, kOutput = 0x9, kFeature = 0xB };
enum GlobalTag : std::uint8_t {
  kReportSizeTag = 0x7,
  kReportIdTag = 0x8,
  kReportCountTag = 0x9,
  kPush = 0xA,
  kPop = 0xB
};
enum Direction : std::size_t { kIn, kOut, kFeat, kDirections };

struct Item {
  std::uint8_t type = 0;
  std::uint8_t tag = 0;
  std::uint32_t value = 0;
  std::size_t length = 0;  // bytes taken in the descriptor, prefix included
  bool isLong = false;
};

struct Globals {
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

std::optional<Item> ReadItem(std::span<const std::uint8_t> bytes) {
  const std::uint8_t prefix = bytes[0];
  if (prefix == kLongItemPrefix) {
    // bytes[1] is the long item's data size, so the item takes prefix, size byte, tag byte and
    // that many data bytes.
    if (bytes.size() < 3 || bytes.size() < 3u + bytes[1]) return std::nullopt;
    Item item;
    item.length = 3u + bytes[1];
    item.isLong = true;
    return item;
  }
  // A size code of 3 means four bytes. For example, prefix 0x75 gives size 1, type 1 (global) and
  // tag 7 (Report Size).
  const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
  if (bytes.size() < 1 + size) return std::nullopt;
  Item item;
  item.type = static_cast<std::uint8_t>((prefix >> 2) & 3);
  item.tag = static_cast<std::uint8_t>(prefix >> 4);
  item.length = 1 + size;
  // Data is little-endian and unsigned, so bytes 0x00 0x01 give 256, with no sign extension.
  for (std::size_t i = 0; i < size; ++i) item.value |= static_cast<std::uint32_t>(bytes[1 + i]) << (8 * i);
  return item;
}

class Parser {
 public:
  // Returns an error, or empty when the item is fine.
  std::string Take(const Item& item) {
    // Long items, and items of any type other than main or global, change nothing in the layout.
    if (item.isLong) return {};
    if (item.type == kMain) return TakeMain(item.tag);
    if (item.type == kGlobal) return TakeGlobal(item.tag, item.value);
    return {};
  }

  ReportLayout Layout() const { return {Longest(kIn), Longest(kOut), Longest(kFeat), numbered_}; }

 private:
  std::string TakeMain(std::uint8_t tag) {
    const std::optional<Direction> direction = DirectionOf(tag);
    if (!direction) return {};
    // Both factors are below 2^32, so their 64-bit product cannot overflow. For example, size 8
    // and count 64 give 512 bits.
    const std::uint64_t bits = std::uint64_t{globals_.reportSize} * globals_.reportCount;
    // Items read before any Report ID add to slot 0, which is the unnumbered report.
    std::uint64_t& total = bits_[*direction][globals_.reportId];
    // Checked apart first, so that the sum cannot overflow.
    if (bits > kMaxReportBits || total + bits > kMaxReportBits) return "report longer than 16384 bytes";
    total += bits;
    return {};
  }

  std::string TakeGlobal(std::uint8_t tag, std::uint32_t value) {
    switch (tag) {
      case kReportSizeTag: globals_.reportSize = value; return {};
      case kReportCountTag: globals_.reportCount = value; return {};
      case kReportIdTag:
        // Id 0 is refused because slot 0 stands for reports without an id.
        if (value == 0 || value >= kReportIds) return "report id " + std::to_string(value) + " outside 1..255";
        globals_.reportId = value;
        numbered_ = true;
        return {};
      case kPush:
        // The stack never holds more than four saved states.
        if (stack_.size() == kMaxPushDepth) return "Push deeper than " + std::to_string(kMaxPushDepth);
        stack_.push_back(globals_);
        return {};
      case kPop:
        if (stack_.empty()) return "Pop without Push";
        // Pop restores all three globals, the report id included.
        globals_ = stack_.back();
        stack_.pop_back();
        return {};
      default: return {};
    }
  }

  static std::optional<Direction> DirectionOf(std::uint8_t tag) {
    switch (tag) {
      case kInput: return kIn;
      case kOutput: return kOut;
      case kFeature: return kFeat;
      default: return std::nullopt;
    }
  }

  ReportSize Longest(Direction direction) const {
    // The longest report is taken across all ids. For example, 512 bits give 64 data bytes and a
    // withId of 65, and no bits at all give 0 and 0.
    const std::uint64_t bits = *std::max_element(bits_[direction].begin(), bits_[direction].end());
    const std::size_t data = static_cast<std::size_t>((bits + 7) / 8);
    // The id byte is added whether or not the device is numbered, because the protocol always
    // counts it.
    return {data == 0 ? 0 : data + 1, data};
  }

  Globals globals_;
  std::vector<Globals> stack_;
  std::array<std::array<std::uint64_t, kReportIds>, kDirections> bits_{};
  bool numbered_ = false;
};

DescriptorParse Malformed(std::string error) {
  DescriptorParse parse;
  parse.error = std::move(error);
  return parse;
}

}  // namespace

DescriptorParse ParseReportDescriptor(std::span<const std::uint8_t> descriptor) {
  // An empty descriptor counts as malformed rather than as a device with no reports.
  if (descriptor.empty()) return Malformed("empty report descriptor");
  Parser parser;
  for (std::size_t at = 0; at < descriptor.size();) {
    const std::optional<Item> item = ReadItem(descriptor.subspan(at));
    if (!item) return Malformed("item at byte " + std::to_string(at) + " runs past the end");
    // Each error is tagged with the offset of the item that caused it.
    if (std::string error = parser.Take(*item); !error.empty()) {
      return Malformed(error + " at byte " + std::to_string(at));
    }
    at += item->length;
  }
  DescriptorParse parse;
  parse.ok = true;
  parse.layout = parser.Layout();
  return parse;
}

}  // namespace t6
