#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t6::cli {

// The programs' conventions on `app`, kept by the subcommands made after: -h/--help and --version
// as flags that Parse answers once the whole line is known to be good; an option takes its value
// as --opt VALUE or --opt=VALUE; a flag takes none; an option of the program stands before or
// after a subcommand, of which a line names one at most; the help laid out within 80 columns.
void UseConventions(CLI::App& app);

struct ParseResult {
  enum class Kind { kGoOn, kAnswer, kUsageError };
  Kind kind = Kind::kGoOn;
  // kAnswer: the help or the version, for standard output; kUsageError: what is wrong, one line.
  std::string text;
  // kUsageError: the subcommand it concerns, whose help is offered; empty for the program's.
  std::string command;
};

// `words` is the command line without the program's name; --version answers `versionLine`. A
// usage error says what is wrong in the programs' words ("unknown option --x", "--x needs a value", "--x takes no value", "--x does
// not apply here", "unknown command 'x'", "unexpected argument 'x'"), or as a validator said it.
ParseResult Parse(CLI::App& app, std::vector<std::string> words, std::string_view versionLine);

// "PROGRAM[ COMMAND]: PROBLEM; try 'PROGRAM[ COMMAND] --help'" and its newline; the problem's
// controls and bytes that are no UTF-8 are escaped.
std::string UsageLine(std::string_view program, std::string_view command, std::string_view problem);

// Prints an answer on standard output or a usage error on standard error; the exit status (0
// or 2) then, nothing when the program goes on.
std::optional<int> Report(const ParseResult& result, std::string_view program);

// A usage error's exit status.
inline constexpr int kUsageStatus = 2;

}  // namespace t6::cli
