#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/unique_fd.h"

namespace t6 {

// Files that a user or another program can place where the programs look: lock files, trusted
// lists, profiles, the settings file, firmware images, save targets. What is there may be a FIFO
// (an open() that waits for a writer for ever), a device node (/dev/zero reads without end), a
// directory, a symbolic link to any of them or to nowhere, or a file far larger than any the
// programs write. Each is opened without waiting, taken only as a regular file and read no further
// than its bound; each refusal says why in words a person can read.

enum class FileStatus {
  kOk,
  kAbsent,       // nothing at the path
  kLink,         // a symbolic link where none is followed, or one that leads nowhere
  kNotRegular,   // a directory, a FIFO, a device node or a socket (or a link to one)
  kTooLarge,     // over the bound
  kSystemError,  // the system refused: `error` says why
};

// The bytes of a file, or why there are none.
struct FileText {
  FileStatus status = FileStatus::kOk;
  std::string bytes;
  std::string reason;  // not for kOk: "a FIFO, not a regular file", "larger than 1048576 bytes", ...
  int error = 0;       // errno, for kSystemError and kAbsent
};

// An open file, or why there is none.
struct OpenedFile {
  FileStatus status = FileStatus::kOk;
  UniqueFd fd;
  std::string reason;
  int error = 0;
};

// The whole file at `path` when it is (or a symbolic link leads to) a regular file of at most
// `maxBytes` bytes.
FileText ReadUserFile(const std::string& path, std::size_t maxBytes);

// At most `maxBytes` bytes of an open descriptor, such as standard input, until its end; kTooLarge
// when there are more.
FileText ReadBounded(int fd, std::size_t maxBytes);

// Opens, making it with `mode` when missing, the lock file at `path`: never through a symbolic
// link, whose target would be made or locked instead, and only a regular file. `access` is
// O_RDONLY or O_RDWR.
OpenedFile OpenLockFile(const std::string& path, int access, mode_t mode);

// Replaces the regular file at `path` with `contents` whole or not at all (a file in the same
// folder renamed over it), keeping its mode; a new file gets 0666 less the umask. A symbolic link
// to a regular file has its target replaced and stays. Anything else at `path` is left as it is
// and refused; `reason` says why.
bool ReplaceUserFile(const std::string& path, std::string_view contents, std::string& reason);

// What is at `path` itself, a symbolic link not followed: kOk for a regular file, kAbsent,
// kLink, kNotRegular or kSystemError, with `reason` for all but kOk and kAbsent.
FileStatus LookAtPath(const std::string& path, std::string& reason);

// As ReplaceUserFile, but a symbolic link at `path` is refused as well: for a file that only this
// program writes under a name of its own, which a link there was never made to reach.
bool ReplaceOwnFile(const std::string& path, std::string_view contents, std::string& reason);

// The folder at `path`, made 0700 when missing, for files no other user may place or take: false,
// with `reason`, unless it is a directory of this user's own that no one else may enter.
bool MakePrivateFolder(const std::string& path, std::string& reason);

// Whether `path` itself (a symbolic link not followed) is a directory of this user's own that no
// one else may write into: a folder where no other user can place a file, or a link at a file's
// name, for the user's next write to go through. False with `reason` otherwise.
bool FolderOnlyUserWrites(const std::string& path, std::string& reason);

}  // namespace t6
