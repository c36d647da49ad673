/*
 * Walks text one UTF-8 character at a time with a strict decoder and rewrites it for display.
 * FirstCharacter decodes one sequence or reports none. Rewritten escapes each byte that starts no
 * sequence as \xNN and hands each decoded character to a callback. VisibleText's callback escapes
 * control characters and bidirectional controls, while Utf8Text's only repairs invalid bytes.
 * IsUtf8 and HasBidiControl use the same decoder to test text.
 */
#include "core/base/visible_text.h"

#include <cstdio>

namespace t6 {

namespace {

struct Character {
  std::size_t length = 0;  // 0: the first byte starts no valid UTF-8 sequence
  char32_t value = 0;
};

// The valid UTF-8 sequence at the start of `text`.
Character FirstCharacter(std::string_view text) {
  // Callers pass non-empty text only.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t minimum = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    return {1, lead};
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, minimum = 0x80, value = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, minimum = 0x800, value = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, minimum = 0x10000, value = lead & 0x07u;
  } else {
    return {};
  }
  // A sequence cut off by the end of the text is no character; its lead byte is escaped alone.
  if (text.size() < length) return {};
  for (std::size_t at = 1; at < length; ++at) {
    const auto next = static_cast<unsigned char>(text[at]);
    if ((next & 0xc0u) != 0x80u) return {};
    value = value << 6 | (next & 0x3fu);
  }
  const bool surrogate = value >= 0xd800 && value <= 0xdfff;
  // Overlong forms fail the minimum: e0 80 80 decodes to 0, below 0x800. Surrogates and values
  // past 0x10ffff are refused as well.
  if (value < minimum || value > 0x10ffff || surrogate) return {};
  return {length, value};
}

bool IsBidiControl(char32_t value) {
  return (value >= 0x202a && value <= 0x202e) || (value >= 0x2066 && value <= 0x2069) || value == 0x200e ||
         value == 0x200f || value == 0x061c;
}

// C0 controls, DEL and C1 controls; a C1 control such as c2 85 is valid UTF-8 and is still escaped
// by its value, as \x85.
bool IsControl(char32_t value) { return value < 0x20 || (value >= 0x7f && value <= 0x9f); }

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char escape[16];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

// `text` with each of its characters as `show` writes it, and each byte that starts no valid
// UTF-8 sequence as \xNN.
template <typename Show>
std::string Rewritten(std::string_view text, Show show) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Character character = FirstCharacter(text);
    if (character.length == 0) {
      AppendEscape(out, "\\x%02x", static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    show(out, text.substr(0, character.length), character.value);
    text.remove_prefix(character.length);
  }
  return out;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = FirstCharacter(text).length;
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

bool HasBidiControl(std::string_view text) {
  while (!text.empty()) {
    const Character character = FirstCharacter(text);
    if (character.length != 0 && IsBidiControl(character.value)) return true;
    // An invalid byte is passed over alone, so the scan goes on past it.
    text.remove_prefix(character.length == 0 ? 1 : character.length);
  }
  return false;
}

std::string VisibleText(std::string_view text) {
  return Rewritten(text, [](std::string& out, std::string_view bytes, char32_t value) {
    if (IsControl(value)) {
      AppendEscape(out, "\\x%02x", static_cast<unsigned>(value));
    } else if (IsBidiControl(value)) {
      AppendEscape(out, "\\u%04x", static_cast<unsigned>(value));
    } else {
      out += bytes;
    }
  });
}

std::string Utf8Text(std::string_view text) {
  // Only invalid bytes change; controls pass through as they are.
  return Rewritten(text, [](std::string& out, std::string_view bytes, char32_t) { out += bytes; });
}

}  // namespace t6
