#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/base/trace_sink.h"
#include "core/net/http_abort.h"
#include "core/net/http_client.h"

namespace t6::panel {

// One background job at a time (a version check): Start does nothing while the job runs, and
// Stop ends its transfers at once and joins it, so closing the panel or losing the card never
// waits on the network and nothing outlives what it uses.
class WorkerThread {
 public:
  using Work = std::function<void(HttpAbort& abort)>;

  WorkerThread() = default;
  ~WorkerThread() { Stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // False when the previous job is still running.
  bool Start(Work work);
  void Stop();
  bool Running() const { return running_.load(); }

 private:
  std::atomic<bool> running_{false};
  std::unique_ptr<HttpAbort> abort_;
  std::thread thread_;
};

// The transfers of a job: traced to `trace`, ended by `abort`, names looked up over
// `dnsOverHttpsUrl` (empty: the system's resolver).
HttpContext CheckContext(TraceSink& trace, HttpAbort& abort, const std::string& dnsOverHttpsUrl);

}  // namespace t6::panel
