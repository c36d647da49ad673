/*
 * Owns the panel's bus connection on one worker thread and lets other threads read the panel's
 * state and make calls through it. A caller queues a Pending under mutex_ and raises the wake
 * eventfd, which the bus wait watches. Run takes each call in order, answers its promise, and
 * republishes the state whenever the panel announces a change. Each Snapshot carries a rising
 * number, so WaitPast can block until a newer one exists. Stop, called from any thread or by Run
 * once the panel leaves, fails the queued calls and raises both eventfds.
 */
#include "remote/panel_link.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace t6::remote {

namespace {

// A wait on the bus ends at a call, a stop or the panel's news; this only bounds one wait.
constexpr std::chrono::seconds kListenSlice{60};
// A call of the page's waits for the card's answer no longer than the card's own resends take.
constexpr std::chrono::seconds kCallTimeout{10};

// Makes an eventfd readable.
void Raise(const UniqueFd& event) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(event.Get(), &one, sizeof one);
}

}  // namespace

std::unique_ptr<PanelLink> PanelLink::Start(std::string& error) {
  // Nonblocking, so the read in DrainWakes returns at once when nothing was raised.
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  UniqueFd gone(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.Valid() || !gone.Valid()) {
    error = "no eventfd for the bus's thread";
    return nullptr;
  }
  std::unique_ptr<ctl::PanelBus> bus = ctl::PanelBus::Connect();
  if (!bus) {
    error = "the panel is not on the session bus";
    return nullptr;
  }
  return std::unique_ptr<PanelLink>(new PanelLink(std::move(bus), std::move(wake), std::move(gone)));
}

PanelLink::PanelLink(std::unique_ptr<ctl::PanelBus> bus, UniqueFd wake, UniqueFd gone)
    : bus_(std::move(bus)), wake_(std::move(wake)), gone_(std::move(gone)) {
  bus_->WakeOn(wake_.Get());
  snapshot_.state = bus_->State();
  // Starting at 1 lets a waiter with seen 0 get the first state at once.
  snapshot_.number = 1;
  // The thread starts last, once every member that Run touches exists.
  thread_ = std::thread([this] { Run(); });
}

PanelLink::~PanelLink() {
  Stop();
  // Run returns after the stop, but a call it has already taken is finished first.
  thread_.join();
}

void PanelLink::Stop() {
  std::deque<std::shared_ptr<Pending>> left;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    snapshot_.panelThere = false;
    ++snapshot_.number;
    // The queue is swapped out so the promises are answered outside the lock. A call that Run has
    // already taken is not in the queue and gets its answer from the bus.
    left.swap(calls_);
  }
  changed_.notify_all();
  Raise(wake_);
  Raise(gone_);
  for (const auto& call : left) call->reply.set_value({ctl::kPanelGone, "the remote is ending"});
}

Snapshot PanelLink::WaitPast(std::uint64_t seen, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return snapshot_.number > seen; });
  return snapshot_;
}

ctl::BusReply PanelLink::Call(const ctl::panel_bus::Member& method, ctl::BusArguments arguments,
                              std::chrono::milliseconds timeout) {
  // The Pending is shared with the queue: if this wait times out, it stays alive until Run or Stop
  // answers it, with no one reading the answer.
  auto call = std::make_shared<Pending>(Pending{&method, std::move(arguments), {}});
  std::future<ctl::BusReply> reply = call->reply.get_future();
  {
    const std::lock_guard lock(mutex_);
    if (stopping_ || !snapshot_.panelThere) return {ctl::kPanelGone, "the panel left the bus"};
    calls_.push_back(call);
  }
  Raise(wake_);
  if (reply.wait_for(timeout) != std::future_status::ready) return {ctl::panel_bus::kTimedOut, "no answer in time"};
  return reply.get();
}

bool PanelLink::TakeCall(std::shared_ptr<Pending>& call) {
  const std::lock_guard lock(mutex_);
  if (calls_.empty()) return false;
  call = std::move(calls_.front());
  calls_.pop_front();
  return true;
}

void PanelLink::Publish() {
  {
    const std::lock_guard lock(mutex_);
    snapshot_.state = bus_->State();
    ++snapshot_.number;
  }
  changed_.notify_all();
}

void PanelLink::DrainWakes() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(wake_.Get(), &count, sizeof count);
}

void PanelLink::Run() {
  const auto observe = [this](const ctl::PanelChange&) { Publish(); };
  const auto wake = [this] {
    const std::lock_guard lock(mutex_);
    return stopping_ || !calls_.empty();
  };
  // The first wait starts following the panel and reads its state again: what changed since
  // Start is told at once.
  bus_->WaitUntil([] { return false; }, std::chrono::milliseconds(0), observe);
  Publish();
  while (!bus_->PanelLeft()) {
    // The fd is reset before calls are taken: a call queued after this read raises it again, so
    // the next wait still wakes.
    DrainWakes();
    std::shared_ptr<Pending> call;
    if (TakeCall(call)) {
      // One call per turn, and then the loop checks again whether the panel left.
      call->reply.set_value(bus_->Call(*call->method, call->arguments, kCallTimeout, observe));
      continue;
    }
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    bus_->WaitUntil(wake, kListenSlice, observe);
  }
  // The panel left, so waiters and queued calls are told the same as after a stop.
  Stop();
}

}  // namespace t6::remote
