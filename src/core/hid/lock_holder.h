#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace t6 {

// The process that holds an flock on the file `device`:`inode`, as `locks` (the text of
// /proc/locks) names it; nullopt when no such lock is listed.
std::optional<pid_t> FlockHolderIn(std::string_view locks, dev_t device, ino_t inode);

struct LockHolder {
  pid_t pid = 0;
  std::string name;  // its command name; empty when it cannot be read
};

// Who holds an flock on the file at `path` (followed if a link), by /proc/locks; none when no
// one does or the holder cannot be seen (in another PID namespace).
std::optional<LockHolder> FileLockHolder(const std::string& path);

// For a program refused the card's lock on `fd`: "the card is in use by PID N (NAME)", NAME being
// the holder's command name, or "the card is in use by another program" when the holder cannot
// be found (gone meanwhile, or in another PID namespace).
std::string CardInUseMessage(int fd);

}  // namespace t6
