#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "ctl/commands/job.h"
#include "ctl/commands/options.h"

namespace t6::ctl {

// One of a command's own flags, and what it does there.
struct FlagHelp {
  CommandFlag flag = kFlagNone;
  std::string_view help;
};

// One command of the command line: what it is called, what it takes and what it does.
struct CommandInfo {
  std::string_view name;
  Job::Kind kind;
  std::string_view arguments;     // what it takes besides its flags, as its help says it; may be empty
  std::array<FlagHelp, 2> flags;  // its own flags; kFlagNone for none
  std::string_view summary;
  std::string_view details;   // more for its own help, before its flags; may be empty
  std::string_view examples;  // "example:\n  t6ctl info --json\n"
};

std::span<const CommandInfo> Commands();
const CommandInfo* FindCommand(std::string_view name);
// The CommandFlag bits it takes.
unsigned FlagsOf(const CommandInfo& command);

inline constexpr std::string_view kProgramDescription = "Drives an Oroval Ventra t6 sound card.";
// What t6ctl --help says after the options: the panel, the version service, writes, exit statuses.
std::string HelpNotes();
// What --version answers, without its newline.
std::string VersionLine();

}  // namespace t6::ctl
