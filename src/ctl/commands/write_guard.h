#pragma once

#include <string>

namespace t6::ctl {

// The checks that every firmware write passes, through the panel or on the card itself.

enum class Answer { kYes, kNo, kNone };

// Asks on the terminal; kNone when input ends before an answer.
Answer Confirm(const std::string& question);

// Said on the terminal as the write starts.
void SayWriting();

// What the user hears when the card went during the write, and what to do then.
void SayWriteInterrupted(int percent);

}  // namespace t6::ctl
