#pragma once

#include <QObject>

#include "core/card/event_loop.h"

namespace t6::panel {

// The card's event loop on Qt's: timers are QTimers, and a post is a queued call on the thread
// this object lives on. Everything it made stops with it: a timer kept longer is inert, and a post
// not run yet is dropped.
class QtLoop final : public QObject, public EventLoop {
 public:
  explicit QtLoop(QObject* parent = nullptr);

  std::unique_ptr<LoopTimer> MakeTimer(std::function<void()> onExpiry) override;
  void Post(std::function<void()> call) override;
};

}  // namespace t6::panel
