#pragma once

#include <string>
#include <string_view>

namespace t6 {

// Texts that come from outside (a card, the version service, a file's name) are shown to a
// person only through these, so that no such text moves the cursor, retitles a terminal, or
// shows itself in an order other than its bytes'.

// Well-formed UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text);

// Whether the text holds a bidirectional control: the embeddings, overrides and isolates
// (U+202A..U+202E, U+2066..U+2069) and the marks (U+200E, U+200F, U+061C), which make the
// characters around them show in another order than they are written.
bool HasBidiControl(std::string_view text);

// The text as it may be shown: each control character (C0, DEL, and C1 as UTF-8 encodes it) and
// each byte that is not part of valid UTF-8 as a visible \xNN, each bidirectional control as
// \uNNNN (U+202E as "\u202e"); every other character as it is.
std::string VisibleText(std::string_view text);

// The text as valid UTF-8 for JSON: each byte that is not part of valid UTF-8 as the four
// characters \xNN; everything else, controls included (JSON escapes them), as it is.
std::string Utf8Text(std::string_view text);

}  // namespace t6
