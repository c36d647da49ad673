/*
 * Wraps one sd-bus connection. It is set up on the caller's thread; Serve then hands it to a
 * thread that runs posted work, processes messages and waits briefly when idle, until Close sets
 * stop_ and joins. The posted queue is the only state shared under the mutex.
 */
#include "panel/support/served_bus.h"

namespace t6::test {

namespace {

constexpr std::uint64_t kWaitUs = 20'000;

}  // namespace

ServedBus::ServedBus(const std::string& address) {
  // If any setup step fails, bus_ ends up null, so Connected reports false.
  if (sd_bus_new(&bus_) < 0) return;
  if (sd_bus_set_address(bus_, address.c_str()) >= 0 && sd_bus_set_bus_client(bus_, 1) >= 0 &&
      sd_bus_negotiate_fds(bus_, 1) >= 0 && sd_bus_start(bus_) >= 0) {
    return;
  }
  sd_bus_unref(bus_);
  bus_ = nullptr;
}

ServedBus::~ServedBus() { Close(); }

void ServedBus::Serve() {
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      RunPosted();
      const int result = sd_bus_process(bus_, nullptr);
      if (result < 0) return;
      // A result of 0 means nothing is pending. The wait is capped at 20 ms (20'000 µs), so stop_
      // and posted work are checked at least that often.
      if (result == 0) sd_bus_wait(bus_, kWaitUs);
    }
  });
}

void ServedBus::Post(std::function<void(sd_bus*)> work) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(work));
}

void ServedBus::RunPosted() {
  std::vector<std::function<void(sd_bus*)>> work;
  {
    std::lock_guard lock(mutex_);
    // Swapping the queue out and running it outside the lock lets work post more work without
    // deadlocking.
    work.swap(posted_);
  }
  for (const auto& one : work) one(bus_);
}

void ServedBus::Close() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  sd_bus_flush_close_unref(bus_);
  bus_ = nullptr;
}

}  // namespace t6::test
