#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace t6 {

// A timer on an event loop: once started it fires every `interval` until stopped or started
// again; destroying it stops it.
class LoopTimer {
 public:
  virtual ~LoopTimer() = default;
  virtual void Start(std::chrono::milliseconds interval) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
};

// What a card needs of the loop that runs it. Timers call back on the loop's thread;
// Post may be called from any thread and runs its call on the loop's thread, in order.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual std::unique_ptr<LoopTimer> MakeTimer(std::function<void()> onExpiry) = 0;
  virtual void Post(std::function<void()> call) = 0;
};

}  // namespace t6
