#include <gtest/gtest.h>

#include "ctl/text/card_text.h"
#include "ctl/text/terminal_text.h"
#include "sim/service/utf8.h"
#include "support/json_document.h"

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
      {"evil\u202Etxt.exe", "evil\\u202etxt.exe"},           // shows as "evilexe.txt"
      {"\u202A\u202B\u202C\u202D", "\\u202a\\u202b\\u202c\\u202d"},
      {"\u2066a\u2067b\u2068c\u2069", "\\u2066a\\u2067b\\u2068c\\u2069"},
      {"\u200E\u200F\u061C", "\\u200e\\u200f\\u061c"},    // the marks
      {"\u2029\u202F\u2065\u206A\u061B", "\u2029\u202F\u2065\u206A\u061B"},  // their neighbours stay
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(ctl::TerminalText(c.text), c.shown) << c.shown;
}

// info's lines show each of the card's texts escaped; its JSON keeps them as they are, for a
// reader that asked for the card's bytes, and is UTF-8 whatever they hold.
TEST(TerminalText, TheCardsIdentityIsShownEscaped) {
  const ctl::IdentityTexts texts = {"Ventra \u202Et6\u202C", "t6\x1b[31m", "Oroval", "T6-\xff\x01",
                                    "1.0.4\u2067",              "V2版"};
  EXPECT_EQ(ctl::FormatInfo(texts, false),
            "name: Ventra \\u202et6\\u202c\nmodel: t6\\x1b[31m\nmanufacturer: Oroval\nserial: T6-\\xff\\x01\n"
            "firmware: 1.0.4\\u2067\nhardware: V2版\n");
  const std::string json = ctl::FormatInfo(texts, true);
  EXPECT_TRUE(service::IsUtf8(json)) << json;
  const Json::Value object = ParseJson(json);
  EXPECT_EQ(object["name"], texts[0]);
  EXPECT_EQ(object["model"], texts[1]);
  EXPECT_EQ(object["serial"], "T6-\\xff\x01") << "a byte that is no UTF-8 as its text \\xff";
}

}  // namespace
}  // namespace t6::test
