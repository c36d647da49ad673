#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/hid/hid_device.h"
#include "core/link/mfi.h"

namespace t6::ctl {

enum class SessionEnd { kDone, kTimedOut, kCardGone, kCardError };

// The engine driven from a terminal: reports from the reader thread are queued as copies and fed
// to the engine on this thread, the step timer is a timerfd, and every packet the engine leaves
// is written at once. Unlike the window, it gives up when the card stops moving on: only a step
// the current wait has not reached before, or a firmware block taken at a new offset, counts as
// moving on; resends, refusals that are retried and battery reports do not.
class CardSession final : public EngineListener {
 public:
  CardSession(TraceSink& trace, std::chrono::milliseconds timeout);
  ~CardSession();
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;

  OpenResult Open(const std::string& address);
  // As Open, but a card held by another program is waited for, up to the time-out.
  OpenResult OpenWhenFree(const std::string& address);
  // Brings the link up as with a card present at start.
  void StartLink();
  // Runs until `done` holds, the card reports an error, the card goes, or it has not moved on
  // for the time-out.
  SessionEnd RunUntil(const std::function<bool()>& done);

  // Starts a firmware write, which is then watched: a block the card took otherwise than it was
  // sent, or a confirmation before the image was sent, stops it as the card's error.
  bool StartUpdate(std::span<const std::uint8_t> image, std::uint32_t checksum);

  mfi& Engine() { return engine_; }
  TraceSink& Trace() { return trace_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  bool Identified() const { return identified_; }
  bool RecordsReceived() const { return recordsReceived_; }
  bool BatteryReported() const { return batteryReports_ > 0; }
  int BatteryReports() const { return batteryReports_; }
  // The card confirmed the image after all of it was sent.
  bool UpdateDone() const { return updateDone_; }
  // The card answered the end of the write, whatever it said.
  bool UpdateOverAnswered() const { return updateOverSent_ && engine_.UpdateOverStatus().has_value(); }
  void OnProgress(std::function<void(int percent)> onProgress) { onProgress_ = std::move(onProgress); }

  void OnEngineEvent(int code, int argument) override;
  void OnEngineError(std::string_view text) override;

 private:
  void WritePending();
  void ArmStepTimer(int milliseconds);
  bool WaitForWork(std::chrono::steady_clock::time_point deadline);
  void TakeReports();
  void MarkProgress() { lastProgress_ = std::chrono::steady_clock::now(); }
  void MarkStep();
  void OnBlockBuilt();
  void CheckWrite();
  void Halt(std::string why);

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
  int batteryReports_ = 0;
  bool updateDone_ = false;
  bool writing_ = false;
  bool updateOverSent_ = false;
  std::uint32_t furthestOffset_ = 0;
  bool halted_ = false;  // the card is not trusted any more: nothing else is written to it
  std::bitset<256> stepsReached_;
  std::function<void(int)> onProgress_;
  std::chrono::steady_clock::time_point lastProgress_;
};

}  // namespace t6::ctl
