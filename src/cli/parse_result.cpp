/*
 * Turns a ParseResult into output and an exit status: Report writes an answer to standard output
 * or a usage error, worded by UsageLine, to standard error.
 */
#include "cli/parse_result.h"

#include <cstdio>

#include "core/base/visible_text.h"

namespace t6::cli {

std::string UsageLine(std::string_view program, std::string_view command, std::string_view problem) {
  std::string who(program);
  if (!command.empty()) who += " " + std::string(command);
  // The problem goes through VisibleText, so a control byte in it cannot act on the terminal.
  return who + ": " + VisibleText(problem) + "; try '" + who + " --help'\n";
}

std::optional<int> Report(const ParseResult& result, std::string_view program) {
  switch (result.kind) {
    case ParseResult::Kind::kGoOn:
      return std::nullopt;
    case ParseResult::Kind::kAnswer:
      std::fputs(result.text.c_str(), stdout);
      return 0;
    case ParseResult::Kind::kUsageError:
      std::fputs(UsageLine(program, result.command, result.text).c_str(), stderr);
      return kUsageStatus;
  }
  // Reached only when kind holds a value that no case names.
  return kUsageStatus;
}

}  // namespace t6::cli
