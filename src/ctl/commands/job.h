#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/trace_sink.h"
#include "core/card/card_state.h"
#include "ctl/commands/options.h"
#include "ctl/text/record_text.h"

namespace t6::ctl {

// What the command line asks of the card, checked in full before the card is touched.
struct Job {
  enum class Kind {
    kInfo, kGet, kSet, kMix, kCharge, kPlay, kBattery, kFlash, kCheckUpdate, kUpdate, kWatch,
    kFields, kSave, kApply, kHelp, kToggle, kList, kProfiles,
  };
  Kind kind = Kind::kInfo;
  std::string command;  // as typed, for messages
  bool json = false;
  bool english = false;    // output names the fields by their English aliases
  bool confirmed = false;  // flash and update: --yes
  bool force = false;      // flash and update: --force, written whatever the battery says
  bool follow = false;     // watch: wait for the card to come back
  std::vector<Assignment> assignments;  // set, toggle, and apply's profile
  std::vector<std::string> addresses;   // list: cards to look at besides those found
  std::vector<AskedField> fields;       // get: the fields named, in order; none for all
  std::string path;           // save and apply: the profile's file or NAME, "-" for standard input
  std::string profileFolder;  // save and apply: the profiles' folder when `path` is a NAME of it
  int value = 0;  // mix and charge: 1 on, 0 off; play: the effect
  std::vector<std::uint8_t> image;
  std::string imagePath;
  std::string imageSha256;
};

std::optional<Job> PrepareJob(const Options& options, std::string& error);

class CardAccess;

// Runs the job on the card, held here or through the panel; returns the exit status. `timeout`
// also bounds how long the version service may stay silent.
int RunJob(const Job& job, CardAccess& card, std::chrono::seconds timeout);

// Pieces of the jobs.
void Say(const std::string& text);
// "t6ctl set: TEXT" on standard error.
void SayFor(std::string_view command, const std::string& text);
void DrawProgress(int percent);
// Every field the card reported in this link that its firmware knows, in record order.
std::vector<FieldValue> ReportedFieldValues(const CardState& state);
// get's output: the fields the job names, each under the name it was asked by, or all under the
// card's names when it names none (under their aliases with --english); as lines or JSON. A named
// field the card did not report prints nothing and fails.
int PrintSettings(const std::vector<FieldValue>& values, const Job& job);
// save: the profile of the card's values, replacing the job's file (or profile) whole.
int SaveProfile(const CardState& state, const Job& job);

// flash asks first, unless --yes (off a terminal it is refused before); nothing when the user
// said yes, else the exit status.
std::optional<int> FlashDeclined(const Job& job);

// The card's versions as the version service is asked with them, and how an image is written.
struct UpdateTarget {
  std::string hardwareVersion;
  std::string firmwareVersion;
  std::function<int(const std::vector<std::uint8_t>& image)> flash;
};
int CheckAndUpdate(const Job& job, const UpdateTarget& target, TraceSink& trace, std::chrono::seconds timeout);

}  // namespace t6::ctl
