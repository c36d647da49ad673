#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ctl/options.h"
#include "ctl/record_text.h"

namespace t6::ctl {

class CardSession;

// What the command line asks of the card, checked in full before the card is touched.
struct Job {
  enum class Kind { kInfo, kGet, kSet, kMix, kCharge, kPlay, kBattery, kFlash, kCheckUpdate, kUpdate };
  Kind kind = Kind::kInfo;
  bool json = false;
  bool confirmed = false;  // update --yes
  std::vector<Assignment> assignments;
  int value = 0;  // mix and charge: 1 on, 0 off; play: the effect
  std::vector<std::uint8_t> image;
};

inline constexpr std::size_t kMaxImageLength = 98304;

std::optional<Job> PrepareJob(const Options& options, std::string& error);

// Runs the job on a session whose link is starting; returns the exit status. `timeout` also
// bounds how long the version service may stay silent.
int RunJob(const Job& job, CardSession& session, std::chrono::seconds timeout);

// Pieces of the jobs.
void Say(const std::string& text);
int FlashImage(const std::vector<std::uint8_t>& image, CardSession& session);
int CheckAndUpdate(const Job& job, CardSession& session, std::chrono::seconds timeout);

}  // namespace t6::ctl
