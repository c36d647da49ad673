// libFuzzer target for the card's identification texts as the window, its bus service and t6ctl
// show them: the parameter area the card sends is read into the six texts, which are GBK, and
// each one is made UTF-8 for display. A text that is not valid UTF-8 would reach Qt and the bus
// as it is, and the bus refuses such a string.
//
// Input: the identification message's parameter area, as it follows the message header.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "core/link/card_identity.h"
#include "core/link/mfi.h"
#include "core/base/text_encoding.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when none does: overlong forms,
// surrogates and code points past U+10FFFF are no UTF-8.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    point = (point << 6) | (byte(at + i) & 0x3Fu);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// A text ends at its zero byte, so none is left in it, in either encoding; a GBK character is
// at most two bytes and its UTF-8 at most three, as is the replacement for a byte that is none.
void CheckText(const std::string& gbk, std::size_t areaSize) {
  if (gbk.size() > areaSize) Fail("a text longer than the parameter area", gbk);
  if (gbk.find('\0') != std::string::npos) Fail("a text with a zero byte", gbk);
  const std::string shown = t6::GbkToUtf8(gbk);
  if (!IsUtf8(shown)) Fail("a text shown as no UTF-8", shown);
  if (shown.find('\0') != std::string::npos) Fail("a text shown with a zero byte", shown);
  if (shown.size() > 3 * gbk.size()) Fail("a text grown more than GBK to UTF-8 grows", shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  t6::mfi engine;
  engine.ParseIdentification(std::span<const std::uint8_t>(data, size));
  for (const std::string& text : engine.Identity().texts) CheckText(text, size);
  return 0;
}
