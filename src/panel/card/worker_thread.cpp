/*
 * Start runs one job on its own thread with a fresh abort object, and Stop aborts and joins it.
 * CheckContext bundles the trace, abort and resolver URL for a job's transfers.
 */
#include "panel/card/worker_thread.h"

namespace t6::panel {

bool WorkerThread::Start(Work work) {
  if (running_.load()) return false;
  // The finished job's thread is joined before the handle is reused, because assigning over a
  // joinable std::thread ends the program.
  if (thread_.joinable()) thread_.join();
  abort_ = std::make_unique<HttpAbort>();
  // This is set before the thread exists, so Running reads true at once.
  running_.store(true);
  thread_ = std::thread([this, job = std::move(work), abort = abort_.get()] {
    job(*abort);
    running_.store(false);
  });
  return true;
}

void WorkerThread::Stop() {
  if (abort_) abort_->Abort();
  if (thread_.joinable()) thread_.join();
  running_.store(false);
}

HttpContext CheckContext(TraceSink& trace, HttpAbort& abort, const std::string& dnsOverHttpsUrl) {
  HttpContext context;
  context.trace = &trace;
  context.abort = &abort;
  context.dnsOverHttpsUrl = dnsOverHttpsUrl;
  return context;
}

}  // namespace t6::panel
