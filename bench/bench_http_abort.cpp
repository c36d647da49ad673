// How long a transfer stuck on a silent server takes to end once another thread aborts it: the
// time from Abort() to the return of the request.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "core/net/http_client.h"
#include "sim/service/http_server.h"

namespace {

class NullTrace final : public t6::TraceSink {
 public:
  void WriteLine(std::string_view /*line*/) override {}
};

void BM_AbortStuckTransfer(benchmark::State& state) {
  std::string error;
  const auto server = t6::service::HttpServer::Start(
      0,
      [](const t6::service::Request&) {
        t6::service::Response response;
        response.silent = true;
        return response;
      },
      error);
  if (!server) return state.SkipWithError(error.c_str());
  const std::string url = "http://127.0.0.1:" + std::to_string(server->Port()) + "/admin/appios";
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
    t6::CHttpClient client(t6::kHttpUserAgent, context);
    std::string reply;
    client.HttpPost(url, "json=", reply);
    const auto endedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    aborter.join();
    state.SetIterationTime(static_cast<double>(endedAt - abortedAt) / 1e9);
  }
}
BENCHMARK(BM_AbortStuckTransfer)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
