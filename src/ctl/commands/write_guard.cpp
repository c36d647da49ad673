/*
 * Handles the terminal side of a firmware write: a yes/no question read from standard input, a
 * warning as writing begins, and the message for a write cut short.
 */
#include "ctl/commands/write_guard.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "ctl/commands/job.h"

namespace t6::ctl {

Answer Confirm(const std::string& question) {
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return Answer::kNone;
  // Only y, Y or yes agree; anything else, an empty line included, is kNo.
  return answer == "y" || answer == "Y" || answer == "yes" ? Answer::kYes : Answer::kNo;
}

void SayWriting() {
  if (isatty(STDERR_FILENO) != 0) Say("writing the firmware: do not unplug the card");
}

void SayWriteInterrupted(int percent) {
  Say("the card was removed while writing the firmware (" + std::to_string(percent) +
      "%): plug it in again and write the image again");
}

}  // namespace t6::ctl
