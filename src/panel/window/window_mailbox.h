#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

#include "core/base/unique_fd.h"

class QSocketNotifier;

namespace t6::panel {

// Carries calls from the reader and the version checks over to the window's thread, in the
// order they were posted. The hand-over is a plain mutex and an eventfd that the window's event
// loop watches, so every copy a call carries is visibly handed from one thread to the other.
class WindowMailbox final : public QObject {
  Q_OBJECT

 public:
  explicit WindowMailbox(QObject* parent = nullptr);
  ~WindowMailbox() override;

  // From any thread.
  void Post(std::function<void()> call);
  // Runs what has been posted; the event loop does this by itself.
  void Deliver();

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
  UniqueFd signal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace t6::panel
