#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/hid/hid_device.h"
#include "core/link/mfi.h"

namespace t6::ctl {

enum class SessionEnd { kDone, kTimedOut, kCardGone, kCardError };

// The engine driven from a terminal: reports from the reader thread are queued as copies and fed
// to the engine on this thread, the step timer is a timerfd, and every packet the engine leaves
// is written at once. Unlike the window, it gives up when the card stops moving on.
class CardSession final : public EngineListener {
 public:
  CardSession(TraceSink& trace, std::chrono::milliseconds timeout);
  ~CardSession();
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;

  OpenResult Open(const std::string& address);
  // Brings the link up as with a card present at start.
  void StartLink();
  // Runs until `done` holds, the card reports an error, the card goes, or it has not moved on
  // for the time-out.
  SessionEnd RunUntil(const std::function<bool()>& done);

  mfi& Engine() { return engine_; }
  TraceSink& Trace() { return trace_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  bool Identified() const { return identified_; }
  bool RecordsReceived() const { return recordsReceived_; }
  bool BatteryReported() const { return batteryReported_; }
  bool UpdateDone() const { return updateDone_; }
  void OnProgress(std::function<void(int percent)> onProgress) { onProgress_ = std::move(onProgress); }

  void OnEngineEvent(int code, int argument) override;
  void OnEngineError(std::string_view text) override;

 private:
  void WritePending();
  void ArmStepTimer(int milliseconds);
  bool WaitForWork(std::chrono::steady_clock::time_point deadline);
  void TakeReports();
  void MarkProgress() { lastProgress_ = std::chrono::steady_clock::now(); }

  TraceSink& trace_;
  std::chrono::milliseconds timeout_;
  mfi engine_;
  HidDevice device_;
  int reportFd_ = -1;  // eventfd: the reader has queued reports or ended
  int timerFd_ = -1;
  std::mutex mutex_;
  std::deque<std::vector<std::uint8_t>> reports_;
  bool deviceGone_ = false;

  std::vector<std::string> errors_;
  std::size_t errorsSeen_ = 0;
  bool identified_ = false;
  bool recordsReceived_ = false;
  bool batteryReported_ = false;
  bool updateDone_ = false;
  std::function<void(int)> onProgress_;
  std::chrono::steady_clock::time_point lastProgress_;
};

}  // namespace t6::ctl
