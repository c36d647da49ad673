#pragma once

#include <string>

#include "core/base/user_file.h"

namespace t6 {

// The card has one link, and a hidraw node hands every report to every program that has it open,
// so only the program that holds the card's lock may drive the link. The lock is an exclusive
// flock: the kernel drops it with the last close of the descriptor, when its holder ends or
// crashes too, so it can never go stale.

// Takes the lock on `fd` without waiting: 0 when taken, EWOULDBLOCK when another open file holds
// it, else flock's errno.
int LockCard(int fd);

// The file that stands for the virtual card at `socketPath` in the lock. It stays when the card
// goes: removed while held, it would let the next program lock a new file beside the held one.
std::string CardLockPath(const std::string& socketPath);

// Opens that file for the lock, making it when missing; a FIFO, a device node or a symbolic link
// placed there is refused, never waited on or made at the link's target. Opened read-only, so that
// a program that may not write in the socket's folder can still lock a file the card made.
OpenedFile OpenCardLockFile(const std::string& socketPath);

}  // namespace t6
