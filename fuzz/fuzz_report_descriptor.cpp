// libFuzzer target for the HID report descriptor parser: the descriptor comes from whatever device
// sits on a hidraw node, and the lengths it yields size every read and write on that node.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "core/hid/report_descriptor.h"

namespace {

// The kernel's HID_MAX_BUFFER_SIZE, which the parser promises never to exceed.
constexpr std::size_t kMaxReportBytes = 16384;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "report descriptor: %s\n", what);
  std::abort();
}

// Whether some byte could be the prefix of a short item with this type and tag, whatever its size.
bool MayHoldItem(std::span<const std::uint8_t> descriptor, std::uint8_t prefixOfSizeZero) {
  return std::any_of(descriptor.begin(), descriptor.end(),
                     [&](std::uint8_t byte) { return (byte & 0xFC) == prefixOfSizeZero; });
}

// A length may only come from a main item of its own direction, and the id byte is counted
// exactly when there is a report at all.
void CheckSize(const t6::ReportSize& size, std::span<const std::uint8_t> descriptor, std::uint8_t mainPrefix) {
  if (size.data > kMaxReportBytes) Fail("a report longer than hidraw can hand over");
  if (size.withId != (size.data == 0 ? 0 : size.data + 1)) Fail("the length with the id is not the data plus one");
  if (size.data != 0 && !MayHoldItem(descriptor, mainPrefix)) Fail("a length without a main item to describe it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> descriptor(data, size);
  const t6::DescriptorParse parse = t6::ParseReportDescriptor(descriptor);
  if (parse.ok != parse.error.empty()) Fail("ok and the error disagree");
  const t6::ReportLayout& layout = parse.layout;
  if (!parse.ok) {
    if (layout.input.withId != 0 || layout.output.withId != 0 || layout.feature.withId != 0 || layout.numbered) {
      Fail("a malformed descriptor still reports a layout");
    }
    return 0;
  }
  CheckSize(layout.input, descriptor, 0x80);
  CheckSize(layout.output, descriptor, 0x90);
  CheckSize(layout.feature, descriptor, 0xB0);
  // Report ID of size 0 is refused (id 0), so only its sizes 1, 2 and 4 can number the reports.
  if (layout.numbered && !MayHoldItem(descriptor, 0x84)) Fail("numbered without a Report ID item");
  return 0;
}
