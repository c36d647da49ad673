#include <unistd.h>

#include "core/base/image_digest.h"
#include "core/base/user_file.h"
#include "core/base/whole_number.h"
#include "core/card/card.h"
#include "core/profile/profile_folder.h"
#include "ctl/commands/commands.h"
#include "ctl/commands/job.h"
#include "ctl/commands/profile.h"

namespace t6::ctl {

namespace {

bool ParseSwitch(const std::vector<std::string>& arguments, int& value, std::string& error) {
  if (arguments.size() == 1 && (arguments[0] == "on" || arguments[0] == "off")) {
    value = arguments[0] == "on" ? 1 : 0;
    return true;
  }
  error = "expected on or off";
  return false;
}

bool ParseEffect(const std::vector<std::string>& arguments, int& value, std::string& error) {
  const auto effect = arguments.size() == 1 ? ParseDecimal(arguments[0], 1, kEffectCount) : std::nullopt;
  if (effect) {
    value = static_cast<int>(*effect);
    return true;
  }
  error = "expected one effect number, 1 to " + std::to_string(kEffectCount);
  return false;
}

bool ReadImage(const std::vector<std::string>& arguments, std::vector<std::uint8_t>& image, std::string& error) {
  if (arguments.size() != 1) {
    error = "expected one image file";
    return false;
  }
  const std::string& path = arguments[0];
  const FileText read = ReadUserFile(path, kMaxImageBytes);
  const std::string bounds = "; a firmware image has 1 to " + std::to_string(kMaxImageBytes) + " bytes";
  if (read.status == FileStatus::kTooLarge) {
    error = path + " is larger than " + std::to_string(kMaxImageBytes) + " bytes" + bounds;
    return false;
  }
  if (read.status != FileStatus::kOk) {
    error = "cannot read " + path + ": " + read.reason;
    return false;
  }
  // The bound of the read kept out a larger image: what the Card refuses besides is an empty one.
  if (!Card::CheckImageSize(read.bytes.size()).Ok()) {
    error = path + " is empty" + bounds;
    return false;
  }
  image.assign(read.bytes.begin(), read.bytes.end());
  return true;
}

// set's FIELD=VALUE... or toggle's FIELD...; a field changed twice in one command is a mistake.
bool ParseAssignments(const std::vector<std::string>& arguments, bool flips, std::vector<Assignment>& assignments,
                      std::string& error) {
  if (arguments.empty()) {
    error = flips ? "expected FIELD..." : "expected FIELD=VALUE...";
    return false;
  }
  for (const std::string& argument : arguments) {
    const auto assignment = flips ? ParseFlip(argument, error) : ParseAssignment(argument, error);
    if (!assignment) return false;
    if (NamedTwice(assignments, *assignment)) {
      error = assignment->typed + " is given twice: change each field once";
      return false;
    }
    assignments.push_back(*assignment);
  }
  return true;
}

bool NoArguments(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.empty()) return true;
  error = "unexpected argument '" + arguments[0] + "'";
  return false;
}

// FILE for flash, none for update; --yes and --force are taken by the option parser.
bool ParseWriteArguments(const std::vector<std::string>& arguments, Job& job, std::string& error) {
  if (job.kind == Job::Kind::kUpdate) return NoArguments(arguments, error);
  if (!ReadImage(arguments, job.image, error)) return false;
  job.imagePath = arguments[0];
  job.imageSha256 = ImageSha256(job.image);
  // The Card judges the image again as it writes; refused here, a script learns so before any
  // card is looked for. ReadImage has kept out an image of a size the Card refuses.
  CardOutcome checked = Card::CheckImage(job.image);
  if (checked.Ok()) return true;
  error = std::move(checked.text);
  return false;
}

// A firmware write is confirmed at a terminal or by --yes: a script that did not say --yes never
// writes, and learns so from its exit status.
bool OnATerminalOrTold(const Job& job, std::string& error) {
  if (job.confirmed || isatty(STDIN_FILENO) != 0) return true;
  error = "not on a terminal: add --yes to write firmware";
  return false;
}

bool ParseFieldNames(const std::vector<std::string>& arguments, std::vector<AskedField>& fields, std::string& error) {
  for (const std::string& name : arguments) {
    auto field = ParseAskedField(name, error);
    if (!field) return false;
    fields.push_back(std::move(*field));
  }
  return true;
}

bool OneFile(const std::vector<std::string>& arguments, std::string& path, std::string& error) {
  if (arguments.size() != 1 || arguments[0].empty()) {
    error = "expected one file";
    return false;
  }
  path = arguments[0];
  return true;
}

// save's and apply's FILE, "-" or NAME; a NAME is checked before the card is looked for. apply
// takes every NAME that profiles lists; save makes only one that shows as it is.
bool OneProfile(const std::vector<std::string>& arguments, Job& job, std::string& error) {
  if (!OneFile(arguments, job.path, error)) return false;
  if (!NamesAProfile(job.path)) return true;
  std::string reason;
  const bool saving = job.kind == Job::Kind::kSave;
  if (!(saving ? CheckProfileName(job.path, reason) : CheckExistingProfileName(job.path, reason))) {
    error = "bad profile name '" + job.path + "': " + reason;
    return false;
  }
  return ProfileFolderOrError(job.profileFolder, error);
}

bool ReadProfile(const std::vector<std::string>& arguments, Job& job, std::string& error) {
  std::string text;
  if (!OneProfile(arguments, job, error)) return false;
  const bool read = job.profileFolder.empty() ? ReadProfileSource(job.path, text, error)
                                              : ReadNamedProfile(job.profileFolder, job.path, text, error);
  if (!read) return false;
  auto assignments = ParseProfile(text, error);
  if (!assignments) return false;
  job.assignments = std::move(*assignments);
  return true;
}

bool ParseArguments(const std::vector<std::string>& arguments, Job& job, std::string& error) {
  switch (job.kind) {
    case Job::Kind::kGet:
      return ParseFieldNames(arguments, job.fields, error);
    case Job::Kind::kSet:
    case Job::Kind::kToggle:
      return ParseAssignments(arguments, job.kind == Job::Kind::kToggle, job.assignments, error);
    case Job::Kind::kList:
      job.addresses = arguments;
      return true;
    case Job::Kind::kMix:
    case Job::Kind::kCharge:
      return ParseSwitch(arguments, job.value, error);
    case Job::Kind::kPlay:
      return ParseEffect(arguments, job.value, error);
    case Job::Kind::kFlash:
    case Job::Kind::kUpdate:
      return OnATerminalOrTold(job, error) && ParseWriteArguments(arguments, job, error);
    case Job::Kind::kSave:
      return OneProfile(arguments, job, error);
    case Job::Kind::kApply:
      return ReadProfile(arguments, job, error);
    case Job::Kind::kHelp:
      return true;  // answered as the command line is read
    case Job::Kind::kInfo:
    case Job::Kind::kBattery:
    case Job::Kind::kCheckUpdate:
    case Job::Kind::kWatch:
    case Job::Kind::kFields:
    case Job::Kind::kProfiles:
      return NoArguments(arguments, error);
  }
  return false;
}

}  // namespace

std::optional<Job> PrepareJob(const Options& options, std::string& error) {
  const CommandInfo* command = FindCommand(options.command);
  if (command == nullptr) {
    error = "unknown command '" + options.command + "'";
    return std::nullopt;
  }
  Job job;
  job.kind = command->kind;
  job.json = (options.commandFlags & kFlagJson) != 0;
  job.english = (options.commandFlags & kFlagEnglish) != 0;
  job.confirmed = (options.commandFlags & kFlagYes) != 0;
  job.force = (options.commandFlags & kFlagForce) != 0;
  job.follow = (options.commandFlags & kFlagFollow) != 0;
  job.command = options.command;
  if (!ParseArguments(options.arguments, job, error)) return std::nullopt;
  return job;
}

}  // namespace t6::ctl
