#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace t6::cli {

// What reading a command line came to; kept apart from CLI11's headers, which are heavy to compile.
struct ParseResult {
  enum class Kind { kGoOn, kAnswer, kUsageError };
  Kind kind = Kind::kGoOn;
  // kAnswer: the help or the version, for standard output; kUsageError: what is wrong, one line.
  std::string text;
  // kUsageError: the subcommand it concerns, whose help is offered; empty for the program's.
  std::string command;
};

// "PROGRAM[ COMMAND]: PROBLEM; try 'PROGRAM[ COMMAND] --help'" and its newline; the problem's
// controls and bytes that are no UTF-8 are escaped.
std::string UsageLine(std::string_view program, std::string_view command, std::string_view problem);

// Prints an answer on standard output or a usage error on standard error; the exit status (0
// or 2) then, nothing when the program goes on.
std::optional<int> Report(const ParseResult& result, std::string_view program);

// A usage error's exit status.
inline constexpr int kUsageStatus = 2;

}  // namespace t6::cli
