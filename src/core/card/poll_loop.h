#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/card/event_loop.h"

namespace t6 {

// An event loop on poll(2) for a program without one of its own: timers are timerfds, posts
// wake it through an eventfd. Run it on one thread; Post may come from any.
class PollLoop final : public EventLoop {
 public:
  PollLoop();
  ~PollLoop() override;
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  std::unique_ptr<LoopTimer> MakeTimer(std::function<void()> onExpiry) override;
  void Post(std::function<void()> call) override;

  // Waits at most `most` for something to do and does all that is due; false when nothing was.
  bool RunOnce(std::chrono::milliseconds most);
  // Runs until `done` holds (true) or `deadline` passed (false).
  bool RunUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace t6
