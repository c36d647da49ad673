/*
 * Opens, reads and replaces files at paths that others may have placed, accepting only regular
 * files within a size bound. Reading checks the path with stat before opening, opens without
 * blocking, checks the opened descriptor again with fstat, and reads at most one byte past the
 * bound. Replacing finds the target, following a symbolic link to a regular file, writes a fresh
 * O_EXCL temporary beside it, syncs it and renames it over the target. Each refusal becomes a
 * Problem with a FileStatus and a readable reason, then goes into a FileText or an OpenedFile.
 */
#include "core/base/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <system_error>

namespace t6 {

namespace {

// A refusal on its way out: the status, the reason shown to a person, and errno where one applies.
struct Problem {
  FileStatus status;
  std::string reason;
  int error = 0;
};

std::string SystemMessage(int error) { return std::generic_category().message(error); }

std::string ModeText(mode_t mode) {
  char text[8];
  // Only the permission and special bits, as four octal digits: a directory mode of 040755 shows
  // as 0755.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// A missing folder on the way is as good as a missing file: nothing is there.
Problem SystemProblem(int error) {
  const bool absent = error == ENOENT || error == ENOTDIR;
  return {absent ? FileStatus::kAbsent : FileStatus::kSystemError, SystemMessage(error), error};
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

Problem NotRegular(mode_t mode) { return {FileStatus::kNotRegular, KindOf(mode) + ", not a regular file"}; }

Problem TooLarge(std::size_t maxBytes) {
  return {FileStatus::kTooLarge, "larger than " + std::to_string(maxBytes) + " bytes"};
}

// ENOENT and ELOOP are the errors open gives for a dangling link and for a link refused by
// O_NOFOLLOW.
const Problem kLinkToNothing{FileStatus::kLink, "a symbolic link to nothing", ENOENT};
const Problem kLinkNotFollowed{FileStatus::kLink, "a symbolic link, which is not followed", ELOOP};

std::optional<Problem> RegularProblem(const struct stat& status, std::size_t maxBytes) {
  if (!S_ISREG(status.st_mode)) return NotRegular(status.st_mode);
  // Compared as uintmax_t, so the signed size needs no sign check; a bound of SIZE_MAX accepts any
  // size.
  if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) return TooLarge(maxBytes);
  return std::nullopt;
}

// Looked at before anything is opened: opening some device nodes does something (a tape rewinds,
// a serial line hangs up), and a file's size tells an oversized one without reading it.
std::optional<Problem> PathProblem(const std::string& path, std::size_t maxBytes) {
  struct stat status {};
  // stat follows links, so a link to a regular file is judged by its target.
  if (::stat(path.c_str(), &status) == 0) return RegularProblem(status, maxBytes);
  const int error = errno;
  struct stat link {};
  // ENOENT from stat while lstat finds a link means the link leads nowhere, which is told apart
  // from plain absence.
  if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return kLinkToNothing;
  return SystemProblem(error);
}

// The path may have been replaced since it was looked at: what was opened is what counts.
std::optional<Problem> OpenedProblem(int fd, std::size_t maxBytes) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return SystemProblem(errno);
  return RegularProblem(status, maxBytes);
}

FileText TextOf(Problem problem) { return {problem.status, {}, std::move(problem.reason), problem.error}; }
OpenedFile OpenedOf(Problem problem) { return {problem.status, UniqueFd(), std::move(problem.reason), problem.error}; }

bool WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t wrote = ::write(fd, contents.data(), contents.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    contents.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// Where new contents for `path` go: the path itself when nothing or a regular file is there, the
// file a symbolic link leads to when that is a regular one. `keepMode` is the old file's mode.
std::optional<Problem> ReplaceTarget(const std::string& path, std::string& target, std::optional<mode_t>& keepMode) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return SystemProblem(errno);
    target = path;
    return std::nullopt;
  }
  if (S_ISLNK(status.st_mode)) {
    // status now holds the target's stat, so the mode kept below is the target's, not the link's.
    if (::stat(path.c_str(), &status) != 0) return errno == ENOENT ? kLinkToNothing : SystemProblem(errno);
    if (!S_ISREG(status.st_mode)) {
      return Problem{FileStatus::kNotRegular, "a symbolic link to " + NotRegular(status.st_mode).reason};
    }
    // realpath gives the final target, so the temporary is made beside it and the rename replaces
    // it while the link stays.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return SystemProblem(errno);
    target = resolved.get();
  } else if (!S_ISREG(status.st_mode)) {
    return NotRegular(status.st_mode);
  } else {
    target = path;
  }
  keepMode = status.st_mode & 07777;
  return std::nullopt;
}

// A new file beside `target` that nobody else made; invalid with `error` when none could be. A new
// file's mode comes from the kernel (0666 less the umask), as umask() itself cannot be read without
// changing it for every thread.
UniqueFd MakeTemporary(const std::string& target, std::string& temporary, std::optional<mode_t> keepMode, int& error) {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  // sizeof counts the terminating zero, so indices run from 0 to 61 over the 62 letters and
  // digits.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target + ".";
    for (int i = 0; i < 6; ++i) temporary += kLetters[pick(random)];
    // O_CREAT with O_EXCL never opens an existing name, link or not: it fails with EEXIST and a
    // new name is tried.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd fd(::open(temporary.c_str(), flags, keepMode ? 0600 : 0666));
    error = errno;
    // With a mode to keep, the file starts at 0600 and only then takes the old mode, so it is not
    // open to others before that.
    if (fd.Valid() && keepMode) ::fchmod(fd.Get(), *keepMode);
    // Only a name collision retries, up to 100 times; any other failure returns at once with its
    // errno in error.
    if (fd.Valid() || error != EEXIST) return fd;
  }
  return UniqueFd();
}

}  // namespace

