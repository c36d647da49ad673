// t6remote's rules taken alone: the guard's table and its count of wrong tokens on a clock of the
// test's, the token, an idle stream, what the page may set, and the command line.
#include <gtest/gtest.h>

#include <set>

#include "core/card/card_state.h"
#include "remote/guard.h"
#include "remote/page_server.h"
#include "remote/page_state.h"
#include "remote/remote_options.h"
#include "remote/token.h"

namespace t6::remote {
namespace {

using Clock = Guard::Clock;
using namespace std::chrono_literals;

// Thirty-two lowercase hex digits, the shape MakeToken gives, so the guard sees a token of the
// real form.
const std::string kToken = "0123456789abcdef0123456789abcdef";
// The host and port the guard is built with; a request whose Host differs gets 421.
const std::string kBound = "127.0.0.1:8123";
const std::string kPage = "/" + kToken + "/";

struct Case {
  const char* what;
  Asked asked;
  int status;
};

TEST(RemoteGuard, EachRuleOfTheTable) {
  // Asked holds views: every text of the table lives as long as the table.
  const std::string wrong = "/" + std::string(32, 'f') + "/set";
  const std::string set = "/" + kToken + "/set";
  const std::string own = "http://" + kBound;
  const std::string secure = "https://" + kBound;
  // The token with no slash after it, which the table expects to be let through.
  const std::string bare = "/" + kToken;
  // The token plus one more digit must not pass as a prefix match.
  const std::string longer = "/" + kToken + "0/";
  const Case cases[] = {
      {"the page", {"GET", kPage, kBound, std::nullopt, "127.0.0.1"}, 0},
      {"a POST from the page", {"POST", set, kBound, own, "127.0.0.1"}, 0},
      {"no token", {"GET", "/", kBound, std::nullopt, "127.0.0.1"}, 403},
      {"the token without its slash", {"GET", bare, kBound, std::nullopt, "127.0.0.1"}, 0},
      {"a wrong token", {"POST", wrong, kBound, own, "127.0.0.1"}, 403},
      {"the token with one more digit", {"GET", longer, kBound, std::nullopt, "127.0.0.1"}, 403},
      {"the token in capitals", {"GET", "/0123456789ABCDEF0123456789ABCDEF/", kBound, std::nullopt, "127.0.0.1"}, 403},
      {"a foreign Origin", {"POST", set, kBound, "http://evil.example", "127.0.0.1"}, 403},
      {"a foreign Origin on a GET", {"GET", kPage, kBound, "http://evil.example", "127.0.0.1"}, 403},
      {"the page's Origin over https", {"POST", set, kBound, secure, "127.0.0.1"}, 403},
      {"a POST without Origin", {"POST", set, kBound, std::nullopt, "127.0.0.1"}, 403},
      {"a Host of another name", {"GET", kPage, "rebound.example:8123", std::nullopt, "127.0.0.1"}, 421},
      {"a Host of another port", {"GET", kPage, "127.0.0.1:80", std::nullopt, "127.0.0.1"}, 421},
      {"no Host", {"GET", kPage, "", std::nullopt, "127.0.0.1"}, 421},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    // A fresh guard per row, so wrong tokens counted in earlier rows cannot turn a later row into
    // 429.
    Guard guard(kToken, kBound);
    EXPECT_EQ(guard.Check(row.asked, Clock::now()).status, row.status);
  }
}

// One guard per test, fed times as offsets from start, so the test moves the guard's clock instead
// of waiting.
class WrongTokens : public testing::Test {
 protected:
  // A path with no valid token, from the given address.
  int Wrong(Clock::time_point at, std::string_view address = "192.0.2.1") {
    return guard.Check({"GET", "/nope/", kBound, std::nullopt, address}, at).status;
  }
  int Right(Clock::time_point at, std::string_view address = "192.0.2.1") {
    return guard.Check({"GET", kPage, kBound, std::nullopt, address}, at).status;
  }

