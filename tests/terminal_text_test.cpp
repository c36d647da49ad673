#include <gtest/gtest.h>

#include "ctl/terminal_text.h"

namespace t6::test {
namespace {

struct EscapeCase {
  const char* text;
  const char* shown;
};

TEST(TerminalText, ControlCharactersBecomeVisibleEscapes) {
  const EscapeCase cases[] = {
      {"1.0.5", "1.0.5"},
      {"修复噪音", "修复噪音"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},          // retitles the terminal
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                // clears the screen
      {"ok\r[y/N] ", "ok\\x0d[y/N] "},                     // redraws the question
      {"two\nlines\tand\x7f", "two\\x0alines\\x09and\\x7f"},
      {"\xc2\x9b" "2J", "\\x9b2J"},                        // CSI as UTF-8 encodes it
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},                    // the first character past C1 stays
      {"\x9b" "2J", "\\x9b2J"},                            // a lone C1 byte, no UTF-8
      {"\xc0\xaf", "\\xc0\\xaf"},                          // overlong
      {"\xe4\xbf", "\\xe4\\xbf"},                          // cut short
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(ctl::TerminalText(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace t6::test
