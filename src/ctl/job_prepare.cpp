/*
 * Turns the parsed command line into a Job and checks it fully before any card is touched.
 * PrepareJob maps the command word to a kind, then hands the arguments to the parser for that
 * kind, which fills the job's value, assignments or image. Any failure leaves a message prefixed
 * with the command's name and returns no job.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>

#include "core/base/image_digest.h"
#include "core/base/trusted_digests.h"
#include "ctl/job.h"

namespace t6::ctl {

namespace {

bool ParseSwitch(const std::vector<std::string>& arguments, int& value, std::string& error) {
  if (arguments.size() == 1 && (arguments[0] == "on" || arguments[0] == "off")) {
    // on becomes 1 and off becomes 0; any other word, or any count other than one argument, is
    // refused.
    value = arguments[0] == "on" ? 1 : 0;
    return true;
  }
  error = "expected on or off";
  return false;
}

bool ParseEffect(const std::vector<std::string>& arguments, int& value, std::string& error) {
  if (arguments.size() == 1) {
    const std::string& text = arguments[0];
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number in range: 7 is taken, while 7x leaves end short of the
    // text's end and is refused, as are 0 and 37.
    if (problem == std::errc{} && end == text.data() + text.size() && value >= 1 && value <= 36) return true;
  }
  error = "expected one effect number, 1 to 36";
  return false;
}

bool ReadImage(const std::vector<std::string>& arguments, std::vector<std::uint8_t>& image, std::string& error) {
  if (arguments.size() != 1) {
    error = "expected one image file";
    return false;
  }
  const std::string& path = arguments[0];
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  // Anything that is not a regular file, such as a directory or a device, is refused before
  // reading.
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = "cannot read " + path + ": " + (fd < 0 ? std::strerror(errno) : "not a regular file");
    if (fd >= 0) close(fd);
    return false;
  }
  // One byte more than allowed is enough to tell an oversized image.
  image.resize(kMaxImageLength + 1);
  std::size_t length = 0;
  ssize_t got = 0;
  // Reads until the buffer is full, at end of file (0) or on an error (negative); short reads
  // simply loop.
  while (length < image.size() && (got = read(fd, image.data() + length, image.size() - length)) > 0) {
    length += static_cast<std::size_t>(got);
  }
  // errno is captured before close, which may change it.
  const int readError = got < 0 ? errno : 0;
  close(fd);
  image.resize(length);
  if (readError != 0) {
    error = "cannot read " + path + ": " + std::strerror(readError);
    return false;
  }
  // A file of exactly kMaxImageLength bytes passes; one that fills all kMaxImageLength + 1 bytes
  // of the buffer is too large, whatever its real size.
  if (image.empty() || image.size() > kMaxImageLength) {
    error = path + (image.empty() ? " is empty" : " is larger than " + std::to_string(kMaxImageLength) + " bytes") +
            "; a firmware image has 1 to " + std::to_string(kMaxImageLength) + " bytes";
    return false;
  }
  return true;
}

bool ParseAssignments(const std::vector<std::string>& arguments, std::vector<Assignment>& assignments,
                      std::string& error) {
  if (arguments.empty()) {
    error = "expected FIELD=VALUE...";
    return false;
  }
  for (const std::string& argument : arguments) {
    const auto assignment = ParseAssignment(argument, error);
    // Stops at the first bad assignment, leaving ParseAssignment's message in error.
    if (!assignment) return false;
    assignments.push_back(*assignment);
  }
  return true;
}

bool NoArguments(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.empty()) return true;
  error = "unexpected argument '" + arguments[0] + "'";
  return false;
}

// FILE for flash, none for update, and the flags --yes and --force in any order.
bool ParseWriteArguments(const std::vector<std::string>& arguments, Job& job, std::string& error) {
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    if (argument == "--yes") {
      job.confirmed = true;
    } else if (argument == "--force") {
      job.force = true;
    } else if (argument.starts_with("--")) {
      error = "unknown option " + argument;
      return false;
    } else {
      files.push_back(argument);
    }
  }
  if (job.kind == Job::Kind::kUpdate) return NoArguments(files, error);
  if (!ReadImage(files, job.image, error)) return false;
  job.imagePath = files[0];
  job.imageSha256 = ImageSha256(job.image);
  // Any result other than kUnlisted lets the image through; kUnlisted fails with the reason from
  // UntrustedImageReason.
  if (CheckTrustedDigest(job.imageSha256) != DigestTrust::kUnlisted) return true;
  error = UntrustedImageReason(job.imageSha256);
  return false;
}

}  // namespace

std::optional<Job> PrepareJob(const Options& options, std::string& error) {
  static const std::map<std::string, Job::Kind> kKinds = {
      {"info", Job::Kind::kInfo},   {"get", Job::Kind::kGet},         {"set", Job::Kind::kSet},
      {"mix", Job::Kind::kMix},     {"charge", Job::Kind::kCharge},   {"play", Job::Kind::kPlay},
      {"battery", Job::Kind::kBattery}, {"flash", Job::Kind::kFlash},
      {"check-update", Job::Kind::kCheckUpdate}, {"update", Job::Kind::kUpdate}, {"watch", Job::Kind::kWatch},
  };
  const auto kind = kKinds.find(options.command);
  if (kind == kKinds.end()) {
    error = "unknown command '" + options.command + "'";
    return std::nullopt;
  }
  Job job;
  job.kind = kind->second;
  const auto& arguments = options.arguments;
  bool ok = false;
  switch (job.kind) {
    case Job::Kind::kGet:
    case Job::Kind::kWatch:
      // Only the single argument --json turns JSON on; --json together with anything else falls to
      // NoArguments and is refused.
      job.json = arguments.size() == 1 && arguments[0] == "--json";
      ok = job.json || NoArguments(arguments, error);
      break;
    case Job::Kind::kSet:
      ok = ParseAssignments(arguments, job.assignments, error);
      break;
    case Job::Kind::kMix:
    case Job::Kind::kCharge:
      ok = ParseSwitch(arguments, job.value, error);
      break;
    case Job::Kind::kPlay:
      ok = ParseEffect(arguments, job.value, error);
      break;
    case Job::Kind::kFlash:
    case Job::Kind::kUpdate:
      ok = ParseWriteArguments(arguments, job, error);
      break;
    case Job::Kind::kInfo:
    case Job::Kind::kBattery:
    case Job::Kind::kCheckUpdate:
      ok = NoArguments(arguments, error);
      break;
  }
  // The command is prefixed, so an empty set reads "set: expected FIELD=VALUE...".
  if (!ok) error = options.command + ": " + error;
  return ok ? std::optional<Job>(std::move(job)) : std::nullopt;
}

}  // namespace t6::ctl
