/*
 * Runs callbacks on one thread from a poll(2) loop. PollLoop's Impl is the LoopSources that each
 * PollTimer joins on construction and leaves on destruction, while Post queues calls under the
 * mutex and bumps an eventfd. RunOnce polls the eventfd and a snapshot of the timer descriptors
 * together, runs the posted calls before any timer, and skips timers removed during that round.
 * RunUntil repeats RunOnce until a predicate holds or a deadline passes.
 */
#include "core/card/poll_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "core/base/unique_fd.h"

namespace t6 {

namespace {

// Reads the 8-byte counter of an eventfd or timerfd, which resets it to zero. Both are
// non-blocking, so on one with nothing counted the read just fails, and the result is ignored.
void Drain(int fd) {
  std::uint64_t count = 0;
  [[maybe_unused]] const auto got = read(fd, &count, sizeof count);
}

// Each timer is a source: a descriptor and what to call when it is readable. A source
// removed while a round runs is skipped for the rest of that round.
struct LoopSources {
  struct Source {
    int fd;
    std::function<void()> call;
  };

  UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::mutex mutex;
  std::deque<std::function<void()>> posted;
  std::vector<Source*> sources;

  void Remove(Source* source) { sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end()); }
  bool Present(const Source* source) const { return std::find(sources.begin(), sources.end(), source) != sources.end(); }
  void RunPosted();
};

class PollTimer final : public LoopTimer {
 public:
  PollTimer(LoopSources& loop, std::function<void()> onExpiry)
      : loop_(loop), fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    source_.fd = fd_.Get();
    source_.call = [this, onExpiry = std::move(onExpiry)] {
      Drain(fd_.Get());
      onExpiry();
    };
    loop_.sources.push_back(&source_);
  }
  // The loop must outlive the timer, because the destructor reaches loop_ to unregister source_.
  ~PollTimer() override { loop_.Remove(&source_); }

  void Start(std::chrono::milliseconds interval) override {
    // A zero it_value would disarm the timer, so the interval is at least 1 ms. For example, 1500
    // ms gives 1 s and 500000000 ns, repeated by it_interval.
    const auto ms = std::max<std::int64_t>(interval.count(), 1);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    spec.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    spec.it_interval = spec.it_value;
    timerfd_settime(fd_.Get(), 0, &spec, nullptr);
    // Clears expirations counted before the restart, so a restarted timer does not fire for an old
    // count.
    Drain(fd_.Get());
    active_ = true;
  }
  void Stop() override {
    const itimerspec none{};
    timerfd_settime(fd_.Get(), 0, &none, nullptr);
    Drain(fd_.Get());
    active_ = false;
  }
  bool Active() const override { return active_; }

 private:
  LoopSources& loop_;
  UniqueFd fd_;
  LoopSources::Source source_{};
  bool active_ = false;
};

}  // namespace

struct PollLoop::Impl : LoopSources {};

void LoopSources::RunPosted() {
  Drain(wake.Get());
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(mutex);
      if (posted.empty()) return;
      call = std::move(posted.front());
      posted.pop_front();
    }
    // Runs outside the lock, so a call may Post again. What it posts runs in this same round,
    // since the loop only ends on an empty queue.
    call();
  }
}

PollLoop::PollLoop() : impl_(std::make_unique<Impl>()) {}
PollLoop::~PollLoop() = default;

std::unique_ptr<LoopTimer> PollLoop::MakeTimer(std::function<void()> onExpiry) {
  return std::make_unique<PollTimer>(*impl_, std::move(onExpiry));
}

void PollLoop::Post(std::function<void()> call) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->posted.push_back(std::move(call));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(impl_->wake.Get(), &one, sizeof one);
}

bool PollLoop::RunOnce(std::chrono::milliseconds most) {
  std::vector<pollfd> fds{{impl_->wake.Get(), POLLIN, 0}};
  // A copy, because a callback may destroy a timer and shrink impl_->sources while this round
  // walks it; Present then skips that timer.
  const std::vector<LoopSources::Source*> sources = impl_->sources;
  for (const LoopSources::Source* source : sources) fds.push_back({source->fd, POLLIN, 0});
  // A negative wait would make poll block without limit, so it is clamped to 0.
  const int timeout = static_cast<int>(std::max<std::int64_t>(most.count(), 0));
  if (poll(fds.data(), fds.size(), timeout) <= 0) return false;
  // Posts first: they are reports that came before the timer that fired beside them.
  if (fds[0].revents != 0) impl_->RunPosted();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (fds[i + 1].revents != 0 && impl_->Present(sources[i])) sources[i]->call();
  }
  return true;
}

bool PollLoop::RunUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  while (!done()) {
    // Rounded up, so 0.4 ms left waits 1 ms instead of ending early as zero.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    RunOnce(left);
  }
  return true;
}

}  // namespace t6
