#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/base/unique_fd.h"

namespace t6::service {

// Every wait of the server also watches one stop descriptor, an eventfd that becomes readable
// once and stays so: raising it ends all waits at once, however long they were meant to be.
UniqueFd MakeStopFd();
void RaiseStop(int stopFd);

enum class Ready { kReady, kStopped, kTimedOut, kFailed };

// Until `fd` is ready for `events` (ignored when `fd` is negative), `stopFd` is raised, or
// `timeoutMs` has passed (-1: no limit). A stop wins over readiness.
Ready WaitFor(int fd, short events, int stopFd, int timeoutMs);

// Appends what arrives next on the non-blocking `fd` to `buffer`; false at the connection's
// end, on a stop, on an error, or when nothing came within `timeoutMs`.
bool ReceiveSome(int fd, int stopFd, int timeoutMs, std::string& buffer);

// All of `bytes` on the non-blocking `fd`; false when the peer went or a stop came first.
bool SendAll(int fd, int stopFd, std::string_view bytes);

// false when a stop came before `time` had passed.
bool Pause(int stopFd, std::chrono::milliseconds time);

}  // namespace t6::service
