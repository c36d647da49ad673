/*
 * Drives the link engine from one thread. The device's reader thread only queues copies of reports
 * and signals an eventfd; RunUntil polls that eventfd and a timerfd, feeds queued reports to the
 * engine and runs its step on each timer tick. Every packet the engine leaves pending is written
 * right after the report or step that made it, unless the session is halted. Progress marks push
 * the time-out deadline back. Errors from the engine or from the write checks end the wait as a
 * card error.
 */
#include "ctl/card_session.h"

#include "core/device/opcodes.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace t6::ctl {

namespace {

constexpr int kStepPeriodMs = 1000;
constexpr int kUpdateOverPeriodMs = 3000;

// Adds one to the eventfd's counter so that a poll on it wakes; the result is ignored.
void Signal(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
}

// Reading resets the eventfd counter or the timerfd's expiry count, which clears POLLIN; because
// both descriptors are non-blocking, an empty one returns at once instead of waiting.
void Drain(int fd) {
  std::uint64_t count = 0;
  [[maybe_unused]] const auto got = read(fd, &count, sizeof count);
}

}  // namespace

CardSession::CardSession(TraceSink& trace, std::chrono::milliseconds timeout)
    : trace_(trace),
      timeout_(timeout),
      device_(trace),
      reportFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      timerFd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
  engine_.SetTraceSink(trace_);
  engine_.SetListener(this);
  MarkProgress();
}

CardSession::~CardSession() {
  // The device is closed before reportFd_, which its reader callbacks signal.
  device_.Close();
  if (reportFd_ >= 0) close(reportFd_);
  if (timerFd_ >= 0) close(timerFd_);
}

OpenResult CardSession::Open(const std::string& address) {
  OpenResult result = device_.FindAndOpen(address);
  if (result.status != OpenStatus::kOpened) return result;
  // Both callbacks run on the reader thread. They touch only the queue and the flag under mutex_,
  // and they signal after unlocking, so the engine is fed only on the thread that runs RunUntil.
  device_.StartReader(
      [this](std::span<const std::uint8_t> chunk) {
        {
          std::lock_guard lock(mutex_);
          reports_.emplace_back(chunk.begin(), chunk.end());
        }
        Signal(reportFd_);
      },
      [this](ReadStatus) {
        {
          std::lock_guard lock(mutex_);
          deviceGone_ = true;
        }
        Signal(reportFd_);
      });
  return result;
}

OpenResult CardSession::OpenWhenFree(const std::string& address) {
  constexpr std::chrono::milliseconds kRetry{100};
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    OpenResult result = Open(address);
    // Retries every 100 ms while the card is busy, and stops when the next try would fall past the
    // deadline. With a 250 ms time-out it tries at 0, 100 and 200 ms, then returns kBusy.
    if (result.status != OpenStatus::kBusy || std::chrono::steady_clock::now() + kRetry > deadline) return result;
    // poll with no descriptors serves as a 100 ms sleep.
    poll(nullptr, 0, static_cast<int>(kRetry.count()));
  }
}

void CardSession::StartLink() {
  engine_.SetStartMode(kStartModeAtStartup);
  engine_.Reset();
  MarkProgress();
  engine_.StartLink();
}

bool CardSession::StartUpdate(std::span<const std::uint8_t> image, std::uint32_t checksum) {
  // writing_ turns CheckWrite on; the other resets clear what an earlier write left behind.
  writing_ = true;
  updateOverSent_ = false;
  updateDone_ = false;
  furthestOffset_ = 0;
  return engine_.StartUpdate(image, checksum);
}

SessionEnd CardSession::RunUntil(const std::function<bool()>& done) {
  MarkProgress();
  // Only a step this wait has not reached counts as progress, so the set starts again from the
  // current step.
  stepsReached_.reset();
  stepsReached_.set(engine_.CurrentStep());
  while (true) {
    // errorsSeen_ makes each batch of new errors end one run, not every later one as well.
    if (errors_.size() > errorsSeen_) {
      errorsSeen_ = errors_.size();
      return SessionEnd::kCardError;
    }
    if (done()) return SessionEnd::kDone;
    {
      std::lock_guard lock(mutex_);
      // Reports still queued after the reader ended are handled before the card counts as gone.
      if (deviceGone_ && reports_.empty()) return SessionEnd::kCardGone;
    }
    // The deadline is worked out again on each pass, so any MarkProgress pushes it back.
    if (!WaitForWork(lastProgress_ + timeout_)) return SessionEnd::kTimedOut;
  }
}

// Returns false when the deadline passed with nothing to do.
bool CardSession::WaitForWork(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd fds[] = {{reportFd_, POLLIN, 0}, {timerFd_, POLLIN, 0}};
  // A time-out, or a failed poll such as an interrupted one, still returns true while the deadline
  // is ahead, so RunUntil waits again.
  if (poll(fds, 2, static_cast<int>(left.count())) <= 0) return std::chrono::steady_clock::now() < deadline;
  if (fds[0].revents & POLLIN) {
    Drain(reportFd_);
    TakeReports();
  }
  if (fds[1].revents & POLLIN) {
    Drain(timerFd_);
    engine_.RunStep();
    WritePending();
  }
  return true;
}

