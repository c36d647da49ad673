/*
 * Escapes a text for a terminal one byte or one sequence at a time. ASCII controls and DEL become
 * \xNN, and other ASCII passes through. Each byte from 0x80 up must start a valid UTF-8 sequence
 * as measured by SequenceLength, otherwise that single byte is escaped and scanning resumes at the
 * next byte. Valid sequences are copied whole, except the two-byte ones for U+0080..U+009F, which
 * are escaped by their code point.
 */
#include "ctl/terminal_text.h"

#include <cstdio>

namespace t6::ctl {

namespace {

void AppendEscape(std::string& out, unsigned value) {
  char escape[8];
  // Masking to one byte keeps the output at four characters, such as "\x1b" for ESC, so it fits
  // the buffer.
  std::snprintf(escape, sizeof escape, "\\x%02x", value & 0xffu);
  out += escape;
}

// The length of the valid UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  unsigned minimum = 0;
  unsigned value = 0;
  // 0xc0 and 0xc1 are left out because they can only start overlong two-byte forms. 0xf5 and above
  // would go past U+10FFFF.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, minimum = 0x80, value = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, minimum = 0x800, value = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, minimum = 0x10000, value = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, so its bytes are escaped one at a time.
  if (text.size() < length) return 0;
  for (std::size_t at = 1; at < length; ++at) {
    const auto next = static_cast<unsigned char>(text[at]);
    if ((next & 0xc0u) != 0x80u) return 0;
    value = value << 6 | (next & 0x3fu);
  }
  const bool surrogate = value >= 0xd800 && value <= 0xdfff;
  // Overlong forms (e0 80 80 decodes to 0, which is below 0x800), values above U+10FFFF and UTF-16
  // surrogates all return 0.
  return value < minimum || value > 0x10ffff || surrogate ? 0 : length;
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7f) {
        AppendEscape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = SequenceLength(text);
    if (length == 0) {
      AppendEscape(out, byte);
      text.remove_prefix(1);
      continue;
    }
    // U+0080 to U+009F, the C1 controls (CSI among them), are shown by their code point.
    const auto second = static_cast<unsigned char>(text[1]);
    // For example, c2 9b (U+009B, CSI) becomes "\x9b" and does not pass through as a control.
    if (length == 2 && byte == 0xc2 && second < 0xa0) {
      AppendEscape(out, second);
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace t6::ctl