FileText ReadBounded(int fd, std::size_t maxBytes) {
  constexpr std::size_t kChunk = 64 * 1024;
  FileText text;
  std::string& bytes = text.bytes;
  for (;;) {
    const std::size_t old = bytes.size();
    // Checked before each read: one byte past the bound proves the source too large without
    // reading further.
    if (old > maxBytes) return TextOf(TooLarge(maxBytes));
    // Each read asks for at most 64 KiB and never past maxBytes + 1 in total: with maxBytes 10 the
    // first read asks for 11 bytes, and getting all 11 fails the next check.
    bytes.resize(old + std::min(kChunk, maxBytes + 1 - old));
    const ssize_t got = ::read(fd, bytes.data() + old, bytes.size() - old);
    // A failed read leaves the size as it was before the read.
    bytes.resize(old + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return TextOf(SystemProblem(errno));
    if (got == 0) return text;
  }
}

FileText ReadUserFile(const std::string& path, std::size_t maxBytes) {
  if (const auto problem = PathProblem(path, maxBytes)) return TextOf(*problem);
  // O_NONBLOCK keeps a FIFO put at the path since the stat check from blocking the open; O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return TextOf(SystemProblem(errno));
  if (const auto problem = OpenedProblem(fd.Get(), maxBytes)) return TextOf(*problem);
  return ReadBounded(fd.Get(), maxBytes);
}

OpenedFile OpenLockFile(const std::string& path, int access, mode_t mode) {
  struct stat status {};
  // A missing path falls through: open then creates it.
  if (::lstat(path.c_str(), &status) == 0) {
    if (S_ISLNK(status.st_mode)) return OpenedOf(kLinkNotFollowed);
    if (!S_ISREG(status.st_mode)) return OpenedOf(NotRegular(status.st_mode));
  }
  OpenedFile opened;
  // O_NOFOLLOW still guards the open, since a link may appear after the lstat.
  opened.fd.Reset(::open(path.c_str(), access | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  if (!opened.fd.Valid()) return OpenedOf(errno == ELOOP ? kLinkNotFollowed : SystemProblem(errno));
  // SIZE_MAX accepts a lock file of any size; only its type is checked.
  if (const auto problem = OpenedProblem(opened.fd.Get(), SIZE_MAX)) return OpenedOf(*problem);
  return opened;
}

bool ReplaceUserFile(const std::string& path, std::string_view contents, std::string& reason) {
  std::string target;
  std::optional<mode_t> keepMode;
  if (const auto problem = ReplaceTarget(path, target, keepMode)) {
    reason = problem->reason;
    return false;
  }
  std::string temporary;
  int error = 0;
  UniqueFd fd = MakeTemporary(target, temporary, keepMode, error);
  if (!fd.Valid()) {
    reason = SystemMessage(error);
    return false;
  }
  // Synced before the rename, so the new contents are on disk before the name leads to them.
  bool written = WriteAll(fd.Get(), contents) && ::fsync(fd.Get()) == 0;
  error = errno;
  // The descriptor is closed before the rename.
  fd.Reset();
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (written) return true;
  ::unlink(temporary.c_str());
  reason = SystemMessage(error);
  return false;
}

FileStatus LookAtPath(const std::string& path, std::string& reason) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    Problem problem = SystemProblem(errno);
    // Absence is no refusal, so reason is left as it was.
    if (problem.status != FileStatus::kAbsent) reason = std::move(problem.reason);
    return problem.status;
  }
  if (S_ISLNK(status.st_mode)) {
    reason = kLinkNotFollowed.reason;
    return kLinkNotFollowed.status;
  }
  if (S_ISREG(status.st_mode)) return FileStatus::kOk;
  reason = NotRegular(status.st_mode).reason;
  return FileStatus::kNotRegular;
}

bool ReplaceOwnFile(const std::string& path, std::string_view contents, std::string& reason) {
  const FileStatus status = LookAtPath(path, reason);
  // A link, a file that is not regular, or a system error stops here with LookAtPath's reason.
  if (status != FileStatus::kOk && status != FileStatus::kAbsent) return false;
  return ReplaceUserFile(path, contents, reason);
}

namespace {

// The folder at `path` itself (a link not followed) when it is this user's own and its mode has
// none of the `forbidden` bits; `what` names a mode that has.
bool OwnFolderClosed(const std::string& path, mode_t forbidden, const char* what, std::string& reason) {
  // O_DIRECTORY and O_NOFOLLOW make a non-directory or a link fail to open, with ENOTDIR or ELOOP,
  // before any check.
  const UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!folder.Valid() || ::fstat(folder.Get(), &status) != 0) {
    reason = errno == ELOOP ? kLinkNotFollowed.reason : errno == ENOTDIR ? "not a directory" : SystemMessage(errno);
    return false;
  }
  if (status.st_uid != ::geteuid()) {
    reason = "owned by another user (uid " + std::to_string(status.st_uid) + ")";
    return false;
  }
  // With forbidden 077, a mode of 0750 fails because the group may read and enter; with 022, 0755
  // passes and 0775 fails.
  if ((status.st_mode & forbidden) != 0) {
    reason = std::string(what) + " (mode " + ModeText(status.st_mode) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool MakePrivateFolder(const std::string& path, std::string& reason) {
  // An existing path is accepted here and judged below; mkdir's 0700 can only be narrowed by the
  // umask.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    reason = SystemMessage(errno);
    return false;
  }
  return OwnFolderClosed(path, 077, "open to other users", reason);
}

bool FolderOnlyUserWrites(const std::string& path, std::string& reason) {
  return OwnFolderClosed(path, 022, "writable by other users", reason);
}

}  // namespace t6
