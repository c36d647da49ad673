#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "core/base/unique_fd.h"

namespace t6::cardsim {

// The card's SOCK_SEQPACKET socket file: bound at a path, and removed from it again on
// destruction unless something else has taken the path meanwhile.
class ListeningSocket {
 public:
  // Replaces a socket file left at `path`, but nothing else; nullptr with `error` on failure.
  // Binding takes a second name for a moment, `path` with "~" behind it.
  static std::unique_ptr<ListeningSocket> Open(const std::string& path, std::string& error);
  ~ListeningSocket();
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;

  int Fd() const { return fd_.Get(); }
  // The next waiting connection, non-blocking; invalid when none waits.
  UniqueFd Accept() const;

 private:
  ListeningSocket(UniqueFd fd, std::string path, dev_t device, ino_t inode);

  UniqueFd fd_;
  std::string path_;
  dev_t device_;  // which file the bind made, to remove only that one
  ino_t inode_;
};

}  // namespace t6::cardsim
