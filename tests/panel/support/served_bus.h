#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace t6::test {

// A connection to the bus at `address` for a stand-in of a desktop service, served from a thread
// of its own once Serve is called, as the real service answers whatever the caller's thread is
// doing. Before Serve the connection is the caller's to set up; after it, the thread's alone.
class ServedBus {
 public:
  explicit ServedBus(const std::string& address);
  ~ServedBus();
  ServedBus(const ServedBus&) = delete;
  ServedBus& operator=(const ServedBus&) = delete;

  bool Connected() const { return bus_ != nullptr; }
  sd_bus* Get() const { return bus_; }
  void Serve();
  // Runs `work` on the serving thread, between two messages: a signal the service sends of its own.
  void Post(std::function<void(sd_bus*)> work);
  // Stops serving and closes the connection, which gives up every name it owned.
  void Close();

 private:
  void RunPosted();

  sd_bus* bus_ = nullptr;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::function<void(sd_bus*)>> posted_;
  std::thread thread_;
};

}  // namespace t6::test