  Guard guard{kToken, kBound};
  Clock::time_point start = Clock::now();
};

TEST_F(WrongTokens, TwentyInAMinuteShutTheAddressOutForAMinute) {
  // One wrong token per second, each still answered 403; the shutting out applies from the next
  // request on.
  for (int i = 0; i < kWrongTokensTaken; ++i) ASSERT_EQ(Wrong(start + i * 1s), 403) << i;
  const auto last = start + (kWrongTokensTaken - 1) * 1s;
  // The limit is per address: even the right token from this one gets 429.
  EXPECT_EQ(Right(last + 1s), 429);
  EXPECT_EQ(Right(last + 1s, "192.0.2.2"), 0) << "another address is let in";
  // The minute runs from the last wrong token: 59 seconds after it the address is still refused,
  // at 60 it is let in again.
  EXPECT_EQ(Right(last + 59s), 429);
  EXPECT_EQ(Right(last + 60s), 0);
}

// Nineteen wrong tokens at start and one at start + 60s make twenty, yet the right token passes,
// so a wrong token exactly a minute old no longer counts.
TEST_F(WrongTokens, OnlyThoseOfTheLastMinuteCount) {
  for (int i = 0; i < kWrongTokensTaken - 1; ++i) ASSERT_EQ(Wrong(start), 403);
  EXPECT_EQ(Wrong(start + 60s), 403);
  EXPECT_EQ(Right(start + 60s), 0) << "nineteen of them a minute old";
}

// Eight tokens are drawn and each is checked for form; the set holding eight shows that no two
// were alike.
TEST(RemoteToken, IsThirtyTwoLowerCaseHexDigitsAndNewEachTime) {
  std::set<std::string> tokens;
  for (int i = 0; i < 8; ++i) {
    const auto token = MakeToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(token->size(), 32u);
    tokens.insert(*token);
  }
  EXPECT_EQ(tokens.size(), 8u);
}

TEST(RemoteToken, SameOnlyWhenEveryByteAndTheLengthAgree) {
  EXPECT_TRUE(SameToken(kToken, kToken));
  EXPECT_FALSE(SameToken(kToken.substr(0, 31) + "0", kToken));
  EXPECT_FALSE(SameToken(kToken.substr(0, 31), kToken));
  EXPECT_FALSE(SameToken(kToken + "f", kToken));
  EXPECT_FALSE(SameToken("", kToken));
  // A NUL in place of the last digit keeps the length at 32; the comparison goes by the string's
  // size and bytes, not by a terminator.
  EXPECT_FALSE(SameToken(std::string(kToken.data(), 31) + std::string(1, '\0'), kToken));
}

TEST(RemoteStream, IdleAfterAnHourWithoutAChange) {
  const auto sent = std::chrono::steady_clock::now();
  // Exactly one hour after the last send counts as idle; one second short of it does not.
  EXPECT_FALSE(StreamIdle(sent, sent + 59min + 59s));
  EXPECT_TRUE(StreamIdle(sent, sent + 1h));
}

// A body is one name=value field whose name is a field the page offers and whose value is a whole
// number in that field's range. An out-of-range or negative value, trailing letters, an empty name
// or value, an unknown name, names the page does not offer such as dondge_en or texiaoIdx[0], and
// a repeated field all give nullopt.
TEST(RemotePageSetting, OnlyThePagesFieldsByCardNameInTheirRange) {
  const struct {
    const char* body;
    std::optional<std::pair<std::string, int>> setting;
  } cases[] = {
      {"micVol=3", std::pair<std::string, int>("micVol", 3)},
      {"eqTone=8", std::pair<std::string, int>("eqTone", 8)},
      {"rebvol=16", std::pair<std::string, int>("rebvol", 16)},
      {"micVol=10", std::nullopt},
      {"micVol=-1", std::nullopt},
      {"micVol=3x", std::nullopt},
      {"micVol=", std::nullopt},
      {"=3", std::nullopt},
      {"mic-volume=3", std::nullopt},
      {"dondge_en=1", std::nullopt},
      {"texiaoIdx[0]=3", std::nullopt},
      {"micVol=3&micVol=4", std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.body);
    EXPECT_EQ(PageSetting(DefaultTable(), row.body), row.setting);
  }
}

TEST(RemotePageFields, TheSlidersAreReadFromTheTable) {
  const std::string fields = FieldsJson(DefaultTable());
  // Matched as one exact string, so a change of key order or spacing in FieldsJson fails it; the
  // slider carries its range, an offset and labels in two languages.
  EXPECT_NE(fields.find(R"({"name":"eqTone","min":0,"max":8,"offset":-4,"zh":"音调","en":"Pitch"})"), std::string::npos)
      << fields;
  // The scene names come from the table too, in this order.
  EXPECT_NE(fields.find(R"("sceneNames":["Chat","Sing","MC","Misc"])"), std::string::npos) << fields;
}

TEST(RemoteOptions, AddressAndPort) {
  const struct {
    std::vector<std::string> words;
    cli::ParseResult::Kind kind;
    std::string text;
  } cases[] = {
      {{}, cli::ParseResult::Kind::kGoOn, ""},
      {{"--address", "192.168.1.20", "--port", "8080"}, cli::ParseResult::Kind::kGoOn, ""},
      {{"--address", "999.1.1.1"}, cli::ParseResult::Kind::kUsageError, "--address: an IPv4 address such as 192.168.1.20"},
      {{"--address", "::1"}, cli::ParseResult::Kind::kUsageError, "--address: an IPv4 address such as 192.168.1.20"},
      {{"--address", "0.0.0.0"}, cli::ParseResult::Kind::kUsageError, "--address: one address of this computer, not 0.0.0.0"},
      {{"--port", "65536"}, cli::ParseResult::Kind::kUsageError, "--port: a port from 0 to 65535"},
      {{"--version"}, cli::ParseResult::Kind::kAnswer, "t6remote "},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.words));
    RemoteOptions options;
    const cli::ParseResult result = ParseRemoteOptions(row.words, options);
    EXPECT_EQ(result.kind, row.kind);
    // find of an empty text gives 0, so rows expecting "" check only the kind.
    EXPECT_NE(result.text.find(row.text), std::string::npos) << result.text;
  }
}

}  // namespace
}  // namespace t6::remote
