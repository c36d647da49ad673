// How long a transfer stuck on a silent server takes to end once another thread aborts it: the
// time from Abort() to the return of the request.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "core/net/http_client.h"
#include "support/fault_server.h"

namespace {

class NullTrace final : public t6::TraceSink {
 public:
  void WriteLine(std::string_view /*line*/) override {}
};

void BM_AbortStuckTransfer(benchmark::State& state) {
  // Reads each request and then says nothing until the client goes.
  t6::test::FaultServer server({t6::test::FaultScript{{}, false, true}});
  if (!server.Valid()) return state.SkipWithError("no fault server");
  const std::string url = server.Url();
  NullTrace trace;
  for (auto _ : state) {
    t6::HttpAbort abort;
    t6::HttpContext context;
    context.trace = &trace;
    context.abort = &abort;
    context.timeLimit = std::chrono::minutes(5);
    std::atomic<std::int64_t> abortedAt{0};
    std::thread aborter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      abortedAt = std::chrono::steady_clock::now().time_since_epoch().count();
      abort.Abort();
    });
    t6::HttpClient client(t6::kHttpUserAgent, context);
    std::string reply;
    client.HttpPost(url, "json=", reply);
    const auto endedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    aborter.join();
    state.SetIterationTime(static_cast<double>(endedAt - abortedAt) / 1e9);
  }
}
BENCHMARK(BM_AbortStuckTransfer)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