void CardSession::TakeReports() {
  while (true) {
    std::vector<std::uint8_t> report;
    {
      std::lock_guard lock(mutex_);
      if (reports_.empty()) return;
      // The lock is released before the engine sees the report, so the reader can keep queuing in
      // the meantime.
      report = std::move(reports_.front());
      reports_.pop_front();
    }
    engine_.OnReport(report);
    // The report is checked before the packet it caused is written, so a halt drops that packet.
    CheckWrite();
    WritePending();
    MarkStep();
  }
}

void CardSession::MarkStep() {
  const auto step = engine_.CurrentStep();
  // std::bitset::test throws std::out_of_range for a step of 256 or more.
  if (stepsReached_.test(step)) return;
  stepsReached_.set(step);
  MarkProgress();
}

// The engine writes on as the card says; what the card says is checked here, before the next
// packet goes out.
void CardSession::CheckWrite() {
  if (!writing_ || halted_) return;
  if (const auto& mismatch = engine_.FirstBlockMismatch()) {
    char text[160];
    // A different offset means the block was taken somewhere else; at the same offset, the counts
    // differ instead.
    if (mismatch->cardOffset != mismatch->sentOffset) {
      std::snprintf(text, sizeof text, "the card reported taking the block sent at offset %u at offset %u",
                    static_cast<unsigned>(mismatch->sentOffset), static_cast<unsigned>(mismatch->cardOffset));
    } else {
      std::snprintf(text, sizeof text, "the card reported taking %u bytes of a block of %u",
                    static_cast<unsigned>(mismatch->cardCount), static_cast<unsigned>(mismatch->sentCount));
    }
    Halt(text);
    return;
  }
  // Any answer to the end of the write that comes before this session sent that end halts the
  // write, whatever its status.
  if (!updateOverSent_ && engine_.UpdateOverStatus()) {
    char text[96];
    std::snprintf(text, sizeof text, *engine_.UpdateOverStatus() == kStatusOk
                                         ? "the card confirmed the image before it was sent"
                                         : "the card answered the end of the write before it was sent (status 0x%02x)",
                  static_cast<unsigned>(*engine_.UpdateOverStatus()));
    Halt(text);
  }
}

void CardSession::Halt(std::string why) {
  halted_ = true;
  engine_.ClearPending();
  // A zero time disarms the timerfd, so no further step runs. The error ends RunUntil on its next
  // pass.
  ArmStepTimer(0);
  errors_.push_back("t6ctl: " + std::move(why));
}

void CardSession::OnEngineEvent(int code, int argument) {
  // Identity, serial and records count as progress; battery reports do not.
  if (code == EV_IDENTIFIED || code == EV_SERIAL || code == EV_RECORDS) MarkProgress();
  switch (code) {
    case EV_IDENTIFIED:
      identified_ = true;
      break;
    case EV_RECORDS:
      recordsReceived_ = true;
      break;
    case EV_BATTERY:
      ++batteryReports_;
      break;
    case EV_STEP:
      if (argument == STEP_SENT) {
        WritePending();
        // Each sent step re-arms a one-second repeating timer for the engine's next step.
        ArmStepTimer(kStepPeriodMs);
      } else if (argument == STEP_PROGRESS) {
        OnBlockBuilt();
      } else if (argument == STEP_UPDATE_OVER_SENT) {
        if (!updateOverSent_) MarkProgress();
        updateOverSent_ = true;
        ArmStepTimer(kUpdateOverPeriodMs);
      } else if (argument == STEP_UPDATE_DONE) {
        // A done step counts only once this session has sent the end of the write.
        updateDone_ = updateOverSent_;
      }
      break;
    default:
      break;
  }
}

void CardSession::OnBlockBuilt() {
  ArmStepTimer(kStepPeriodMs);
  const std::uint32_t offset = engine_.UpdateOffset();
  // Only an offset further than any seen before is progress, so resending earlier blocks does not
  // hold off the time-out.
  if (offset > furthestOffset_) {
    furthestOffset_ = offset;
    MarkProgress();
  }
  if (onProgress_) onProgress_(engine_.ProgressPercent());
}

void CardSession::OnEngineError(std::string_view text) { errors_.emplace_back(text); }

void CardSession::WritePending() {
  const auto pending = engine_.PendingPacket();
  if (!pending.empty() && !halted_) device_.WriteReport(pending);
  // The packet is cleared even when it was not written, so a halted session never sends it later.
  engine_.ClearPending();
}

void CardSession::ArmStepTimer(int milliseconds) {
  itimerspec spec{};
  spec.it_value.tv_sec = milliseconds / 1000;
  spec.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // The interval equals the first expiry, so the timer repeats; 1500 gives 1 s and 500000000 ns,
  // and 0 disarms it.
  spec.it_interval = spec.it_value;
  timerfd_settime(timerFd_, 0, &spec, nullptr);
}

}  // namespace t6::ctl
