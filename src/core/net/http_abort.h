#pragma once

#include <atomic>
#include <mutex>
#include <vector>

namespace t6 {

// Lets another thread end the HTTP transfers of a worker at once: closing the program or losing
// the card must never wait on the network. Shared by every client the worker creates.
class HttpAbort {
 public:
  void Abort();
  bool Aborted() const { return aborted_.load(); }

  // For the client: a transfer in progress registers the handle that Abort wakes.
  void Attach(void* multiHandle);
  void Detach(void* multiHandle);

 private:
  std::atomic<bool> aborted_{false};
  std::mutex mutex_;
  std::vector<void*> active_;
};

}  // namespace t6
