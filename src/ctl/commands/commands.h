#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ctl/commands/job.h"
#include "ctl/commands/options.h"

namespace t6::ctl {

// One command of the command line: what it is called, what it takes and what it does.
struct CommandInfo {
  std::string_view name;
  Job::Kind kind;
  unsigned flags;  // the CommandFlag bits it takes
  std::string_view synopsis;
  std::string_view summary;
  std::string_view details;  // more for its own help; may be empty
};

std::span<const CommandInfo> Commands();
const CommandInfo* FindCommand(std::string_view name);

// The text that --version, -h/--help (before or after a command) or "help [COMMAND]" asks for;
// nothing when none was asked for, or when what was asked is wrong (then `error` says why).
std::optional<std::string> HelpText(const Options& options, std::string& error);

std::string UsageText();
std::string CommandHelp(const CommandInfo& command);
std::string VersionText();

}  // namespace t6::ctl
