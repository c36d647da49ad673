/*
 * Checks UseConventions, Parse and UsageLine against a small CLI11 program built the same way as
 * the real ones. The program has one root option, one grouped flag and two subcommands, each with
 * options of its own. Each DemoProgram binds its options to its own members, so every parse starts
 * from a new one. The tests cover four things: the kind and text of each parse result, where
 * options may stand and how they take values, the help text's layout within eighty columns, and
 * the escaping of control characters in a usage error.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/command_line.h"
#include "cli/number_validators.h"

namespace t6::cli {
namespace {

// A program of the programs' shape: an option of its own, and two commands with theirs.
struct DemoProgram {
  // The second argument is the program name that the help uses after "usage:", and the first is
  // the description that follows it after a blank line.
  CLI::App app{"Counts words, to try the conventions on.", "demo"};
  unsigned count = 1;
  bool yes = false;
  bool json = false;
  std::vector<std::string> words;
  CLI::App* take = nullptr;

  DemoProgram() {
    UseConventions(app);
    // The description is long so that the help must wrap it, which TheHelpFitsEightyColumns
    // checks. NumberIn refuses "11", "0x" and "-1" with the given message, but reads "0x0a" and
    // "010" both as 10.
    app.add_option("--count", count, "how many times; a long description that runs past the width of a terminal "
                                      "so that it has to be wrapped under where the descriptions start")
        ->transform(NumberIn(1, 10, [](const std::string& value) { return "bad --count '" + value + "': 1 to 10"; }));
    // The group name makes the help show --slowly under a "pace:" heading of its own, apart from
    // the other options.
    app.add_flag("--slowly")->description("takes its time")->group("pace");
    take = app.add_subcommand("take", "takes words");
    take->add_flag("--yes", yes, "without asking");
    // The type name "WORD" gives the take usage line its "WORD..." placeholder.
    take->add_option("words", words, "a word")->type_name("WORD");
    // --json is bound only under "show", so "take --json" is refused with command set to "take".
    app.add_subcommand("show", "shows them")->add_flag("--json", json, "as JSON");
  }
};

// For an answer, text is only the expected start of the result; for a usage error, it is the whole
// message. An empty command means the error was found at the root.
struct Case {
  std::vector<std::string> words;
  ParseResult::Kind kind;
  std::string text;  // the start of the answer, or the usage error
  std::string command;
};

TEST(CliConventions, CommandLinesAreAnsweredOrRefusedInTheProgramsWords) {
  using Kind = ParseResult::Kind;
  // The order of checks matters here. An unknown option wins over -h, an unknown command wins over
  // --help, and --version is still answered after a positional word.
  const Case cases[] = {
      {{"take"}, Kind::kGoOn, "", ""},
      {{"--help"}, Kind::kAnswer, "usage: demo [--count UINT] [--slowly]\n\nCounts words", ""},
      {{"take", "-h"}, Kind::kAnswer, "usage: demo take [--yes] WORD...\n\ntakes words", ""},
      {{"take", "x", "--version"}, Kind::kAnswer, "demo 1.2\n", ""},
      {{}, Kind::kGoOn, "", ""},
      {{"--bogus", "take"}, Kind::kUsageError, "unknown option --bogus", ""},
      {{"take", "--bogus=1"}, Kind::kUsageError, "unknown option --bogus", ""},
      {{"-x", "take"}, Kind::kUsageError, "unknown option -x", ""},
      {{"-h", "--bogus"}, Kind::kUsageError, "unknown option --bogus", ""},
      {{"take", "--json"}, Kind::kUsageError, "--json does not apply here", "take"},
      {{"take", "--count"}, Kind::kUsageError, "--count needs a value", ""},
      {{"--count=", "take"}, Kind::kUsageError, "--count needs a value", ""},
      {{"take", "--yes="}, Kind::kUsageError, "--yes takes no value", ""},
      {{"--count=11", "take"}, Kind::kUsageError, "bad --count '11': 1 to 10", ""},
      {{"--count", "0x", "take"}, Kind::kUsageError, "bad --count '0x': 1 to 10", ""},
      {{"--count", "-1", "take"}, Kind::kUsageError, "bad --count '-1': 1 to 10", ""},
      {{"take", "--yes=1"}, Kind::kUsageError, "--yes takes no value", ""},
      {{"dance"}, Kind::kUsageError, "unknown command 'dance'", ""},
      {{"dance", "--help"}, Kind::kUsageError, "unknown command 'dance'", ""},
      {{"show", "extra"}, Kind::kUsageError, "unexpected argument 'extra'", "show"},
  };
  for (const Case& one : cases) {
    // A new program is built for each case, so no earlier case's values or parse state carry over.
    DemoProgram demo;
    const ParseResult result = Parse(demo.app, one.words, "demo 1.2");
    const std::string shown = testing::PrintToString(one.words);
    EXPECT_EQ(result.kind, one.kind) << shown << ": " << result.text;
    EXPECT_TRUE(result.text.starts_with(one.text)) << shown << ": " << result.text;
    if (one.kind == Kind::kUsageError) {
      EXPECT_EQ(result.text, one.text) << shown;
    }
    EXPECT_EQ(result.command, one.command) << shown;
  }
}

TEST(CliConventions, OptionsTakeTheirValueEitherWayBeforeOrAfterTheCommand) {
  // "010" must give ten, not octal eight, and "0x0a" is read as hex ten.
  const std::pair<std::vector<std::string>, unsigned> counted[] = {
      {{"--count", "3", "take"}, 3}, {{"--count=3", "take"}, 3},     {{"take", "--count", "3"}, 3},
      {{"take", "--count=0x0a"}, 10}, {{"--count", "010", "take"}, 10},
  };
  for (const auto& [words, count] : counted) {
    DemoProgram demo;
    ASSERT_EQ(Parse(demo.app, words, "").kind, ParseResult::Kind::kGoOn) << testing::PrintToString(words);
    EXPECT_EQ(demo.count, count) << testing::PrintToString(words);
  }
  DemoProgram demo;
  // A lone "-" counts as a word. The root's --count is still taken after the subcommand and among
  // its words.
  ASSERT_EQ(Parse(demo.app, {"take", "a", "--yes", "-", "--count=2", "b"}, "").kind, ParseResult::Kind::kGoOn);
  EXPECT_EQ(demo.words, (std::vector<std::string>{"a", "-", "b"}));
  EXPECT_TRUE(demo.yes);
  EXPECT_EQ(demo.count, 2u);

  DemoProgram ended;
  // The "take" after "--" still selects the command, but "--yes" and "-" become its words.
  // --count, given twice, keeps the value 4.
  ASSERT_EQ(Parse(ended.app, {"--count=3", "--count", "4", "--", "take", "--yes", "-"}, "").kind, ParseResult::Kind::kGoOn);
  EXPECT_EQ(ended.words, (std::vector<std::string>{"--yes", "-"})) << "-- ends the options, before the command too";
  EXPECT_FALSE(ended.yes);
  EXPECT_EQ(ended.count, 4u) << "an option given again takes its last value";
}

TEST(CliConventions, TheHelpFitsEightyColumnsAndKeepsEveryWord) {
  DemoProgram demo;
  const std::string help = Parse(demo.app, {"--help"}, "").text;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(help.find("\n      "), std::string::npos) << "the long description goes on under itself:\n" << help;
  EXPECT_NE(help.find("descriptions start"), std::string::npos) << help;
  EXPECT_NE(help.find("\n\npace:\n  --slowly "), std::string::npos) << "a group of its own, under its name:\n" << help;
  EXPECT_LT(help.find("--count"), help.find("-h, --help")) << "the program's own options first";
}

TEST(CliConventions, AUsageErrorIsOneLineOfVisibleText) {
  EXPECT_EQ(UsageLine("demo", "", "unknown option --x"), "demo: unknown option --x; try 'demo --help'\n");
  // The escape character and the newline come out as \x1b and \x0a, so the message stays one
  // visible line.
  EXPECT_EQ(UsageLine("demo", "take", "bad '\x1b[2J'\n"), "demo take: bad '\\x1b[2J'\\x0a; try 'demo take --help'\n");
}

}  // namespace
}  // namespace t6::cli
