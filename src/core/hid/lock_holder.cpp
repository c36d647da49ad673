/*
 * Finds the process that holds an flock on a file. It matches the file's device and inode against
 * the lines of /proc/locks, then names the process from /proc/PID/comm. FindCardHolder gets the
 * file's identity by fstat on an open descriptor and also drops a holder whose name could not be
 * read. FileLockHolder gets it by stat on a path.
 */
#include "core/hid/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace t6 {
namespace {

// One line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 4711 fe:01:123456 0 EOF", the file named
// by its device's major and minor number in hex and its inode in decimal. A waiter's line has
// "->" behind the number; it holds nothing.
struct LockLine {
  std::string kind;
  pid_t pid = 0;
  unsigned int major = 0;
  unsigned int minor = 0;
  unsigned long long inode = 0;
};

std::optional<LockLine> ReadLockLine(const std::string& text) {
  std::istringstream line(text);
  std::string number, mode, access;
  char colon1 = 0, colon2 = 0;
  LockLine lock;
  line >> number >> lock.kind >> mode >> access >> lock.pid >> std::hex >> lock.major >> colon1 >> lock.minor >>
      colon2 >> std::dec >> lock.inode;
  // A waiter's line shifts its fields by one, so "->" lands in `kind` and reading the pid meets a
  // word, which fails the stream. Those lines, and any line without the two colons, give nullopt.
  if (!line || colon1 != ':' || colon2 != ':') return std::nullopt;
  return lock;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string CommandName(pid_t pid) {
  std::string name = ReadWhole("/proc/" + std::to_string(pid) + "/comm");
  // comm ends in a newline, which is dropped here.
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace

std::optional<pid_t> FlockHolderIn(std::string_view locks, dev_t device, ino_t inode) {
  std::istringstream lines{std::string(locks)};
  for (std::string text; std::getline(lines, text);) {
    const std::optional<LockLine> lock = ReadLockLine(text);
    // Other lock kinds and lines without a positive pid are passed over. The first FLOCK line that
    // names the same file wins.
    if (!lock || lock->kind != "FLOCK" || lock->pid <= 0) continue;
    // For example, "fe:01:123456" matches a file on a device with major 0xfe and minor 1 and with
    // inode 123456.
    if (lock->major == ::major(device) && lock->minor == ::minor(device) && lock->inode == inode) return lock->pid;
  }
  return std::nullopt;
}

namespace {

std::optional<CardHolder> HolderOf(const struct stat& status) {
  const std::optional<pid_t> holder = FlockHolderIn(ReadWhole("/proc/locks"), status.st_dev, status.st_ino);
  if (!holder) return std::nullopt;
  return CardHolder{*holder, CommandName(*holder)};
}

}  // namespace

std::optional<CardHolder> FileLockHolder(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return HolderOf(status);
}

std::optional<CardHolder> FindCardHolder(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return std::nullopt;
  std::optional<CardHolder> holder = HolderOf(status);
  // An empty name, for example when the holder exited before comm was read, gives nullopt, so the
  // message falls back to its generic wording.
  if (!holder || holder->name.empty()) return std::nullopt;
  return holder;
}

std::string CardInUseMessage(const std::optional<CardHolder>& holder) {
  if (!holder) return "the card is in use by another program";
  return "the card is in use by PID " + std::to_string(holder->pid) + " (" + holder->name + ")";
}

}  // namespace t6
