#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace t6::cli {

// `text` laid out within `width` columns, for a terminal's help: the lines of a paragraph (lines
// that start with no space, up to an empty or indented line) are joined and filled again; an
// indented line stays a line of its own, wrapped under where its description starts (after the
// first run of two spaces past its indent: "  --json    one JSON object") or under its indent.
// A word longer than the width stands alone on its line.
std::string FlowText(std::string_view text, std::size_t width);

}  // namespace t6::cli
