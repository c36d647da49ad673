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

namespace {

// From the confirmation going out to the card leaving, as it commits its flash and reboots: long
// enough for every host to have read the confirmation before the card goes.
constexpr std::chrono::milliseconds kRebootTime{200};

}  // namespace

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

// The card's clock, the report delay, the leaving after N blocks, the restart after a confirmed
// firmware write and the coming back on time.
CardLoop::Next CardLoop::OnTime(Clock::time_point now) {
  card_.CatchUp(now);
  if (SaveCompletedImage() && options_.restartAfterUpdate) restartOnceAnswered_ = true;
  if (restartAt_ && *restartAt_ <= now) RestartIntoNewFirmware(now);
  for (const std::string& line : card_.TakeRecordChanges()) log_.Line(line);
  if (vanishAfterBlocks_ != 0 && card_.BlocksReceived() >= vanishAfterBlocks_) {
    vanishAfterBlocks_ = 0;
    Leave(now);
  }
  if (comeBackAt_ && *comeBackAt_ <= now && !ComeBack()) return Next::kFail;
  transport_.SendDue(card_, now);
  if (restartOnceAnswered_ && card_.AllSent()) {
    restartOnceAnswered_ = false;
    restartAt_ = now + kRebootTime;
  }
  return Next::kServe;
}

// Before the card's answer to the update's end goes out, so that the file is whole by the time
// the host says the firmware is written. True when the card has just confirmed a write.
bool CardLoop::SaveCompletedImage() {
  const std::optional<std::vector<std::uint8_t>> image = card_.TakeCompletedImage();
  if (!image) return false;
  if (options_.saveImagePath.empty()) return true;
  const std::string error = WriteImageFile(options_.saveImagePath, *image);
  log_.Line(error.empty() ? "saved the written image to " + options_.saveImagePath + " (" +
                                std::to_string(image->size()) + " bytes)"
                          : error);
  return true;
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
      Earlier(Earlier(Earlier(card_.NextCatchUp(), comeBackAt_), restartAt_), transport_.NextSend(card_));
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

// A card already pulled out starts the new firmware when it is plugged in again, not before.
void CardLoop::RestartIntoNewFirmware(Clock::time_point now) {
  restartAt_.reset();
  const bool present = transport_.Present();
  if (present) transport_.Leave();
  if (options_.versionAfterUpdate.empty()) {
    card_.Restart();
  } else {
    card_.RestartWithFirmware(options_.versionAfterUpdate);
  }
  if (!present) return;
  comeBackAt_ = now + options_.restartPause;
  log_.Line("restarting into the written firmware");
}

bool CardLoop::ComeBack() {
  log_.Line("coming back");
  comeBackAt_.reset();
  return transport_.Arrive();
}

}  // namespace t6::cardsim
