#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace t6 {

// The process that holds an flock on the file `device`:`inode`, as `locks` (the text of
// /proc/locks) names it; nullopt when no such lock is listed.
std::optional<pid_t> FlockHolderIn(std::string_view locks, dev_t device, ino_t inode);

// The program that holds the card's lock: its process id and command name.
struct CardHolder {
  pid_t pid = 0;
  std::string name;
};

// For a program refused the card's lock on `fd`: who holds it; nullopt when the holder cannot be
// found (gone meanwhile, or in another PID namespace).
std::optional<CardHolder> FindCardHolder(int fd);

// "the card is in use by PID N (NAME)", or "the card is in use by another program" without a holder.
std::string CardInUseMessage(const std::optional<CardHolder>& holder);

// Who holds an flock on the file at `path` (followed if a link), by /proc/locks; none when no one
// does or the holder cannot be seen (in another PID namespace). Its name is empty when it cannot
// be read.
std::optional<CardHolder> FileLockHolder(const std::string& path);

}  // namespace t6
