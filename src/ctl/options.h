/*
 * Declares the command-line options, the process exit statuses and the parser that fills Options
 * from the given words, with an error string beside it for the parser to write into.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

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

struct Options {
  std::string device;  // empty: search hidraw
  int timeoutSeconds = 10;
  bool trace = false;
  bool help = false;
  bool version = false;
  std::string command;
  std::vector<std::string> arguments;
};

std::optional<Options> ParseOptions(const std::vector<std::string>& words, std::string& error);
const char* UsageText();

}  // namespace t6::ctl
