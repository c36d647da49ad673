/*
 * Queues calls from any thread under the mutex and wakes the window's thread through an eventfd
 * that the QSocketNotifier watches; each Post adds one to the eventfd's counter, and each wake-up
 * resets it and runs the queue dry.
 */
#include "panel/window/window_mailbox.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace t6::panel {

WindowMailbox::WindowMailbox(QObject* parent)
    : QObject(parent), signal_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  notifier_ = new QSocketNotifier(signal_.Get(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Deliver(); });
}

WindowMailbox::~WindowMailbox() { notifier_->setEnabled(false); }

void WindowMailbox::Post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(signal_.Get(), &one, sizeof one);
}

void WindowMailbox::Deliver() {
  std::uint64_t count = 0;
  // One read zeroes the counter for every post so far; each call runs outside the lock, so it may
  // Post again without blocking.
  [[maybe_unused]] const auto got = ::read(signal_.Get(), &count, sizeof count);
  while (true) {
    std::function<void()> call;
    {
      std::lock_guard lock(mutex_);
      if (calls_.empty()) return;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call();
  }
}

}  // namespace t6::panel
