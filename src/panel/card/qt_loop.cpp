#include "panel/card/qt_loop.h"

#include <QPointer>
#include <QTimer>

namespace t6::panel {

namespace {

// The QTimer belongs to the loop's object tree, so that it goes with the loop even when the card
// keeps the handle longer.
class QtTimer final : public LoopTimer {
 public:
  QtTimer(QObject* loop, std::function<void()> onExpiry) : timer_(new QTimer(loop)) {
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(onExpiry));
  }
  ~QtTimer() override { delete timer_.data(); }

  void Start(std::chrono::milliseconds interval) override {
    if (timer_) timer_->start(interval);
  }
  void Stop() override {
    if (timer_) timer_->stop();
  }
  bool Active() const override { return timer_ && timer_->isActive(); }

 private:
  QPointer<QTimer> timer_;
};

}  // namespace

QtLoop::QtLoop(QObject* parent) : QObject(parent) {}

std::unique_ptr<LoopTimer> QtLoop::MakeTimer(std::function<void()> onExpiry) {
  return std::make_unique<QtTimer>(this, std::move(onExpiry));
}

// Safe from any thread: Qt queues the call as an event of this object, in the order posted.
void QtLoop::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

}  // namespace t6::panel
