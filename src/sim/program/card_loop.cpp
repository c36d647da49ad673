#include "sim/program/card_loop.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "sim/program/image_file.h"

namespace t6::cardsim {

CardLoop::CardLoop(const ProgramOptions& options, CardTransport& transport, SignalEvents& signals,
                   const Diagnostics& log)
    : options_(options),
      transport_(transport),
      signals_(signals),
      log_(log),
      card_(options.card, options.faults, options.reportDelay, log),
      vanishAfterBlocks_(options.vanishAfterBlocks) {}

int CardLoop::Run() {
  if (!transport_.Arrive()) return 1;
  for (;;) {
    Next next = OnTime(Clock::now());
    if (next == Next::kServe) next = WaitAndServe();
    if (next != Next::kServe) return next == Next::kStop ? 0 : 1;
  }
}

CardLoop::Next CardLoop::WaitAndServe() {
  const TransportWaits transportWaits = transport_.Waits(card_);
  std::vector<pollfd> waits{{signals_.Fd(), POLLIN, 0}};
  waits.insert(waits.end(), transportWaits.begin(), transportWaits.end());
  const std::optional<timespec> wait = WaitTime(Clock::now());
  if (::ppoll(waits.data(), waits.size(), wait ? &*wait : nullptr, nullptr) < 0 && errno != EINTR) {
    log_.Line("poll failed: " + std::generic_category().message(errno));
    return Next::kFail;
  }
  const Clock::time_point now = Clock::now();
  // A signal may take away what the transport's entries speak of, so those wait for the next round.
  if (waits[0].revents != 0) return OnSignals(now);
  transport_.Serve(std::span(waits).subspan(1), card_, now);
  return Next::kServe;
}

// The card's clock, the report delay, the leaving after N blocks and the coming back on time.
CardLoop::Next CardLoop::OnTime(Clock::time_point now) {
  card_.CatchUp(now);
  SaveCompletedImage();
  for (const std::string& line : card_.TakeRecordChanges()) log_.Line(line);
  if (vanishAfterBlocks_ != 0 && card_.BlocksReceived() >= vanishAfterBlocks_) {
    vanishAfterBlocks_ = 0;
    Leave(now);
  }
  if (comeBackAt_ && *comeBackAt_ <= now && !ComeBack()) return Next::kFail;
  transport_.SendDue(card_, now);
  return Next::kServe;
}

// Before the card's answer to the update's end goes out, so that the file is whole by the time
// the host says the firmware is written.
void CardLoop::SaveCompletedImage() {
  const std::optional<std::vector<std::uint8_t>> image = card_.TakeCompletedImage();
  if (!image || options_.saveImagePath.empty()) return;
  const std::string error = WriteImageFile(options_.saveImagePath, *image);
  log_.Line(error.empty() ? "saved the written image to " + options_.saveImagePath + " (" +
                                std::to_string(image->size()) + " bytes)"
                          : error);
}

CardLoop::Next CardLoop::OnSignals(Clock::time_point now) {
  while (const int signal = signals_.Take()) {
    if (signal == SIGINT || signal == SIGTERM) return Next::kStop;
    if (signal == SIGUSR1 && transport_.Present()) Leave(now);
    if (signal == SIGUSR2 && !transport_.Present() && !ComeBack()) return Next::kFail;
  }
  return Next::kServe;
}

// To the nanosecond: whole milliseconds would make every 1 ms report delay late by up to one more.
std::optional<timespec> CardLoop::WaitTime(Clock::time_point now) const {
  const std::optional<Clock::time_point> wake =
      Earlier(Earlier(card_.NextCatchUp(), comeBackAt_), transport_.NextSend(card_));
  if (!wake) return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(*wake - now, Clock::duration::zero()));
  return timespec{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
}

// Said once done, so that whoever reads the line finds the card gone.
void CardLoop::Leave(Clock::time_point now) {
  transport_.Leave();
  card_.Restart();
  if (options_.away.count() > 0) comeBackAt_ = now + options_.away;
  log_.Line("leaving");
}

bool CardLoop::ComeBack() {
  log_.Line("coming back");
  comeBackAt_.reset();
  return transport_.Arrive();
}

}  // namespace t6::cardsim
