#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/unique_fd.h"

namespace t6::test {

// What a hostile user or program can leave where the programs look for a file of theirs.
enum class Hostile {
  kFifo,          // an open() without O_NONBLOCK waits for a writer for ever
  kLinkToZero,    // a symbolic link to /dev/zero, which reads without end
  kDanglingLink,  // a symbolic link to a file not there, which O_CREAT would make
  kFolder,
  kDeviceNode,    // a character device like /dev/null (a link to it where mknod is not allowed)
  kSparse100MB,   // a regular file of 100 MB, taking no room on the disk
};

inline const char* HostileName(Hostile hostile) {
  switch (hostile) {
    case Hostile::kFifo: return "FIFO";
    case Hostile::kLinkToZero: return "link to /dev/zero";
    case Hostile::kDanglingLink: return "dangling link";
    case Hostile::kFolder: return "directory";
    case Hostile::kDeviceNode: return "device node";
    case Hostile::kSparse100MB: return "100 MB sparse file";
  }
  return "";
}

// Where a dangling link at `path` points: a file that the link would have a program make.
inline std::string LinkTarget(const std::string& path) { return path + ".target"; }

inline bool Place(Hostile hostile, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  switch (hostile) {
    case Hostile::kFifo: return ::mkfifo(path.c_str(), 0666) == 0;
    case Hostile::kLinkToZero: return ::symlink("/dev/zero", path.c_str()) == 0;
    case Hostile::kDanglingLink: return ::symlink(LinkTarget(path).c_str(), path.c_str()) == 0;
    case Hostile::kFolder: return ::mkdir(path.c_str(), 0755) == 0;
    case Hostile::kDeviceNode:
      return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 || ::symlink("/dev/null", path.c_str()) == 0;
    case Hostile::kSparse100MB: {
      const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
      return file.Valid() && ::ftruncate(file.Get(), 100 * 1024 * 1024) == 0;
    }
  }
  return false;
}

// What is at `path`, for telling that it stayed as it was: its kind, a link's target and what
// that is, a file's size, a device's numbers, a folder's entries.
inline std::string Describe(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "nothing";
  if (S_ISLNK(status.st_mode)) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(path, error);
    return "link to " + target.string() + " (" + Describe(target.string()) + ")";
  }
  if (S_ISFIFO(status.st_mode)) return "FIFO";
  if (S_ISCHR(status.st_mode)) {
    return "character device " + std::to_string(::major(status.st_rdev)) + ":" + std::to_string(::minor(status.st_rdev));
  }
  if (S_ISDIR(status.st_mode)) {
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path)) ++entries;
    return "directory of " + std::to_string(entries) + " entries";
  }
  if (S_ISREG(status.st_mode)) return "file of " + std::to_string(status.st_size) + " bytes";
  return "other";
}

}  // namespace t6::test
