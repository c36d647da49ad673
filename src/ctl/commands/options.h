#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/parse_result.h"

namespace CLI {
class App;
}

namespace t6::ctl {

enum ExitStatus : int {
  kExitDone = 0,
  kExitCardError = 1,
  kExitUsage = 2,
  kExitNoCard = 3,
  kExitTimedOut = 4,
  kExitNoService = 5,
  kExitBusy = 6,
};

// The options that only some commands take, as bits of Options::commandFlags.
enum CommandFlag : unsigned {
  kFlagNone = 0,
  kFlagJson = 1U << 0,
  kFlagEnglish = 1U << 1,
  kFlagYes = 1U << 2,
  kFlagForce = 1U << 3,
  kFlagFollow = 1U << 4,
};

struct Options {
  std::string device;  // empty: search hidraw
  int timeoutSeconds = 10;
  bool trace = false;
  unsigned commandFlags = 0;
  std::string command;
  std::vector<std::string> arguments;
};

// t6ctl's parser, filling `options`: the program's options, and each command with its own and
// its arguments.
std::unique_ptr<CLI::App> MakeParser(Options& options);

// Options stand before or after the command, as --opt VALUE or --opt=VALUE; "--" ends them and
// a lone "-" is an argument (standard input). Answers --help, --version and the help command;
// a usage error names the command it concerns.
cli::ParseResult ParseCommandLine(const std::vector<std::string>& words, Options& options);

// The option's name as typed, for a message: "--json".
const char* CommandFlagName(CommandFlag flag);

}  // namespace t6::ctl
