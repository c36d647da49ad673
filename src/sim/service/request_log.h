#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "sim/service/http_message.h"

namespace t6::service {

// Every request the server took in, whole, for the tests to look at; shared by the connections.
class RequestLog {
 public:
  void Add(Request request) {
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }

  std::vector<Request> All() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace t6::service
