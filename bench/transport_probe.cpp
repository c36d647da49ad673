// Measures the host side over a real transport: the round trip of one command (the stereo-mix
// switch, written and acknowledged) and how often the reader thread wakes while the card is idle.
// Run by bench/transport.sh against t6card-sim; not a test.

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/card/card.h"
#include "core/card/poll_loop.h"

namespace {

class SilentTrace final : public t6::TraceSink {
 public:
  void WriteLine(std::string_view) override {}
};

// Ignores every card change and error; the probe learns what it needs from card.State() and the
// SetMix callback instead.
class Unheard final : public t6::CardListener {
 public:
  void OnCardChanged(const t6::CardState&, const t6::CardChanges&) override {}
  void OnCardError(std::string_view) override {}
};

// Context switches of the reader thread so far: each one is a wake-up.
long ReaderWakeUps() {
  // Finds the reader by its thread name among this process's threads and returns its
  // voluntary_ctxt_switches count; it stays -1 when the folder cannot be opened or no thread has
  // that name.
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  long wakeUps = -1;
  while (dirent* entry = readdir(tasks)) {
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    std::string name;
    std::getline(std::ifstream(task + "/comm"), name);
    if (name != "t6-reader") continue;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:")) wakeUps = std::stol(line.substr(line.find(':') + 1));
    }
  }
  closedir(tasks);
  return wakeUps;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  // The index is fraction times the count, capped at the last element: with 1000 samples, 0.99
  // picks index 990 and 0.5 picks index 500. The vector arrives by value, so sorting leaves the
  // caller's copy in recording order.
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: t6_transport_probe ADDRESS [ROUND_TRIPS] [IDLE_SECONDS]\n");
    return 2;
  }
  const int roundTrips = argc > 2 ? std::stoi(argv[2]) : 1000;
  const int idleSeconds = argc > 3 ? std::stoi(argv[3]) : 10;
  SilentTrace trace;
  Unheard listener;
  t6::PollLoop loop;
  t6::Card card(loop, listener, trace);
  // Each call makes a fresh ten-second deadline, so every wait below gets its own limit.
  const auto within = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(10); };
  // Exit codes: 2 for usage, 3 when the card does not open, 4 when a wait runs out.
  if (card.Open(argv[1], t6::kStartModeAtStartup).status != t6::OpenStatus::kOpened) return 3;
  // Timing starts only once the card has received some records, so the first commands do not
  // overlap the card's start-up.
  if (!loop.RunUntil([&] { return card.State().received != t6::RecordSet{}; }, within())) return 4;

  std::vector<double> micros;
  for (int i = 0; i < roundTrips; ++i) {
    const auto start = std::chrono::steady_clock::now();
    bool done = false;
    // Alternates the switch, off for even i and on for odd i; the callback only marks that the
    // command finished.
    card.SetMix(i % 2 != 0, [&done](const t6::CardOutcome&) { done = true; });
    if (!loop.RunUntil([&done] { return done; }, within())) return 4;
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("round trip of one command over %s: median %.1f us, p99 %.1f us (%d commands)\n", argv[1],
              Percentile(micros, 0.5), Percentile(micros, 0.99), roundTrips);

  const long before = ReaderWakeUps();
  const auto idleEnd = std::chrono::steady_clock::now() + std::chrono::seconds(idleSeconds);
  // The predicate is never true, so the loop serves events until idleEnd.
  loop.RunUntil([] { return false; }, idleEnd);
  const long after = ReaderWakeUps();
  std::printf("reader wake-ups with an idle card: %ld in %d s (%.2f per second)\n", after - before, idleSeconds,
              static_cast<double>(after - before) / idleSeconds);
  return 0;
}
